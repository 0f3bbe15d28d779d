#pragma once

#include "image/compiler/presetimagecompiler.h"
#include "tools/simcontroller/zelmessage.h"

#include <QByteArray>
#include <QtGlobal>
#include <QString>

#include <cstdio>

// Collects what the image compiler prints while it lives, instead of standard output.
class DiagnosticCapture
{
public:
    DiagnosticCapture()
        : m_file(std::tmpfile())
    {
        PresetImageCompiler::setDiagnosticStream(m_file);
    }
    ~DiagnosticCapture()
    {
        PresetImageCompiler::setDiagnosticStream(nullptr);
        if (m_file)
            std::fclose(m_file);
    }
    DiagnosticCapture(const DiagnosticCapture &) = delete;
    DiagnosticCapture &operator=(const DiagnosticCapture &) = delete;

    QString text() const
    {
        if (!m_file)
            return QString();
        std::fflush(m_file);
        const long end = std::ftell(m_file);
        QByteArray bytes(int(end), '\0');
        std::rewind(m_file);
        const std::size_t got = std::fread(bytes.data(), 1, std::size_t(end), m_file);
        std::fseek(m_file, 0, SEEK_END);
        return QString::fromUtf8(bytes.left(int(got)));
    }

private:
    std::FILE *m_file;
};

// Where the compiler's developer dumps go: HOME points at `home` (unset for a null text) while the
// guard lives, and is put back afterwards, even when a check fails on the way.
class HomeOverride
{
public:
    explicit HomeOverride(const QString &home)
        : m_wasSet(qEnvironmentVariableIsSet("HOME")), m_old(qgetenv("HOME"))
    {
        set(home);
    }
    ~HomeOverride()
    {
        if (m_wasSet)
            qputenv("HOME", m_old);
        else
            qunsetenv("HOME");
    }
    HomeOverride(const HomeOverride &) = delete;
    HomeOverride &operator=(const HomeOverride &) = delete;

    void set(const QString &home)
    {
        if (home.isNull())
            qunsetenv("HOME");
        else
            qputenv("HOME", home.toUtf8());
    }

private:
    bool m_wasSet;
    QByteArray m_old;
};

// Takes a stored message into a byte array and releases the compiler's block.
inline QByteArray takeMessage(unsigned char *(*take)(int *length))
{
    int length = 0;
    unsigned char *bytes = take(&length);
    const QByteArray copy(reinterpret_cast<const char *>(bytes), bytes ? length : 0);
    PresetImageCompiler::releaseMessage(bytes);
    return copy;
}

inline QByteArray takeImage()
{
    return takeMessage(PresetImageCompiler::takeImageMessage);
}

inline QByteArray takeSettings()
{
    return takeMessage(PresetImageCompiler::takeSettingsMessage);
}

// The settings block of a settings message, after every length and CRC checked; empty when the
// message does not decode.
inline QByteArray settingsBlockOf(const QByteArray &message)
{
    const ZelMessage::Decoded d = ZelMessage::decode(message);
    if (!d.ok || d.blocks.size() != 2 || d.blocks.at(1).size() != 112)
        return QByteArray();
    return d.blocks.at(1);
}

// A context that owns itself.
struct Context
{
    PresetImageCompiler::t_trevalon *x = PresetImageCompiler::newContext();
    ~Context() { PresetImageCompiler::releaseContext(x); }
    Context() = default;
    Context(const Context &) = delete;
    Context &operator=(const Context &) = delete;
    operator PresetImageCompiler::t_trevalon *() const { return x; }
    PresetImageCompiler::t_trevalon *operator->() const { return x; }
};

// One scene with every modline of every key enabled and sources that fill both lists, and a
// pool filled with names up to about `poolFill` bytes.
inline void fillFullScene(PresetImageCompiler::t_trevalon *x, int scene, int poolFill = 400)
{
    using namespace PresetImageCompiler;
    attribute(x, 2, AtomSymbol, "preset", AtomLong, scene);
    const QByteArray name(qMax(0, poolFill - 11 * 8), 'S');
    attribute(x, 3, AtomSymbol, "set", AtomSymbol, "Scene_Name", AtomSymbol, name.constData());
    for (int key = 1; key <= 11; ++key) {
        attribute(x, 2, AtomSymbol, "key", AtomLong, key);
        attribute(x, 3, AtomSymbol, "set", AtomSymbol, "Key_Name", AtomSymbol, "KEYS");
        attribute(x, 3, AtomSymbol, "set", AtomSymbol, "Prefix_Name", AtomSymbol, "PX");
        for (int m = 1; m <= 6; ++m) {
            attribute(x, 3, AtomSymbol, "set", AtomSymbol, "Modline", AtomLong, m);
            attribute(x, 3, AtomSymbol, "set", AtomSymbol, "On", AtomLong, 1);
            const char *source = m == 1 ? "Pedal" : (m == 2 ? "Any Key Value" : "Pressure Live");
            attribute(x, 3, AtomSymbol, "set", AtomSymbol, "Source", AtomSymbol, source);
            attribute(x, 3, AtomSymbol, "set", AtomSymbol, "Gain", AtomFloat, 1.5);
            attribute(x, 3, AtomSymbol, "set", AtomSymbol, "Max", AtomLong, 255);
        }
    }
}

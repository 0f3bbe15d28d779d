#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <initializer_list>
#include <utility>

class MidiCapture;
class ProgramRun;
class SimController;
class XDesktop;

// Files a user of the Advanced Editor would have made in earlier sessions, and what the programs
// build from them.
namespace ProgramSession {

// A value of a preset or settings file: a number or a text.
using Field = std::pair<const char *, QVariant>;

// One of the program's built-in data files (resources/presets/).
QJsonObject builtInFile(const QString &name);
// Sets fields of one modline ("key1_modline2_") of a preset.
void setModline(QJsonObject &preset, const QString &prefix, std::initializer_list<Field> fields);
// Sets fields of a settings file's "Global" map.
void setGlobal(QJsonObject &settings, std::initializer_list<Field> fields);
// A setlist file naming `names` from the first position on, the rest "[EMPTY]".
QJsonObject setlistFile(const QStringList &names);
// Hosted presets whose every modline sends to "Trevalon Share".
QJsonObject allToSharePort(QJsonObject presets);
// A JSON file's object; empty when it cannot be read.
QJsonObject readJson(const QString &path);
// Writes a JSON file whole, making its folder.
bool writeJson(const QString &path, const QJsonObject &object);
// Writes the program's settings store with `values`, and with its update check pointed at a
// closed port on this machine, so a test never reaches the network.
bool writeStore(const QString &storeFile, std::initializer_list<std::pair<const char *, QString>> values = {});

// Waits until the controller has received nothing new for a moment; the bytes received by then.
qsizetype settled(SimController &controller);
// Waits until a capture has received nothing new for a moment.
void settled(const MidiCapture &capture);
// What the Advanced Editor's composer sends for the setlist `names` (presets as the data folder's
// "presets.json" holds them) with the settings file `settings`: the settings block, then the image.
QList<QByteArray> composedSetlist(const QString &dataFolder, const QStringList &names, const QJsonObject &settings);
// What the Basic Editor's composer sends for its preset file: the settings block, then the image.
QList<QByteArray> composedBasicPresets(const QString &presetFile);

} // namespace ProgramSession

// A program's main window seen through X: found by its title, clicked at the positions of its
// fixed form, asked to close, pinged, and its connection indicator read from the screen.
class ProgramWindow
{
public:
    struct Form
    {
        QString title;
        int width = 0;            // in the form's own pixels; the program scales them on screen
        QPoint sendButton;        // centre of the button that sends to the controller
        QRect indicator;          // the connection indicator
    };
    // The Advanced Editor's and the Basic Editor's forms.
    static const Form advanced;
    static const Form basic;
    // The Advanced Editor's mode button.
    static constexpr QPoint advancedModeButton{359, 58};

    ProgramWindow(XDesktop &desktop, const ProgramRun &program, const Form &form);

    // Waits at most `timeoutMs` for the window to appear and answer a ping; false when it does not.
    bool find(int timeoutMs = 60000);
    // A click at a point of the form.
    bool click(QPoint formPoint);
    bool clickSend() { return click(m_form.sendButton); }
    // The indicator shows the connected state: green text, which no other state uses.
    bool showsConnected();
    // The window manager's close request.
    bool close();
    // Milliseconds the program took to answer a ping, -1 when it did not within `timeoutMs`.
    int ping(int timeoutMs = 1000);

private:
    XDesktop &m_desktop;
    const ProgramRun &m_program;
    Form m_form;
    unsigned long m_window = 0;
    double m_scale = 1.0;
};

#pragma once

#include "basic/attributemessage.h"
#include "basic/factorypresets.h"
#include "image/compiler/presetimagecompiler.h"

#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace basic {

using t_trevalon = PresetImageCompiler::t_trevalon;

// Talks SysEx to the controller for the Basic Editor: compiles the ten saved slots (a factory
// slot from its factory preset) into the preset image and settings block, hands both to the
// device connection in a fixed order, and sends the standalone-on packets at every connection.
class SysExComposer : public QWidget
{
    Q_OBJECT

public:
    explicit SysExComposer(QWidget *parent = nullptr);
    ~SysExComposer() override;

    std::unique_ptr<FactoryPresets> factoryPresets;

    // Sees every attribute message on its way to the image compiler (tests record them).
    using MessageTap = std::function<void(const AttributeMessage &)>;
    void setMessageTap(MessageTap tap) { m_tap = std::move(tap); }

    // Buffers still held from the last download (both null once a send has completed).
    const unsigned char *heldSettingsMessage() const { return m_settingsMessage; }
    const unsigned char *heldImageMessage() const { return m_imageMessage; }

signals:
    void signalSendSysEx(uchar *message, int messageLength);
    void signalSendBuildNums(int, QString, int, QString);
    void signalUpdateComplete();

public slots:
    void slotComposeAttributeListFromPreset(QVariantMap presetSent, QVariantMap master, qlonglong slot);
    void slotComposeFactoryPreset(long p, QString factoryPresetName, t_trevalon *x);
    void slotSettingsSent();
    void slotPresetsSent();
    void slotStandaloneOn();

private:
    // The messages of one factory preset after its "preset" message, as composed from `source`:
    // a factory slot's messages depend on its preset alone, so each preset is composed once and
    // sent again while its map stays the one it was composed from.
    struct ComposedMessages
    {
        bool composed = false;
        FactoryPresetMap source; // shares its entries with the preset's map while that is unchanged
        std::vector<AttributeMessage> messages;       // as the tap sees them
        std::vector<std::int16_t> counts;             // the atoms of each message, in order
        std::vector<PresetImageCompiler::Atom> atoms; // every message's atoms, one after another
    };
    const ComposedMessages &factoryMessages(const QString &factoryPresetName);
    void composeFactoryPresetBody(const FactoryPresetMap &map);

    // The message's atoms live on the caller's stack: a compose sends tens of thousands.
    void send(t_trevalon *x, std::initializer_list<AttributeAtom> message);
    // The compiler's form of a message, its symbols interned, into atoms the caller has zeroed;
    // gives the number of atoms.
    int toCompilerAtoms(std::initializer_list<AttributeAtom> message,
                        PresetImageCompiler::Atom *atoms);
    void set(t_trevalon *x, const char *name, const AttributeAtom &value);
    void composeGlobalSettings(t_trevalon *x, const QVariantMap &master);
    void composeCustomSlot(t_trevalon *x, int slot, const QVariantMap &preset);
    void composeFactoryModline(t_trevalon *x, const QVariantMap &map, int keyNumber, int modline, bool nav);
    void releaseHeld();
    const PresetImageCompiler::Symbol *literalSymbol(const char *text);

    MessageTap m_tap;
    // The four factory presets and, last, the empty map any other name composes from.
    std::array<ComposedMessages, 5> m_factoryMessages;
    // While set, messages are kept here instead of being sent.
    ComposedMessages *m_recording = nullptr;
    // The interned symbols of the literals sent so far, by the literal's address: most atoms of a
    // compose are the same few dozen literals, and an address is found quicker than a text.
    struct LiteralSymbol
    {
        const char *text;
        const PresetImageCompiler::Symbol *symbol;
    };
    static constexpr std::size_t literalSlots = 256;
    std::array<LiteralSymbol, literalSlots> m_literals{};
    std::size_t m_literalCount = 0;
    unsigned char *m_settingsMessage = nullptr;
    int m_settingsLength = 0;
    unsigned char *m_imageMessage = nullptr;
    int m_imageLength = 0;
};

} // namespace basic

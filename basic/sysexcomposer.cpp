/*
 * Turns the saved slots into attribute messages for the image compiler and hands the finished
 * SysEx buffers on by signal. A compose opens a compiler context, sends the global settings, then
 * each slot, then "download", and takes the two buffers: settings go out first, the image second,
 * and each is freed once its signal has returned. Messages name neither their slot, key nor
 * modline, so each group rests on the selecting message sent before it. Custom slots are composed
 * anew from the stored map, while factory slots are recorded once through the same send() and
 * replayed.
 */
#include "basic/sysexcomposer.h"

#include "basic/basicconstants.h"
#include "basic/basiclog.h"
#include "basic/basicpreset.h"
#include "preset/presetkeys.h"
#include "image/compiler/commandpackets.h"
#include "image/compiler/presetimagecompiler.h"

#include <QDebug>

#include <array>
#include <cstdint>

namespace basic {

namespace {

using A = AttributeAtom;

// The five packets that put the controller into standalone operation, in sending order:
// hosted mode off, parameter 3 on, scene changing on, parameter 9 (1, 1), tethered operation ended.
const std::array<const CommandPackets::ParameterPacket *, 5> standaloneOnPackets{
    &CommandPackets::P4_0, &CommandPackets::P3_1, &CommandPackets::P8_11, &CommandPackets::P9_11, &CommandPackets::P9_10};

// A missing key reads as an empty text here and as 0 in the two helpers below, so a lookup never
// fails but also never reports a gap.
QString text(const QVariantMap &map, const QString &key)
{
    return map.value(key).toString();
}

qint64 integer(const QVariantMap &map, const QString &key)
{
    return map.value(key).toLongLong();
}

// Goes through float on purpose of precision: a stored 0.1 comes back as about 0.100000001, the
// nearest single-precision value, widened again.
double real(const QVariantMap &map, const QString &key)
{
    return double(map.value(key).toFloat());
}

// Builds the keys "<prefix><field>" of one key or modline in a single buffer: a compose looks up
// thousands of them. The key handed out stands until the next one is asked for.
class KeyBuilder
{
public:
    explicit KeyBuilder(const QString &prefix)
        : m_prefixLength(prefix.size())
    {
        // Room for the longest field name, so that no key grows the buffer again.
        m_key.reserve(m_prefixLength + 32);
        m_key.append(prefix);
    }

    const QString &operator()(const char *field)
    {
        // Cuts the last field off but keeps the prefix and the buffer, so only the field name is
        // written anew.
        m_key.truncate(m_prefixLength);
        m_key.append(QLatin1String(field));
        return m_key;
    }

private:
    QString m_key;
    qsizetype m_prefixLength;
};

} // namespace

SysExComposer::SysExComposer(QWidget *parent)
    : QWidget(parent, Qt::WindowFlags())
    , factoryPresets(std::make_unique<FactoryPresets>())
{
}

SysExComposer::~SysExComposer()
{
    releaseHeld();
}

// Both buffers belong to this object once taken from the compiler. The pointers are cleared along
// with the release, so that a later release, the destructor's included, does not free the same
// buffer twice.
void SysExComposer::releaseHeld()
{
    PresetImageCompiler::releaseMessage(m_settingsMessage);
    m_settingsMessage = nullptr;
    PresetImageCompiler::releaseMessage(m_imageMessage);
    m_imageMessage = nullptr;
}

int SysExComposer::toCompilerAtoms(std::initializer_list<AttributeAtom> message,
                                   PresetImageCompiler::Atom *atoms)
{
    // The compiler's atoms, each with exactly the type it reads; symbols are interned.
    const int count = int(std::min<std::size_t>(message.size(), PresetImageCompiler::MaxAtoms));
    // Atoms beyond MaxAtoms are dropped, since the caller's array has just that many places.
    for (int i = 0; i < count; ++i) {
        const AttributeAtom &atom = message.begin()[i];
        // The enum value is passed on as the compiler's own type code, so the two numberings have
        // to agree.
        atoms[i].type = static_cast<std::int16_t>(atom.type);
        switch (atom.type) {
        case AttributeAtom::Long: atoms[i].value.l = atom.l; break;
        case AttributeAtom::Float: atoms[i].value.f = atom.f; break;
        // Only a text marked as lasting may be looked up by address. The address of a temporary
        // text can be used again for another one, and the table would then give back the wrong
        // symbol.
        case AttributeAtom::Symbol:
            atoms[i].value.s = atom.lasting
                                   ? literalSymbol(atom.text.constData())
                                   : PresetImageCompiler::internSymbol(atom.text.constData());
            break;
        }
    }
    return count;
}

// The one way a newly composed message leaves this class, with two outcomes. While recording,
// message and atoms are appended to the recording and x is not touched; the tap is not called
// either, because it sees the message when the recording is replayed. Otherwise the tap sees the
// message first and the compiler gets it next.
void SysExComposer::send(t_trevalon *x, std::initializer_list<AttributeAtom> message)
{
    PresetImageCompiler::Atom atoms[PresetImageCompiler::MaxAtoms] = {};
    const int count = toCompilerAtoms(message, atoms);
    if (m_recording) {
        m_recording->messages.emplace_back(message);
        m_recording->counts.push_back(static_cast<std::int16_t>(count));
        m_recording->atoms.insert(m_recording->atoms.end(), atoms, atoms + count);
        return;
    }
    if (m_tap)
        m_tap(AttributeMessage(message));
    PresetImageCompiler::dispatchInternedMessage(x, static_cast<std::int16_t>(count), atoms);
}

// Finds the symbol of a literal by where the text lies, not by what it says, so the text must stay
// in place unchanged. The top 8 bits of the product give a start slot from 0 to 255; the mask
// needs the table size to be a power of two. The same text at two addresses takes two entries.
const PresetImageCompiler::Symbol *SysExComposer::literalSymbol(const char *text)
{
    // Open addressing by the address; the table is never more than half full.
    std::size_t i =
        (reinterpret_cast<std::uintptr_t>(text) * 0x9E3779B97F4A7C15ull >> 56) & (literalSlots - 1);
    // Steps on past slots taken by other addresses and wraps at the end. The loop ends because at
    // least half of the slots stay empty.
    while (m_literals[i].text && m_literals[i].text != text)
        i = (i + 1) & (literalSlots - 1);
    if (m_literals[i].text)
        return m_literals[i].symbol;
    const PresetImageCompiler::Symbol *symbol = PresetImageCompiler::internSymbol(text);
    // Stores up to 128 literals in the 256 slots. One that comes after that is still answered
    // correctly, but is interned again at each use.
    if (m_literalCount * 2 < literalSlots) {
        m_literals[i] = {text, symbol};
        ++m_literalCount;
    }
    return symbol;
}

// The name goes in as a literal and is therefore cached by its address: pass a string literal, not
// a buffer that is built or reused.
void SysExComposer::set(t_trevalon *x, const char *name, const AttributeAtom &value)
{
    send(x, {A::literal("set"), A::literal(name), value});
}

// Sends what holds for all slots, before any "preset" message. Only the sensitivity and the
// backlight come from the stored map, the rest is fixed. EL_Mode is the backlight choice turned
// round: a stored 0, or none at all, gives 1, and any other number gives 0.
void SysExComposer::composeGlobalSettings(t_trevalon *x, const QVariantMap &master)
{
    set(x, "Key_Response", A::integer(0));
    set(x, "Global_Gain", A::real(real(master, QLatin1String(BasicKey::sensitivity))));
    // Carries two values, so it cannot go through set(), which sends exactly one.
    send(x, {A::literal("set"), A::literal("pedalEdges"), A::integer(127), A::integer(0)});
    set(x, "pedalHysteresis", A::integer(7));
    set(x, "pedalFilterLength", A::integer(5));
    set(x, "EL_Mode", A::integer(master.value(QLatin1String(BasicKey::backlight)).toInt() == 0 ? 1 : 0));
    set(x, "ProgramChangeInput", A::integer(12));

    for (int n = 1; n <= keyCount; ++n) {
        // The sensor settings that follow carry no key number; this message is what ties them to
        // key n, so it has to come first.
        send(x, {A::literal("set"), A::literal("key"), A::literal("keynum"), A::integer(n)});
        set(x, "Dead_X", A::integer(16));
        set(x, "Accel_X", A::integer(85));
        set(x, "Dead_Y", A::integer(16));
        set(x, "Accel_Y", A::integer(85));
        set(x, "On_Sens", A::integer(30));
        set(x, "Off_Sens", A::integer(10));
    }
    send(x, {A::literal("set"), A::literal("key"), A::literal("keynum"), A::integer(navKeyNumber)});
    // The name decides the value: North_On_Thresh gets 20 and North_Off_Thresh gets 10. The gap
    // between on and off keeps a reading that hovers around one threshold from switching back and
    // forth.
    for (const char *threshold : {"North_On_Thresh", "North_Off_Thresh", "South_On_Thresh", "South_Off_Thresh",
                                  "East_On_Thresh", "East_Off_Thresh", "West_On_Thresh", "West_Off_Thresh"})
        set(x, threshold, A::integer(QByteArray(threshold).contains("_On_") ? 20 : 10));
    set(x, "Accel_Y", A::integer(85));
}

// Writes one edited slot as a "preset" message, its name, the ordinary keys and then the nav key.
// Slots count from 0, while keys and modlines count from 1. The stored MIDI channel is shared by
// every modline that is written as active and by the nav key's first four.
void SysExComposer::composeCustomSlot(t_trevalon *x, int slot, const QVariantMap &preset)
{
    send(x, {A::literal("preset"), A::integer(slot)});
    set(x, "Scene_Name", A::symbol(text(preset, QLatin1String(BasicKey::displayName))));
    const qint64 channel = integer(preset, QLatin1String(BasicKey::midiChannel));

    // Gain 1, offset 0, the linear table, the full range and no slew: the source passes unchanged.
    const auto passThrough = [&] {
        set(x, "Gain", A::real(1.0));
        set(x, "Offset", A::real(0.0));
        set(x, "Table", A::literal("1_Lin"));
        set(x, "Min", A::integer(0));
        set(x, "Max", A::integer(127));
        set(x, "Slew", A::integer(0));
    };
    // Switches the selected modline off and gives it neutral values. It names no modline itself,
    // so the "Modline" message must have gone out just before.
    const auto offBlock = [&] {
        set(x, "On", A::integer(0));
        set(x, "Source", A::literal("None"));
        set(x, "Display_Linked", A::integer(0));
        passThrough();
        set(x, "LED_Menu_Red", A::literal("None"));
        set(x, "LED_Menu_Green", A::literal("None"));
        set(x, "Destination", A::literal("None"));
    };

    for (int n = 1; n <= keyCount; ++n) {
        using namespace BasicKeyField;
        KeyBuilder field(BasicKey::keyField(n, ""));
        // The field name needs its namespace here: the new variable is already in scope in its own
        // initialiser and would hide it.
        const QString source = text(preset, field(BasicKeyField::source));
        send(x, {A::literal("key"), A::integer(n)});
        set(x, "Key_Name", A::symbol(text(preset, field(name))));
        // Both incrementing sources get display mode 4 and all others 1. The prefix is "Y" for
        // sourceYInc alone; every other source gets "XY", whichever mode is chosen.
        const bool incrementing = source == QLatin1String("sourceYInc") || source == QLatin1String("sourceXY");
        set(x, "Display_Mode", A::integer(incrementing ? 4 : 1));
        set(x, "Prefix_Name", A::literal(source == QLatin1String("sourceYInc") ? "Y" : "XY"));

        // A stored modline counts as on unless its source contains "None", so an empty source
        // counts as on too.
        const bool firstOn = !text(preset, field(modlineSource)).contains(QLatin1String("None"));
        const bool secondOn = !text(preset, field(modline2Source)).contains(QLatin1String("None"));
        // Each stored modline is written twice, once for each output: image modlines 1 and 2 come
        // from the first stored one, 3 and 4 from the second, with the odd number going to USB
        // MIDI and the even one to the expander. With only the first stored one on, 1 and 2 are
        // filled and 3 onwards are switched off.
        for (int m = 1; m <= imageModlinesPerKey; ++m) {
            set(x, "Modline", A::integer(m));
            const bool first = m <= 2;
            const bool second = m == 3 || m == 4;
            if ((first && !firstOn) || (second && !secondOn) || m >= 5) {
                offBlock();
                continue;
            }
            // The second stored modline borrows the first one's gain, table and slew.
            const QString destination = text(preset, field(first ? modlineDestination : modline2Destination));
            set(x, "On", A::integer(1));
            set(x, "Display_Linked", A::integer(1));
            set(x, "Source", A::symbol(text(preset, field(first ? modlineSource : modline2Source))));
            set(x, "Gain", A::real(real(preset, field(modlineGain))));
            set(x, "Offset", A::real(0.0));
            set(x, "Table", A::symbol(text(preset, field(modlineTable))));
            set(x, "Min", A::integer(integer(preset, field(first ? modlineMin : modline2Min))));
            set(x, "Max", A::integer(integer(preset, field(first ? modlineMax : modline2Max))));
            set(x, "Slew", A::integer(integer(preset, field(modlineSlew))));
            set(x, "Channel", A::integer(channel));
            set(x, "Destination", A::symbol(destination));
            // Note number and velocity are read for the first stored modline only. A controller
            // number is sent for either one, each from its own field, and a destination with
            // neither word in it gets no number.
            if (first && destination.contains(QLatin1String("Note"))) {
                set(x, "Note_Number", A::integer(integer(preset, field(noteNum))));
                set(x, "Note_Velocity", A::integer(integer(preset, field(noteVelocity))));
            } else if (destination.contains(QLatin1String("CC"))) {
                set(x, "Control_Number", A::integer(integer(preset, field(first ? modlineCc : modline2Cc))));
            }
            const bool usb = m == 1 || m == 3;
            set(x, "Device", A::literal(usb ? CompilerDevice::usbMidi : CompilerDevice::expander));
            // The green LED follows the first stored modline alone, and stays dark for the XY,
            // program and incrementing sources. The red LED is not used by custom slots.
            const bool noLed = !first || source.contains(QLatin1String("sourceXY"))
                               || source.contains(QLatin1String("sourceProgram")) || source.contains(QLatin1String("sourceYInc"));
            set(x, "LED_Menu_Green",
                noLed ? A::literal("None") : A::symbol(text(preset, field(ledGreen))));
            set(x, "LED_Menu_Red", A::literal("None"));
        }
    }

    send(x, {A::literal("key"), A::integer(navKeyNumber)});
    set(x, "Nav_Modline_Mode", A::integer(1));
    set(x, "Key_Name", A::symbol(text(preset, QLatin1String(BasicKey::displayName))));
    set(x, "Display_Mode", A::integer(4));
    set(x, "Prefix_Name", A::literal("Y"));
    // A stored -1 stands for no controller and switches the modline off below, though its other
    // fields are still sent. Controller 0 is a real choice and leaves it on.
    const qint64 navPadCC = integer(preset, QLatin1String(BasicKey::navPadCC));
    const qint64 pedalCC = integer(preset, QLatin1String(BasicKey::pedalCC));
    // The pairs work as for the ordinary keys, with other sources: 1 and 2 send the nav pad's
    // controller, 3 and 4 the pedal's, and 5 onwards are off. Only modline 1 is linked to the
    // display.
    for (int m = 1; m <= imageModlinesPerKey; ++m) {
        set(x, "Modline", A::integer(m));
        if (m >= 5) {
            set(x, "On", A::integer(0));
            set(x, "Display_Linked", A::integer(0));
            set(x, "Modline", A::integer(m));
            set(x, "Source", A::literal("None"));
            passThrough();
            set(x, "Destination", A::literal("None"));
            continue;
        }
        const bool navPad = m <= 2;
        const qint64 cc = navPad ? navPadCC : pedalCC;
        set(x, "On", A::integer(cc != -1 ? 1 : 0));
        set(x, "Display_Linked", A::integer(m == 1 ? 1 : 0));
        set(x, "Source", A::literal(navPad ? "Nav_Y_Inc-Dec" : "Pedal"));
        passThrough();
        set(x, "Destination", A::literal("CC"));
        set(x, "Channel", A::integer(channel));
        set(x, "Control_Number", A::integer(cc));
        set(x, "Device",
            A::literal(m == 1 || m == 3 ? CompilerDevice::usbMidi : CompilerDevice::expander));
    }
}

// Composes and sends all slots in one go. Only the master map is read; the other two arguments are
// ignored, so a change in a single slot must already be in the master map when this is called.
void SysExComposer::slotComposeAttributeListFromPreset(QVariantMap, QVariantMap master, qlonglong)
{
    t_trevalon *x = PresetImageCompiler::newContext();
    composeGlobalSettings(x, master);
    for (int i = 0; i < slotCount; ++i) {
        const QVariantMap preset = master.value(BasicKey::slotKey(i)).toMap();
        const QString useFactory = text(preset, QLatin1String(BasicKey::useFactory));
        if (!BasicPreset::isCustom(useFactory)) {
            qCDebug(lcBasic) << "use factory" << useFactory;
            slotComposeFactoryPreset(i, useFactory, x);
        } else {
            composeCustomSlot(x, i, preset);
        }
    }
    // Comes after the last slot and before the two take calls below, which fetch the finished
    // buffers.
    send(x, {A::literal("download")});

    // A download replaces whatever an earlier compose might still hold.
    releaseHeld();
    // The taken buffers are now this object's to free, through releaseMessage. Either can be null,
    // in which case its signal is left out and the sequence still runs to its end.
    m_imageMessage = PresetImageCompiler::takeImageMessage(&m_imageLength);
    m_settingsMessage = PresetImageCompiler::takeSettingsMessage(&m_settingsLength);
    qCDebug(lcBasic) << "image" << static_cast<const void *>(m_imageMessage) << "imageLength"
                     << m_imageLength;
    qCDebug(lcBasic) << "settings" << static_cast<const void *>(m_settingsMessage)
                     << "settingsLength" << m_settingsLength;
    // The buffer is freed by the call that follows, so a receiver must use or copy it before its
    // slot returns. A queued connection would get a pointer to freed memory.
    if (m_settingsMessage)
        emit signalSendSysEx(m_settingsMessage, m_settingsLength);
    // Runs the rest of the sequence before it returns: settings freed, image sent and freed,
    // completion signalled. The compiler context is released only after that.
    slotSettingsSent();
    PresetImageCompiler::releaseContext(x);
}

void SysExComposer::slotSettingsSent()
{
    qCDebug(lcBasic) << "freeing settings";
    PresetImageCompiler::releaseMessage(m_settingsMessage);
    m_settingsMessage = nullptr;
    if (m_imageMessage)
        emit signalSendSysEx(m_imageMessage, m_imageLength);
    slotPresetsSent();
}

// Ends the sequence. Completion is signalled after the image buffer is gone, and also when the
// compiler gave no buffers at all.
void SysExComposer::slotPresetsSent()
{
    qCDebug(lcBasic) << "SysEx Composer -- Presets Sent";
    qCDebug(lcBasic) << "freeing image";
    PresetImageCompiler::releaseMessage(m_imageMessage);
    m_imageMessage = nullptr;
    emit signalUpdateComplete();
}

// Sends one modline of a factory preset, each value from that modline's own fields, with none
// borrowed from another as in custom slots. The nav flag changes the order of two messages and
// leaves out the LEDs, but the fields read are otherwise the same.
void SysExComposer::composeFactoryModline(t_trevalon *x, const QVariantMap &map, int keyNumber, int m, bool nav)
{
    using namespace PresetField;
    KeyBuilder key(FactoryKey::modlinePrefix(keyNumber, m));
    set(x, "Modline", A::integer(m));
    set(x, "On", A::integer(integer(map, key(enable))));
    set(x, "Source", A::symbol(text(map, key(source))));
    set(x, "Gain", A::real(real(map, key(gain))));
    set(x, "Offset", A::real(real(map, key(offset))));
    set(x, "Table", A::symbol(text(map, key(table))));
    set(x, "Min", A::integer(integer(map, key(min))));
    set(x, "Max", A::integer(integer(map, key(max))));
    set(x, "Slew", A::integer(integer(map, key(slew))));

    const QString destination = text(map, key(PresetField::destination));
    const auto noteOrController = [&] {
        if (destination.contains(QLatin1String("Note"))) {
            set(x, "Note_Number", A::integer(integer(map, key(note))));
            set(x, "Note_Velocity", A::integer(integer(map, key(velocity))));
        } else if (destination.contains(QLatin1String("CC"))) {
            if (nav)
                qCDebug(lcBasic) << "\n\n------------cc num for nav" << integer(map, key(cc));
            set(x, "Control_Number", A::integer(integer(map, key(cc))));
        }
    };
    // For the nav key the note or controller number goes out before the destination, for ordinary
    // keys after it. Keep both calls in place, as the recording preserves this order.
    if (nav)
        noteOrController();
    set(x, "Destination", A::symbol(destination));
    if (!nav)
        noteOrController();
    set(x, "Channel", A::integer(integer(map, key(channel))));

    // The factory presets name the controller's USB MIDI output as its port; the compiler
    // knows it by its own device name.
    const QString device = text(map, key(PresetField::device));
    // A name the compiler knows is passed on as it stands. A device that matches none of the three
    // names sends no "Device" message.
    if (device.contains(QLatin1String(CompilerDevice::usbMidi)) || device.contains(QLatin1String(CompilerDevice::expander)))
        set(x, "Device", A::symbol(device));
    else if (device.contains(QLatin1String(FactoryDevice::usbMidi)))
        set(x, "Device", A::literal(CompilerDevice::usbMidi));

    if (!nav) {
        set(x, "LED_Menu_Red", A::symbol(text(map, key(ledRed))));
        set(x, "LED_Menu_Green", A::symbol(text(map, key(ledGreen))));
    }
    set(x, "Display_Linked", A::integer(integer(map, key(displayLinked))));
}

// Gives the recorded messages of a factory preset, composing them on first use or after its map
// has changed. The reference points into m_factoryMessages and its contents are replaced when that
// preset is composed again.
const SysExComposer::ComposedMessages &
SysExComposer::factoryMessages(const QString &factoryPresetName)
{
    static const FactoryPresetMap noPreset;
    const std::array<std::pair<const char *, const FactoryPresetMap *>, 4> presets{{
        {FactoryPresetName::programChange, &factoryPresets->programChangeMap},
        {FactoryPresetName::elevenRackControl, &factoryPresets->elevenRackControlMap},
        {FactoryPresetName::line6PodControl, &factoryPresets->line6PodControlMap},
        {FactoryPresetName::abletonLiveControl, &factoryPresets->abletonLiveControlMap},
    }};
    // Starts one past the last known preset. A name not found keeps index 4, the fifth entry of
    // m_factoryMessages, which is composed from the empty map.
    std::size_t index = presets.size();
    for (std::size_t i = 0; i < presets.size(); ++i) {
        if (factoryPresetName == QLatin1String(presets[i].first)) {
            index = i;
            break;
        }
    }
    const FactoryPresetMap &map = index < presets.size() ? *presets[index].second : noPreset;
    ComposedMessages &composed = m_factoryMessages[index];
    // A map changed or replaced since no longer shares its entries with the one composed from.
    if (composed.composed && composed.source.isSharedWith(map))
        return composed;
    // Clears the old recording first, because send() only appends. Keeping a copy of the map as
    // the source also makes any later edit of the preset's map detach from it, which is what the
    // test above notices.
    composed = ComposedMessages();
    composed.source = map;
    // From here until it is cleared, nothing that passes through send() reaches the compiler.
    m_recording = &composed;
    composeFactoryPresetBody(map);
    m_recording = nullptr;
    composed.composed = true;
    return composed;
}

// Replays a recorded preset into slot p. The "preset" message is sent afresh because it holds the
// slot number, which the recording leaves out so that several slots can share it.
void SysExComposer::slotComposeFactoryPreset(long p, QString factoryPresetName, t_trevalon *x)
{
    send(x, {A::literal("preset"), A::integer(p)});
    const ComposedMessages &composed = factoryMessages(factoryPresetName);
    const PresetImageCompiler::Atom *atoms = composed.atoms.data();
    // The atoms of all messages lie end to end, so the pointer moves on by each message's count.
    // The scene name has 3 atoms and "key 1" has 2: they start at atoms 0 and 3, and the next
    // message at 5.
    for (std::size_t i = 0; i < composed.counts.size(); ++i) {
        if (m_tap)
            m_tap(composed.messages[i]);
        PresetImageCompiler::dispatchInternedMessage(x, composed.counts[i], atoms);
        atoms += composed.counts[i];
    }
}

// Call this only while m_recording is set: the context is null, and send() would otherwise hand it
// to the compiler.
void SysExComposer::composeFactoryPresetBody(const FactoryPresetMap &map)
{
    t_trevalon *const x = nullptr; // kept, not sent
    using FactoryKey::ownerField;
    set(x, "Scene_Name", A::symbol(text(map, QLatin1String(FactoryKey::displayName))));
    for (int n = 1; n <= keyCount; ++n) {
        // Selects the key for the messages after it, up to the next "key" message; the modlines
        // below rest on it too.
        send(x, {A::literal("key"), A::integer(n)});
        set(x, "Key_Name", A::symbol(text(map, ownerField(n, PresetField::name))));
        set(x, "Prefix_Name", A::symbol(text(map, ownerField(n, PresetField::prefix))));
        set(x, "Display_Mode", A::integer(integer(map, ownerField(n, PresetField::displayMode))));
        for (int m = 1; m <= imageModlinesPerKey; ++m)
            composeFactoryModline(x, map, n, m, false);
    }
    const int nav = navKeyNumber;
    send(x, {A::literal("key"), A::integer(nav)});
    set(x, "Nav_Modline_Mode", A::integer(integer(map, ownerField(nav, PresetField::modlineMode))));
    set(x, "Key_Name", A::symbol(text(map, ownerField(nav, PresetField::name))));
    set(x, "Display_Mode", A::integer(integer(map, ownerField(nav, PresetField::displayMode))));
    set(x, "Prefix_Name", A::symbol(text(map, ownerField(nav, PresetField::prefix))));
    for (int m = 1; m <= imageModlinesPerKey; ++m)
        composeFactoryModline(x, map, nav, m, true);
}

void SysExComposer::slotStandaloneOn()
{
    qCDebug(lcBasic) << "slotStandaloneOn called";
    for (const CommandPackets::ParameterPacket *packet : standaloneOnPackets) {
        // The signal takes a pointer to writable bytes, so each constant packet is copied first.
        // The copy lasts for this turn of the loop only, and receivers must be done with it when
        // the signal returns.
        CommandPackets::ParameterPacket copy = *packet;
        emit signalSendSysEx(copy.data(), int(copy.size()));
    }
}

} // namespace basic

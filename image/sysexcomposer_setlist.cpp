// The preset half of a setlist download: one scene per preset, with its CV bytes, ten keys and
// the nav key and their modlines.
#include "image/sysexcomposer.h"

#include "image/compiler/attributemessages.h"
#include "image/compiler/presetimagecompiler.h"
#include "image/imageconstants.h"
#include "image/imagelog.h"
#include "preset/presetcv.h"
#include "preset/presetkeys.h"
#include "preset/presetvalue.h"

#include <QHash>

#include <string_view>

using namespace PresetImageCompiler;
using PresetValue::intOf;
using PresetValue::textOf;

namespace {

// The CV menus' texts and their codes: one table for all eight fields.
const QHash<QString, int> &cvCodes()
{
    // Built on the first call and shared afterwards. Codes repeat because each menu numbers its
    // own texts: Gate, Pitch Bend and Ch. 1 all give 0, and Ch. 16 gives 15. One table works only
    // while no text needs two different codes, since a QHash keeps one value per key here.
    static const QHash<QString, int> codes = [] {
        QHash<QString, int> table{{QStringLiteral("Keys/USB"), 0},   {QStringLiteral("Keys"), 1},
                                  {QStringLiteral("USB"), 2},        {QStringLiteral("Gate"), 0},
                                  {QStringLiteral("Pitch"), 1},      {QStringLiteral("Velocity"), 2},
                                  {QStringLiteral("Pitch Bend"), 0}, {QStringLiteral("Mod Wheel"), 1},
                                  {QStringLiteral("Aftertouch"), 2}, {QStringLiteral("Disabled"), 4}};
        // MIDI channels count from 0 on the controller.
        for (int channel = 1; channel <= 16; ++channel)
            table.insert(QStringLiteral("Ch. %1").arg(channel), channel - 1);
        return table;
    }();
    return codes;
}

// Display mode codes; -1 for a text that sends no message.
int displayModeCode(const QByteArray &text)
{
    // The position is the code, so the order is fixed: Once gives 2. The loop below counts these
    // five by hand and must follow any change in their number.
    static const char *const modes[] = {"None", "Always", "Once", "Initial/Return", "Immed Param"};
    for (int code = 0; code < 5; ++code) {
        // The whole text must match, case included; an empty text matches nothing and ends at -1.
        if (text == modes[code])
            return code;
    }
    return -1;
}

// Curve and scale table codes; any other text is the linear table.
uchar tableCode(const QByteArray &text)
{
    // The position is the code here too: Off is 0, Sine 2, Locrian 16. Inserting a name in the
    // middle would renumber the ones after it.
    static const char *const tables[] = {"Off",     "Linear",        "Sine",           "Cosine",   "Exponential",
                                         "Logarithmic", "Toggle1",   "Toggle",         "Random",   "Major",
                                         "Natural Minor", "Harmonic Minor", "Dorian", "Phrygian", "Lydian",
                                         "Mixolydian", "Locrian"};
    for (int code = 0; code < int(sizeof tables / sizeof tables[0]); ++code) {
        if (text == tables[code])
            return uchar(code);
    }
    // The position of Linear above, to be kept in step with it. An empty text ends here as well.
    return 1;
}

// The output device as the compiler names it; unknown texts go out empty.
QByteArray deviceText(const QByteArray &stored)
{
    using namespace PresetDevice;
    // Each row holds the stored name, then the name to send. Older port names and the present ones
    // lead to the same device, so a preset stored under oldPort2 goes out as expander.
    static const char *const map[][2] = {{oldPort1, usbMidi},   {usbMidi, usbMidi},       {controlSurface, usbMidi},
                                         {oldPort2, expander},  {expander, expander},     {trsMidiOut, expander},
                                         {cvOut, cvOut}};
    for (const auto &row : map) {
        if (stored == row[0])
            return QByteArray(row[1]);
    }
    return QByteArray();
}

void sendText(t_trevalon *x, const char *name, const QByteArray &text)
{
    // An empty text still goes out as a message: constData() then points to a zero-terminated
    // empty string, not to null. Many callers pass a temporary, so the pointer is good for this
    // call only.
    setSymbol(x, name, text.constData());
}

// The parameter keys of the ten keys and the nav key, made once.
struct SceneKeys
{
    // Arrays count from 0 while keys and modlines count from 1: modlinePrefix[9][5] belongs to key
    // 10, modline 6.
    QString displayName;
    QString keyName[10];
    QString keyPrefix[10];
    QString keyDisplayMode[10];
    QString modlinePrefix[10][6];
    QString navModlineMode;
    QString navName;
    QString navDisplayMode;
    QString navPrefix;
    QString navModlinePrefix[6];
    QString cv[PresetCv::fieldCount];
};

const SceneKeys &sceneKeys()
{
    // The names do not depend on the preset, so one set serves each scene of each download and the
    // strings are not put together again per modline.
    static const SceneKeys keys = [] {
        using namespace PresetKeys;
        using namespace PresetField;
        SceneKeys k;
        k.displayName = QString::fromLatin1(presetDisplayName);
        for (int key = 1; key <= 10; ++key) {
            k.keyName[key - 1] = keyField(key, QLatin1String(name));
            k.keyPrefix[key - 1] = keyField(key, QLatin1String(prefix));
            k.keyDisplayMode[key - 1] = keyField(key, QLatin1String(displayMode));
            for (int m = 1; m <= 6; ++m)
                k.modlinePrefix[key - 1][m - 1] = keyModlinePrefix(key, m);
        }
        k.navModlineMode = navField(QLatin1String(modlineMode));
        k.navName = navField(QLatin1String(name));
        k.navDisplayMode = navField(QLatin1String(displayMode));
        k.navPrefix = navField(QLatin1String(prefix));
        for (int m = 1; m <= 6; ++m)
            k.navModlinePrefix[m - 1] = PresetKeys::navModlinePrefix(m);
        // cv[i] belongs to PresetCv::fields[i]; composeScene walks both with the same index.
        for (int i = 0; i < PresetCv::fieldCount; ++i)
            k.cv[i] = PresetCv::fields[i].key();
        return k;
    }();
    return keys;
}

// The fields of a modline that the composer reads, after the modline's key prefix.
enum ModlineField {
    // These values only index ModlineValues::m_values, so their order is free and need not follow
    // the map's. FieldCount must stay last, since it sizes both that array and the name table.
    FieldEnable, FieldSource, FieldGain, FieldOffset, FieldTable, FieldMin, FieldMax, FieldSlew,
    FieldDestination, FieldNote, FieldVelocity, FieldChannel, FieldTranspose, FieldCc, FieldBankMsb,
    FieldMmcId, FieldMmcFunction, FieldDevice, FieldLedRed, FieldLedGreen, FieldDisplayLinked,
    FieldCount
};

// Field names in the order the preset map keeps its keys.
struct FieldName
{
    const char *name;
    ModlineField field;
};
// A new field needs an enumerator and a row here, at its sorted place. A forgotten row leaves a
// null name, which fieldNamesSorted cannot evaluate at compile time, so the build stops.
constexpr FieldName sortedFieldNames[FieldCount] = {
    {PresetField::bankMsb, FieldBankMsb},         {PresetField::cc, FieldCc},
    {PresetField::channel, FieldChannel},         {PresetField::destination, FieldDestination},
    {PresetField::device, FieldDevice},           {PresetField::displayLinked, FieldDisplayLinked},
    {PresetField::enable, FieldEnable},           {PresetField::gain, FieldGain},
    {PresetField::ledGreen, FieldLedGreen},       {PresetField::ledRed, FieldLedRed},
    {PresetField::max, FieldMax},                 {PresetField::min, FieldMin},
    {PresetField::mmcFunction, FieldMmcFunction}, {PresetField::mmcId, FieldMmcId},
    {PresetField::note, FieldNote},               {PresetField::offset, FieldOffset},
    {PresetField::slew, FieldSlew},               {PresetField::source, FieldSource},
    {PresetField::table, FieldTable},             {PresetField::transpose, FieldTranspose},
    {PresetField::velocity, FieldVelocity}};

constexpr bool fieldNamesSorted()
{
    // Comparing neighbours is enough to prove the whole order. The strict comparison refuses a
    // name listed twice as well.
    for (int f = 1; f < FieldCount; ++f) {
        if (!(std::string_view(sortedFieldNames[f - 1].name) < std::string_view(sortedFieldNames[f].name)))
            return false;
    }
    return true;
}
static_assert(fieldNamesSorted(), "a modline's fields are read in the map's order");

// One modline's values, read in a single walk over the preset keys that begin with its prefix
// (the map keeps them together and sorted, like the names above); an absent key reads as an
// empty value.
class ModlineValues
{
public:
    // Stores pointers into the preset's map instead of copies, so the map must outlive this object
    // and stay unchanged while it is in use.
    ModlineValues(const QVariantMap &preset, const QString &prefix)
    {
        // f is the position in sortedFieldNames and only moves forward, because keys and names
        // rise together. If the map holds just gain and note under this prefix, f goes from 0 to 7
        // for gain and on to 14 for note, passing over the absent fields.
        int f = 0;
        for (auto it = preset.lowerBound(prefix); it != preset.end() && it.key().startsWith(prefix); ++it) {
            const QStringView suffix = QStringView(it.key()).mid(prefix.size());
            // Stops at the first name not below the suffix. A key that is no modline field leaves
            // f on the next larger name, where the following keys can still match it.
            while (f < FieldCount && suffix.compare(QLatin1String(sortedFieldNames[f].name)) > 0)
                ++f;
            // The names are used up, and later keys sort higher still, so none of them can match.
            if (f == FieldCount)
                break;
            if (suffix == QLatin1String(sortedFieldNames[f].name))
                m_values[sortedFieldNames[f].field] = &it.value();
        }
    }

    // A null pointer marks a field the preset lacks. m_empty stands in for it as a member because
    // the function returns a reference, which a local value would leave dangling.
    const QVariant &value(ModlineField field) const { return m_values[field] ? *m_values[field] : m_empty; }
    qint32 toInt(ModlineField field) const { return PresetValue::toIntLow32Bits(value(field)); }
    double toFloat(ModlineField field) const { return PresetValue::toFloat(value(field)); }
    QByteArray toText(ModlineField field) const { return PresetValue::toText(value(field)).toUtf8(); }

private:
    const QVariant *m_values[FieldCount] = {};
    const QVariant m_empty;
};

} // namespace

// scene is the preset's position in the setlist, from 0. selectPreset comes first because the
// messages after it name no scene themselves.
void SysExComposer::composeScene(t_trevalon *x, int scene, const QVariantMap &preset)
{
    const SceneKeys &keys = sceneKeys();
    const QByteArray name = textOf(preset, keys.displayName);
    selectPreset(x, scene);
    sendText(x, "Scene_Name", name);
    for (int i = 0; i < PresetCv::fieldCount; ++i) {
        const PresetCv::Field &cv = PresetCv::fields[i];
        const QString &key = keys.cv[i];
        // An absent key takes the field's download default, while a key stored with an empty or
        // unknown text does not: it falls to code 0 in the lookup below.
        const QString text = preset.contains(key) ? QString::fromUtf8(textOf(preset, key))
                                                  : QString::fromLatin1(cv.downloadDefault);
        // The byte's place comes from sceneHeaderIndex, not from i, so the order of
        // PresetCv::fields need not be that of the header. The codes run from 0 to 15 and fit a
        // byte.
        writeSceneHeaderByte(x, HeaderCvFirst + cv.sceneHeaderIndex, uchar(cvCodes().value(text, 0)));
    }
    composeKeys(x, preset);
}

void SysExComposer::composeKeys(t_trevalon *x, const QVariantMap &preset)
{
    const SceneKeys &keys = sceneKeys();
    for (int key = 1; key <= 10; ++key) {
        // The messages below carry no key number, so they rely on this selection, as do the six
        // modlines composed at the end of the round.
        selectKey(x, key);
        sendText(x, "Key_Name", textOf(preset, keys.keyName[key - 1]));
        sendText(x, "Prefix_Name", textOf(preset, keys.keyPrefix[key - 1]));
        // An unknown or empty mode text gives -1, and then no Display_Mode message is sent at all,
        // which differs from sending 0 for None.
        const int mode = displayModeCode(textOf(preset, keys.keyDisplayMode[key - 1]));
        if (mode >= 0)
            setLong(x, "Display_Mode", mode);
        for (int m = 1; m <= 6; ++m)
            composeModline(x, preset, keys.modlinePrefix[key - 1][m - 1], m, false);
    }

    // The nav key is number 11, as in the settings half. Its stored modline mode is mirrored: 0
    // goes out as 1 and 1 as 0, so a preset without the entry, reading as 0, sends 1.
    selectKey(x, 11);
    // The controller counts the nav pad's modes the other way round.
    setLong(x, "Nav_Modline_Mode", 1 - intOf(preset, keys.navModlineMode));
    sendText(x, "Key_Name", textOf(preset, keys.navName));
    const int mode = displayModeCode(textOf(preset, keys.navDisplayMode));
    if (mode >= 0)
        setLong(x, "Display_Mode", mode);
    sendText(x, "Prefix_Name", textOf(preset, keys.navPrefix));
    for (int m = 1; m <= 6; ++m)
        composeModline(x, preset, keys.navModlinePrefix[m - 1], m, true);
}

// nav marks a modline of the nav key: it turns on the source renaming and leaves out the bank log
// line and the two LED messages. The rest is the same for both kinds.
void SysExComposer::composeModline(t_trevalon *x, const QVariantMap &preset, const QString &prefix,
                                   int modline, bool nav)
{
    const ModlineValues fields(preset, prefix);

    // Goes first because the messages that follow have the same names for each modline.
    setLong(x, "Modline", modline);
    setLong(x, "On", fields.toInt(FieldEnable));
    QByteArray source = fields.toText(FieldSource);
    if (nav && source == ImageConstants::NavYIncDecText.data())
        source = ImageConstants::NavYIncDecCompilerName;
    sendText(x, "Source", source);
    setFloat(x, "Gain", fields.toFloat(FieldGain));
    setFloat(x, "Offset", fields.toFloat(FieldOffset));
    // The table goes as a code written straight into the modline, whereas source, destination and
    // device go as texts.
    writeModlineTable(x, tableCode(fields.toText(FieldTable)));
    setLong(x, "Min", fields.toInt(FieldMin));
    setLong(x, "Max", fields.toInt(FieldMax));
    setLong(x, "Slew", fields.toInt(FieldSlew));
    // Kept for the chain below, which sends just the parameters this destination uses. A text that
    // matches no branch, the empty one included, sends none of them.
    const QByteArray destination = fields.toText(FieldDestination);
    sendText(x, "Destination", destination);

    if (destination == "Note Set") {
        setLong(x, "Note_Number", fields.toInt(FieldNote));
        setLong(x, "Note_Velocity", fields.toInt(FieldVelocity));
        setLong(x, "Channel", fields.toInt(FieldChannel));
    } else if (destination == "Note Live") {
        // The cast keeps the low 8 bits, so a transpose of -12 is written as 244, its two's
        // complement byte.
        writeModlineShared2(x, uchar(fields.toInt(FieldTranspose)));
        setLong(x, "Note_Velocity", fields.toInt(FieldVelocity));
        setLong(x, "Channel", fields.toInt(FieldChannel));
    } else if (destination == "CC") {
        setLong(x, "Control_Number", fields.toInt(FieldCc));
        setLong(x, "Channel", fields.toInt(FieldChannel));
    } else if (destination == "Bank") {
        const qint32 msb = fields.toInt(FieldBankMsb);
        setLong(x, "bank_msb", msb);
        if (!nav)
            qCDebug(lcImage) << "bank msb" << msb;
        setLong(x, "Channel", fields.toInt(FieldChannel));
    } else if (destination == "Program" || destination == "Pitch Bend") {
        // These two need nothing beyond the channel, so note, controller and bank values stored in
        // the preset stay unsent.
        setLong(x, "Channel", fields.toInt(FieldChannel));
    } else if (destination == "MMC") {
        setLong(x, "MMC_Device_ID", fields.toInt(FieldMmcId));
        sendText(x, "MMC_Function", fields.toText(FieldMmcFunction));
    }

    // Sent for each destination, even when the stored device is unknown and the text is empty.
    sendText(x, "Device", deviceText(fields.toText(FieldDevice)));
    if (!nav) {
        sendText(x, "LED_Menu_Red", fields.toText(FieldLedRed));
        sendText(x, "LED_Menu_Green", fields.toText(FieldLedGreen));
    }
    setLong(x, "Display_Linked", fields.toInt(FieldDisplayLinked));
}

// The preset half of a setlist download: one scene per preset, with its CV bytes, ten keys and
// the nav key and their modlines.
#include "image/sysexcomposer.h"

#include "image/compiler/attributemessages.h"
#include "image/compiler/presetimagecompiler.h"
#include "image/imageconstants.h"
#include "image/imagelog.h"
#include "image/presetvalue.h"

#include <QHash>

using namespace PresetImageCompiler;
using PresetValue::intOf;
using PresetValue::textOf;

namespace {

// The CV menus' texts and their codes: one table for all eight fields.
const QHash<QString, int> &cvCodes()
{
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

// Header bytes 13 to 20: preset key and the menu's default text.
const char *const cvFields[8][2] = {{"cv1_sources", "Keys/USB"}, {"cv1_notes", "Gate"},
                                    {"cv1_control", "Pitch Bend"}, {"cv1_ch", "Ch. 1"},
                                    {"cv2_sources", "Keys/USB"}, {"cv2_notes", "Pitch"},
                                    {"cv2_control", "Mod Wheel"}, {"cv2_ch", "Ch. 1"}};

// Display mode codes; -1 for a text that sends no message.
int displayModeCode(const QByteArray &text)
{
    static const char *const modes[] = {"None", "Always", "Once", "Initial/Return", "Immed Param"};
    for (int code = 0; code < 5; ++code) {
        if (text == modes[code])
            return code;
    }
    return -1;
}

// Curve and scale table codes; any other text is the linear table.
uchar tableCode(const QByteArray &text)
{
    static const char *const tables[] = {"Off",     "Linear",        "Sine",           "Cosine",   "Exponential",
                                         "Logarithmic", "Toggle1",   "Toggle",         "Random",   "Major",
                                         "Natural Minor", "Harmonic Minor", "Dorian", "Phrygian", "Lydian",
                                         "Mixolydian", "Locrian"};
    for (int code = 0; code < int(sizeof tables / sizeof tables[0]); ++code) {
        if (text == tables[code])
            return uchar(code);
    }
    return 1;
}

// The output device as the compiler names it; unknown texts go out empty.
QByteArray deviceText(const QByteArray &stored)
{
    static const char *const map[][2] = {{"TVCOM Port 1", "Trevalon USB MIDI"},
                                         {"Trevalon USB MIDI", "Trevalon USB MIDI"},
                                         {"Trevalon Control Surface", "Trevalon USB MIDI"},
                                         {"TVCOM Port 2", "Trevalon Expander"},
                                         {"Trevalon Expander", "Trevalon Expander"},
                                         {"Trevalon TRS MIDI Out", "Trevalon Expander"},
                                         {"Trevalon CV Out", "Trevalon CV Out"}};
    for (const auto &row : map) {
        if (stored == row[0])
            return QByteArray(row[1]);
    }
    return QByteArray();
}

void sendText(t_trevalon *x, const char *name, const QByteArray &text)
{
    setSymbol(x, name, text.constData());
}

} // namespace

void SysExComposer::composeScene(t_trevalon *x, int scene, const QVariantMap &preset)
{
    const QByteArray name = textOf(preset, ImageConstants::PresetDisplayName);
    selectPreset(x, scene);
    sendText(x, "Scene_Name", name);
    for (int i = 0; i < 8; ++i) {
        const QString key = QString::fromLatin1(cvFields[i][0]);
        const QString text = preset.contains(key) ? QString::fromUtf8(textOf(preset, key))
                                                  : QString::fromLatin1(cvFields[i][1]);
        writeSceneHeaderByte(x, HeaderCvFirst + i, uchar(cvCodes().value(text, 0)));
    }
    composeKeys(x, preset);
}

void SysExComposer::composeKeys(t_trevalon *x, const QVariantMap &preset)
{
    for (int key = 1; key <= 10; ++key) {
        selectKey(x, key);
        sendText(x, "Key_Name", textOf(preset, QString(ImageConstants::KeyNameFormat).arg(key)));
        sendText(x, "Prefix_Name", textOf(preset, QString(ImageConstants::KeyPrefixFormat).arg(key)));
        const int mode = displayModeCode(textOf(preset, QString(ImageConstants::KeyDisplayModeFormat).arg(key)));
        if (mode >= 0)
            setLong(x, "Display_Mode", mode);
        for (int m = 1; m <= 6; ++m)
            composeModline(x, preset, QString(ImageConstants::KeyModlineFormat).arg(key).arg(m), m, false);
    }

    selectKey(x, 11);
    // The controller counts the nav pad's modes the other way round.
    setLong(x, "Nav_Modline_Mode", 1 - intOf(preset, ImageConstants::NavModlineMode));
    sendText(x, "Key_Name", textOf(preset, ImageConstants::NavName));
    const int mode = displayModeCode(textOf(preset, ImageConstants::NavDisplayMode));
    if (mode >= 0)
        setLong(x, "Display_Mode", mode);
    sendText(x, "Prefix_Name", textOf(preset, ImageConstants::NavPrefix));
    for (int m = 1; m <= 6; ++m)
        composeModline(x, preset, QString(ImageConstants::NavModlineFormat).arg(m), m, true);
}

void SysExComposer::composeModline(t_trevalon *x, const QVariantMap &preset, const QString &prefix,
                                   int modline, bool nav)
{
    auto field = [&](const char *name) { return QVariant(preset.value(prefix + QLatin1String(name))); };
    auto intField = [&](const char *name) { return PresetValue::toInt(field(name)); };
    auto textField = [&](const char *name) { return PresetValue::toText(field(name)); };

    setLong(x, "Modline", modline);
    setLong(x, "On", intField("enable"));
    QByteArray source = textField("source");
    if (nav && source == ImageConstants::NavYIncDecText.data())
        source = ImageConstants::NavYIncDecCompilerName;
    sendText(x, "Source", source);
    setFloat(x, "Gain", PresetValue::toFloat(field("gain")));
    setFloat(x, "Offset", PresetValue::toFloat(field("offset")));
    writeModlineTable(x, tableCode(textField("table")));
    setLong(x, "Min", intField("min"));
    setLong(x, "Max", intField("max"));
    setLong(x, "Slew", intField("slew"));
    const QByteArray destination = textField("destination");
    sendText(x, "Destination", destination);

    if (destination == "Note Set") {
        setLong(x, "Note_Number", intField("note"));
        setLong(x, "Note_Velocity", intField("velocity"));
        setLong(x, "Channel", intField("channel"));
    } else if (destination == "Note Live") {
        writeModlineShared2(x, uchar(intField("transpose")));
        setLong(x, "Note_Velocity", intField("velocity"));
        setLong(x, "Channel", intField("channel"));
    } else if (destination == "CC") {
        setLong(x, "Control_Number", intField("cc"));
        setLong(x, "Channel", intField("channel"));
    } else if (destination == "Bank") {
        const qint32 msb = intField("bankmsb");
        setLong(x, "bank_msb", msb);
        if (!nav)
            qCDebug(lcImage) << "bank msb" << msb;
        setLong(x, "Channel", intField("channel"));
    } else if (destination == "Program" || destination == "Pitch Bend") {
        setLong(x, "Channel", intField("channel"));
    } else if (destination == "MMC") {
        setLong(x, "MMC_Device_ID", intField("mmcid"));
        sendText(x, "MMC_Function", textField("mmcfunction"));
    }

    sendText(x, "Device", deviceText(textField("device")));
    if (!nav) {
        sendText(x, "LED_Menu_Red", textField("ledred"));
        sendText(x, "LED_Menu_Green", textField("ledgreen"));
    }
    setLong(x, "Display_Linked", intField("displaylinked"));
}

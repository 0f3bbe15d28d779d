/*
 * Tests the image compiler by sending it messages and reading back the bytes it writes. Most tests
 * make a fresh Context, select a preset, a key and a modline in that order, send messages through
 * the set helpers, and then look at the modline record, the key record, the scene header or the
 * settings block. The selection matters because record messages act on what was chosen last and
 * are ignored when nothing is. Data-driven tests pass messages as functions, so a row holds both
 * its input and its expected result. DiagnosticCapture collects the printed text, which several
 * tests check as well.
 */
#include "compilertestsupport.h"

#include "image/compiler/attributemessages.h"
#include "image/compiler/presetimagecompiler.h"

#include <QtTest>

#include <array>
#include <functional>

using namespace PresetImageCompiler;
using Messages = std::function<void(t_trevalon *)>;
// Test columns travel inside QVariant, so this function type and, below, Area must be known to the
// meta-type system.
Q_DECLARE_METATYPE(Messages)

// Where a dispatch row looks for its effect.
enum class Area { Record, KeyRecord, Settings, Header };
Q_DECLARE_METATYPE(Area)

class tst_ImageCompiler : public QObject
{
    Q_OBJECT

private slots:
    void newContextIsReady();
    void sameNameRules_data();
    void sameNameRules();
    void toFixed16Encoding_data();
    void toFixed16Encoding();
    void dispatch_data();
    void dispatch();
    void nameTables_data();
    void nameTables();
    void keySelection_data();
    void keySelection();
    void longSymbolLookup();
    void symbolsAreInterned();
    void duplicatePresetKeepsFlagsAndPool();
    void unknownTypeDropsMessage();
    void outOfRangeMessagesAreIgnored_data();
    void outOfRangeMessagesAreIgnored();
    void poolNeverOverruns();
    void directWritesNeedSelection();
    void gainPrintsFixedPoint();
    void discardedDiagnostics();
    void callerBuiltAtoms();
};

namespace {

// A context with scene 0, key 1 and its modline 1 selected.
void selectFirstModline(t_trevalon *x)
{
    // The order matters: a modline message needs a selected scene, and the record's address is
    // worked out from the key chosen before it.
    selectPreset(x, 0);
    selectKey(x, 1);
    setLong(x, "Modline", 1);
}

// The record and key areas follow the current selection, so a message that selects something else
// moves what is read. Without a selection the result is empty, which fails the comparison instead
// of reading through a null pointer.
QByteArray bytesAt(t_trevalon *x, Area area, int offset, int count)
{
    const unsigned char *base = nullptr;
    switch (area) {
    case Area::Record:
        base = x->modline;
        break;
    case Area::KeyRecord:
        base = x->scene_image ? x->scene_image + HeaderKeyRecords + x->key * KeyRecordSize : nullptr;
        break;
    case Area::Settings:
        base = x->settings;
        break;
    case Area::Header:
        base = x->scene_image;
        break;
    }
    return base ? QByteArray(reinterpret_cast<const char *>(base + offset), count) : QByteArray();
}

} // namespace

void tst_ImageCompiler::newContextIsReady()
{
    Context x;
    QVERIFY(x.x);
    QCOMPARE(x->state, int('C'));
    QCOMPARE(x->address_flags[0], 1);
    QCOMPARE(x->address_flags[1], 0);
    QCOMPARE(x->address_flags[2], 0);
    QVERIFY(!x->scene_list && !x->scene && !x->modline && !x->c_file && !x->syx_file);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(x->settings), SettingsSize), QByteArray(SettingsSize, '\0'));
}

void tst_ImageCompiler::sameNameRules_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("equal") << QByteArray("Pedal") << QByteArray("Pedal") << true;
    QTest::newRow("case ignored") << QByteArray("Note_Number") << QByteArray("note_NUMBER") << true;
    QTest::newRow("blank is underscore") << QByteArray("Note_Number") << QByteArray("note number") << true;
    QTest::newRow("prefix is not enough") << QByteArray("Pedal") << QByteArray("Peda") << false;
    QTest::newRow("longer is not the same") << QByteArray("Pedal") << QByteArray("Pedals") << false;
    QTest::newRow("other character") << QByteArray("Nav Y") << QByteArray("Nav-Y") << false;
    QTest::newRow("empty texts") << QByteArray("") << QByteArray("") << true;
}

void tst_ImageCompiler::sameNameRules()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, same);
    QCOMPARE(sameName(a.constData(), b.constData()), same);
    // Swapping the arguments catches a comparison that stops at the end of one text, where Pedal
    // and Peda would match in one direction only.
    QCOMPARE(sameName(b.constData(), a.constData()), same);
}

void tst_ImageCompiler::toFixed16Encoding_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("bytes");
    // The encoding is signed 16.16 with the high byte first, that is, the value times 65536. So
    // 1.0 is 65536, or 00010000, and -1.5 is -98304, or fffe8000.
    QTest::newRow("1.0") << 1.0f << QByteArray::fromHex("00010000");
    QTest::newRow("-1.0") << -1.0f << QByteArray::fromHex("ffff0000");
    QTest::newRow("0.5") << 0.5f << QByteArray::fromHex("00008000");
    QTest::newRow("40000 saturates") << 40000.0f << QByteArray::fromHex("7fffffff");
    QTest::newRow("-40000 saturates") << -40000.0f << QByteArray::fromHex("80000000");
    // 32768 times 65536 is one above the largest signed 32-bit value, so it must clip; -32768
    // lands exactly on the smallest.
    QTest::newRow("32768 saturates") << 32768.0f << QByteArray::fromHex("7fffffff");
    QTest::newRow("-32768 saturates") << -32768.0f << QByteArray::fromHex("80000000");
    QTest::newRow("-1.5") << -1.5f << QByteArray::fromHex("fffe8000");
    // Scaled, this is about -0.66. Truncation gives 0, where rounding down would give ffffffff.
    QTest::newRow("truncates toward zero") << -0.00001f << QByteArray::fromHex("00000000");
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity() << QByteArray::fromHex("7fffffff");
    // NaN fails every ordered comparison, so range checks alone would not settle its result.
    QTest::newRow("not a number reads 0") << std::numeric_limits<float>::quiet_NaN() << QByteArray::fromHex("00000000");
}

void tst_ImageCompiler::toFixed16Encoding()
{
    QFETCH(float, value);
    QFETCH(QByteArray, bytes);
    // The filler shows that all four bytes are written, also where the result is zero.
    unsigned char out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    toFixed16(value, out);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 4), bytes);
}

void tst_ImageCompiler::dispatch_data()
{
    // Each row runs on a new context in which dispatch() has selected scene 0, key 1 and modline
    // 1. The expected text also sets how much is compared: two hex digits check one byte, eight
    // check four.
    QTest::addColumn<Messages>("messages");
    QTest::addColumn<Area>("area");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("expected");

    auto row = [](const char *name, Messages m, Area area, int offset, const char *hex) {
        QTest::newRow(name) << m << area << offset << QByteArray::fromHex(hex);
    };
    // These helpers capture the text pointers, not copies, so the names and values passed in must
    // outlive the row, as literals do.
    auto setL = [](const char *name, int v) { return Messages([=](t_trevalon *x) { setLong(x, name, v); }); };
    auto setF = [](const char *name, double v) { return Messages([=](t_trevalon *x) { setFloat(x, name, v); }); };
    auto setS = [](const char *name, const char *t) { return Messages([=](t_trevalon *x) { setSymbol(x, name, t); }); };

    // Spelling: case and blanks do not matter.
    row("Note_Number", setL("Note_Number", 60), Area::Record, RecShared2, "3c");
    row("SET note number", Messages([](t_trevalon *x) {
            attribute(x, 3, AtomSymbol, "SET", AtomSymbol, "note number", AtomLong, 60);
        }), Area::Record, RecShared2, "3c");
    // Sources and their one alias.
    row("source alias", setS("Source", "Nav_Y_Inc-Dec"), Area::Record, RecSource, "09");
    row("alias is exact", setS("Source", "nav_y_inc-dec"), Area::Record, RecSource, "00");
    row("source Random", setS("Source", "Random"), Area::Record, RecSource, "2c");
    row("source Random Single", setS("Source", "Random Single"), Area::Record, RecSource, "2d");
    row("source Init", setS("Source", "Init"), Area::Record, RecSource, "2e");
    row("source with blanks", setS("Source", "Pressure Live"), Area::Record, RecSource, "05");
    row("source unknown", setS("Source", "Banana"), Area::Record, RecSource, "00");
    row("source Modline 6 Output", setS("Source", "Modline 6 Output"), Area::Record, RecSource, "2b");
    // Names from the wrong table.
    row("GarageBand with a device name", setS("Garageband_Function", "Trevalon_Expander"), Area::Record, RecShared1, "00");
    row("GarageBand Loop", setS("Garageband_Function", "Loop"), Area::Record, RecShared1, "05");
    // The valid device first stores 02, so the 00 shows that the unknown name overwrote it and did
    // not merely leave the byte alone.
    row("device with a function name", Messages([](t_trevalon *x) {
            setSymbol(x, "Device", "Trevalon_CV_Out");
            setSymbol(x, "Device", "Stop");
        }), Area::Record, RecLinkedPort, "00");
    row("device CV out", setS("Device", "Trevalon CV Out"), Area::Record, RecLinkedPort, "02");
    row("Bend_Device_ID", setS("Bend_Device_ID", "Trevalon_USB_MIDI"), Area::Record, RecLinkedPort, "01");
    // Code 0 is Play in this table, so an unknown HUI name has the same effect as Play.
    row("HUI unknown is Play", setS("HUI_Function", "Banana"), Area::Record, RecShared1, "00");
    row("HUI Solo", setS("HUI_Function", "Solo"), Area::Record, RecShared1, "05");
    // Tracks count from 1 in the message and from 0 in the record.
    row("HUI track", setL("HUI_Track", 3), Area::Record, RecShared2, "02");
    row("MMC function", setS("MMC_Function", "Play"), Area::Record, RecShared1, "02");
    row("MMC device id", setL("MMC_Device_ID", 127), Area::Record, RecShared2, "7f");
    row("destination Pitch Bend", setS("Destination", "Pitch Bend"), Area::Record, RecDest, "06");
    row("table Toggle_127", setS("Table", "Toggle_127"), Area::Record, RecTable, "07");
    row("LED green", setS("LED_Menu_Green", "Flash True"), Area::Record, RecLedGreen, "03");
    row("LED red", setS("LED_Menu_Red", "Off"), Area::Record, RecLedRed, "09");
    // Numbers.
    row("slew 0", setL("Slew", 0), Area::Record, RecSlew, "0000");
    row("slew 5", setL("Slew", 5), Area::Record, RecSlew, "0001");
    row("slew 25", setL("Slew", 25), Area::Record, RecSlew, "0003");
    row("slew 2560", setL("Slew", 2560), Area::Record, RecSlew, "0101");
    row("gain 1.0", setF("Gain", 1.0), Area::Record, RecGain, "00010000");
    row("gain -1.0", setF("Gain", -1.0), Area::Record, RecGain, "ffff0000");
    row("gain 40000", setF("Gain", 40000.0), Area::Record, RecGain, "7fffffff");
    row("gain -40000", setF("Gain", -40000.0), Area::Record, RecGain, "80000000");
    // The atom's type must fit the message; an integer is not converted to a float.
    row("gain sent as a long is ignored", setL("Gain", 1), Area::Record, RecGain, "00000000");
    row("offset 0.5", setF("Offset", 0.5), Area::Record, RecOffset, "00008000");
    // Reading two bytes from RecMax also covers the min byte that follows it. 300 is 0x12c, and
    // only its low byte 2c is kept, without a cap.
    row("min and max", Messages([](t_trevalon *x) {
            setLong(x, "Max", 127);
            setLong(x, "Min", 300);
        }), Area::Record, RecMax, "7f2c");
    row("channel 1", setL("Channel", 1), Area::Record, RecChannel, "00");
    row("channel 16", setL("Bend_Channel", 16), Area::Record, RecChannel, "0f");
    // The record holds the channel minus one in a single byte, so 0 becomes ff.
    row("channel 0 wraps", setL("Note_Channel", 0), Area::Record, RecChannel, "ff");
    row("velocity", setL("Note_Live_Velocity", 100), Area::Record, RecShared1, "64");
    row("bank msb", setL("bank_msb", 5), Area::Record, RecShared1, "05");
    // One byte holds two fields, the display link in the upper four bits and the device in the
    // lower four. 17 shifted by four is 0x110, cut to 10. In the next row 300 is first capped at
    // 255, which leaves f0 after the shift, and the device code 2 stays below it.
    row("display linked 17", setL("Display_Linked", 17), Area::Record, RecLinkedPort, "10");
    row("display linked keeps the device", Messages([](t_trevalon *x) {
            setSymbol(x, "Device", "Trevalon_CV_Out");
            setLong(x, "Display_Linked", 300);
        }), Area::Record, RecLinkedPort, "f2");
    // Key record.
    row("display mode 300", setL("Display_Mode", 300), Area::KeyRecord, KeyModeByte, "0f");
    row("display and nav modes share a byte", Messages([](t_trevalon *x) {
            setLong(x, "Display_Mode", 3);
            setLong(x, "Nav_Modline_Mode", 1);
        }), Area::KeyRecord, KeyModeByte, "13");
    // Names are stored as two-byte indexes into the scene's string pool. The first text lands at
    // 1, which leaves 0 to mean that no name is stored.
    row("key name index", setS("Key_Name", "KICK"), Area::KeyRecord, KeyNameIndex, "0001");
    row("prefix of one quote is not stored", setS("Prefix_Name", "\""), Area::KeyRecord, KeyPrefixIndex, "0000");
    row("empty prefix is not stored", setS("Prefix_Name", ""), Area::KeyRecord, KeyPrefixIndex, "0000");
    // AB takes pool places 1 to 3 with its terminator, so the next text begins at 4. The prefix
    // index directly follows the name index in the record.
    row("prefix after name", Messages([](t_trevalon *x) {
            setSymbol(x, "Key_Name", "AB");
            setSymbol(x, "Prefix_Name", "\"CD");
        }), Area::KeyRecord, KeyNameIndex, "00010004");
    row("scene name index", setS("Scene_Name", "Live"), Area::Header, HeaderNameIndex, "0001");
    // Settings block.
    row("dead x 300 caps", setL("Dead_X", 300), Area::Settings, SetKeySettings + KsDeadX, "ff");
    row("on sens 300 keeps the low byte", setL("On_Sens", 300), Area::Settings, SetKeySettings + KsOnSense, "2c");
    // The two fields are the first and the last byte of an eight-byte key group: 256 caps to ff,
    // and 257 keeps only 01.
    row("rot slew caps, delta does not", Messages([](t_trevalon *x) {
            setLong(x, "Rot_Slew", 256);
            setLong(x, "Delta", 257);
        }), Area::Settings, SetKeySettings, "ff00000000000001");
    // The keynum counts from 1, and each group is eight bytes long, starting at offset 24. Number
    // 10 therefore starts at 24 + 9 * 8 = 96, and Dead_X is its second byte, 97. This differs from
    // the key message, where 10 means index 0.
    row("keynum 10 dead x 6", Messages([](t_trevalon *x) {
            selectKeySettings(x, 10);
            setLong(x, "Dead_X", 6);
        }), Area::Settings, 97, "06");
    row("keynum 11 accel y", Messages([](t_trevalon *x) {
            selectKeySettings(x, 11);
            setLong(x, "Accel_Y", 9);
        }), Area::Settings, 24 + 10 * 8 + KsAccelY, "09");
    row("global gain 1.0", setF("Global_Gain", 1.0), Area::Settings, SetGlobalGain, "00010000");
    row("nav thresholds", Messages([](t_trevalon *x) {
            const char *names[] = {"North_On_Thresh", "North_Off_Thresh", "East_On_Thresh", "East_Off_Thresh",
                                   "South_On_Thresh", "South_Off_Thresh", "West_On_Thresh", "West_Off_Thresh"};
            // Rising values from 1 to 8 in neighbouring bytes make a swapped direction or an
            // exchanged on and off visible.
            for (int i = 0; i < 8; ++i)
                setLong(x, names[i], i + 1);
        }), Area::Settings, SetNorthOn, "0102030405060708");
    row("key mode and response", Messages([](t_trevalon *x) {
            setLong(x, "Key_Mode", 1);
            setLong(x, "Key_Response", 2);
        }), Area::Settings, SetKeyMode, "0102");
    // Both switches share one byte: EL_Mode is bit 0 and the display offset is bit 1. Each must
    // change only its own bit, so turning EL_Mode off in the next row leaves 02.
    row("EL mode then display offset", Messages([](t_trevalon *x) {
            setLong(x, "EL_Mode", 1);
            setLong(x, "prog_change_display_offset", 1);
        }), Area::Settings, SetBitField, "03");
    row("EL mode off keeps the offset bit", Messages([](t_trevalon *x) {
            setLong(x, "EL_Mode", 1);
            setLong(x, "prog_change_display_offset", 1);
            setLong(x, "EL_Mode", 0);
        }), Area::Settings, SetBitField, "02");
    row("program change channel", setL("progchg_rx_channel", 9), Area::Settings, SetProgChgChannel, "09");
    // One message carries three numbers, which go to neighbouring bytes: 30 is 1e and 220 is dc.
    row("pedal calibration", Messages([](t_trevalon *x) {
            attribute(x, 5, AtomSymbol, "set", AtomSymbol, "pedalCalibration", AtomLong, 30, AtomLong, 220,
                      AtomLong, 2);
        }), Area::Settings, SetPedalHeel, "1edc02");
    row("brightness", setL("keyL_brightness", 48), Area::Settings, SetKeyLBrightness, "30");
    // The 224 zero digits stand for 112 bytes, which reaches the end of the eleventh key group at
    // 24 + 11 * 8. The temporary array lives until row() has converted it.
    row("unknown name changes nothing", setL("pedalEdges", 127), Area::Settings, 0, QByteArray(224, '0').constData());
    // The remaining patterns, each at its own place.
    row("accel x caps", setL("Accel_X", 256), Area::Settings, SetKeySettings + KsAccelX, "ff");
    row("dead y", setL("Dead_Y", 12), Area::Settings, SetKeySettings + KsDeadY, "0c");
    row("accel y caps", setL("Accel_Y", 1000), Area::Settings, SetKeySettings + KsAccelY, "ff");
    row("off sens keeps the low byte", setL("Off_Sens", 257), Area::Settings, SetKeySettings + KsOffSense, "01");
    row("note velocity", setL("Note_Velocity", 90), Area::Record, RecShared1, "5a");
    row("velocity", setL("Velocity", 91), Area::Record, RecShared1, "5b");
    // Channels are sent from 1 and stored from 0, whichever destination names them.
    const std::pair<const char *, const char *> channels[] = {
        {"Control_Channel", "01"}, {"Bank_Channel", "02"}, {"Program_Channel", "03"}};
    for (int i = 0; i < 3; ++i)
        row(channels[i].first, setL(channels[i].first, i + 2), Area::Record, RecChannel, channels[i].second);
    row("control number", setL("Control_Number", 74), Area::Record, RecShared1, "4a");
    for (const char *device : {"Control_Device", "Note_Live_Device", "Bank_Device", "Program_Device", "Bend_Device"})
        row(device, setS(device, "Trevalon_CV_Out"), Area::Record, RecLinkedPort, "02");
    row("a text where a number belongs", setS("Max", "127"), Area::Record, RecMax, "00");
    // 13 is the code of Pedal, yet a number does not select a name, and the field keeps its
    // initial 0.
    row("a number where a name belongs", setL("Source", 13), Area::Record, RecSource, "00");
}

void tst_ImageCompiler::nameTables_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QStringList>("names");
    // Each name's position in its list is the code the controller reads.
    QTest::newRow("sources") << "Source" << int(RecSource) << 0xFF << QStringList{
        "None", "Knob", "Pressure_Latch", "X_Latch", "Y_Latch", "Pressure_Live", "X_Live", "Y_Live",
        "X_Increment", "Y_Increment", "Foot_On", "Foot_Off", "Preset", "Pedal", "Wait_Trig", "Fast_Trig",
        "Dbl_Trig", "Long_Trig", "Off_Trig", "Wait_Trig_Latch", "Fast Trig Latch", "Long Trig Latch", "Nav Y",
        "Nav Yx10 & Key", "Any Key Value", "Prev Key Value", "This Key Value", "Key 0 Pressed", "Key 1 Pressed",
        "Key 2 Pressed", "Key 3 Pressed", "Key 4 Pressed", "Key 5 Pressed", "Key 6 Pressed", "Key 7 Pressed",
        "Key 8 Pressed", "Key 9 Pressed", "Other Key Pressed", "Modline 1 Output", "Modline 2 Output",
        "Modline 3 Output", "Modline 4 Output", "Modline 5 Output", "Modline 6 Output", "Random",
        "Random Single", "Init"};
    QTest::newRow("destinations") << "Destination" << int(RecDest) << 0xFF << QStringList{
        "None", "Note_Set", "Note_Live", "CC", "Bank", "Program", "Pitch_Bend", "MMC", "GarageBand", "HUI"};
    QTest::newRow("tables") << "Table" << int(RecTable) << 0xFF << QStringList{
        "0_Off", "1_Lin", "2_Sin", "3_Cos", "4_Exponential", "5_Logarithmic", "Toggle", "Toggle_127"};
    const QStringList ledStates{"None",       "True",       "False",         "Flash True",
                                "Flash False", "Flash_Fast_True", "Flash_Fast_False", "Blink_True",
                                "Blink_False", "Off"};
    QTest::newRow("green LED states") << "LED_Menu_Green" << int(RecLedGreen) << 0xFF << ledStates;
    QTest::newRow("red LED states") << "LED_Menu_Red" << int(RecLedRed) << 0xFF << ledStates;
    QTest::newRow("MMC functions") << "MMC_Function" << int(RecShared1) << 0xFF << QStringList{
        "None", "Stop", "Play", "Deferred_Play", "Fast_Forward", "Rewind", "Punch_In", "Punch_Out", "Pause"};
    QTest::newRow("HUI functions") << "HUI_Function" << int(RecShared1) << 0xFF << QStringList{
        "Play", "Stop", "Rewind", "Fast_Forward", "Rec_Enable", "Solo", "Mute", "Next_Bank", "Prev_Bank"};
    QTest::newRow("GarageBand functions") << "Garageband_Function" << int(RecShared1) << 0xFF << QStringList{
        "None", "Rewind_to_Start", "Rewind", "Play", "Fast_Forward", "Loop", "Record"};
    // Only the low four bits hold the device; the mask leaves out the display link above them.
    QTest::newRow("devices") << "Device" << int(RecLinkedPort) << 0x0F << QStringList{
        "Trevalon_Expander", "Trevalon_USB_MIDI", "Trevalon_CV_Out"};
}

void tst_ImageCompiler::nameTables()
{
    QFETCH(QString, message);
    QFETCH(int, offset);
    QFETCH(int, mask);
    QFETCH(QStringList, names);
    DiagnosticCapture quiet;
    Context x;
    selectFirstModline(x);
    const QByteArray name = message.toLatin1();
    for (int code = 0; code < names.size(); ++code) {
        // No list reaches code ee, nor e in the low four bits of the device byte, so a message
        // that wrote nothing cannot pass. Without this step, code 0 would also match an untouched
        // record.
        x->modline[offset] = 0xEE; // something else first
        setSymbol(x, name.constData(), names.at(code).toUtf8().constData());
        QCOMPARE(int(x->modline[offset]) & mask, code);
    }
}

void tst_ImageCompiler::dispatch()
{
    QFETCH(Messages, messages);
    QFETCH(Area, area);
    QFETCH(int, offset);
    QFETCH(QByteArray, expected);
    DiagnosticCapture quiet;
    Context x;
    selectFirstModline(x);
    messages(x);
    QCOMPARE(bytesAt(x, area, offset, expected.size()).toHex(' '), expected.toHex(' '));
}

void tst_ImageCompiler::keySelection_data()
{
    QTest::addColumn<Messages>("select");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("printed");
    auto keyRow = [](const char *name, int key, int index) {
        QTest::newRow(name) << Messages([key](t_trevalon *x) { selectKey(x, key); }) << index
                            << QStringLiteral("xlate key[%1] to key[%2]\n").arg(key).arg(index);
    };
    // In these rows 10 becomes index 0, while 11 and 99 both become 10, the nav key. So 0 and 10
    // select the same key.
    keyRow("key 10 is index 0", 10, 0);
    keyRow("key 11 is the nav key", 11, 10);
    keyRow("key 99 is the nav key", 99, 10);
    keyRow("key 0 is index 0", 0, 0);
    keyRow("key 3 is index 3", 3, 3);
    QTest::newRow("key nav") << Messages([](t_trevalon *x) {
        attribute(x, 2, AtomSymbol, "key", AtomSymbol, "nav");
    }) << 10 << QString();
}

void tst_ImageCompiler::keySelection()
{
    QFETCH(Messages, select);
    QFETCH(int, index);
    QFETCH(QString, printed);
    DiagnosticCapture out;
    Context x;
    selectPreset(x, 0);
    selectKey(x, 5); // something else first
    // Selecting key 5 has already printed its own line, so only the text after this point is
    // compared.
    const int before = out.text().size();
    select(x);
    QCOMPARE(x->key, index);
    if (!printed.isEmpty())
        QCOMPARE(out.text().mid(before), printed);
    setLong(x, "Modline", 2);
    // The record address is built from the translated index, with six records per key and the
    // modline counted from 0. For the nav key and modline 2 this is record 10 * 6 + 1 = 61 after
    // the scene header.
    QCOMPARE(x->modline, x->scene_image + SceneHeaderSize + (index * 6 + 1) * ModlineRecordSize);
    QVERIFY(out.text().contains(QStringLiteral("Modline matched\n---  key[%1] modline[1]\n").arg(index)));
}

void tst_ImageCompiler::longSymbolLookup()
{
    DiagnosticCapture quiet;
    Context x;
    selectFirstModline(x);
    // Compared on its first 199 characters only: a name that matches there is found.
    const QByteArray pedalAndBlanks = "Pedal" + QByteArray(194, ' ');
    // Five letters and 194 blanks fill the 199 compared characters, so the tail plays no part.
    // Pedal itself would store 13.
    setSymbol(x, "Source", (pedalAndBlanks + "ignored tail").constData());
    QCOMPARE(int(x->modline[RecSource]), 0); // "Pedal" followed by blanks is another name
    setSymbol(x, "Source", QByteArray(5000, 'x').constData());
    QCOMPARE(int(x->modline[RecSource]), 0);
    // An alias longer than the compared part is not replaced.
    setSymbol(x, "Source", ("Nav_Y_Inc-Dec" + QByteArray(300, 'y')).constData());
    QCOMPARE(int(x->modline[RecSource]), 0);
}

void tst_ImageCompiler::symbolsAreInterned()
{
    // Interning gives one shared pointer per text, found by content even from another buffer.
    // Unlike sameName, it tells upper and lower case apart.
    const Symbol *a = internSymbol("Interned text");
    const QByteArray copy("Interned text");
    QCOMPARE(internSymbol(copy.constData()), a);
    QVERIFY(internSymbol("interned text") != a); // case-sensitive
    QCOMPARE(QByteArray(a->text), copy);
}

void tst_ImageCompiler::duplicatePresetKeepsFlagsAndPool()
{
    DiagnosticCapture out;
    Context x;
    selectPreset(x, 2);
    QVERIFY(!out.text().contains("Duplicate"));
    int nodes = 0;
    for (SceneNode *n = x->scene_list; n; n = n->next)
        ++nodes;
    // Selecting preset 2 first also creates scenes 0 and 1, so the list has three nodes and the
    // current scene is the last.
    QCOMPARE(nodes, 3);
    QCOMPARE(x->scene, x->scene_list->next->next);
    setSymbol(x, "Scene_Name", "A");
    selectKey(x, 1);
    setLong(x, "Modline", 1);
    setLong(x, "On", 1);
    setSymbol(x, "Source", "Knob");
    setLong(x, "Max", 99);

    selectPreset(x, 2);
    QVERIFY(out.text().contains("--------------------  Error: Duplicate scene[2] -------------------\n"));
    SceneNode *node = x->scene;
    QCOMPARE(node, x->scene_list->next->next);
    // The enable flags live beside the image, indexed by key * 6 plus the modline counted from 0,
    // so key 1 modline 1 is entry 6. Selecting the preset again clears the image but not these.
    QCOMPARE(int(node->enable[1 * 6 + 0]), 1);           // flags kept
    // The pool starts at length 1, and A with its terminator adds 2.
    QCOMPARE(node->poolLength, 3);                      // pool kept
    QCOMPARE(int(node->image[SceneHeaderSize + 6 * ModlineRecordSize + RecMax]), 0); // records cleared
    QCOMPARE(int(node->image[HeaderNameIndex + 1]), 0); // header cleared
    setSymbol(x, "Scene_Name", "B");
    // B is stored after A, at 3, although no index points to A any more.
    QCOMPARE(int(node->image[HeaderNameIndex + 1]), 3);
}

void tst_ImageCompiler::unknownTypeDropsMessage()
{
    DiagnosticCapture out;
    Context x;
    selectFirstModline(x);
    // The value after the unknown type is never read.
    attribute(x, 3, AtomSymbol, "set", 7, AtomSymbol, "Max", AtomLong, 5);
    QCOMPARE(int(x->modline[RecMax]), 0);
    QVERIFY(out.text().contains("attribute: unknown type 7\n"));
    // More atoms than a message holds are not read either.
    attribute(x, 6, AtomSymbol, "set", AtomSymbol, "Max", AtomLong, 5, AtomLong, 1, AtomLong, 1, AtomLong, 1);
    QCOMPARE(int(x->modline[RecMax]), 0);
    attribute(x, 0);
    attribute(nullptr, 3, AtomSymbol, "set", AtomSymbol, "Max", AtomLong, 5);
}

void tst_ImageCompiler::outOfRangeMessagesAreIgnored_data()
{
    QTest::addColumn<Messages>("messages");
    QTest::addColumn<QString>("printed");
    QTest::newRow("record before any preset") << Messages([](t_trevalon *x) { setLong(x, "Max", 5); })
                                              << QStringLiteral("ignored [Max]: no modline selected\n");
    QTest::newRow("key name before any preset") << Messages([](t_trevalon *x) { setSymbol(x, "Key_Name", "A"); })
                                                << QStringLiteral("ignored [Key_Name]: no scene selected\n");
    QTest::newRow("modline before any preset") << Messages([](t_trevalon *x) { setLong(x, "Modline", 1); })
                                               << QStringLiteral("ignored [Modline]: no scene selected\n");
    QTest::newRow("record before any modline") << Messages([](t_trevalon *x) {
        selectPreset(x, 0);
        setLong(x, "On", 1);
    }) << QStringLiteral("ignored [On]: no modline selected\n");
    QTest::newRow("modline 7") << Messages([](t_trevalon *x) {
        selectPreset(x, 0);
        setLong(x, "Modline", 7);
        setLong(x, "Max", 5);
    }) << QStringLiteral("ignored: modline 7 out of range 1-6\n");
    QTest::newRow("modline 0") << Messages([](t_trevalon *x) {
        selectPreset(x, 0);
        setLong(x, "Modline", 0);
    }) << QStringLiteral("ignored: modline 0 out of range 1-6\n");
    QTest::newRow("keynum 12") << Messages([](t_trevalon *x) {
        selectKeySettings(x, 12);
        setLong(x, "Dead_X", 5);
    }) << QStringLiteral("ignored: keynum 12 out of range 1-11\n");
    QTest::newRow("keynum 0") << Messages([](t_trevalon *x) { selectKeySettings(x, 0); })
                              << QStringLiteral("ignored: keynum 0 out of range 1-11\n");
    QTest::newRow("negative preset") << Messages([](t_trevalon *x) { selectPreset(x, -1); })
                                     << QStringLiteral("ignored: preset -1 is negative\n");
    // A negative key has to stay out of x->key, since that value is used to find key records and
    // modlines.
    QTest::newRow("negative key") << Messages([](t_trevalon *x) {
        selectPreset(x, 0);
        selectKey(x, -4);
        setSymbol(x, "Key_Name", "A");
    }) << QStringLiteral("ignored: key -4 is negative\n");
    // After a download neither a modline nor a scene is current, so late messages find nothing to
    // write to. The two expected lines must follow each other directly.
    QTest::newRow("record after download") << Messages([](t_trevalon *x) {
        selectPreset(x, 0);
        setLong(x, "Modline", 1);
        download(x);
        setLong(x, "Max", 5);
        setSymbol(x, "Scene_Name", "late");
    }) << QStringLiteral("ignored [Max]: no modline selected\nignored [Scene_Name]: no scene selected\n");
}

void tst_ImageCompiler::outOfRangeMessagesAreIgnored()
{
    QFETCH(Messages, messages);
    QFETCH(QString, printed);
    DiagnosticCapture out;
    Context x;
    messages(x);
    QVERIFY2(out.text().contains(printed), qPrintable(out.text()));
    // Nothing outside the context moved: key and settings record stay inside their ranges.
    QVERIFY(x->key >= 0 && x->key <= 10);
    QVERIFY(x->settings_key >= 0 && x->settings_key <= 10);
    QVERIFY(x->modline_index >= 0 && x->modline_index <= 5);
    // Neither call takes a context, so what they hand back is held outside it. Taking it here
    // keeps the download row's result from reaching a later row.
    takeImage();
    takeSettings();
}

void tst_ImageCompiler::poolNeverOverruns()
{
    DiagnosticCapture out;
    Context x;
    selectPreset(x, 0);
    selectKey(x, 1);
    // 1 + 498 + 1 fills the pool exactly.
    const QByteArray name(498, 'n');
    setSymbol(x, "Scene_Name", name.constData());
    QCOMPARE(x->scene->poolLength, 500);
    QCOMPARE(int(x->scene_image[HeaderNameIndex + 1]), 1);
    setSymbol(x, "Key_Name", "A");
    // A needs two places with its terminator and none is left, so the name is refused whole and
    // its index stays 0.
    QVERIFY(out.text().contains("string pool full: [A] not stored\n"));
    QCOMPARE(x->scene->poolLength, 500);
    QCOMPARE(int(x->scene_image[HeaderKeyRecords + 6 + KeyNameIndex + 1]), 0);
    QCOMPARE(int(x->scene->enable[0]), 0); // the bytes after the pool are untouched

    Context y;
    selectPreset(y, 0);
    // 600 characters do not fit even an empty pool. The text is not shortened to fit: the length
    // stays 1 and the index 0.
    setSymbol(y, "Scene_Name", QByteArray(600, 'z').constData());
    QCOMPARE(y->scene->poolLength, 1);
    QCOMPARE(int(y->scene_image[HeaderNameIndex + 1]), 0);
}

void tst_ImageCompiler::directWritesNeedSelection()
{
    DiagnosticCapture quiet;
    Context x;
    QVERIFY(!writeSceneHeaderByte(x, 13, 4));
    QVERIFY(!writeModlineTable(x, 4));
    QVERIFY(!writeModlineShared2(x, 4));
    selectPreset(x, 0);
    // The accepted offsets are 13 to 20, checked here at both ends and just outside them.
    QVERIFY(!writeSceneHeaderByte(x, 12, 4)); // only the CV bytes
    QVERIFY(!writeSceneHeaderByte(x, 21, 4));
    QVERIFY(writeSceneHeaderByte(x, 13, 4));
    QVERIFY(writeSceneHeaderByte(x, 20, 7));
    QCOMPARE(int(x->scene_image[13]), 4);
    QCOMPARE(int(x->scene_image[20]), 7);
    QVERIFY(!writeModlineTable(x, 4));
    selectKey(x, 2);
    setLong(x, "Modline", 3);
    // The table names that nameTables lists end at code 7; a direct write can store higher codes.
    QVERIFY(writeModlineTable(x, 16));
    QVERIFY(writeModlineShared2(x, 0xF4));
    QCOMPARE(int(x->modline[RecTable]), 16);
    QCOMPARE(int(x->modline[RecShared2]), 0xF4);

    writeSettingsPedal(x, 30, 220, 1);
    writeSettingsBrightness(x, 0x17);
    setLong(x, "prog_change_display_offset", 1);
    writeSettingsElOffOn(x, true);
    // Bytes 14 to 20 read as the switch bits 03, an untouched 00, the pedal values 1e dc 01,
    // another untouched 00 and the brightness 17.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(x->settings + 14), 7).toHex(), QByteArray("03001edc010017"));
    writeSettingsElOffOn(x, false);
    QCOMPARE(int(x->settings[14]), 2);
}

void tst_ImageCompiler::gainPrintsFixedPoint()
{
    DiagnosticCapture out;
    Context x;
    selectFirstModline(x);
    setFloat(x, "Gain", -1.0);
    setSymbol(x, "Device", "Trevalon_USB_MIDI");
    // The fixed-point line prints the two 16-bit halves in hex without leading zeros, so ffff0000
    // appears as ffff:0. The search text also fixes the order of the three lines.
    QVERIFY2(out.text().contains("set fixed point -1.000000: ffff:0\ngain [-1.000000]\nDevice [Trevalon_USB_MIDI]\n"),
             qPrintable(out.text()));
}

void tst_ImageCompiler::discardedDiagnostics()
{
    DiagnosticCapture out;
    Context x;
    discardDiagnostics();
    // Discarding leaves a null stream, whereas passing null to setDiagnosticStream, as at the end
    // of this test, returns to stdout. The two calls are not interchangeable.
    QCOMPARE(diagnosticStream(), nullptr);
    // Messages that print take effect as always, and nothing is written anywhere.
    selectFirstModline(x);
    attribute(x, 2, AtomSymbol, "key", 7, 1); // an unknown type
    selectPreset(x, 0);                       // a duplicate scene
    setLong(x, "Modline", 1);
    setFloat(x, "Gain", 1.5);
    QCOMPARE(bytesAt(x, Area::Record, RecGain, 4).toHex(), QByteArray("00018000"));
    QCOMPARE(out.text(), QString());
    setDiagnosticStream(nullptr);
    QCOMPARE(diagnosticStream(), stdout);
}

// Atoms a caller builds itself for dispatchMessage: symbols whose texts were never interned match
// as interned ones do, and a symbol atom without a symbol reads as the empty text.
void tst_ImageCompiler::callerBuiltAtoms()
{
    DiagnosticCapture quiet;
    Context x;
    selectFirstModline(x);
    // Local buffers with changed case can match only by their text, not by pointer.
    char setText[] = "sET";
    char nameText[] = "nOTE nUMBER";
    const Symbol set{nullptr, setText};
    const Symbol name{nullptr, nameText};
    auto symbolAtom = [](const Symbol *s) {
        Atom a{};
        a.type = AtomSymbol;
        a.value.s = s;
        return a;
    };
    Atom number{};
    number.type = AtomLong;
    number.value.l = 60;
    const Atom noteNumber[] = {symbolAtom(&set), symbolAtom(&name), number};
    dispatchMessage(x, 3, noteNumber);
    QCOMPARE(int(x->modline[RecShared2]), 60);

    const Atom unnamed[] = {symbolAtom(&set), symbolAtom(nullptr), number};
    // An entry of type -1 ends the pattern, and the number entry names only a type. The array is a
    // temporary, so its data is valid just for this call.
    QVERIFY(!matchPattern(3, unnamed, std::array<PatternItem, 4>{{{AtomSymbol, "set"}, {AtomSymbol, "Max"},
                                                                  {AtomLong, nullptr}, {-1, nullptr}}}.data()));
    dispatchMessage(x, 3, unnamed);
    QCOMPARE(int(x->modline[RecMax]), 0);

    // Pedal first stores 13, so the 0 below shows that the atom without a symbol was handled as an
    // unknown name.
    setSymbol(x, "Source", "Pedal");
    char sourceText[] = "Source";
    const Symbol source{nullptr, sourceText};
    const Atom noSource[] = {symbolAtom(&set), symbolAtom(&source), symbolAtom(nullptr)};
    dispatchMessage(x, 3, noSource);
    QCOMPARE(int(x->modline[RecSource]), 0);
}

QTEST_GUILESS_MAIN(tst_ImageCompiler)
#include "tst_imagecompiler.moc"

// The Basic Editor's composer: the attribute messages of a custom and a factory slot, the send
// sequence with its two buffers, and the five standalone-on packets.
#include "basic/basicpreset.h"
#include "basic/sysexcomposer.h"
#include "device/controllerprotocol.h"
#include "image/compiler/presetimagecompiler.h"
#include "preset/basicpresetkeys.h"
#include "tests/support/logcapture.h"

#include <QtTest>

using namespace basic;

namespace {

// Collects what the composer tells the image compiler and the device connection.
struct Recording
{
    // Several Recordings may watch one composer, but they do not share it evenly: a later one
    // takes the message tap over from the earlier one, while its signal connections are added to
    // those already there. The lambdas hold this object's address and stay connected until the
    // composer goes, so nothing may be composed once a Recording is gone and its composer is not.
    explicit Recording(SysExComposer &composer)
    {
        composer.setMessageTap([this](const AttributeMessage &m) { messages << describeMessage(m); });
        QObject::connect(&composer, &SysExComposer::signalSendSysEx, &composer, [this](uchar *data, int length) {
            // Takes a deep copy, because the composer frees its buffers after sending and the
            // tests read the bytes later.
            sent << QByteArray(reinterpret_cast<const char *>(data), length);
        });
        QObject::connect(&composer, &SysExComposer::signalUpdateComplete, &composer, [this] { ++completed; });
    }
    int count(const QString &text) const { return int(messages.count(text)); }
    int countStartingWith(const QString &start) const
    {
        // Matches by prefix, for messages whose value at the end varies, such as controller
        // numbers.
        return int(std::count_if(messages.cbegin(), messages.cend(), [&](const QString &m) { return m.startsWith(start); }));
    }
    // The messages from the one that equals `first` on, `n` of them.
    QStringList from(const QString &first, int n, int skip = 0) const
    {
        // Each round searches from one past the last hit, so skip 0 finds the first match and skip
        // 10 the eleventh. The whole text has to match, which keeps "key" 1 apart from "key" 10.
        // Without a match the result is an empty list, and near the end of the messages it may
        // hold fewer than n.
        int at = -1;
        for (int i = 0; i <= skip; ++i)
            at = int(messages.indexOf(first, at + 1));
        return at < 0 ? QStringList() : messages.mid(at, n);
    }
    QStringList messages;
    // Grows with each send while the composer lives. After composes of a whole master, entries 0
    // and 1 are the settings message and the image of the first compose seen, 2 and 3 those of the
    // next.
    QList<QByteArray> sent;
    int completed = 0;
};

QVariantMap defaultMaster()
{
    return BasicPreset::seedMasterMap();
}

// The slot's map comes out of the master as a copy, so the changed one has to be inserted back
// under its key. Values that `changes` does not name stay as they were, and a missing slot starts
// as an empty map. The master is taken by value, so the caller's map is untouched and calls can be
// chained to change several slots.
QVariantMap withSlot(QVariantMap master, int slot, const QVariantMap &changes)
{
    QVariantMap preset = master.value(BasicKey::slotKey(slot)).toMap();
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        preset.insert(it.key(), it.value());
    master.insert(BasicKey::slotKey(slot), preset);
    return master;
}

// Turns a raw string into the expected list, one message a line; empty lines are dropped.
QStringList lines(const char *text)
{
    return QString::fromUtf8(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The twelve messages that follow the "Modline" message of a key's modline that is off. Such a
// modline therefore takes 13 messages in all, the step the tests add to get past one.
const char *const offBlock = R"("set" "On" 0
"set" "Source" "None"
"set" "Display_Linked" 0
"set" "Gain" 1f
"set" "Offset" 0f
"set" "Table" "1_Lin"
"set" "Min" 0
"set" "Max" 127
"set" "Slew" 0
"set" "LED_Menu_Red" "None"
"set" "LED_Menu_Green" "None"
"set" "Destination" "None")";

} // namespace

// The tests compare the text that describeMessage gives each message, so order and number format
// count as well as values. Most change slot 0 only and find its keys by first match, which works
// because slot 0 is composed first. Positions within a custom key follow from block lengths: 4
// opening messages, then for each modline 13 if off, 16 for a CC, 17 for a note and 15 for a bank
// or program.
class tst_BasicComposer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void holderIsBuiltOnce();
    void tenDefaultSlots();
    void globalSettings_data();
    void globalSettings();
    void noteKeyDefault();
    void xyKeyWithXOff();
    void programKey();
    void programKeyWithoutBank();
    void navPadAndPedal();
    void argumentsOtherThanMasterAreIgnored();
    void factorySlotGoesToFactoryCompose();
    void factoryMessageCounts_data();
    void factoryMessageCounts();
    void factoryMessageOrder();
    void factorySlotsComposeAlikeAndFollowTheirMap();
    void programChangeReducedSchema();
    void emptyFactoryScene();
    void badValuesFromAFile();
    void overlongNamesStillSend();
    void realCompilerSendSequence();
    void presetsSentTwiceReleasesOnce();
    void standaloneOnPackets();
};

void tst_BasicComposer::initTestCase()
{
    // The compiler's diagnostics are many; keep them out of the test log.
    PresetImageCompiler::setDiagnosticStream(std::fopen("/dev/null", "w"));
}

// The two sizes pin the content of the factory maps: an entry lost or added fails here, and not
// only as a shifted message count further down.
void tst_BasicComposer::holderIsBuiltOnce()
{
    SysExComposer composer;
    QVERIFY(composer.factoryPresets);
    QCOMPARE(composer.factoryPresets->elevenRackControlMap.size(), 1377);
    QCOMPARE(composer.factoryPresets->programChangeMap.size(), 873);
    QVERIFY(!composer.parentWidget());
}

// A default scene takes 907 messages: 2 that open it, 10 keys of 4 + 6 × 13 = 82 with their six
// modlines off, and 85 for the nav pad (5 + 4 × 14 + 2 × 12). The total is thus the first thing to
// fail when the length of a block changes.
void tst_BasicComposer::tenDefaultSlots()
{
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, defaultMaster(), 0);
    // 7 global, 70 per-key settings, 10 nav settings, 10 scenes of 907 and the download.
    QCOMPARE(rec.messages.size(), 7 + 70 + 10 + 10 * 907 + 1);
    QCOMPARE(rec.messages.last(), QStringLiteral("\"download\""));
    for (int i = 0; i < 10; ++i)
        QCOMPARE(rec.count(QStringLiteral("\"preset\" %1").arg(i)), 1);
    QCOMPARE(rec.count("\"set\" \"Display_Mode\" 1"), 100);
    QCOMPARE(rec.count("\"set\" \"Prefix_Name\" \"XY\""), 100);
    QCOMPARE(rec.count("\"set\" \"On\" 1"), 0); // nav CCs are -1: every modline is off
    // Each of the ten slots has 60 key modlines and 6 nav modlines, which makes 660.
    QCOMPARE(rec.count("\"set\" \"On\" 0"), 10 * (60 + 6));
    QCOMPARE(rec.from("\"set\" \"Modline\" 1", 13).mid(1), lines(offBlock));
    // Ten keys, plus the nav pad, whose settings end with the same message.
    QCOMPARE(rec.count("\"set\" \"Accel_Y\" 85"), 11);
}

// The backlight is sent reversed: true gives EL_Mode 0 and false gives 1. An invalid QVariant
// converts to false and to 0, hence EL_Mode 1 and a gain of 0f in the last row.
void tst_BasicComposer::globalSettings_data()
{
    QTest::addColumn<QVariant>("backlight");
    QTest::addColumn<QVariant>("sensitivity");
    QTest::addColumn<QString>("elMode");
    QTest::addColumn<QString>("gain");
    QTest::newRow("backlight on") << QVariant(true) << QVariant(2.55) << "\"set\" \"EL_Mode\" 0" << "\"set\" \"Global_Gain\" 2.55f";
    QTest::newRow("backlight off") << QVariant(false) << QVariant(0.5) << "\"set\" \"EL_Mode\" 1" << "\"set\" \"Global_Gain\" 0.5f";
    QTest::newRow("both missing") << QVariant() << QVariant() << "\"set\" \"EL_Mode\" 1" << "\"set\" \"Global_Gain\" 0f";
}

void tst_BasicComposer::globalSettings()
{
    QFETCH(QVariant, backlight);
    QFETCH(QVariant, sensitivity);
    QFETCH(QString, elMode);
    QFETCH(QString, gain);
    QVariantMap master = defaultMaster();
    master.insert("backlight", backlight);
    master.insert("sensitivity", sensitivity);
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    QCOMPARE(rec.messages.mid(0, 7), QStringList({"\"set\" \"Key_Response\" 0", gain, "\"set\" \"pedalEdges\" 127 0",
                                                  "\"set\" \"pedalHysteresis\" 7", "\"set\" \"pedalFilterLength\" 5",
                                                  elMode, "\"set\" \"ProgramChangeInput\" 12"}));
    // The per-key settings begin at index 7 and take seven messages a key, so key n starts at 7 +
    // 7 × (n - 1). Key 10 ends at index 76, and the nav pad's ten messages begin at 77.
    QCOMPARE(rec.messages.mid(7, 7), lines(R"("set" "key" "keynum" 1
"set" "Dead_X" 16
"set" "Accel_X" 85
"set" "Dead_Y" 16
"set" "Accel_Y" 85
"set" "On_Sens" 30
"set" "Off_Sens" 10)"));
    QCOMPARE(rec.messages.mid(77, 10), lines(R"("set" "key" "keynum" 11
"set" "North_On_Thresh" 20
"set" "North_Off_Thresh" 10
"set" "South_On_Thresh" 20
"set" "South_Off_Thresh" 10
"set" "East_On_Thresh" 20
"set" "East_Off_Thresh" 10
"set" "West_On_Thresh" 20
"set" "West_Off_Thresh" 10
"set" "Accel_Y" 85)"));
}

// The key's one stored modline goes out as two that differ in number and device only, first for
// Trevalon_USB_MIDI and then for Trevalon_Expander. Note number 61 comes from the seed map, as the
// changes here name no note.
void tst_BasicComposer::noteKeyDefault()
{
    const QVariantMap master = withSlot(defaultMaster(), 0, {{"1_key_source", "sourceNote"}, {"1_key_modline_source", "Foot_On"},
                                                             {"1_key_modline_table", "Toggle_127"}, {"1_key_modline_destination", "Note_Set"},
                                                             {"1_key_led_green", "True"}, {"midiChannel", 3}});
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    // The slice may run on into key 2; only positions within key 1 are read from it.
    const QStringList key1 = rec.from("\"key\" 1", 4 + 6 * 16);
    QCOMPARE(key1.mid(0, 4), lines(R"("key" 1
"set" "Key_Name" ""
"set" "Display_Mode" 1
"set" "Prefix_Name" "XY")"));
    const QStringList modline1 = lines(R"("set" "Modline" 1
"set" "On" 1
"set" "Display_Linked" 1
"set" "Source" "Foot_On"
"set" "Gain" 1f
"set" "Offset" 0f
"set" "Table" "Toggle_127"
"set" "Min" 0
"set" "Max" 127
"set" "Slew" 0
"set" "Channel" 3
"set" "Destination" "Note_Set"
"set" "Note_Number" 61
"set" "Note_Velocity" 127
"set" "Device" "Trevalon_USB_MIDI"
"set" "LED_Menu_Green" "True"
"set" "LED_Menu_Red" "None")");
    // Modline 1 starts after the 4 opening messages. At 17 messages each, modline 2 starts at 21
    // and modline 3, which is off, at 38.
    QCOMPARE(key1.mid(4, 17), modline1);
    QStringList modline2 = modline1;
    // Entry 0 of a block is its "Modline" message and entry 14 of a note block its device.
    modline2[0] = "\"set\" \"Modline\" 2";
    modline2[14] = "\"set\" \"Device\" \"Trevalon_Expander\"";
    QCOMPARE(key1.mid(21, 17), modline2);
    QCOMPARE(key1.mid(38, 13), QStringList{"\"set\" \"Modline\" 3"} + lines(offBlock));
}

// The X axis goes out as modlines 1 and 2, the Y axis as 3 and 4. X is off here, with source None
// and CC -1. Gain 1.5 and slew 4 are stored under the first modline's keys only, yet must turn up
// in Y's block, while Y's source, destination and CC come from the modline2 keys. The stored green
// LED is not passed on: the block says "None", unlike that of a note key.
void tst_BasicComposer::xyKeyWithXOff()
{
    const QVariantMap master = withSlot(defaultMaster(), 0, {{"2_key_source", "sourceXY"}, {"2_key_modline_source", "None"},
                                                             {"2_key_modline2_source", "Y_Live"}, {"2_key_modline_destination", "CC"},
                                                             {"2_key_modline2_destination", "CC"}, {"2_key_modline_cc", -1},
                                                             {"2_key_modline2_cc", 23}, {"2_key_modline_slew", 4},
                                                             {"2_key_modline_gain", 1.5}, {"2_key_led_green", "True"}});
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    const QStringList key2 = rec.from("\"key\" 2", 4 + 13 + 13 + 16 + 16);
    QCOMPARE(key2.at(2), QStringLiteral("\"set\" \"Display_Mode\" 4"));
    QCOMPARE(key2.at(3), QStringLiteral("\"set\" \"Prefix_Name\" \"XY\""));
    // Index 4 is modline 1's "Modline" message, so the twelve that follow it start at 5.
    QCOMPARE(key2.mid(5, 12), lines(offBlock));
    // The two modlines that are off take 13 messages each, which puts modline 3 at 4 + 26 = 30.
    QCOMPARE(key2.mid(30, 16), lines(R"("set" "Modline" 3
"set" "On" 1
"set" "Display_Linked" 1
"set" "Source" "Y_Live"
"set" "Gain" 1.5f
"set" "Offset" 0f
"set" "Table" "1_Lin"
"set" "Min" 0
"set" "Max" 127
"set" "Slew" 4
"set" "Channel" 1
"set" "Destination" "CC"
"set" "Control_Number" 23
"set" "Device" "Trevalon_USB_MIDI"
"set" "LED_Menu_Green" "None"
"set" "LED_Menu_Red" "None")"));
    // Modline 4 starts at 30 + 16 = 46; entry 13 of a CC block is its device.
    QCOMPARE(key2.at(46 + 13), QStringLiteral("\"set\" \"Device\" \"Trevalon_Expander\""));
}

// Bank goes out as modlines 1 and 2 and Program as 3 and 4, each pair with the range of its own
// stored modline: 2 for the bank, 9 for the program. A block is 15 messages long, one fewer than
// for a CC, because there is no controller number to send.
void tst_BasicComposer::programKey()
{
    const QVariantMap master = withSlot(defaultMaster(), 0, {{"3_key_source", "sourceProgram"}, {"3_key_modline_source", "Foot_On"},
                                                             {"3_key_modline2_source", "Foot_On"}, {"3_key_modline_destination", "Bank"},
                                                             {"3_key_modline2_destination", "Program"}, {"3_key_modline_min", 2},
                                                             {"3_key_modline_max", 2}, {"3_key_modline2_min", 9},
                                                             {"3_key_modline2_max", 9}, {"3_key_led_green", "True"}});
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    const QStringList key3 = rec.from("\"key\" 3", 4 + 4 * 15);
    QCOMPARE(key3.at(3), QStringLiteral("\"set\" \"Prefix_Name\" \"XY\""));
    for (int m = 0; m < 4; ++m) {
        const QStringList block = key3.mid(4 + m * 15, 15);
        QCOMPARE(block.at(0), QStringLiteral("\"set\" \"Modline\" %1").arg(m + 1));
        QCOMPARE(block.at(3), QStringLiteral("\"set\" \"Source\" \"Foot_On\""));
        QCOMPARE(block.at(11), m < 2 ? QStringLiteral("\"set\" \"Destination\" \"Bank\"") : QStringLiteral("\"set\" \"Destination\" \"Program\""));
        QCOMPARE(block.at(7), QStringLiteral("\"set\" \"Min\" %1").arg(m < 2 ? 2 : 9));
        QCOMPARE(block.at(13), QStringLiteral("\"set\" \"LED_Menu_Green\" \"None\""));
        QVERIFY(!block.join('\n').contains("Control_Number"));
    }
}

// On a program key, a destination of None does not switch the modline off: with the source Foot_On
// it still goes out as On 1, and the block names None as its destination.
void tst_BasicComposer::programKeyWithoutBank()
{
    const QVariantMap master = withSlot(defaultMaster(), 0, {{"4_key_source", "sourceProgram"}, {"4_key_modline_source", "Foot_On"},
                                                             {"4_key_modline_destination", "None"}});
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    const QStringList key4 = rec.from("\"key\" 4", 6);
    // After the 4 opening messages and "Modline", index 5 is the "On" of modline 1.
    QCOMPARE(key4.at(5), QStringLiteral("\"set\" \"On\" 1"));
    QVERIFY(rec.from("\"key\" 4", 20).contains("\"set\" \"Destination\" \"None\""));
}

// The nav blocks start at 5, 19, 33, 47, 61 and 73: the first four modlines take 14 messages each
// and the last two 12. CC 4 switches the pad's modline on. The pedal's CC of -1 switches its
// modline off but does not shorten the block, which still names the source "Pedal" and the
// controller number -1. The slot's display name is sent as the nav pad's key name.
void tst_BasicComposer::navPadAndPedal()
{
    const QVariantMap master = withSlot(defaultMaster(), 0, {{"navPadCC", 4}, {"pedalCC", -1}, {"displayName", "GIG"}});
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    const QStringList nav = rec.from("\"key\" 11", 5 + 4 * 14 + 2 * 12);
    QCOMPARE(nav.mid(0, 5), lines(R"("key" 11
"set" "Nav_Modline_Mode" 1
"set" "Key_Name" "GIG"
"set" "Display_Mode" 4
"set" "Prefix_Name" "Y")"));
    QCOMPARE(nav.mid(5, 14), lines(R"("set" "Modline" 1
"set" "On" 1
"set" "Display_Linked" 1
"set" "Source" "Nav_Y_Inc-Dec"
"set" "Gain" 1f
"set" "Offset" 0f
"set" "Table" "1_Lin"
"set" "Min" 0
"set" "Max" 127
"set" "Slew" 0
"set" "Destination" "CC"
"set" "Channel" 1
"set" "Control_Number" 4
"set" "Device" "Trevalon_USB_MIDI")"));
    // The expander's copy is not linked to the display, while the USB one before it is.
    QCOMPARE(nav.at(19 + 2), QStringLiteral("\"set\" \"Display_Linked\" 0"));
    QCOMPARE(nav.at(19 + 13), QStringLiteral("\"set\" \"Device\" \"Trevalon_Expander\""));
    QCOMPARE(nav.mid(33, 3), QStringList({"\"set\" \"Modline\" 3", "\"set\" \"On\" 0", "\"set\" \"Display_Linked\" 0"}));
    QCOMPARE(nav.at(33 + 3), QStringLiteral("\"set\" \"Source\" \"Pedal\""));
    QCOMPARE(nav.at(33 + 12), QStringLiteral("\"set\" \"Control_Number\" -1"));
    // This block sends its modline number twice, so a search for that message by text gets two
    // hits here.
    QCOMPARE(nav.mid(61, 12), lines(R"("set" "Modline" 5
"set" "On" 0
"set" "Display_Linked" 0
"set" "Modline" 5
"set" "Source" "None"
"set" "Gain" 1f
"set" "Offset" 0f
"set" "Table" "1_Lin"
"set" "Min" 0
"set" "Max" 127
"set" "Slew" 0
"set" "Destination" "None")"));
}

// Slot 6 differs from the others so that use of the other arguments would show: one call passes an
// empty preset and slot 0, the other slot 6's own map and number, and the messages must still be
// equal.
void tst_BasicComposer::argumentsOtherThanMasterAreIgnored()
{
    const QVariantMap master = withSlot(defaultMaster(), 6, {{"displayName", "SIX"}});
    SysExComposer a;
    Recording ra(a);
    a.slotComposeAttributeListFromPreset({}, master, 0);
    SysExComposer b;
    Recording rb(b);
    b.slotComposeAttributeListFromPreset(master.value("Preset_006").toMap(), master, 6);
    QCOMPARE(ra.messages, rb.messages);
}

void tst_BasicComposer::factorySlotGoesToFactoryCompose()
{
    const QVariantMap master = withSlot(defaultMaster(), 3, {{"useFactory", "ElevenRack Control"}});
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    // Only slot 3's share of the total changes, from 907 messages to 1051.
    QCOMPARE(rec.messages.size(), 7 + 70 + 10 + 9 * 907 + 1051 + 1);
    // A factory key sends Prefix_Name before Display_Mode, the reverse of a custom key.
    QCOMPARE(rec.from("\"preset\" 3", 7), lines(R"("preset" 3
"set" "Scene_Name" "11RK"
"key" 1
"set" "Key_Name" "STMP"
"set" "Prefix_Name" ""
"set" "Display_Mode" 4
"set" "Modline" 1)"));
    // The factory scene replaces the slot's custom one; it is not sent in addition.
    QCOMPARE(rec.count("\"preset\" 3"), 1);
}

// A count of -1 is not checked. A scene with nothing stored takes 959 messages: 2 that open it, 10
// keys of 4 + 6 × 14, and 5 + 6 × 12 for the nav pad. Controller numbers and devices come on top:
// ElevenRack Control has 26 of the first and 53 + 13 of the second, which makes 959 + 92 = 1051.
// Names are matched with their case, so the last row composes the same empty scene as no name at
// all.
void tst_BasicComposer::factoryMessageCounts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("controlNumbers");
    QTest::addColumn<int>("usb");
    QTest::addColumn<int>("expander");
    QTest::newRow("ElevenRack Control") << "ElevenRack Control" << 1051 << 26 << 53 << 13;
    QTest::newRow("Line6 Pod Control") << "Line6 Pod Control" << 1047 << -1 << -1 << -1;
    QTest::newRow("Ableton Live Control") << "Ableton Live Control" << 1049 << -1 << -1 << -1;
    QTest::newRow("Program Change") << "Program Change" << 983 << -1 << -1 << -1;
    QTest::newRow("empty name") << "" << 959 << 0 << 0 << 0;
    QTest::newRow("name in other case") << "elevenrack control" << 959 << 0 << 0 << 0;
}

void tst_BasicComposer::factoryMessageCounts()
{
    QFETCH(QString, name);
    QFETCH(int, total);
    QFETCH(int, controlNumbers);
    QFETCH(int, usb);
    QFETCH(int, expander);
    SysExComposer composer;
    Recording rec(composer);
    t_trevalon *x = PresetImageCompiler::newContext();
    composer.slotComposeFactoryPreset(2, name, x);
    // Released ahead of the checks, because a failing QCOMPARE returns from the function at once
    // and would skip it.
    PresetImageCompiler::releaseContext(x);
    QCOMPARE(rec.messages.size(), total);
    QCOMPARE(rec.messages.first(), QStringLiteral("\"preset\" 2"));
    if (controlNumbers >= 0) {
        QCOMPARE(rec.countStartingWith("\"set\" \"Control_Number\""), controlNumbers);
        QCOMPARE(rec.count("\"set\" \"Device\" \"Trevalon_USB_MIDI\""), usb);
        QCOMPARE(rec.count("\"set\" \"Device\" \"Trevalon_Expander\""), expander);
    }
    // A stored TVCOM_Port_1 goes out as Trevalon_USB_MIDI, as factoryMessageOrder shows, so no
    // name of that kind may reach the messages.
    QCOMPARE(rec.countStartingWith("\"set\" \"Device\" \"TVCOM"), 0);
    QCOMPARE(rec.countStartingWith("\"set\" \"Note_Number\""), 0);
}

void tst_BasicComposer::factoryMessageOrder()
{
    // A small map in a holder member shows the order of the messages, nav modlines included.
    SysExComposer composer;
    QVariantMap map;
    map.insert("displayname", "TEST");
    map.insert("key1_name", "ONE");
    map.insert("key1_prefix", "P");
    map.insert("key1_displaymode", 4);
    map.insert("key1_modline1_enable", 1);
    map.insert("key1_modline1_source", "Foot_On");
    map.insert("key1_modline1_gain", 0.8);
    map.insert("key1_modline1_offset", 20.0);
    map.insert("key1_modline1_table", "Toggle_127");
    map.insert("key1_modline1_min", 1);
    map.insert("key1_modline1_max", 100);
    map.insert("key1_modline1_slew", 150);
    map.insert("key1_modline1_destination", "Note_Live");
    map.insert("key1_modline1_note", 64);
    map.insert("key1_modline1_velocity", 90);
    map.insert("key1_modline1_channel", 2);
    map.insert("key1_modline1_device", "Trevalon_Expander");
    map.insert("key1_modline1_ledred", "Off");
    map.insert("key1_modline1_ledgreen", "True");
    map.insert("key1_modline1_displaylinked", 1);
    map.insert("nav_modlinemode", 1);
    map.insert("nav_modline1_destination", "CC");
    map.insert("nav_modline1_cc", 7);
    map.insert("nav_modline1_device", "TVCOM_Port_1");
    map.insert("nav_modline2_device", "None");
    // Has to come before the compose, which picks the map by the preset's name and reads it then.
    composer.factoryPresets->line6PodControlMap = map;
    Recording rec(composer);
    t_trevalon *x = PresetImageCompiler::newContext();
    composer.slotComposeFactoryPreset(9, "Line6 Pod Control", x);
    PresetImageCompiler::releaseContext(x);
    // The scene opens with 2 messages and the key with 4, and the modline takes 17: the 14 that a
    // key's modline has at least, plus note number, velocity and device. A preset composed on its
    // own has no global settings in front, so "preset" is the first message.
    QCOMPARE(rec.messages.mid(0, 23), lines(R"("preset" 9
"set" "Scene_Name" "TEST"
"key" 1
"set" "Key_Name" "ONE"
"set" "Prefix_Name" "P"
"set" "Display_Mode" 4
"set" "Modline" 1
"set" "On" 1
"set" "Source" "Foot_On"
"set" "Gain" 0.8f
"set" "Offset" 20f
"set" "Table" "Toggle_127"
"set" "Min" 1
"set" "Max" 100
"set" "Slew" 150
"set" "Destination" "Note_Live"
"set" "Note_Number" 64
"set" "Note_Velocity" 90
"set" "Channel" 2
"set" "Device" "Trevalon_Expander"
"set" "LED_Menu_Red" "Off"
"set" "LED_Menu_Green" "True"
"set" "Display_Linked" 1)"));
    // Values missing from the map go out as 0 or as an empty string. The controller number and the
    // device bring this modline from 12 messages to 14. Unlike the keys of a factory preset, the
    // nav pad sends Display_Mode before Prefix_Name, and its modlines have no LED messages.
    QCOMPARE(rec.from("\"key\" 11", 20), lines(R"("key" 11
"set" "Nav_Modline_Mode" 1
"set" "Key_Name" ""
"set" "Display_Mode" 0
"set" "Prefix_Name" ""
"set" "Modline" 1
"set" "On" 0
"set" "Source" ""
"set" "Gain" 0f
"set" "Offset" 0f
"set" "Table" ""
"set" "Min" 0
"set" "Max" 0
"set" "Slew" 0
"set" "Control_Number" 7
"set" "Destination" "CC"
"set" "Channel" 0
"set" "Device" "Trevalon_USB_MIDI"
"set" "Display_Linked" 0
"set" "Modline" 2)"));
    // A device "None" gives no device message.
    QCOMPARE(rec.from("\"set\" \"Modline\" 2", 13, 10).mid(9, 4), lines(R"("set" "Destination" ""
"set" "Channel" 0
"set" "Display_Linked" 0
"set" "Modline" 3)"));
}

void tst_BasicComposer::factorySlotsComposeAlikeAndFollowTheirMap()
{
    // Two slots of one factory preset, another preset and an unknown name, composed twice: the
    // messages and bytes repeat, and a preset map changed between composes is what is sent.
    QVariantMap master = withSlot(defaultMaster(), 1, {{"useFactory", "ElevenRack Control"}});
    master = withSlot(master, 4, {{"useFactory", "ElevenRack Control"}});
    master = withSlot(master, 6, {{"useFactory", "Line6 Pod Control"}});
    master = withSlot(master, 7, {{"useFactory", "Not A Preset"}});
    SysExComposer composer;
    Recording first(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    // The opening "preset" message is left out because it carries the slot number, which is all
    // that may differ.
    QCOMPARE(first.from("\"preset\" 1", 1051).mid(1), first.from("\"preset\" 4", 1051).mid(1));
    QCOMPARE(first.from("\"preset\" 7", 2).last(), QStringLiteral("\"set\" \"Scene_Name\" \"\""));

    Recording second(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    QCOMPARE(second.messages, first.messages);
    QCOMPARE(second.sent.size(), 2);
    // The first Recording is still connected to the send signal and holds four messages by now;
    // its first two are those of the first compose.
    QCOMPARE(second.sent, first.sent.mid(0, 2));

    // The map changes after two composes have read it, so a result kept from them would still
    // carry the old name.
    composer.factoryPresets->line6PodControlMap.insert("displayname", "NEWN");
    Recording third(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    QCOMPARE(third.from("\"preset\" 6", 2).last(),
             QStringLiteral("\"set\" \"Scene_Name\" \"NEWN\""));
    // The other preset's slot has to keep its name: the change touches one map only.
    QCOMPARE(third.from("\"preset\" 1", 2).last(),
             QStringLiteral("\"set\" \"Scene_Name\" \"11RK\""));
    QCOMPARE(third.sent.size(), 2);
    // Entry 1 is the image. The new name has to change its bytes, not just the message text.
    QVERIFY(third.sent.at(1) != second.sent.at(1));
}

void tst_BasicComposer::programChangeReducedSchema()
{
    SysExComposer composer;
    Recording rec(composer);
    t_trevalon *x = PresetImageCompiler::newContext();
    composer.slotComposeFactoryPreset(0, "Program Change", x);
    PresetImageCompiler::releaseContext(x);
    QCOMPARE(rec.messages.at(1), QStringLiteral("\"set\" \"Scene_Name\" \"PRGM\""));
    // Key 1's modlines 5 and 6 send CC without a stored controller number: 0.
    for (int m : {5, 6}) {
        // The first match belongs to key 1. Twelve messages are just enough: nine from "Modline"
        // to "Slew", then the controller number, the destination and the channel.
        const QStringList block = rec.from(QStringLiteral("\"set\" \"Modline\" %1").arg(m), 12);
        QVERIFY(block.contains("\"set\" \"Destination\" \"CC\""));
        QVERIFY(block.contains("\"set\" \"Control_Number\" 0"));
    }
    QVERIFY(rec.from("\"key\" 11", 2).contains("\"set\" \"Nav_Modline_Mode\" 0"));
}

void tst_BasicComposer::emptyFactoryScene()
{
    QVariantMap master = defaultMaster();
    master.remove("Preset_005"); // a missing slot reads as an empty preset: the empty factory scene
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    // Slot 5 takes 959 messages in place of 907, which makes 9210 in all.
    QCOMPARE(rec.messages.size(), 7 + 70 + 10 + 9 * 907 + 959 + 1);
    QCOMPARE(rec.from("\"preset\" 5", 2).last(), QStringLiteral("\"set\" \"Scene_Name\" \"\""));
    QCOMPARE(rec.sent.size(), 2);
}

// Values go through Qt's conversions and are not rejected: text that is no number, such as the
// channel "x" or the pad's "many", becomes 0, while "12" becomes 12. Whatever the values, the
// compose has to get as far as sending both messages.
void tst_BasicComposer::badValuesFromAFile()
{
    const QVariantMap master = withSlot(defaultMaster(), 0, {{"midiChannel", "x"}, {"navPadCC", "many"},
                                                             {"1_key_source", "sourceToggle"}, {"1_key_modline_source", "Bogus"},
                                                             {"1_key_modline_destination", "CC"}, {"1_key_modline_cc", "12"},
                                                             {"1_key_modline_min", 3.7}});
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    const QStringList key1 = rec.from("\"key\" 1", 21);
    QVERIFY(key1.contains("\"set\" \"Source\" \"Bogus\"")); // the compiler files unknown names as its first entry
    QVERIFY(key1.contains("\"set\" \"Channel\" 0"));
    QVERIFY(key1.contains("\"set\" \"Control_Number\" 12"));
    QVERIFY(key1.contains("\"set\" \"Min\" 4")); // converted as Qt converts: rounded
    QVERIFY(rec.from("\"key\" 11", 20).contains("\"set\" \"Control_Number\" 0"));
    QCOMPARE(rec.sent.size(), 2);
}

// The scene name and all ten key names of slot 0 are 600 characters long. The send must still run
// to its end, with two messages, one completion and an image that keeps its first and last framing
// bytes.
void tst_BasicComposer::overlongNamesStillSend()
{
    const QString longName(600, QLatin1Char('N'));
    QVariantMap changes{{"displayName", longName}};
    for (int n = 1; n <= 10; ++n)
        changes.insert(QStringLiteral("%1_key_name").arg(n), longName);
    const QVariantMap master = withSlot(defaultMaster(), 0, changes);
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, master, 0);
    QCOMPARE(rec.sent.size(), 2);
    QCOMPARE(rec.completed, 1);
    QVERIFY(rec.sent.at(1).startsWith('\xF0'));
    QVERIFY(rec.sent.at(1).endsWith('\xF7'));
}

void tst_BasicComposer::realCompilerSendSequence()
{
    SysExComposer composer;
    Recording rec(composer);
    QStringList log;
    {
        LogCapture capture;
        composer.slotComposeAttributeListFromPreset({}, defaultMaster(), 0);
        // Copied out because the capture ends with this block, while the lines are examined
        // further down.
        log = capture.lines();
    }

    QCOMPARE(rec.sent.size(), 2);
    const QByteArray settings = rec.sent.at(0);
    const QByteArray image = rec.sent.at(1);
    QCOMPARE(settings.size(), 179);
    // Both messages must be complete SysEx messages: F0, the three manufacturer bytes, the
    // content, then F7.
    for (const QByteArray &message : {settings, image}) {
        QCOMPARE(quint8(message.front()), quint8(0xF0));
        QCOMPARE(quint8(message.back()), quint8(0xF7));
        QCOMPARE(message.mid(1, 3), QByteArray(reinterpret_cast<const char *>(ControllerProtocol::manufacturerId), 3));
    }
    QVERIFY(image.size() > settings.size());
    QCOMPARE(rec.completed, 1);
    // Both held pointers have to be null once the compose returns; a further slotPresetsSent then
    // finds nothing left to free.
    QVERIFY(!composer.heldSettingsMessage());
    QVERIFY(!composer.heldImageMessage());

    QStringList own;
    for (const QString &line : std::as_const(log)) {
        // Picks the composer's own lines out of the log. A start counts only if a space or the end
        // of the line follows it, and the break files a line once at most.
        for (const char *start : {"image", "settings", "freeing settings", "SysEx Composer -- Presets Sent", "freeing image"}) {
            if (line.startsWith(QLatin1String(start) + QLatin1Char(' ')) || line == QLatin1String(start)) {
                // Cuts the line to its fixed words, so that whatever follows them does not matter:
                // five words for the "SysEx" line, two for "freeing", one for the others.
                own << line.section(QLatin1Char(' '), 0, line.startsWith("SysEx") ? 4 : (line.startsWith("freeing") ? 1 : 0));
                break;
            }
        }
    }
    // The image is logged before the settings although the settings message is sent first. The
    // settings buffer is freed before the presets are reported sent, the image buffer after.
    QCOMPARE(own, QStringList({"image", "settings", "freeing settings", "SysEx Composer -- Presets Sent", "freeing image"}));
}

// The compose has already run through one completion by itself, so the call made here is the
// second. It signals completion again but sends nothing and must cope with buffers that are
// already released.
void tst_BasicComposer::presetsSentTwiceReleasesOnce()
{
    SysExComposer composer;
    Recording rec(composer);
    composer.slotComposeAttributeListFromPreset({}, defaultMaster(), 0);
    composer.slotPresetsSent();
    QCOMPARE(rec.completed, 2);
    QCOMPARE(rec.sent.size(), 2);
}

void tst_BasicComposer::standaloneOnPackets()
{
    SysExComposer composer;
    Recording rec(composer);
    composer.slotStandaloneOn();
    QCOMPARE(rec.sent.size(), 5);
    // These 22 bytes follow the manufacturer bytes in each packet. The last eight of them are the
    // first packed group, which is why the string is split there.
    const QByteArray common = QByteArray::fromHex("7a01") + QByteArray(11, '\0') + QByteArray::fromHex("01" "0009000b2b3a0010");
    const char *const varying[5][2] = {{"040000", "00171f0000000000"}, {"030100", "0068660000000000"},
                                       {"080101", "007b690000000002"}, {"090101", "003c3a0000000006"},
                                       {"090100", "00791a0000000002"}};
    // A packet is 1 + 3 + 22 + 3 + 5 + 8 + 1 = 43 bytes: F0, manufacturer, common part, first
    // varying part, zeros, second varying part and F7. The two varying parts start at 26 and 34.
    for (int i = 0; i < 5; ++i) {
        const QByteArray p = rec.sent.at(i);
        QCOMPARE(p.size(), 43);
        QCOMPARE(quint8(p.at(0)), quint8(0xF0));
        QCOMPARE(p.mid(1, 3), QByteArray(reinterpret_cast<const char *>(ControllerProtocol::manufacturerId), 3));
        QCOMPARE(p.mid(4, 22), common);
        QCOMPARE(p.mid(26, 3), QByteArray::fromHex(varying[i][0]));
        QCOMPARE(p.mid(29, 5), QByteArray(5, '\0'));
        QCOMPARE(p.mid(34, 8), QByteArray::fromHex(varying[i][1]));
        QCOMPARE(quint8(p.at(42)), quint8(0xF7));
    }
    // Unpacking packet 3 gives its body back.
    const QByteArray packed = rec.sent.at(2).mid(18, 24);
    // The packed part is bytes 18 to 41, three groups of eight that give 3 × 7 = 21 bytes.
    QByteArray body;
    for (int group = 0; group < 3; ++group) {
        // SysEx data bytes have only seven bits, so the eighth byte of a group carries the top
        // bits of the seven before it, bit i for byte i. In the first group that byte is 10, so
        // bit 4 is set and byte 4 turns from 2b into ab. In the third it is 02, and byte 1 turns
        // from 7b into fb.
        const quint8 high = quint8(packed.at(group * 8 + 7));
        for (int i = 0; i < 7; ++i)
            body.append(char(quint8(packed.at(group * 8 + i)) | (((high >> i) & 1) << 7)));
    }
    QCOMPARE(body, QByteArray::fromHex("0009000bab3a000801010000000000fb6900000000"));
}

QTEST_MAIN(tst_BasicComposer)
#include "tst_basiccomposer.moc"

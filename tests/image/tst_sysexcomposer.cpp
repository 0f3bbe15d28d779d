/*
 * Drives a SysExComposer through its slots and checks the bytes, signals, log lines and printed
 * diagnostics that come out. A recorder attached to the composer keeps the messages and the order
 * of events, and ZelMessage decodes the messages so that a test can look at single blocks, scenes
 * and records. Settings pass a 500 ms gate, so tests that depend on it run on a manual clock,
 * installed before the composer is made. Finished settings and images wait in compiler slots that
 * outlive the objects which filled them, so several tests empty these slots or check that they are
 * empty.
 */
#include "composertestsupport.h"
#include "compilertestsupport.h"

#include "image/compiler/attributemessages.h"
#include "image/compiler/commandpackets.h"
#include "image/sysexcomposer.h"
#include "tests/support/manualclock.h"
#include "tests/support/logcapture.h"

#include <QtTest>

#include <functional>

using namespace PresetImageCompiler;
using SlotCall = std::function<void(SysExComposer &)>;
// Lets a std::function travel inside a QVariant, which addColumn and QFETCH need for the column of
// slot calls. The macro has to stand outside any namespace and before the first use of the type.
Q_DECLARE_METATYPE(SlotCall)

class tst_SysExComposer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs a slot with its table by name: fixedPackets_data() fills the rows, then
    // fixedPackets() runs once for each row. Renaming one half of such a pair without the other
    // cuts the test off from its rows.
    void fixedPackets_data();
    void fixedPackets();
    void commandSlots_data();
    void commandSlots();
    void composerDrawsNothing();
    void settingsExample();
    void settingsEveryField();
    void settingsBacklight_data();
    void settingsBacklight();
    void settingsKeyMode_data();
    void settingsKeyMode();
    void settingsWithoutGlobal();
    void settingsGate();
    void settingsNotConnected();
    void setlistEmpty();
    void setlistEmptyPreset();
    void setlistCvCodes_data();
    void setlistCvCodes();
    void setlistModlineFields();
    void setlistGoldenScene();
    void setlistNavKey_data();
    void setlistNavKey();
    void setlistDeviceMap_data();
    void setlistDeviceMap();
    void setlistDisabledModlines();
    void setlistLimit();
    void setlistBadValues();
    void setlistLongAndForeignNames();
    void setlistMoreThanSixteen();
    void setlistPedalTableIgnored();
    void setlistNotConnected();
    void setlistSettingsFirst();
    void setlistOutputUnchanged();
    void presetsSentReleasesAndCompletes();

private:
    // A composer whose gate has long been open.
    struct Rig
    {
        // Member order matters here. The clock has to exist before the scope installs it, and the
        // scope has to be in place before the composer is made, because the composer's gate starts
        // counting at construction. Destruction runs the other way, so the composer is gone before
        // its clock is.
        ManualClock clock;
        Clock::Scope scope{&clock};
        SysExComposer composer{nullptr};
        SysExRecorder recorder{&composer};
        Rig()
        {
            // The gate opens 500 ms after the composer is made, so 1000 ms leaves it open for the
            // first settings call of a test. A second settings call within 500 ms of one that
            // passed would be refused unless the test advances the clock again.
            clock.advance(1000);
            composer.connected = true;
        }
    };
    // One setlist download on a connected composer; the image decoded.
    ZelMessage::Image composeImage(const QList<QVariantMap> &setlist, QString *printed = nullptr);
};

namespace {
// The length comes from the array type, not from a terminator. These packets hold zero bytes from
// their second byte on, so a conversion that stopped at the first zero would keep only the leading
// f0.
template <std::size_t N>
QByteArray bytes(const std::array<unsigned char, N> &packet)
{
    return QByteArray(reinterpret_cast<const char *>(packet.data()), int(N));
}
} // namespace

void tst_SysExComposer::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariants, so a pointer type such as uchar* has to be
    // registered under the name a signal signature uses. It is done here because initTestCase()
    // runs before the other tests.
    qRegisterMetaType<uchar *>("uchar*");
}

// Runs a whole download and returns the second message decoded, as the first one holds the
// settings. The settings document and the pedal table are the same for every caller, so
// differences between images come from the setlist alone. Callers must check ok before they read
// scenes.
ZelMessage::Image tst_SysExComposer::composeImage(const QList<QVariantMap> &setlist, QString *printed)
{
    // The capture is made before the composer, so that everything printed during the download is
    // caught and kept out of the test output.
    DiagnosticCapture out;
    Rig rig;
    rig.composer.slotComposeAttributeListFromSetlist(setlist, settingsDocument(exampleGlobalSettings()), {});
    // Copied before the message count is checked, so a caller that asked for the text gets it even
    // when the download went wrong.
    if (printed)
        *printed = out.text();
    // A good download sends exactly two messages. With any other count the index below could be
    // out of range or point at the wrong message, so a default Image goes back instead.
    if (rig.recorder.messages.size() != 2)
        return ZelMessage::Image();
    return ZelMessage::decodeImage(rig.recorder.messages.at(1));
}

void tst_SysExComposer::fixedPackets_data()
{
    QTest::addColumn<QByteArray>("packet");
    QTest::addColumn<QByteArray>("fromStartMarker");
    const char *preamble = "010009000b2b3a0010";
    // Builds one row from the part that differs. The preamble is nine bytes and each rest sixteen;
    // with the closing f7 and the seventeen header bytes checked separately, a parameter packet
    // comes to 43 bytes.
    auto parameter = [&](const char *name, const QByteArray &packet, const char *rest) {
        QTest::newRow(name) << packet << QByteArray::fromHex(QByteArray(preamble) + rest + "f7");
    };
    // Block 00 id v v2 00 00 00, then 00 00 and the block CRC, then four fill bytes.
    parameter("P3-0", bytes(CommandPackets::P3_0), "0300000000000000" "0050070000000002");
    parameter("P3-1", bytes(CommandPackets::P3_1), "0301000000000000" "0068660000000000");
    parameter("P4-0", bytes(CommandPackets::P4_0), "0400000000000000" "00171f0000000000");
    parameter("P4-1", bytes(CommandPackets::P4_1), "0401000000000000" "002f7e0000000002");
    parameter("P8-01", bytes(CommandPackets::P8_01), "0800010000000000" "0043080000000000");
    parameter("P8-11", bytes(CommandPackets::P8_11), "0801010000000000" "007b690000000002");
    parameter("P9-00", bytes(CommandPackets::P9_00), "0900000000000000" "00417b0000000000");
    parameter("P9-10", bytes(CommandPackets::P9_10), "0901000000000000" "00791a0000000002");
    parameter("P9-11", bytes(CommandPackets::P9_11), "0901010000000000" "003c3a0000000006");
    // The backlight packets carry a shorter block and another preamble, so their bytes are written
    // out in full instead of going through the helper.
    QTest::newRow("backlight on") << bytes(CommandPackets::BacklightOn)
                                  << QByteArray::fromHex("01000400050825012000007b2c0000000cf7");
    QTest::newRow("backlight off") << bytes(CommandPackets::BacklightOff)
                                   << QByteArray::fromHex("01000400050825002000004c1c0000000cf7");
}

void tst_SysExComposer::fixedPackets()
{
    QFETCH(QByteArray, packet);
    QFETCH(QByteArray, fromStartMarker);
    // The first 17 bytes are the same for every packet, so they are checked here once and the
    // table begins at byte 17, the start marker.
    QCOMPARE(packet.left(17).toHex(' '), QByteArray("f0 00 21 5c 7a 01 00 00 00 00 00 00 00 00 00 00 00"));
    QCOMPARE(packet.mid(1, 3), QByteArray(reinterpret_cast<const char *>(ControllerProtocol::manufacturerId), 3));
    QCOMPARE(packet.mid(17).toHex(' '), fromStartMarker.toHex(' '));
    // The comparison above only proves that the bytes match the table. Decoding them as well shows
    // that the table itself describes a well-formed message with a single block.
    const ZelMessage::Decoded d = ZelMessage::decode(packet);
    QVERIFY2(d.ok, qPrintable(d.error));
    QCOMPARE(d.blocks.size(), 1);
}

void tst_SysExComposer::commandSlots_data()
{
    QTest::addColumn<SlotCall>("call");
    QTest::addColumn<QList<QByteArray>>("packets");
    QTest::addColumn<bool>("calibration");
    QTest::addColumn<QString>("logLine");
    using namespace CommandPackets;
    // The packet lists are compared in order, so each row fixes the sequence as well as the
    // content. Switching hosted mode on ends with P4-1, while switching it off begins with P4-0.
    QTest::newRow("hosted on") << SlotCall([](SysExComposer &c) { c.slotHostedOnOff(true); })
                               << QList<QByteArray>{bytes(P3_0), bytes(P8_11), bytes(P9_11), bytes(P4_1)} << false
                               << QStringLiteral("slotHostedOnOff called - connected: ");
    QTest::newRow("hosted off") << SlotCall([](SysExComposer &c) { c.slotHostedOnOff(false); })
                                << QList<QByteArray>{bytes(P4_0), bytes(P3_1), bytes(P8_11), bytes(P9_11)} << false
                                << QStringLiteral("slotHostedOnOff called - connected: ");
    // Switching the tether on is the one row that expects the calibration signal. Its log line has
    // no connection state at the end, which the test recognises by the missing colon and space.
    QTest::newRow("tether on") << SlotCall([](SysExComposer &c) { c.slotTetherOnOffInStandalone(true); })
                               << QList<QByteArray>{bytes(P8_11), bytes(P4_1), bytes(P3_0), bytes(P9_00)} << true
                               << QStringLiteral("slotTetherOnOffInStandalone called");
    QTest::newRow("tether off") << SlotCall([](SysExComposer &c) { c.slotTetherOnOffInStandalone(false); })
                                << QList<QByteArray>{bytes(P4_0), bytes(P3_1), bytes(P9_11), bytes(P9_10)} << false
                                << QStringLiteral("slotTetherOnOffInStandalone called");
    QTest::newRow("scene change on") << SlotCall([](SysExComposer &c) { c.slotSceneChangeOnOff(true); })
                                     << QList<QByteArray>{bytes(P8_11)} << false
                                     << QStringLiteral("scene change on/off - connected: ");
    QTest::newRow("scene change off") << SlotCall([](SysExComposer &c) { c.slotSceneChangeOnOff(false); })
                                      << QList<QByteArray>{bytes(P8_01)} << false
                                      << QStringLiteral("scene change on/off - connected: ");
    QTest::newRow("backlight on") << SlotCall([](SysExComposer &c) { c.slotBackLightOnOff(true); })
                                  << QList<QByteArray>{bytes(BacklightOn)} << false
                                  << QStringLiteral("slotBackLightOnOff called - connected: ");
    QTest::newRow("backlight off") << SlotCall([](SysExComposer &c) { c.slotBackLightOnOff(false); })
                                   << QList<QByteArray>{bytes(BacklightOff)} << false
                                   << QStringLiteral("slotBackLightOnOff called - connected: ");
    // This slot sends no packet even when connected, so the log line is the only trace the test
    // can look for.
    QTest::newRow("pedal calibration request") << SlotCall([](SysExComposer &c) { c.slotRequestPedalCalibration(); })
                                               << QList<QByteArray>{} << false
                                               << QStringLiteral("slotRequestPedalCalibration called - connected: ");
}

void tst_SysExComposer::commandSlots()
{
    QFETCH(SlotCall, call);
    QFETCH(QList<QByteArray>, packets);
    QFETCH(bool, calibration);
    QFETCH(QString, logLine);
    // Each row runs twice, with a new composer each time, so nothing carries over from the
    // connected pass. Without a connection the slot must send nothing and start no calibration,
    // yet still write its log line.
    for (const bool connected : {true, false}) {
        SysExComposer composer;
        SysExRecorder recorder(&composer);
        QSignalSpy sent(&composer, &SysExComposer::signalSendSysEx);
        QSignalSpy calibrations(&composer, &SysExComposer::signalStartStandaloneCalibration);
        composer.connected = connected;
        LogCapture log;
        call(composer);
        QCOMPARE(recorder.messages, connected ? packets : QList<QByteArray>());
        // The recorder and the spy count the same signal independently, so a message that one of
        // them missed or saw twice would show up here.
        QCOMPARE(sent.count(), recorder.messages.size());
        QCOMPARE(calibrations.count(), connected && calibration ? 1 : 0);
        // Calibration has to come after the last packet, which the two spies cannot show because
        // they count separately. The recorder keeps packets and calibration in one list of events,
        // so its last entry settles the order.
        if (connected && calibration)
            QCOMPARE(recorder.events.last(), QStringLiteral("calibration"));
        // A log line in the table that ends in a colon and a space gets the state appended:
        // "slotHostedOnOff called - connected: " becomes "slotHostedOnOff called - connected:
        // true" in the first pass and ends in "false" in the second.
        const bool withState = logLine.endsWith(QLatin1String(": "));
        const QString expectedLine = withState ? logLine + (connected ? "true" : "false") : logLine;
        QVERIFY2(log.lines().contains(expectedLine), qPrintable(log.lines().join(" | ")));
    }
}

void tst_SysExComposer::composerDrawsNothing()
{
    // Showing a parent widget also shows its children, except those that were hidden explicitly.
    // The composer is therefore given a real window as its parent: without one it would be
    // invisible anyway and the check would prove nothing.
    QWidget window;
    SysExComposer composer(&window);
    window.show();
    QVERIFY(!composer.isVisible());
    QVERIFY(!composer.connected);
}

void tst_SysExComposer::settingsExample()
{
    DiagnosticCapture quiet;
    Rig rig;
    // The third argument is a pedal table. The block expected below is the same one that
    // setlistEmpty() gets with an empty table, so these values must leave no trace in the message.
    rig.composer.slotComposeSettings(settingsDocument(exampleGlobalSettings()), {1, 2, 3});
    QCOMPARE(rig.recorder.messages.size(), 1);
    const QByteArray message = rig.recorder.messages.first();
    QCOMPARE(message.size(), 179);
    const ZelMessage::Decoded d = ZelMessage::decode(message);
    QVERIFY2(d.ok, qPrintable(d.error));
    // Block 0 describes the payload and block 1 holds the settings themselves, 112 bytes.
    // Comparing hex text makes a failure readable byte by byte.
    QCOMPARE(d.blocks.at(1).toHex(' '), exampleSettingsBlock().toHex(' '));
    QCOMPARE(d.blockCrcs.at(1), quint16(0x3990));
    // Settings sent on their own give one event and no "complete", which belongs to setlist
    // downloads.
    QCOMPARE(rig.recorder.events, QStringList{QStringLiteral("sysex 179")});
    QCOMPARE(takeSettings(), QByteArray()); // the composer took and released it
}

void tst_SysExComposer::settingsEveryField()
{
    DiagnosticCapture quiet;
    Rig rig;
    // A different value in every field, so a key, direction or field sent to the wrong place shows.
    QVariantMap global{{"sensorresponse_checkbox", 1},  {"global_gain", 0.5},
                       {"adjacentkeymode", 0},          {"keylockoutmode", 0},
                       {"multiplekeymode", 1},          {"pedal_calibration_min", 10},
                       {"pedal_calibration_max", 250},  {"pedal_calibration_table", 3},
                       {"backlight_slider", 20},        {"displaymode_checkbox", 1},
                       {"progChgCh", 15},               {"nav_settings_yaccel", 77},
                       {"nav_north_settings_onthresh", 11}, {"nav_north_settings_offthresh", 12},
                       {"nav_south_settings_onthresh", 13}, {"nav_south_settings_offthresh", 14},
                       {"nav_east_settings_onthresh", 15},  {"nav_east_settings_offthresh", 16},
                       {"nav_west_settings_onthresh", 17},  {"nav_west_settings_offthresh", 18}};
    // The step of 20 between fields keeps the ranges of ten keys apart: xdead takes 1 to 10,
    // xaccel 21 to 30, and so on up to offthresh at 101 to 110. A wrong byte therefore tells both
    // the field and the key it came from.
    for (int key = 1; key <= 10; ++key) {
        global.insert(QStringLiteral("key%1_settings_xdead").arg(key), key);
        global.insert(QStringLiteral("key%1_settings_xaccel").arg(key), 20 + key);
        global.insert(QStringLiteral("key%1_settings_ydead").arg(key), 40 + key);
        global.insert(QStringLiteral("key%1_settings_yaccel").arg(key), 60 + key);
        global.insert(QStringLiteral("key%1_settings_onthresh").arg(key), 80 + key);
        global.insert(QStringLiteral("key%1_settings_offthresh").arg(key), 100 + key);
    }
    rig.composer.slotComposeSettings(settingsDocument(global), {});

    // Gain is 16.16 fixed point: 0.5 * 65536 = 32768, or 00008000. The thresholds go out as north,
    // east, south, west, though the map lists south second, so 15 and 16 (0f 10) come before 13
    // and 14. The fourth group holds 03 because the display mode sets bit 1 and a brightness of
    // 20, below 24, sets bit 0.
    QByteArray expected = QByteArray::fromHex("00008000"            // global gain 0.5
                                              "0b0c0f100d0e1112"    // north, east, south, west: on, off
                                              "0101030f"            // multiple keys, response, EL on + offset, ch
                                              "0afa0300"            // pedal heel, toe, table
                                              "14000000");          // brightness 20, Connect Mode 0
    // Each key takes eight bytes, starting at offset 24. For key 1 they are 00 01 15 29 3d 51 65
    // 00, with a zero at either end for the two fields that are not sent.
    for (int key = 1; key <= 10; ++key) // Rot_Slew and delta are never sent
        expected += QByteArray::fromHex("00") + char(key) + char(20 + key) + char(40 + key) + char(60 + key)
            + char(80 + key) + char(100 + key) + QByteArray::fromHex("00");
    // The nav key has the same eight-byte shape, so its yaccel of 77 (4d) lands at index 4, where
    // the other keys have theirs. This brings the block to 24 + 10 * 8 + 8 = 112 bytes.
    expected += QByteArray::fromHex("000000004d000000"); // the nav key: accel_y only
    QCOMPARE(settingsBlockOf(rig.recorder.messages.value(0)).toHex(' '), expected.toHex(' '));
}

void tst_SysExComposer::settingsBacklight_data()
{
    QTest::addColumn<QVariant>("slider");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<int>("elOffOn");
    // The rows 23 and 24 sit on either side of the limit: below 24 the low bit of byte 14 is set,
    // from 24 on it is clear.
    QTest::newRow("23") << QVariant(23) << 0x17 << 1;
    QTest::newRow("24") << QVariant(24) << 0x18 << 0;
    // 280 is 0x118, and its low byte is 0x18, or 24. The value wraps instead of being capped at
    // 255.
    QTest::newRow("280 keeps its low byte") << QVariant(280) << 0x18 << 0;
    QTest::newRow("0") << QVariant(0) << 0x00 << 1;
    QTest::newRow("text reads 0") << QVariant(QStringLiteral("bright")) << 0x00 << 1;
}

void tst_SysExComposer::settingsBacklight()
{
    QFETCH(QVariant, slider);
    QFETCH(int, brightness);
    QFETCH(int, elOffOn);
    DiagnosticCapture quiet;
    Rig rig;
    QVariantMap global = exampleGlobalSettings();
    global.insert(QStringLiteral("backlight_slider"), slider);
    // Switching the display mode on sets bit 1 of byte 14. The final check can then show that the
    // brightness bit is added to it and does not replace it.
    global.insert(QStringLiteral("displaymode_checkbox"), 1);
    rig.composer.slotComposeSettings(settingsDocument(global), {});
    // value(0) yields an empty array when no message was recorded, where at(0) would stop the
    // whole program on an assertion.
    const QByteArray block = settingsBlockOf(rig.recorder.messages.value(0));
    QCOMPARE(int(quint8(block.at(20))), brightness);
    QCOMPARE(int(quint8(block.at(14))), 0x02 | elOffOn);
}

void tst_SysExComposer::settingsKeyMode_data()
{
    QTest::addColumn<int>("adjacent");
    QTest::addColumn<int>("lockout");
    QTest::addColumn<int>("multiple");
    QTest::addColumn<int>("keyMode");
    QTest::addColumn<bool>("messageSent");
    // Of the three switches only "multiple" can give key mode 1, and only while the other two are
    // off. The first two rows set it together with one of the others to show that the others win.
    QTest::newRow("adjacent and multiple") << 1 << 0 << 1 << 0 << false;
    QTest::newRow("lockout") << 0 << 1 << 1 << 0 << true;
    QTest::newRow("multiple") << 0 << 0 << 1 << 1 << true;
    QTest::newRow("none") << 0 << 0 << 0 << 0 << false;
}

void tst_SysExComposer::settingsKeyMode()
{
    QFETCH(int, adjacent);
    QFETCH(int, lockout);
    QFETCH(int, multiple);
    QFETCH(int, keyMode);
    DiagnosticCapture quiet;
    Rig rig;
    QVariantMap global = exampleGlobalSettings();
    global.insert(QStringLiteral("adjacentkeymode"), adjacent);
    global.insert(QStringLiteral("keylockoutmode"), lockout);
    global.insert(QStringLiteral("multiplekeymode"), multiple);
    rig.composer.slotComposeSettings(settingsDocument(global), {});
    // Byte 12 of the block is the key mode, the first byte after the gain (0 to 3) and the nav
    // thresholds (4 to 11).
    QCOMPARE(int(settingsBlockOf(rig.recorder.messages.value(0)).at(12)), keyMode);
}

void tst_SysExComposer::settingsWithoutGlobal()
{
    DiagnosticCapture quiet;
    Rig rig;
    // A document with no global settings is still sent, with every field at 0. It is not treated
    // as an error and does not keep the message back.
    rig.composer.slotComposeSettings(QVariantMap{{QStringLiteral("Other"), 5}}, {});
    QByteArray expected(112, '\0');
    expected[14] = 0x01; // brightness 0 is below 24
    QCOMPARE(settingsBlockOf(rig.recorder.messages.value(0)).toHex(' '), expected.toHex(' '));

    // The call above restarted the gate, so without this step the second call would be refused and
    // there would be no message at index 1.
    rig.clock.advance(1000);
    QVariantMap wrongTypes{{QStringLiteral("global_gain"), QStringLiteral("loud")},
                           {QStringLiteral("key3_settings_xdead"), QVariantList{1, 2}},
                           {QStringLiteral("key4_settings_xdead"), 1e30},
                           {QStringLiteral("key5_settings_xdead"), -1},
                           {QStringLiteral("key6_settings_onthresh"), 300},
                           {QStringLiteral("progChgCh"), QStringLiteral("10")}};
    rig.composer.slotComposeSettings(settingsDocument(wrongTypes), {});
    const QByteArray block = settingsBlockOf(rig.recorder.messages.value(1));
    QCOMPARE(block.left(4), QByteArray(4, '\0'));
    // Key n starts at 24 + (n - 1) * 8, with xdead at offset 1 and onthresh at offset 5. For key 3
    // that makes 24 + 16 + 1 = byte 41.
    QCOMPARE(int(quint8(block.at(24 + 2 * 8 + 1))), 0);    // a list reads 0
    QCOMPARE(int(quint8(block.at(24 + 3 * 8 + 1))), 0);    // beyond any integer reads 0
    QCOMPARE(int(quint8(block.at(24 + 4 * 8 + 1))), 0xFF); // -1 keeps its low byte
    QCOMPARE(int(quint8(block.at(24 + 5 * 8 + 5))), 0x2C); // 300: low byte
    QCOMPARE(int(quint8(block.at(15))), 10);               // a number written as text
}

void tst_SysExComposer::settingsGate()
{
    // Walks one composer along a timeline. The clock is built by hand instead of through Rig,
    // because Rig steps past the first 500 ms, and those are what the first check is about.
    DiagnosticCapture quiet;
    ManualClock clock;
    const Clock::Scope scope(&clock);
    SysExComposer composer(nullptr);
    SysExRecorder recorder(&composer);
    composer.connected = true;
    const QVariantMap settings = settingsDocument(exampleGlobalSettings());

    // Times in milliseconds since the composer was made.
    clock.advance(499); // 499: the gate starts with the composer
    composer.slotComposeSettings(settings, {});
    QCOMPARE(recorder.messages.size(), 0);
    clock.advance(501); // 1000
    composer.slotComposeSettings(settings, {});
    QCOMPARE(recorder.messages.size(), 1);
    clock.advance(200); // 1200
    composer.slotComposeSettings(settings, {});
    QCOMPARE(recorder.messages.size(), 1);
    // A setlist download passes the gate and does not restart it.
    composer.slotComposeAttributeListFromSetlist({}, settings, {});
    QCOMPARE(recorder.messages.size(), 2);
    // 1600 is 600 ms after the last settings that passed, but only 400 ms after the refused call
    // and the download at 1200. If either of those restarted the gate, this call would fail.
    clock.advance(400); // 1600
    composer.slotComposeSettings(settings, {});
    QCOMPARE(recorder.messages.size(), 3);
    clock.advance(499); // 2099
    composer.slotComposeSettings(settings, {});
    QCOMPARE(recorder.messages.size(), 3);
    // The last settings before the program ends pass the gate, the same block, and restart it.
    composer.composeSettingsNow(settings, {});
    QCOMPARE(recorder.messages.size(), 4);
    QCOMPARE(recorder.messages.at(3), recorder.messages.at(2));
    // 2598 is 998 ms after the settings sent at 1600 but 499 ms after the forced ones at 2099. The
    // refusal below therefore proves that composeSettingsNow() restarted the gate.
    clock.advance(499); // 2598
    composer.slotComposeSettings(settings, {});
    QCOMPARE(recorder.messages.size(), 4);
}

void tst_SysExComposer::settingsNotConnected()
{
    DiagnosticCapture quiet;
    Rig rig;
    rig.composer.connected = false;
    rig.composer.slotComposeSettings(settingsDocument(exampleGlobalSettings()), {});
    QCOMPARE(rig.recorder.events, QStringList());
    // Nothing may stay in the compiler's slot after a call without a connection, or a later test
    // would take these settings for its own.
    QCOMPARE(takeSettings(), QByteArray());
    // The gate was restarted all the same.
    rig.composer.connected = true;
    // This call is refused at 100 ms although the composer is connected now. The next comes
    // exactly 500 ms after the first and passes, so the limit itself counts as open;
    // settingsGate() shows that 499 does not.
    rig.clock.advance(100);
    rig.composer.slotComposeSettings(settingsDocument(exampleGlobalSettings()), {});
    QCOMPARE(rig.recorder.events, QStringList());
    rig.clock.advance(400);
    rig.composer.slotComposeSettings(settingsDocument(exampleGlobalSettings()), {});
    QCOMPARE(rig.recorder.events, QStringList{QStringLiteral("sysex 179")});
}

void tst_SysExComposer::setlistEmpty()
{
    DiagnosticCapture quiet;
    // An image some earlier download left behind is not this download's.
    {
        // The inner block ends the life of this Context, yet its image stays behind in the
        // compiler's slot. Taking the settings at once leaves the image as the only leftover.
        Context x;
        selectPreset(x, 0);
        download(x);
        takeSettings();
    }
    Rig rig;
    LogCapture log;
    rig.composer.slotComposeAttributeListFromSetlist({}, settingsDocument(exampleGlobalSettings()), {});
    // With an empty setlist only the settings go out. The leftover image must not be sent, but the
    // download still has to report that it is complete.
    QCOMPARE(rig.recorder.events, (QStringList{QStringLiteral("sysex 179"), QStringLiteral("complete")}));
    QCOMPARE(settingsBlockOf(rig.recorder.messages.first()), exampleSettingsBlock());
    // This check also takes the leftover image out of the slot, so that the tests after it start
    // with nothing waiting.
    QVERIFY(ZelMessage::decodeImage(takeImage()).ok); // still in the compiler's slot
    const QStringList lines = log.lines();
    const int first = lines.indexOf(QStringLiteral("slotComposeAttributeListFromSetlist"));
    QVERIFY(first >= 0);
    // The three lines are looked up relative to the slot's own line, which keeps the check
    // independent of anything logged earlier while still fixing their order.
    QCOMPARE(lines.mid(first + 1, 3), (QStringList{QStringLiteral("freeing settings"),
                                                   QStringLiteral("SysEx Composer -- Presets Sent"),
                                                   QStringLiteral("freeing image")}));
}

void tst_SysExComposer::setlistEmptyPreset()
{
    const ZelMessage::Image image = composeImage({QVariantMap()});
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.scenes.size(), 1);
    const ZelMessage::Scene &scene = image.scenes.first();
    QCOMPARE(scene.name(), QByteArray());
    QCOMPARE(scene.cv.toHex(' '), QByteArray("00 00 00 00 00 01 01 00"));
    QCOMPARE(scene.records.size(), 0);
    // Every key sent its empty name (one zero byte each); empty prefixes are not stored.
    QCOMPARE(scene.pool, QByteArray(1 + 1 + 11, '\0'));
    for (int k = 0; k < 10; ++k) {
        QCOMPARE(scene.keyName(k), QByteArray());
        // A key record has six bytes: modline count, display mode, then the name index and the
        // prefix index of two bytes each. Bytes 2 and 3 are left out here because every key has
        // its own name index.
        QCOMPARE(scene.keyRecords.at(k).left(2).toHex(), QByteArray("0000"));
        QCOMPARE(scene.keyRecords.at(k).mid(4).toHex(), QByteArray("0000"));
    }
    // Nav modline mode 1: modline mode, the opposite of the absent preset value 0.
    QCOMPARE(scene.keyRecords.at(10).left(2).toHex(), QByteArray("0010"));
}

void tst_SysExComposer::setlistCvCodes_data()
{
    QTest::addColumn<QVariantMap>("cv");
    QTest::addColumn<QByteArray>("bytes");
    // An absent field keeps its default, and two of the defaults are 1: the notes and control of
    // the second CV output. Channels are sent one lower than written, so "Ch. 16" becomes 0f and
    // "Ch. 10" becomes 09.
    QTest::newRow("defaults") << QVariantMap() << QByteArray::fromHex("0000000000010100");
    QTest::newRow("named") << QVariantMap{{"cv1_sources", "Keys"}, {"cv1_notes", "Velocity"}, {"cv1_control", "Aftertouch"},
                                          {"cv1_ch", "Ch. 16"}, {"cv2_sources", "USB"}, {"cv2_notes", "Gate"},
                                          {"cv2_control", "Pitch"}, {"cv2_ch", "Ch. 10"}}
                           << QByteArray::fromHex("010202 0f 02 00 01 09");
    QTest::newRow("disabled in every field") << QVariantMap{{"cv1_sources", "Disabled"}, {"cv1_notes", "Disabled"},
                                                            {"cv1_control", "Disabled"}, {"cv1_ch", "Disabled"},
                                                            {"cv2_sources", "Disabled"}, {"cv2_notes", "Disabled"},
                                                            {"cv2_control", "Disabled"}, {"cv2_ch", "Disabled"}}
                                             << QByteArray::fromHex("0404040404040404");
    // A field that is present but not understood gives 0 and does not fall back to the default.
    // That shows in cv2_notes and cv2_control, which would be 1 if they were absent.
    QTest::newRow("unknown texts are 0") << QVariantMap{{"cv1_sources", "Off"}, {"cv2_notes", ""}, {"cv2_control", 5},
                                                        {"cv1_ch", "Ch. 17"}}
                                         << QByteArray::fromHex("0000000000000000");
}

void tst_SysExComposer::setlistCvCodes()
{
    QFETCH(QVariantMap, cv);
    QFETCH(QByteArray, bytes);
    const ZelMessage::Image image = composeImage({cv});
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.scenes.first().cv.toHex(' '), bytes.toHex(' '));
}

void tst_SysExComposer::setlistModlineFields()
{
    QVariantMap preset{{"preset_displayname", "Fields"},
                       {"3_key_name", "DRUM"},
                       {"3_key_prefix", "\"Dr"},
                       {"3_key_displaymode", "Initial/Return"},
                       {"4_key_displaymode", "Sometimes"}};
    // Adds the modline's key prefix to each field name, so "gain" for key 3, modline 1 is stored
    // as key3_modline1_gain.
    auto modline = [&preset](int key, int m, const QVariantMap &fields) {
        for (auto it = fields.begin(); it != fields.end(); ++it)
            preset.insert(QStringLiteral("key%1_modline%2_").arg(key).arg(m) + it.key(), it.value());
    };
    // Gain and offset are 16.16 fixed point: 2.5 becomes 00028000 and -1.0 becomes ffff0000. Slew
    // is sent as 25 / 10 + 1 = 3. With "Note Live" the shared bytes hold velocity 99 (63) and
    // transpose -12 (f4), and the note of 60 is not sent.
    modline(3, 1, {{"enable", 1}, {"source", "Y Live"}, {"gain", 2.5}, {"offset", -1.0}, {"table", "Random"},
                   {"min", 10}, {"max", 100}, {"slew", 25}, {"destination", "Note Live"}, {"transpose", -12},
                   {"note", 60}, {"velocity", 99}, {"channel", 3}, {"device", "TVCOM Port 1"},
                   {"ledred", "Flash True"}, {"ledgreen", "Blink_False"}, {"displaylinked", 1}});
    // "Note Set" turns this round: the shared bytes are velocity 100 (64) and note 60 (3c), and
    // the transpose of 7 is dropped. The absent slew stays 0 instead of becoming 0 / 10 + 1.
    modline(3, 2, {{"enable", true}, {"source", "Pedal"}, {"table", "Locrian"}, {"destination", "Note Set"},
                   {"note", 60}, {"velocity", 100}, {"channel", 16}, {"transpose", 7}});
    modline(3, 3, {{"enable", 1}, {"source", "Key 5 Pressed"}, {"destination", "Bank"}, {"bankmsb", 3},
                   {"channel", 2}, {"device", "Trevalon CV Out"}});
    // The table "Off" gives 0, while an absent table gives 1, as in the modline before. MMC uses
    // the shared bytes for its function and id and leaves the channel byte at 0, although channel
    // 5 is set.
    modline(3, 4, {{"enable", 1}, {"source", "Init"}, {"table", "Off"}, {"destination", "MMC"}, {"mmcid", 127},
                   {"mmcfunction", "Play"}, {"channel", 5}});
    modline(3, 5, {{"enable", 1}, {"source", "Modline 1 Output"}, {"destination", "CC"}, {"cc", 74}, {"channel", 1}});
    // The destination "None" must ignore fields meant for others: cc 74 and channel 9 are both set
    // here, and both the channel and the shared bytes still come out as 0.
    modline(3, 6, {{"enable", 1}, {"source", "Foot On"}, {"destination", "None"}, {"cc", 74}, {"channel", 9}});
    LogCapture log;
    const ZelMessage::Image image = composeImage({preset});
    QVERIFY2(image.ok, qPrintable(image.error));
    const ZelMessage::Scene &scene = image.scenes.first();
    QCOMPARE(scene.name(), QByteArray("Fields"));
    QCOMPARE(scene.keyName(3), QByteArray("DRUM"));
    // Bytes 4 and 5 hold the prefix index. The low byte is enough here because the pool is short.
    // The quote at the start of the stored prefix is dropped before it reaches the pool.
    QCOMPARE(scene.poolText(int(quint8(scene.keyRecords.at(3).at(5)))), QByteArray("Dr"));
    QCOMPARE(int(scene.keyRecords.at(3).at(1)), 3); // Initial/Return
    QCOMPARE(int(scene.keyRecords.at(4).at(1)), 0); // an unknown display mode sends nothing
    QCOMPARE(scene.modlineCount(3), 6);
    const QList<QByteArray> expected = {
        // src  tbl  dst  grn  red  max  min  slew  gain      offset    ch   shared  link|port
        QByteArray::fromHex("07 08 02 08 03 64 0a 0003 00028000 ffff0000 02 63f4 11"),
        QByteArray::fromHex("0d 10 01 00 00 00 00 0000 00000000 00000000 0f 643c 00"),
        QByteArray::fromHex("20 01 04 00 00 00 00 0000 00000000 00000000 01 0300 02"),
        QByteArray::fromHex("2e 00 07 00 00 00 00 0000 00000000 00000000 00 027f 00"),
        QByteArray::fromHex("26 01 03 00 00 00 00 0000 00000000 00000000 00 4a00 00"),
        QByteArray::fromHex("0a 01 00 00 00 00 00 0000 00000000 00000000 00 0000 00"),
    };
    for (int r = 0; r < expected.size(); ++r)
        QCOMPARE(scene.records.at(r).toHex(' '), expected.at(r).toHex(' '));
    // Each list entry is a key number followed by a record index counted from 0. Key 3 reads
    // another key in its third record (03 02) and the pedal in its second (03 01). The sources
    // "Modline 1 Output" and "Foot On" enter neither list.
    QCOMPARE(scene.otherKeyList, QByteArray::fromHex("0302"));
    QCOMPARE(scene.pedalList, QByteArray::fromHex("0301"));
    QVERIFY2(log.contains(QStringLiteral("bank msb 3")), qPrintable(log.lines().join(" | ")));
}

void tst_SysExComposer::setlistGoldenScene()
{
    QVariantMap preset{{"preset_displayname", "Gig"},
                       {"1_key_name", "A"},
                       {"1_key_prefix", "p"},
                       {"2_key_displaymode", "Always"},
                       {"10_key_name", "Z"},
                       {"nav_modlinemode", 1},
                       {"nav_name", "N"},
                       {"nav_displaymode", "Once"},
                       {"nav_prefix", "\"q"},
                       {"key1_modline2_enable", 1},
                       {"key1_modline2_source", "Pedal"},
                       {"key1_modline2_gain", 1.0},
                       {"key1_modline2_table", "Sine"},
                       {"key1_modline2_max", 127},
                       {"key1_modline2_destination", "CC"},
                       {"key1_modline2_cc", 11},
                       {"key1_modline2_channel", 2},
                       {"key1_modline2_device", "Trevalon Control Surface"},
                       {"key1_modline2_ledgreen", "True"},
                       {"key1_modline2_ledred", "False"},
                       {"key1_modline2_displaylinked", 1},
                       {"nav_modline1_enable", true},
                       {"nav_modline1_source", "Nav Y Inc-Dec"},
                       {"nav_modline1_max", 100},
                       {"nav_modline1_destination", "Program"},
                       {"nav_modline1_channel", 16},
                       {"nav_modline1_device", "Trevalon CV Out"},
                       {"nav_modline1_ledgreen", "True"}};
    const ZelMessage::Image image = composeImage({preset});
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.descriptor, QByteArray::fromHex("0000000000010000"));
    // Worked out by hand: the pool holds the scene name, then per key its name and prefix in key
    // order 1 to 10 (empty names one zero byte each, empty prefixes nothing), then the nav key's.
    const QByteArray expected = QByteArray::fromHex(
        "000000" "0001" "0081" "0081" "0083" "009a"           // name 1; indexes 129, 129, 131, 154
        "0000000000010100"                                   // CV defaults
        "000000110000"                                       // key 10: name "Z" at 17
        "010000050007"                                       // key 1: one modline, "A" at 5, "p" at 7
        "000100090000"                                       // key 2: display mode Always, name at 9
        "0000000a0000" "0000000b0000" "0000000c0000" "0000000d0000"
        "0000000e0000" "0000000f0000" "000000100000"         // keys 3 to 9
        "010200130015"                                       // nav: program-change mode 0, Once
        // src  tbl  dst  grn  red  max  min  slew  gain      offset    ch   shared  link|port
        "0d 02 03 01 02 7f 00 0000 00010000 00000000 01 0b00 11" // key 1 modline 2
        "09 01 05 00 00 64 00 0000 00000000 00000000 0f 0000 02" // nav modline 1
        "0100"                                               // pedal list: key 1, record 0
        "00" "47696700" "4100" "7000" "0000000000000000" "5a00" "4e00" "7100");
    const ZelMessage::Scene &scene = image.scenes.first();
    // The parts are joined in the order in which they lie in the scene, so a wrong length in one
    // of them shifts everything behind it and shows as a difference.
    QCOMPARE(scene.header + scene.records.join() + scene.otherKeyList + scene.pedalList + scene.pool,
             expected);
}

void tst_SysExComposer::setlistNavKey_data()
{
    QTest::addColumn<QVariantMap>("preset");
    QTest::addColumn<int>("modeByte");
    QTest::addColumn<int>("source");
    // The mode byte has 0x10 set unless nav_modlinemode is on, and the display mode sits in the
    // low bits. "Immed Param" adds 4, which makes 0x14 in the third row.
    QTest::newRow("program-change mode") << QVariantMap{{"nav_modlinemode", 1}} << 0x00 << 0;
    QTest::newRow("mode absent") << QVariantMap{} << 0x10 << 0;
    QTest::newRow("modline mode, Y Inc-Dec")
        << QVariantMap{{"nav_modlinemode", 0}, {"nav_displaymode", "Immed Param"}, {"nav_modline1_enable", true},
                       {"nav_modline1_source", "Nav Y Inc-Dec"}}
        << 0x14 << 9;
    // The text is compared with its case. In lower case it is not recognised and the source is 0
    // instead of 9.
    QTest::newRow("Y Inc-Dec is exact") << QVariantMap{{"nav_modline1_enable", 1}, {"nav_modline1_source", "nav y inc-dec"}}
                                        << 0x10 << 0;
    QTest::newRow("a key modline's source goes unchanged")
        << QVariantMap{{"1_key_name", "K1"}, {"key1_modline1_enable", 1}, {"key1_modline1_source", "Nav Y Inc-Dec"}}
        << 0x10 << -1;
}

void tst_SysExComposer::setlistNavKey()
{
    QFETCH(QVariantMap, preset);
    QFETCH(int, modeByte);
    QFETCH(int, source);
    QString printed;
    const ZelMessage::Image image = composeImage({preset}, &printed);
    QVERIFY2(image.ok, qPrintable(image.error));
    const ZelMessage::Scene &scene = image.scenes.first();
    // Index 10 is the nav key. Index 0 belongs to key 10, and indexes 1 to 9 match the key
    // numbers.
    QCOMPARE(int(quint8(scene.keyRecords.at(10).at(1))), modeByte);
    // The first written record's source; a key modline's menu text is unknown to the compiler.
    if (!scene.records.isEmpty())
        QCOMPARE(int(quint8(scene.records.first().at(RecSource))), qMax(source, 0));
}

void tst_SysExComposer::setlistDeviceMap_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("sent");
    // Six stored names lead to two devices, three for each, and the CV output stands for itself.
    // Any other text, a difference in case included, gives an empty name.
    QTest::newRow("TVCOM Port 1") << QVariant("TVCOM Port 1") << "Trevalon USB MIDI";
    QTest::newRow("USB MIDI") << QVariant("Trevalon USB MIDI") << "Trevalon USB MIDI";
    QTest::newRow("Control Surface") << QVariant("Trevalon Control Surface") << "Trevalon USB MIDI";
    QTest::newRow("TVCOM Port 2") << QVariant("TVCOM Port 2") << "Trevalon Expander";
    QTest::newRow("Expander") << QVariant("Trevalon Expander") << "Trevalon Expander";
    QTest::newRow("TRS MIDI Out") << QVariant("Trevalon TRS MIDI Out") << "Trevalon Expander";
    QTest::newRow("CV Out") << QVariant("Trevalon CV Out") << "Trevalon CV Out";
    QTest::newRow("empty") << QVariant("") << "";
    QTest::newRow("other case") << QVariant("trevalon cv out") << "";
    QTest::newRow("absent") << QVariant() << "";
}

void tst_SysExComposer::setlistDeviceMap()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, sent);
    // One numbered key and the nav key each get a modline, since their fields carry different
    // prefixes and both have to pass through the same mapping.
    QVariantMap preset{{"key2_modline1_enable", 1}, {"nav_modline1_enable", 1}};
    if (stored.isValid()) {
        preset.insert("key2_modline1_device", stored);
        preset.insert("nav_modline1_device", stored);
    }
    QString printed;
    const ZelMessage::Image image = composeImage({preset}, &printed);
    QVERIFY2(image.ok, qPrintable(image.error));
    // A scene has 11 keys with 6 modlines each, 66 in total, and each of them prints its device.
    // Two carry the tested name. When that name is empty they look like the other 64, so the count
    // is 66.
    QCOMPARE(printed.count(QStringLiteral("Device [%1]\n").arg(sent)), sent.isEmpty() ? 66 : 2);
    const int code = sent.contains("USB") ? 1 : (sent.contains("CV") ? 2 : 0);
    // The port is the low half of byte 20, the last of the record, and the display link is the
    // high half. The Expander and an empty name both give port 0, so only the printed text above
    // tells them apart.
    QCOMPARE(int(image.scenes.first().records.at(0).at(20)) & 15, code);
    QCOMPARE(int(image.scenes.first().records.at(1).at(20)) & 15, code);
}

void tst_SysExComposer::setlistDisabledModlines()
{
    QVariantMap preset = fullPreset(QStringLiteral("Off"));
    // Only values change while the map is walked, not keys, so the iterator stays valid.
    for (auto it = preset.begin(); it != preset.end(); ++it) {
        if (it.key().endsWith(QLatin1String("_enable")))
            it.value() = false;
    }
    QString printed;
    const ZelMessage::Image image = composeImage({preset}, &printed);
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.scenes.first().records.size(), 0);
    // Every modline still went through its whole sequence.
    QCOMPARE(printed.count(QStringLiteral("Modline matched\n")), 66);
    QCOMPARE(printed.count(QStringLiteral("gain [1.000000]\n")), 66);
}

void tst_SysExComposer::setlistLimit()
{
    QVariantMap preset = fullPreset(QStringLiteral("Sixty"));
    // With the six nav modlines off, the ten numbered keys still have 10 * 6 = 60 enabled ones. A
    // scene holds 50 records, so ten of them find no place, and the image must decode all the
    // same.
    for (int m = 1; m <= 6; ++m)
        preset.insert(QStringLiteral("nav_modline%1_enable").arg(m), 0);
    QString printed;
    const ZelMessage::Image image = composeImage({preset}, &printed);
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.scenes.first().records.size(), 50);
    QVERIFY(printed.contains(QStringLiteral("\n 0 10\n")));
}

void tst_SysExComposer::setlistBadValues()
{
    // A number is accepted as a name and written out as text, but a list gives an empty name.
    // Neither may stop the download.
    QVariantMap preset{{"preset_displayname", 1234},
                       {"1_key_name", QVariantList{1, 2}},
                       {"key1_modline1_enable", "yes"},
                       {"key1_modline2_enable", 256},
                       {"key1_modline3_enable", 1},
                       {"key1_modline3_max", 300},
                       {"key1_modline3_min", -1},
                       {"key1_modline3_slew", 1e12},
                       {"key1_modline3_gain", "loud"},
                       {"key1_modline3_offset", 1e300},
                       {"key1_modline3_channel", 0},
                       {"key1_modline3_destination", "Pitch Bend"},
                       {"key1_modline3_displaylinked", 1000},
                       {"key1_modline3_table", 7},
                       {"nav_modlinemode", "program"},
                       {"cv1_ch", QVariantMap{{"a", 1}}}};
    const ZelMessage::Image image = composeImage({preset});
    QVERIFY2(image.ok, qPrintable(image.error));
    const ZelMessage::Scene &scene = image.scenes.first();
    QCOMPARE(scene.name(), QByteArray("1234"));
    QCOMPARE(scene.keyName(1), QByteArray());
    QCOMPARE(scene.records.size(), 1); // "yes" reads 0; 256 keeps its low byte, 0
    const QByteArray record = scene.records.first();
    // 300 is 0x12C and keeps 0x2C, while -1 keeps 0xFF. Values out of range lose their upper bits
    // here and are not clamped.
    QCOMPARE(int(quint8(record.at(RecMax))), 0x2C);
    QCOMPARE(int(quint8(record.at(RecMin))), 0xFF);
    // 1e12 keeps its low 32 bits (0xD4A51000), then slew / 10 + 1 keeps 16.
    const qint32 slew = qint32(quint32(quint64(1000000000000LL)));
    QCOMPARE((quint8(record.at(RecSlew)) << 8) | quint8(record.at(RecSlew + 1)), int((slew / 10 + 1) & 0xFFFF));
    QCOMPARE(record.mid(RecGain, 4).toHex(), QByteArray("00000000"));
    // Fixed-point fields behave differently from the byte fields: an offset far too large stops at
    // the highest positive value instead of wrapping.
    QCOMPARE(record.mid(RecOffset, 4).toHex(), QByteArray("7fffffff"));
    // Channels are sent one lower than stored, so channel 0 becomes -1, which is 0xFF in a byte.
    QCOMPARE(int(quint8(record.at(RecChannel))), 0xFF);
    QCOMPARE(int(quint8(record.at(RecLinkedPort))), 0xF0);
    QCOMPARE(int(quint8(record.at(RecTable))), 1); // a number is no table name
    QCOMPARE(int(quint8(scene.keyRecords.at(10).at(1))), 0x10);
    QCOMPARE(int(quint8(scene.cv.at(3))), 0);
}

void tst_SysExComposer::setlistLongAndForeignNames()
{
    QVariantMap preset{{"preset_displayname", QStringLiteral("Ünïcode ♪")}, {"2_key_name", QStringLiteral("ÄÖ")}};
    // Each é takes two bytes in UTF-8, so a name of 100 characters needs 200 bytes and a
    // terminator. Eight such names cannot fit into a pool of 500 bytes.
    for (int key = 3; key <= 10; ++key)
        preset.insert(QStringLiteral("%1_key_name").arg(key), QString(100, QChar(u'é')));
    QString printed;
    const ZelMessage::Image image = composeImage({preset}, &printed);
    QVERIFY2(image.ok, qPrintable(image.error));
    const ZelMessage::Scene &scene = image.scenes.first();
    QCOMPARE(scene.name(), QStringLiteral("Ünïcode ♪").toUtf8());
    QCOMPARE(scene.keyName(2), QStringLiteral("ÄÖ").toUtf8());
    QCOMPARE(scene.keyName(3), QString(100, QChar(u'é')).toUtf8()); // 201 bytes fit
    QCOMPARE(scene.keyName(4), QString(100, QChar(u'é')).toUtf8());
    // The pool before key 3 holds 1 byte at index 0, 14 for the scene name, 1 for key 1 and 5 for
    // key 2, 21 in all. Keys 3 and 4 raise that to 423, and another 201 would make 624. The name
    // is then left out whole, not cut short.
    QCOMPARE(scene.keyName(5), QByteArray()); // the pool is full
    QVERIFY(scene.pool.size() <= 500);
    QVERIFY(printed.contains(QStringLiteral("string pool full")));
}

void tst_SysExComposer::setlistMoreThanSixteen()
{
    QList<QVariantMap> setlist;
    // Eighteen is two more than sixteen, so a limit at that number would show in the scene count
    // or in the name of the last preset.
    for (int i = 0; i < 18; ++i)
        setlist << QVariantMap{{"preset_displayname", QStringLiteral("P%1").arg(i)}};
    const ZelMessage::Image image = composeImage(setlist);
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.scenes.size(), 18);
    QCOMPARE(image.scenes.at(17).name(), QByteArray("P17"));
}

void tst_SysExComposer::setlistPedalTableIgnored()
{
    DiagnosticCapture quiet;
    const QList<QVariantMap> setlist{fullPreset(QStringLiteral("A")), fullPreset(QStringLiteral("B"))};
    const QVariantMap settings = settingsDocument(exampleGlobalSettings());
    Rig first;
    first.composer.slotComposeAttributeListFromSetlist(setlist, settings, {});
    Rig second;
    // The pedal table holds values outside a byte, 300 and -5, as well as ordinary ones. The
    // messages must equal those made with an empty table, so the argument has no effect on a
    // download.
    second.composer.slotComposeAttributeListFromSetlist(setlist, settings, {0, 10, 20, 127, 300, -5});
    QCOMPARE(second.recorder.messages, first.recorder.messages);
}

void tst_SysExComposer::setlistNotConnected()
{
    DiagnosticCapture quiet;
    Rig rig;
    rig.composer.connected = false;
    QSignalSpy complete(&rig.composer, &SysExComposer::signalUpdateComplete);
    rig.composer.slotComposeAttributeListFromSetlist({fullPreset(QStringLiteral("A"))},
                                                     settingsDocument(exampleGlobalSettings()), {});
    // The download reports that it is complete even without a connection, so that a caller waiting
    // for the signal is not left hanging. Both slots must be empty afterwards.
    QCOMPARE(rig.recorder.events, QStringList{QStringLiteral("complete")});
    QCOMPARE(complete.count(), 1);
    QCOMPARE(takeImage(), QByteArray());
    QCOMPARE(takeSettings(), QByteArray());
}

void tst_SysExComposer::setlistSettingsFirst()
{
    DiagnosticCapture quiet;
    Rig rig;
    QSignalSpy sent(&rig.composer, &SysExComposer::signalSendSysEx);
    const QList<QVariantMap> setlist{fullPreset(QStringLiteral("One")), fullPreset(QStringLiteral("Two")),
                                     fullPreset(QStringLiteral("Three"))};
    rig.composer.slotComposeAttributeListFromSetlist(setlist, settingsDocument(exampleGlobalSettings()), {});
    QCOMPARE(sent.count(), 2);
    QCOMPARE(rig.recorder.events.size(), 3);
    QCOMPARE(rig.recorder.events.at(0), QStringLiteral("sysex 179"));
    QCOMPARE(rig.recorder.events.at(2), QStringLiteral("complete"));
    const ZelMessage::Decoded settings = ZelMessage::decode(rig.recorder.messages.at(0));
    QVERIFY2(settings.ok, qPrintable(settings.error));
    // Block 0 of the settings message is a descriptor, and the settings themselves follow in block
    // 1.
    QCOMPARE(settings.blocks.at(0), QByteArray::fromHex("0002000000030000"));
    QCOMPARE(settings.blocks.at(1), exampleSettingsBlock());
    const ZelMessage::Image image = ZelMessage::decodeImage(rig.recorder.messages.at(1));
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.scenes.size(), 3);
    QCOMPARE(image.scenes.at(2).name(), QByteArray("Three"));
    for (const ZelMessage::Scene &scene : image.scenes) {
        // Each full preset fills its scene up to the limit of 50 records. The limit applies to a
        // scene, not to the image, so three presets give 150 records.
        QCOMPARE(scene.records.size(), 50);
        QCOMPARE(scene.keyName(0), QByteArray("0KEY"));
    }
    QCOMPARE(takeImage(), QByteArray());
    QCOMPARE(takeSettings(), QByteArray());
}

namespace {
// Compares `actual` with a reference file of tests/image/data; on a difference it leaves the
// actual bytes beside the test program as <name>.actual for a look with a diff tool.
void compareWithReference(const QString &name, const QByteArray &actual)
{
    // The macro has to expand to a string literal, because it is joined with the slash at compile
    // time. The file is opened without text mode, so line endings are compared as they are stored.
    QFile file(QStringLiteral(TREVALON_IMAGE_TEST_DATA "/") + name);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QByteArray expected = file.readAll();
    if (actual == expected)
        return;
    // Named after the reference file with a suffix. When a change of output is intended, this file
    // is what the new reference can be made from.
    QFile out(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name + QStringLiteral(".actual"));
    if (out.open(QIODevice::WriteOnly))
        out.write(actual);
    int at = 0;
    // Stops at the first byte that differs. If one side is only the beginning of the other, it
    // stops at the end of the shorter one, which is then the position reported.
    while (at < actual.size() && at < expected.size() && actual.at(at) == expected.at(at))
        ++at;
    QFAIL(qPrintable(
        QStringLiteral("%1 differs from byte %2 on (%3 bytes, %4 expected); written to %5")
            .arg(name, QString::number(at), QString::number(actual.size()),
                 QString::number(expected.size()), out.fileName())));
}
} // namespace

void tst_SysExComposer::setlistOutputUnchanged()
{
    // A full setlist of sixteen presets that reach every path of the composer and compiler: the
    // bytes on the wire, the diagnostics and the debug lines stay exactly as recorded.
    QList<QVariantMap> setlist;
    // The number goes into the preset, so the presets are the same on each run. The reference
    // files depend on that, and a change to variedPreset() changes them as well.
    for (int n = 0; n < 16; ++n)
        setlist << variedPreset(n);
    DiagnosticCapture out;
    // Both captures start before the composer is made, so anything it prints or logs while being
    // built belongs to the recorded text too. Moving them below the Rig could change the
    // reference.
    LogCapture log;
    Rig rig;
    rig.composer.slotComposeAttributeListFromSetlist(setlist, settingsDocument(exampleGlobalSettings()), {});
    QCOMPARE(rig.recorder.messages.size(), 2);
    const ZelMessage::Image image = ZelMessage::decodeImage(rig.recorder.messages.at(1));
    QVERIFY2(image.ok, qPrintable(image.error));
    QCOMPARE(image.scenes.size(), 16);
    const QString printed = out.text();
    // Makes sure that the presets really reach the branch that prints this word. Without it the
    // reference could be replaced by one that covers less.
    QVERIFY(printed.contains(QStringLiteral("bizarre")));
    QVERIFY(printed.contains(QStringLiteral("Error: Duplicate")) == false);
    // A failed check inside the helper returns from the helper only. The second comparison
    // therefore still runs, and one run can leave both .actual files behind.
    compareWithReference(QStringLiteral("setlist16.syx"), rig.recorder.messages.join());
    compareWithReference(QStringLiteral("setlist16.txt"),
                         printed.toUtf8() + "-- debug lines --\n" + log.lines().join(QLatin1Char('\n')).toUtf8()
                             + '\n');
}

void tst_SysExComposer::presetsSentReleasesAndCompletes()
{
    DiagnosticCapture quiet;
    Rig rig;
    LogCapture log;
    // Called before any download, when there is nothing to release yet. It still has to report
    // that it is complete.
    rig.composer.slotPresetsSent();
    rig.composer.slotComposeAttributeListFromSetlist({QVariantMap()}, QVariantMap(), {});
    rig.composer.slotPresetsSent();
    // Three reports: one for each direct call and one from the download between them. The log
    // shows the same count, so the download ends in the same step that slotPresetsSent() performs.
    QCOMPARE(rig.recorder.events.count(QStringLiteral("complete")), 3);
    QCOMPARE(log.matching(QStringLiteral("SysEx Composer -- Presets Sent")).size(), 3);
}

// The composer is a widget, so the test program needs the application object that this main
// function creates before the tests run.
QTEST_MAIN(tst_SysExComposer)
#include "tst_sysexcomposer.moc"

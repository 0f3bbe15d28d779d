// The input callback and the parser: gating, routing, every message type, running status, and
// RPN/NRPN assembly; and delivery from the MIDI library's thread to the GUI thread.
#include "device/deviceconstants.h"
#include "device/mididevicemanager.h"
#include "tests/device/fakemidibackend.h"
#include "tests/support/logcapture.h"

#include <QtTest>

#include <thread>

// Each test builds its own fake backend, manager and Recorder, puts bytes in and compares the
// recorded text. There are two ways in: feed() takes the library's callback, where the gate, the
// size limit and the dropping of stray data apply, while a direct slotParsePacket() call goes past
// them. Only the second way can show running status, since the callback lets no message through
// that starts with a data byte.
class tst_MidiInputParser : public QObject
{
    Q_OBJECT

private slots:
    void messages_data();
    void messages();
    void runningStatus();
    void tailsNeverReachTheParser_data();
    void tailsNeverReachTheParser();
    void tailAfterThePortOpensAgain();
    void endlessSysExAsAlsaHandsItOver();
    void dataEntry_data();
    void dataEntry();
    void initNrpnResetsState();
    void callbackGate();
    void callbackSizeLimit();
    void sysExGoesToApplication();
    void reachesGuiThread();
};

namespace {
// Two digits at least, padded with zero, so 5 becomes "05". The parameter is an int so that a
// uchar is formatted as a number.
QString hex(int v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0'));
}

// Every parser signal of one manager as text, in emission order.
class Recorder : public QObject
{
public:
    // The connections use the Recorder as context. When the manager emits on the thread the
    // Recorder lives in, the slots run at once, so a test can read events as soon as feed()
    // returns, without an event loop. Create it before the first byte is fed, or the early signals
    // are missed.
    explicit Recorder(MidiDeviceManager *m)
    {
        using M = MidiDeviceManager;
        auto add = [this](const QString &text) { events << text; };
        // The raw line gives the status without its low nibble and both data bytes in hex, then
        // the low nibble in decimal. The named signals below are written in decimal throughout, so
        // 3c in a raw line is 60 in the line after it.
        connect(m, &M::signalRxMidi_raw, this, [add](uchar s, uchar a, uchar b, uchar c) { add(QStringLiteral("raw %1 %2 %3 %4").arg(hex(s), hex(a), hex(b)).arg(c)); });
        connect(m, &M::signalRxMidi_noteOff, this, [add](uchar c, uchar a, uchar b) { add(QStringLiteral("noteOff %1 %2 %3").arg(c).arg(a).arg(b)); });
        connect(m, &M::signalRxMidi_noteOn, this, [add](uchar c, uchar a, uchar b) { add(QStringLiteral("noteOn %1 %2 %3").arg(c).arg(a).arg(b)); });
        connect(m, &M::signalRxMidi_polyAT, this, [add](uchar c, uchar a, uchar b) { add(QStringLiteral("polyAT %1 %2 %3").arg(c).arg(a).arg(b)); });
        connect(m, &M::signalRxMidi_controlChange, this, [add](uchar c, uchar a, uchar b) { add(QStringLiteral("cc %1 %2 %3").arg(c).arg(a).arg(b)); });
        connect(m, &M::signalRxMidi_RPN, this, [add](uchar c, int a, int b) { add(QStringLiteral("rpn %1 %2 %3").arg(c).arg(a).arg(b)); });
        connect(m, &M::signalRxMidi_NRPN, this, [add](uchar c, int a, int b) { add(QStringLiteral("nrpn %1 %2 %3").arg(c).arg(a).arg(b)); });
        connect(m, &M::signalRxMidi_progChange, this, [add](uchar c, uchar a) { add(QStringLiteral("prog %1 %2").arg(c).arg(a)); });
        connect(m, &M::signalRxMidi_aftertouch, this, [add](uchar c, uchar a) { add(QStringLiteral("at %1 %2").arg(c).arg(a)); });
        connect(m, &M::signalRxMidi_pitchBend, this, [add](uchar c, int a) { add(QStringLiteral("bend %1 %2").arg(c).arg(a)); });
        connect(m, &M::signalRxMidi_MTC, this, [add](uchar a, uchar b) { add(QStringLiteral("mtc %1 %2").arg(a).arg(b)); });
        connect(m, &M::signalRxMidi_SongPosition, this, [add](uchar a, uchar b) { add(QStringLiteral("spp %1 %2").arg(a).arg(b)); });
        connect(m, &M::signalRxMidi_SongSelect, this, [add](uchar a) { add(QStringLiteral("song %1").arg(a)); });
        connect(m, &M::signalRxMidi_TuneReq, this, [add] { add(QStringLiteral("tune")); });
        connect(m, &M::signalRxMidi_Clock, this, [add] { add(QStringLiteral("clock")); });
        connect(m, &M::signalRxMidi_Start, this, [add] { add(QStringLiteral("start")); });
        connect(m, &M::signalRxMidi_Continue, this, [add] { add(QStringLiteral("continue")); });
        connect(m, &M::signalRxMidi_Stop, this, [add] { add(QStringLiteral("stop")); });
        connect(m, &M::signalRxMidi_ActSense, this, [add] { add(QStringLiteral("sense")); });
        connect(m, &M::signalRxMidi_SysReset, this, [add] { add(QStringLiteral("reset")); });
        // Only the byte array form of a SysEx message is recorded. The form that passes a vector
        // pointer is checked by sysExGoesToApplication() itself.
        connect(m, &M::signalRxSysExBA, this, [add](QByteArray b) { add(QStringLiteral("sysex %1").arg(QString::fromLatin1(b.toHex()))); });
    }
    QStringList events;
};

// Calls the callback on the calling thread with the manager as its user data, as the library
// would. No port has to be open, and one call stands for one delivery, which may hold a piece of a
// message or more than one message.
void feed(const QByteArray &bytes, MidiDeviceManager *manager)
{
    deliverMessage(&MidiDeviceManager::midiInCallback, manager, bytes);
}
} // namespace

void tst_MidiInputParser::messages_data()
{
    QTest::addColumn<QByteArray>("input");
    // The trailing underscore is needed: signals is a macro in Qt's headers.
    QTest::addColumn<QStringList>("signals_");
    // Each list is the whole output in order, the raw signal first. Status 95 splits into 90 and
    // channel 5, and 3c is note 60. Velocity 0 is not turned into a note off, so whoever receives
    // noteOn has to handle it.
    QTest::newRow("note on velocity 0 stays note on") << QByteArray::fromHex("953c00") << QStringList{"raw 90 3c 00 5", "noteOn 5 60 0"};
    QTest::newRow("note off") << QByteArray::fromHex("804010") << QStringList{"raw 80 40 10 0", "noteOff 0 64 16"};
    QTest::newRow("poly aftertouch") << QByteArray::fromHex("a13c22") << QStringList{"raw a0 3c 22 1", "polyAT 1 60 34"};
    QTest::newRow("control change") << QByteArray::fromHex("bf077f") << QStringList{"raw b0 07 7f 15", "cc 15 7 127"};
    QTest::newRow("program change") << QByteArray::fromHex("c507") << QStringList{"raw c0 07 00 5", "prog 5 7"};
    QTest::newRow("channel aftertouch") << QByteArray::fromHex("d433") << QStringList{"raw d0 33 00 4", "at 4 51"};
    // The low seven bits come first: 00 40 is 0x40 * 128 + 0 = 8192. The next row is the top of
    // the range, 127 * 128 + 127 = 16383.
    QTest::newRow("pitch bend centre") << QByteArray::fromHex("e20040") << QStringList{"raw e0 00 40 2", "bend 2 8192"};
    QTest::newRow("pitch bend top") << QByteArray::fromHex("e07f7f") << QStringList{"raw e0 7f 7f 0", "bend 0 16383"};
    // System messages have no channel, so the last raw field carries the low nibble of the status:
    // F1 gives 1 here, and FA gives 10 further down. The second value of the MTC signal is the
    // absent third byte, read as 0.
    QTest::newRow("MTC") << QByteArray::fromHex("f123") << QStringList{"raw f0 23 00 1", "mtc 35 0"};
    // The two data bytes are passed on apart, not joined into one position as the pitch bend bytes
    // are.
    QTest::newRow("song position") << QByteArray::fromHex("f20102") << QStringList{"raw f0 01 02 2", "spp 1 2"};
    QTest::newRow("song select") << QByteArray::fromHex("f305") << QStringList{"raw f0 05 00 3", "song 5"};
    QTest::newRow("tune request") << QByteArray::fromHex("f6") << QStringList{"raw f0 00 00 6", "tune"};
    QTest::newRow("clock") << QByteArray::fromHex("f8") << QStringList{"raw f0 00 00 8", "clock"};
    QTest::newRow("start") << QByteArray::fromHex("fa") << QStringList{"raw f0 00 00 10", "start"};
    QTest::newRow("continue") << QByteArray::fromHex("fb") << QStringList{"raw f0 00 00 11", "continue"};
    QTest::newRow("stop") << QByteArray::fromHex("fc") << QStringList{"raw f0 00 00 12", "stop"};
    QTest::newRow("active sensing") << QByteArray::fromHex("fe") << QStringList{"raw f0 00 00 14", "sense"};
    QTest::newRow("reset") << QByteArray::fromHex("ff") << QStringList{"raw f0 00 00 15", "reset"};
    // F4, F5, F9 and FD have no signal of their own. The raw signal is the one trace they leave.
    QTest::newRow("F4 raw only") << QByteArray::fromHex("f4") << QStringList{"raw f0 00 00 4"};
    QTest::newRow("F5 raw only") << QByteArray::fromHex("f5") << QStringList{"raw f0 00 00 5"};
    QTest::newRow("F9 raw only") << QByteArray::fromHex("f9") << QStringList{"raw f0 00 00 9"};
    QTest::newRow("FD raw only") << QByteArray::fromHex("fd") << QStringList{"raw f0 00 00 13"};
    // A lone F7 is the end of a SysEx message nobody has: never passed to the parser.
    QTest::newRow("lone F7 dropped") << QByteArray::fromHex("f7") << QStringList{};
    // A short message that starts with a status byte is still parsed, not refused: 90 alone comes
    // out as note 0 with velocity 0.
    QTest::newRow("too short: missing bytes read as 0") << QByteArray::fromHex("90") << QStringList{"raw 90 00 00 0", "noteOn 0 0 0"};
    QTest::newRow("too short: one data byte") << QByteArray::fromHex("b305") << QStringList{"raw b0 05 00 3", "cc 3 5 0"};
    QTest::newRow("bytes beyond the third ignored") << QByteArray::fromHex("9001020304") << QStringList{"raw 90 01 02 0", "noteOn 0 1 2"};
    QTest::newRow("empty message ignored") << QByteArray() << QStringList{};
}

// The lists are compared whole, so an extra signal fails a row just as a missing one does.
void tst_MidiInputParser::messages()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, signals_);
    FakeMidiBackend midi;
    // The manager is given a pointer to the backend, so the backend is declared first and
    // destroyed last.
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &midi);
    Recorder recorder(&manager);
    feed(input, &manager);
    QCOMPARE(recorder.events, signals_);
}

// The later packets go straight to slotParsePacket(), because feed() would drop data that has no
// status.
void tst_MidiInputParser::runningStatus()
{
    FakeMidiBackend midi;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &midi);
    Recorder recorder(&manager);
    LogCapture log;
    feed(QByteArray::fromHex("b30102"), &manager);
    // Read with the status B3 of the message before: 10 20 becomes controller 16 with value 32 on
    // channel 3. The single byte 11 after it becomes controller 17, its absent value read as 0.
    manager.slotParsePacket(QByteArray::fromHex("1020"));
    manager.slotParsePacket(QByteArray::fromHex("11"));
    QCOMPARE(recorder.events, QStringList({"raw b0 01 02 3", "cc 3 1 2", "raw b0 10 20 3", "cc 3 16 32",
                                           "raw b0 11 00 3", "cc 3 17 0"}));
    // One line for each packet that leaned on the running status; the message with its own status
    // adds none. The lines say AUX although the manager was built with the name m.
    QCOMPARE(log.matching(QStringLiteral("running status!")), QStringList({"AUX: running status!", "AUX: running status!"}));

    // Every status byte replaces the running status, real-time ones included.
    recorder.events.clear();
    feed(QByteArray::fromHex("f8"), &manager);
    // The two bytes are now read under F8, not B3, so a second clock signal comes out instead of a
    // control change.
    manager.slotParsePacket(QByteArray::fromHex("0102"));
    QCOMPARE(recorder.events, QStringList({"raw f0 00 00 8", "clock", "raw f0 01 02 8", "clock"}));
    // Given directly to the parser, F7 does give a raw signal, with no named one after it. Through
    // the callback the same byte is dropped, as the lone F7 row shows.
    manager.slotParsePacket(QByteArray::fromHex("f7"));
    QCOMPARE(recorder.events.last(), QStringLiteral("raw f0 00 00 7"));

    // Each manager keeps its own running status.
    MidiDeviceManager other(nullptr, 0, QStringLiteral("other"), nullptr, &midi);
    Recorder otherRecorder(&other);
    feed(QByteArray::fromHex("9a4040"), &manager);
    other.slotParsePacket(QByteArray::fromHex("4141"));
    // With no status seen yet the status is 0, which gives a raw line and no named signal. If 9A
    // were shared between managers, this would read as a note on for channel 10.
    QCOMPARE(otherRecorder.events, QStringList({"raw 00 41 41 0"}));
}

// What the input hands the parser never starts with a data byte: a SysEx message cut short leaves a
// tail behind that running status would read as a message nobody played. Events as JACK hands
// them over, and messages as RtMidi's ALSA input does (what it held of a SysEx message joined to
// the event that cut it, the rest without F0).
void tst_MidiInputParser::tailsNeverReachTheParser_data()
{
    QTest::addColumn<QList<QByteArray>>("delivered");
    QTest::addColumn<QStringList>("signals_");
    // Counts dropped pieces, not bytes: 03 04 F7 is one.
    QTest::addColumn<int>("dropped");
    // Text to bytes, the other way round from the hex() function above, which it hides in this
    // method.
    const auto hex = [](const char *text) { return QByteArray::fromHex(text); };
    // The note on ends the SysEx message for good. F0 01 02 is given up without a signal, and the
    // rest is dropped when it comes.
    QTest::newRow("cut by a note on, in events")
        << QList<QByteArray>{hex("f00102"), hex("903c40"), hex("0304f7")}
        << QStringList{"raw 90 3c 40 0", "noteOn 0 60 64"} << 1;
    // The same bytes in two deliveries instead of three. The first has to be split at 90, so that
    // the note gets out although it arrived behind SysEx data.
    QTest::newRow("cut by a note on, as ALSA hands it over")
        << QList<QByteArray>{hex("f00102903c40"), hex("0304f7")} << QStringList{"raw 90 3c 40 0", "noteOn 0 60 64"}
        << 1;
    // A real-time byte, unlike a note on, does not end the message. The clock is passed at once,
    // ahead of the SysEx message it interrupted, and 03 04 F7 then completes what was held, so
    // nothing is dropped.
    QTest::newRow("cut by a clock byte, as ALSA hands it over")
        << QList<QByteArray>{hex("f07d0102f8"), hex("0304f7")}
        << QStringList{"raw f0 00 00 8", "clock", "sysex f07d01020304f7"} << 0;
    QTest::newRow("in the sequencer's pieces, cut twice by active sensing")
        << QList<QByteArray>{hex("f07d01fe"), hex("02fe"), hex("03f7")}
        << QStringList{"raw f0 00 00 14", "sense", "raw f0 00 00 14", "sense", "sysex f07d010203f7"} << 0;
    // A complete control change leaves nothing open for later data to join. Under running status
    // 10 20 would have come out as controller 16 with value 32; here both later pieces are
    // dropped, which makes 2.
    QTest::newRow("data with no message under way")
        << QList<QByteArray>{hex("b30102"), hex("1020"), hex("11")} << QStringList{"raw b0 01 02 3", "cc 3 1 2"} << 2;
}

void tst_MidiInputParser::tailsNeverReachTheParser()
{
    QFETCH(QList<QByteArray>, delivered);
    QFETCH(QStringList, signals_);
    QFETCH(int, dropped);
    FakeMidiBackend midi;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("MIDI Input A"), nullptr, &midi);
    Recorder recorder(&manager);
    LogCapture log;
    for (const QByteArray &message : std::as_const(delivered))
        feed(message, &manager);
    QCOMPARE(recorder.events, signals_);
    QCOMPARE(int(manager.strayInputDropped()), dropped);
    // Drops happen before the parser, so it never gets to apply its running status to them.
    QVERIFY(log.matching(QStringLiteral("running status!")).isEmpty());
    // The drops are counted in one debug line, not one line each.
    const QStringList told = log.matching(QStringLiteral("a SysEx tail or data without a message dropped"));
    // The row with two drops expects the same single line, still saying 1: the second drop raises
    // the counter but writes nothing.
    QCOMPARE(told, dropped == 0 ? QStringList()
                                : QStringList{"MIDI Input A: a SysEx tail or data without a message dropped (1 so far)"});
}

// A SysEx message cut short when the input opens again: its rest is nobody's.
void tst_MidiInputParser::tailAfterThePortOpensAgain()
{
    FakeMidiBackend midi;
    midi.inputs = {QStringLiteral("Keyboard")};
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &midi);
    Recorder recorder(&manager);
    QVERIFY(manager.slotUpdatePortIn(0));
    QVERIFY(midi.openInput(0)->deliver(QByteArray::fromHex("f07d0102")));
    // Opening the same port again must discard the held F0 7D 01 02. Otherwise the next delivery
    // would complete it, and a SysEx message joined across two openings would be reported.
    QVERIFY(manager.slotUpdatePortIn(0));
    QVERIFY(midi.openInput(0)->deliver(QByteArray::fromHex("0304f7")));
    // A whole message after the dropped tail shows that input goes on normally.
    QVERIFY(midi.openInput(0)->deliver(QByteArray::fromHex("903c40")));
    QCOMPARE(recorder.events, QStringList({"raw 90 3c 40 0", "noteOn 0 60 64"}));
    QCOMPARE(manager.strayInputDropped(), 1u);
}

// RtMidi's ALSA input keeps a SysEx message to itself until an event cuts it and hands over what it
// held with that event: a dump with a clock running beside it comes in pieces between clock bytes.
// The controller's manager bounds what it holds of them itself: one warning at the bound, every
// clock byte passed, nothing of the dump delivered, and the next message whole.
void tst_MidiInputParser::endlessSysExAsAlsaHandsItOver()
{
    FakeMidiBackend midi;
    // Built with 11, not 0: the pieces here are 1001 and 1003 bytes long, and the manager built
    // with 0 in callbackSizeLimit() refuses anything from 999 bytes up.
    MidiDeviceManager manager(nullptr, 11, QStringLiteral("Trevalon"), nullptr, &midi);
    Recorder recorder(&manager);
    LogCapture log;
    const QByteArray piece(1000, '\x11');
    const QByteArray clock = QByteArray::fromHex("f8");
    feed(QByteArray::fromHex("f07d") + piece + clock, &manager);
    // Enough pieces to pass the bound and go on. With 65536 bytes this is 65 + 5 = 70: the first
    // feed holds 1002 bytes, the 65th piece of the loop brings the sum to 66002, and five more
    // follow to show that the warning is not repeated.
    const int pieces = int(DeviceConstants::maxHeldSysExBytes) / 1000 + 5;
    for (int i = 0; i < pieces; ++i)
        feed(piece + clock, &manager);
    // The end of the dump that was given up. It must close that message without delivering its
    // last ten bytes, so that the short one after it starts afresh.
    feed(piece.left(10) + QByteArray::fromHex("f7"), &manager);
    feed(QByteArray::fromHex("f07d01f7"), &manager);
    // One clock from the first feed and one from each turn of the loop, so none is lost before, at
    // or after the bound.
    QCOMPARE(recorder.events.count(QStringLiteral("clock")), pieces + 1);
    QCOMPARE(recorder.events.last(), QStringLiteral("sysex f07d01f7"));
    QCOMPARE(recorder.events.filter(QStringLiteral("sysex")).size(), 1);
    QCOMPARE(log.matching(QStringLiteral("bytes without end is dropped")),
             QStringList({"Trevalon: a SysEx message of over 65536 bytes without end is dropped"}));
    // The rest of an oversized dump is not counted as stray input; the warning already accounts
    // for it.
    QCOMPARE(manager.strayInputDropped(), 0u);
}

void tst_MidiInputParser::dataEntry_data()
{
    // Whether slotInitNRPN() runs first. It sets both halves of each parameter number to 255;
    // without it they start at 0.
    QTest::addColumn<bool>("initialise");
    QTest::addColumn<QByteArray>("stream"); // three-byte messages, back to back
    QTest::addColumn<QStringList>("numbers"); // only the RPN/NRPN signals
    // Controller 99 (0x63) gives the high half of the number and 38 (0x26) the low half of the
    // data. The low half of the number was never sent, so it is 5 * 128 + 255 = 895.
    QTest::newRow("NRPN with unset LSB uses 255") << true << QByteArray::fromHex("b06305b02601") << QStringList{"nrpn 0 895 1"};
    // Controllers 101 and 100 choose RPN 0, and 6 and 38 carry the data: 2 * 128 + 0 = 256.
    QTest::newRow("RPN 0 data 2.0") << true << QByteArray::fromHex("b46500b46400b40602b42600") << QStringList{"rpn 4 0 256"};
    // Controller 6 is only stored. The signal waits for controller 38, so a sender that leaves out
    // the low half produces none.
    QTest::newRow("CC6 alone emits nothing") << true << QByteArray::fromHex("b06500b06400b00602") << QStringList{};
    // The number is 5 * 128 + 2 = 642. Controller 96 (0x60) would step the value past 255, so it
    // is left as it is and no signal is sent.
    QTest::newRow("increment at 255 emits nothing") << true << QByteArray::fromHex("b06305b06202b026ffb06000") << QStringList{"nrpn 0 642 255"};
    QTest::newRow("decrement at 0 emits nothing") << true << QByteArray::fromHex("b06500b06401b02600b06100") << QStringList{"rpn 0 1 0"};
    // Each step starts from the last value and sends the result: 5, then 6 by controller 96, then
    // 5 and 4 by controller 97 (0x61).
    QTest::newRow("increment and decrement") << true << QByteArray::fromHex("b06500b06401b02605b06000b06100b06100") << QStringList{"rpn 0 1 5", "rpn 0 1 6", "rpn 0 1 5", "rpn 0 1 4"};
    // The low half of the data is not held to seven bits: stepping up from 127 gives 128.
    QTest::newRow("increment passes 127") << true << QByteArray::fromHex("b06500b06401b0267fb06000") << QStringList{"rpn 0 1 127", "rpn 0 1 128"};
    // Channel 0 chooses RPN, then channel 1 chooses NRPN, and data on channel 2 follows the later
    // choice. The numbers are kept per channel: channel 2 was sent none, so its number is 255 *
    // 128 + 255 = 32895.
    QTest::newRow("mode is one for all channels") << true << QByteArray::fromHex("b06500b16305b22603") << QStringList{"nrpn 2 32895 3"};
    QTest::newRow("no mode: data entry ignored") << false << QByteArray::fromHex("b00601b02601b06000b06100") << QStringList{};
    // The same gap as in the first row, but with 0 in place of 255: 1 * 128 + 0 = 128.
    QTest::newRow("before any output open numbers are 0") << false << QByteArray::fromHex("b06301b02602") << QStringList{"nrpn 0 128 2"};
}

void tst_MidiInputParser::dataEntry()
{
    QFETCH(bool, initialise);
    QFETCH(QByteArray, stream);
    QFETCH(QStringList, numbers);
    FakeMidiBackend midi;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &midi);
    if (initialise)
        manager.slotInitNRPN();
    Recorder recorder(&manager);
    for (int i = 0; i + 3 <= stream.size(); i += 3)
        feed(stream.mid(i, 3), &manager);
    QStringList seen;
    int controlChanges = 0;
    for (const QString &event : recorder.events) {
        // Both prefixes are needed, since "nrpn" does not start with "rpn".
        if (event.startsWith(QLatin1String("rpn")) || event.startsWith(QLatin1String("nrpn"))) {
            seen << event;
            // Each data signal follows the control change that caused it.
            QVERIFY(controlChanges > 0);
        }
        if (event.startsWith(QLatin1String("cc ")))
            ++controlChanges;
    }
    // Parameter handling adds signals and takes none away: each message still arrives as a control
    // change, even where the data entry is ignored.
    QCOMPARE(controlChanges, int(stream.size() / 3));
    QCOMPARE(seen, numbers);
}

void tst_MidiInputParser::initNrpnResetsState()
{
    FakeMidiBackend midi;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &midi);
    manager.slotInitNRPN();
    Recorder recorder(&manager);
    feed(QByteArray::fromHex("b06301"), &manager);
    feed(QByteArray::fromHex("b06202"), &manager);
    feed(QByteArray::fromHex("b00603"), &manager);
    manager.slotInitNRPN();
    // The mode stays NRPN; numbers go back to 0xFF and data to 0.
    feed(QByteArray::fromHex("b02604"), &manager);
    // 32895 is 255 * 128 + 255, so the number 1, 2 is gone. The value is 4 because the stored 3
    // was cleared too; had it stayed, this would be 3 * 128 + 4 = 388.
    QCOMPARE(recorder.events.last(), QStringLiteral("nrpn 0 32895 4"));
}

void tst_MidiInputParser::callbackGate()
{
    FakeMidiBackend midi;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("MIDI Input A"), nullptr, &midi);
    Recorder recorder(&manager);
    LogCapture log;
    manager.setIoGate(false);
    feed(QByteArray::fromHex("903c40"), &manager);
    feed(QByteArray::fromHex("f0010203f7"), &manager);
    manager.setIoGate(true);
    // Checked after the gate is open again: input that met a closed gate is dropped, not kept for
    // later.
    QVERIFY(recorder.events.isEmpty());
    QCOMPARE(log.lines(), QStringList({"MIDI Input A: ioGate stopped midiInCallback - message size:3",
                                       "MIDI Input A: ioGate stopped midiInCallback - message size:5"}));
    feed(QByteArray::fromHex("903c40"), &manager);
    // The raw signal and the note on.
    QCOMPARE(recorder.events.size(), 2);
}

void tst_MidiInputParser::callbackSizeLimit()
{
    FakeMidiBackend midi;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("MIDI THRU"), nullptr, &midi);
    Recorder recorder(&manager);
    LogCapture log;
    // 998 bytes is the longest message this manager accepts. The parser reads the first three, 93
    // 01 01, and ignores the rest.
    QByteArray longMessage(998, '\x01');
    longMessage[0] = char(0x93);
    feed(longMessage, &manager);
    QCOMPARE(recorder.events, QStringList({"raw 90 01 01 3", "noteOn 3 1 1"}));
    recorder.events.clear();
    // One byte more makes 999, the first length refused. The SysEx message below is refused as
    // well, although it is complete: the limit looks at the length alone.
    feed(longMessage + QByteArray(1, '\x01'), &manager);
    QByteArray longSysEx(1200, '\x01');
    longSysEx[0] = char(0xF0);
    longSysEx[1199] = char(0xF7);
    feed(longSysEx, &manager);
    QVERIFY(recorder.events.isEmpty());
    QCOMPARE(log.lines(), QStringList({
        "MIDI THRU: ERROR- MIDI Message greater than 999 bytes (999 bytes) - write some more code to handle this!!",
        "MIDI THRU: ERROR- MIDI Message greater than 999 bytes (1200 bytes) - write some more code to handle this!!"}));
}

void tst_MidiInputParser::sysExGoesToApplication()
{
    FakeMidiBackend midi;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &midi);
    Recorder recorder(&manager);
    std::vector<uchar> *seenVector = nullptr;
    // A direct connection runs the slot inside the callback, while the vector it points to is
    // certain to exist.
    connect(&manager, &MidiDeviceManager::signalRxSysEx, this, [&](std::vector<uchar> *v) { seenVector = v; }, Qt::DirectConnection);
    LogCapture log;
    std::vector<unsigned char> message{0xF0, 0x01, 0x02, 0xF7};
    // Called without feed(), so that the test owns the vector and can compare its address.
    MidiDeviceManager::midiInCallback(0.0, &message, &manager);
    QCOMPARE(recorder.events, QStringList({"sysex f00102f7"}));
    // The signal carries the caller's own vector, not a copy. A receiver must not keep the pointer
    // beyond the call.
    QCOMPARE(seenVector, &message);
    QVERIFY(log.lines().contains(QStringLiteral("AUX: passing SysEx to applicaiton")));
    QVERIFY(log.lines().contains(QStringLiteral("AUX: slotProcessSysEx called - PID: 0 deviceName: AUX length: 4")));
}

void tst_MidiInputParser::reachesGuiThread()
{
    FakeMidiBackend midi;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &midi);
    QThread *seenOn = nullptr;
    QByteArray seen;
    // The context object lives in the GUI thread, so a signal raised on another thread is queued
    // to it instead of running there.
    connect(&manager, &MidiDeviceManager::signalRxMidi_controlChange, this, [&](uchar c, uchar cc, uchar v) {
        seenOn = QThread::currentThread();
        seen = QByteArray::fromHex("b0") + QByteArray(1, char(cc)) + QByteArray(1, char(v));
        seen[0] = char(0xB0 | c);
    });
    // A plain std::thread stands in for the library's thread, which is no QThread either.
    std::thread driver([&] { feed(QByteArray::fromHex("b1107f"), &manager); });
    driver.join();
    // The driver has ended by now, and the slot still has to be run by this thread's event
    // processing, which the macro does while it waits. A slot run on the driver's thread would
    // have stored another thread here and let the wait time out.
    QTRY_COMPARE_WITH_TIMEOUT(seenOn, QThread::currentThread(), 2000);
    QCOMPARE(seen, QByteArray::fromHex("b1107f"));
}

QTEST_MAIN(tst_MidiInputParser)
#include "tst_midiinputparser.moc"

/*
 * Checks the bytes that leave the MIDI formatter, the comparison of packet records, and the parser
 * that turns control changes into sensor values. A data row names a formatter call and its
 * arguments; the test makes the call, and a recorder connected to both formatter signals writes
 * down what comes out, to be compared with the row. The connections are direct, so everything is
 * recorded by the time the slot returns. The formatter's signatures and their order are pinned
 * too.
 */
#include "engine/midiformatoutput.h"
#include "engine/midipacket.h"
#include "engine/midiparse.h"
#include "tests/support/metamethods.h"

#include <QSignalSpy>
#include <QTest>

#include <cstring>

// Each emission of the formatter as bytes: short messages as status d1 d2 channel, arrays whole.
class FormatterRecorder : public QObject
{
public:
    // The recorder is the context of both connections, so they end with it. It must exist before
    // the call under test, or the emissions are lost.
    explicit FormatterRecorder(MidiFormatOutput *formatter)
    {
        connect(formatter, &MidiFormatOutput::signalSendMidiPacketList, this,
                [this](const QString &port, uchar s, uchar d1, uchar d2, uchar ch) {
                    ports << port;
                    // The fourth byte is the zero-based channel handed over beside the message,
                    // not part of it: channel 16 shows as 0f.
                    const char bytes[] = {char(s), char(d1), char(d2), char(ch)};
                    emitted << QByteArray(bytes, 4).toHex(' ');
                });
        connect(formatter, &MidiFormatOutput::signalSendMidiPacketArray, this,
                [this](const QString &port, const QByteArray &packet) {
                    ports << port;
                    // The prefix tells an array from a short message, so a row also fixes which
                    // signal was used.
                    emitted << "array " + packet.toHex(' ');
                });
    }
    QStringList ports;
    QList<QByteArray> emitted;
};

class tst_MidiFormatOutput : public QObject
{
    Q_OBJECT

private slots:
    void formats_data();
    void formats();
    void mmcFunctionNames();
    void signalAndSlotOrder();
    void packetRecord();
    void midiParseReemitsChannelOneControlChanges();
};

enum Call { NoteSet, NoteLive, CC, Bank, Program, PitchBend, MMC, Aftertouch, Poly, Prepare };

void tst_MidiFormatOutput::formats_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QList<int>>("args");   // channel first (MMC: the id), then the data
    QTest::addColumn<QString>("function");
    QTest::addColumn<QList<QByteArray>>("expected");
    using L = QList<QByteArray>;
    QTest::newRow("note set") << int(NoteSet) << QList<int>{1, 60, 100} << "" << L{"90 3c 64 00"};
    QTest::newRow("note set velocity 0 is a note-off") << int(NoteSet) << QList<int>{1, 60, 0} << "" << L{"80 3c 00 00"};
    // The old note is released before the new one is struck; for the same note, the other order
    // would silence the new one at once.
    QTest::newRow("note live same note re-strikes") << int(NoteLive) << QList<int>{1, 60, 60, 90} << ""
                                                    << L{"80 3c 00 00", "90 3c 5a 00"};
    // −1 means no note on that side, and only the other half is sent.
    QTest::newRow("note live without old note") << int(NoteLive) << QList<int>{1, -1, 62, 90} << "" << L{"90 3e 5a 00"};
    QTest::newRow("note live without new note") << int(NoteLive) << QList<int>{1, 60, -1, 90} << "" << L{"80 3c 00 00"};
    QTest::newRow("note live with neither") << int(NoteLive) << QList<int>{1, -1, -1, 90} << "" << L{};
    QTest::newRow("cc on channel 16") << int(CC) << QList<int>{16, 7, 127} << "" << L{"b0 07 7f 0f"};
    // Two messages: controller 0 with 5, then controller 32 (20 hex) with 9. Channel 3 goes out as
    // 02.
    QTest::newRow("bank sends msb then lsb") << int(Bank) << QList<int>{3, 5, 9} << ""
                                             << L{"b0 00 05 02", "b0 20 09 02"};
    QTest::newRow("program has 0 as second byte") << int(Program) << QList<int>{1, 12} << "" << L{"c0 0c 00 00"};
    QTest::newRow("pitch bend lsb msb") << int(PitchBend) << QList<int>{2, 0, 64} << "" << L{"e0 00 40 01"};
    QTest::newRow("aftertouch has 0 as second byte") << int(Aftertouch) << QList<int>{1, 77} << "" << L{"d0 4d 00 00"};
    QTest::newRow("poly aftertouch") << int(Poly) << QList<int>{1, 60, 33} << "" << L{"a0 3c 21 00"};
    // Channels are lowered by one and then cut to a byte: 0 gives −1, which is ff.
    QTest::newRow("channel 0 becomes 255") << int(CC) << QList<int>{0, 1, 2} << "" << L{"b0 01 02 ff"};
    // 300 is 12c hex and keeps 2c, 261 is 105 and keeps 05. Channel 17 gives 10, not wrapped back
    // to channel 1.
    QTest::newRow("integers cut to their low byte") << int(CC) << QList<int>{17, 300, 261} << "" << L{"b0 2c 05 10"};
    // A set note has no "no note" value: −2 becomes fe, where a live note of −1 would be left out.
    QTest::newRow("negative note cut too") << int(NoteSet) << QList<int>{1, -2, 1} << "" << L{"90 fe 01 00"};
    // The id is the third byte and the command number the fifth: 127 is 7f, Play is 02.
    QTest::newRow("mmc play") << int(MMC) << QList<int>{127} << "Play" << L{"array f0 7f 7f 06 02 f7"};
    QTest::newRow("mmc pause is 08") << int(MMC) << QList<int>{0} << "Pause" << L{"array f0 7f 00 06 08 f7"};
    QTest::newRow("mmc id cut to low byte") << int(MMC) << QList<int>{300} << "Stop" << L{"array f0 7f 2c 06 01 f7"};
    QTest::newRow("mmc unknown function") << int(MMC) << QList<int>{127} << "Record" << L{};
    QTest::newRow("mmc function names are case-sensitive") << int(MMC) << QList<int>{127} << "stop" << L{};
    QTest::newRow("prepare packet does nothing") << int(Prepare) << QList<int>{} << "" << L{};
}

void tst_MidiFormatOutput::formats()
{
    QFETCH(int, call);
    QFETCH(QList<int>, args);
    QFETCH(QString, function);
    QFETCH(QList<QByteArray>, expected);
    MidiFormatOutput formatter;
    FormatterRecorder recorder(&formatter);
    const QString port = QStringLiteral("Trevalon Share");
    // value() gives 0 past the end of the list, so a short row cannot run out of bounds as it
    // could with at().
    const auto a = [&](int i) { return args.value(i); };
    switch (Call(call)) {
    case NoteSet: formatter.slotNoteSet(port, a(0), a(1), a(2)); break;
    case NoteLive: formatter.slotNoteLive(port, a(0), a(1), a(2), a(3)); break;
    case CC: formatter.slotCC(port, a(0), a(1), a(2)); break;
    case Bank: formatter.slotBank(port, a(0), a(1), a(2)); break;
    case Program: formatter.slotProgram(port, a(0), a(1)); break;
    case PitchBend: formatter.slotPitchBend(port, a(0), a(1), a(2)); break;
    case MMC: formatter.slotMMC(port, a(0), function); break;
    case Aftertouch: formatter.slotAftertouch(port, a(0), a(1)); break;
    case Poly: formatter.slotPolyAftertouch(port, a(0), a(1), a(2)); break;
    case Prepare: formatter.slotPreparePacket(); break;
    }
    QCOMPARE(recorder.emitted, expected);
    QCOMPARE(recorder.ports, QStringList(expected.size(), port));
}

void tst_MidiFormatOutput::mmcFunctionNames()
{
    const QStringList names{"Stop", "Play", "Deferred Play", "Fast Forward", "Rewind", "Punch In", "Punch Out", "Pause"};
    // Command numbers are list places plus one, Stop 1 to Pause 8, so the order of the names
    // matters here.
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(MidiFormatOutput::mmcCommand(names.at(i)), i + 1);
    QCOMPARE(MidiFormatOutput::mmcCommand("Record"), -1);
    QCOMPARE(MidiFormatOutput::mmcCommand(QString()), -1);
}

void tst_MidiFormatOutput::signalAndSlotOrder()
{
    // The whole list is compared, so a renamed or reordered signal or slot fails here. moc puts
    // signals before slots. The round brackets of QStringList keep the commas in the braces from
    // splitting the macro's arguments.
    QCOMPARE(declaredSignatures(MidiFormatOutput::staticMetaObject), QStringList({
        "signalSendMidiPacketList(QString,uchar,uchar,uchar,uchar)",
        "signalSendMidiPacketArray(QString,QByteArray)",
        "slotPreparePacket()",
        "slotNoteSet(QString,int,int,int)",
        "slotNoteLive(QString,int,int,int,int)",
        "slotCC(QString,int,int,int)",
        "slotBank(QString,int,int,int)",
        "slotProgram(QString,int,int)",
        "slotPitchBend(QString,int,int,int)",
        "slotMMC(QString,int,QString)",
        "slotAftertouch(QString,int,int)",
        "slotPolyAftertouch(QString,int,int,int)",
    }));
}

void tst_MidiFormatOutput::packetRecord()
{
    const MIDIPacket a = MIDIPacket::make(0xB0, 40, 3);
    QCOMPARE(a.length, 3);
    QCOMPARE(int(a.status()), 0xB0);
    QCOMPARE(int(a.d1()), 40);
    QCOMPARE(int(a.d2()), 3);
    QCOMPARE(a.reserved2, 0);
    // Only the first three data bytes count.
    MIDIPacket b = a;
    b.data[3] = 0x55;
    b.length = 4;
    QVERIFY(a.sameMessage(b));
    b.data[2] = 4;
    QVERIFY(!a.sameMessage(b));
    QVERIFY(sameMessages({a, a}, {a, a}));
    // Lists must agree in length as well; two empty ones are equal.
    QVERIFY(!sameMessages({a, a}, {a}));
    QVERIFY(sameMessages({}, {}));

    // fromName() finds only registered names, so the registration comes first.
    registerMidiPacketMetaTypes();
    QVERIFY(QMetaType::fromName("QList<MIDIPacket>").isValid());
    // A packet list survives a trip through QVariant, as queued signals carry it.
    const QVariant v = QVariant::fromValue(QList<MIDIPacket>{a});
    QVERIFY(sameMessages(v.value<QList<MIDIPacket>>(), {a}));
}

void tst_MidiFormatOutput::midiParseReemitsChannelOneControlChanges()
{
    MidiParse parse;
    QSignalSpy spy(&parse, &MidiParse::signalUpdateSensor);
    const MIDIPacket cc = MIDIPacket::make(0xB0, 44, 100);
    parse.slotParsePacket(&cc);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 44);
    QCOMPARE(spy.at(0).at(1).toInt(), 100);
    // The same data on channel 2 (status b1), a note, a default-built packet and a null pointer
    // are all ignored: the count at the end is still 1, from the first packet.
    const MIDIPacket otherChannel = MIDIPacket::make(0xB1, 44, 100);
    const MIDIPacket note = MIDIPacket::make(0x90, 60, 100);
    MIDIPacket empty;
    parse.slotParsePacket(&otherChannel);
    parse.slotParsePacket(&note);
    parse.slotParsePacket(&empty);
    parse.slotParsePacket(nullptr);
    QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(tst_MidiFormatOutput)
#include "tst_midiformatoutput.moc"

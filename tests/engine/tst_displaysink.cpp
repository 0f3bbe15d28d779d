#include "engine/displaysink.h"
#include "tests/support/manualclock.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QList<MIDIPacket> ledList(int key, int colour, int mode)
{
    return {MIDIPacket::make(0xB0, 40, uchar(key)), MIDIPacket::make(0xB0, 41, uchar(colour)),
            MIDIPacket::make(0xB0, 42, uchar(mode))};
}

// The messages of a list as "hh hh hh" lines.
QStringList hex(const QList<MIDIPacket> &packets)
{
    QStringList out;
    for (const MIDIPacket &p : packets)
        out << QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(p.data), 3).toHex(' '));
    return out;
}

// A list from "hh hh hh" lines.
QList<MIDIPacket> packets(const QStringList &lines)
{
    QList<MIDIPacket> out;
    for (const QString &line : lines) {
        const QByteArray b = QByteArray::fromHex(line.toLatin1());
        out << MIDIPacket::make(uchar(b.at(0)), uchar(b.at(1)), uchar(b.at(2)));
    }
    return out;
}

// One LED command as the lines of its three messages.
QStringList led(int key, int colour, int mode)
{
    return hex(ledList(key, colour, mode));
}

QStringList hex(const QSignalSpy &spy)
{
    QStringList out;
    for (const auto &args : spy) {
        const char bytes[] = {char(args.at(0).value<uchar>()), char(args.at(1).value<uchar>()),
                              char(args.at(2).value<uchar>())};
        out << QString::fromLatin1(QByteArray(bytes, 3).toHex(' '));
    }
    return out;
}

} // namespace

class tst_DisplaySink : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void drainRunsOnlyWhileMessagesWait();
    void oneMessagePerMillisecond();
    void drainSendsWholeCommandsUpToTheLinkRate_data();
    void drainSendsWholeCommandsUpToTheLinkRate();
    void newestPendingStatePerLed_data();
    void newestPendingStatePerLed();
    void identicalListIsDropped();
    void emptyLists();
    void alphaListsGoOutAtThePoll();
    void realTimersDrainTheQueue();

private:
    ManualClock *m_clock = nullptr;
    Clock::Scope *m_scope = nullptr;
};

void tst_DisplaySink::init()
{
    m_clock = new ManualClock;
    m_scope = new Clock::Scope(m_clock);
}

void tst_DisplaySink::cleanup()
{
    delete m_scope;
    delete m_clock;
}

void tst_DisplaySink::drainRunsOnlyWhileMessagesWait()
{
    DisplaySink sink;
    QSignalSpy spy(&sink, &DisplaySink::signalSendPacket);
    // The poll runs from the start, finds nothing at its first tick and stops; an idle sink's
    // drain does not run at all.
    QVERIFY(!sink.isDrainActive());
    QVERIFY(sink.isAlphaPollActive());
    m_clock->advance(137);
    QVERIFY(!sink.isAlphaPollActive());
    QVERIFY(!sink.isDrainActive());

    // A command starts the drain and leaves at its first tick; the empty queue stops it again.
    sink.slotAddLEDPacket(QString(), ledList(3, 0, 1));
    QVERIFY(sink.isDrainActive());
    m_clock->advance(1);
    QCOMPARE(spy.count(), 3);
    QVERIFY(!sink.isDrainActive());

    // More than a tick's worth keeps it running until the last command has left.
    for (int key = 0; key < 7; ++key)
        sink.slotAddLEDPacket(QString(), ledList(key, 1, 2));
    m_clock->advance(1);
    QCOMPARE(spy.count(), 3 + 15);
    QVERIFY(sink.isDrainActive());
    m_clock->advance(1);
    QCOMPARE(spy.count(), 3 + 21);
    QVERIFY(!sink.isDrainActive());

    // An alpha list queued by the poll starts the drain the same way.
    sink.slotAddAlphaPacket(QString(), {MIDIPacket::make(0xB0, 51, 'A')});
    m_clock->advance(100);
    QVERIFY(sink.isDrainActive());
    m_clock->advance(1);
    QCOMPARE(spy.count(), 3 + 21 + 1);
    QVERIFY(!sink.isDrainActive());
}

void tst_DisplaySink::oneMessagePerMillisecond()
{
    // Two commands (18 bytes) fit in one tick of the controller's link: both go at the first tick.
    DisplaySink sink;
    QSignalSpy spy(&sink, &DisplaySink::signalSendPacket);
    sink.slotAddLEDPacket("Trevalon Control Surface", ledList(3, 0, 1));
    sink.slotAddLEDPacket("ignored port", ledList(3, 1, 2));
    QCOMPARE(sink.queuedCount(), 6);
    QCOMPARE(spy.count(), 0);
    m_clock->advance(1);
    QCOMPARE(spy.count(), 6);
    QCOMPARE(sink.queuedCount(), 0);
    QCOMPARE(hex(spy), QStringList({"b0 28 03", "b0 29 00", "b0 2a 01", "b0 28 03", "b0 29 01", "b0 2a 02"}));
    m_clock->advance(10);
    QCOMPARE(spy.count(), 6);
}

void tst_DisplaySink::drainSendsWholeCommandsUpToTheLinkRate_data()
{
    // The lists queued in one go, and the messages each tick then sends: at most 48 bytes (16
    // messages) a tick, and an LED command's three messages always in the same tick.
    QTest::addColumn<QList<QStringList>>("lists");
    QTest::addColumn<QList<int>>("perTick");
    QList<QStringList> sevenLeds;
    for (int key = 0; key < 7; ++key)
        sevenLeds << led(key, 0, 1);
    QTest::newRow("seven commands: five, then two") << sevenLeds << QList<int>{15, 6, 0};
    QList<QStringList> lone = sevenLeds.mid(0, 5);
    lone << QStringList{"b0 32 41", "b0 33 42"};
    QTest::newRow("lone messages fill the tick to 48 bytes") << lone << QList<int>{16, 1, 0};
    QList<QStringList> loneFirst{QStringList{"b0 32 41"}};
    loneFirst << sevenLeds.mid(0, 6);
    QTest::newRow("a lone message first") << loneFirst << QList<int>{16, 3, 0};
    QList<QStringList> all20;
    for (int key = 0; key < 10; ++key)
        all20 << led(key, 0, 2) << led(key, 1, 3);
    QTest::newRow("every LED of the ten keys") << all20 << QList<int>{15, 15, 15, 15, 0};
}

void tst_DisplaySink::drainSendsWholeCommandsUpToTheLinkRate()
{
    QFETCH(QList<QStringList>, lists);
    QFETCH(QList<int>, perTick);
    DisplaySink sink;
    QSignalSpy spy(&sink, &DisplaySink::signalSendPacket);
    QStringList expected;
    for (const QStringList &list : lists) {
        sink.slotAddLEDPacket(QString(), packets(list));
        expected << list;
    }
    QCOMPARE(hex(sink.pendingMessages()), expected);
    QList<int> sent;
    for (int tick = 0; tick < perTick.size(); ++tick) {
        const int before = int(spy.count());
        m_clock->advance(1);
        sent << int(spy.count()) - before;
    }
    QCOMPARE(sent, perTick);
    QCOMPARE(hex(spy), expected);
}

void tst_DisplaySink::newestPendingStatePerLed_data()
{
    // Steps: an LED list, or "tick" for one millisecond of the drain. Then what went out, and
    // what still waits, in order.
    QTest::addColumn<QList<QStringList>>("steps");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("pending");
    const QStringList tick{"tick"};
    QTest::newRow("same LED and colour: the newer mode where the older stood")
        << QList<QStringList>{led(3, 0, 1), led(1, 0, 1), led(3, 0, 0)} << QStringList()
        << led(3, 0, 0) + led(1, 0, 1);
    QTest::newRow("the other colour of an LED is its own entry")
        << QList<QStringList>{led(3, 0, 1), led(3, 1, 2), led(3, 0, 0), led(3, 1, 4)} << QStringList()
        << led(3, 0, 0) + led(3, 1, 4);
    QTest::newRow("a state equal to the waiting one adds nothing")
        << QList<QStringList>{led(2, 0, 1), led(2, 1, 1), led(2, 0, 1), led(2, 1, 1), led(2, 0, 1)}
        << QStringList() << led(2, 0, 1) + led(2, 1, 1);
    QTest::newRow("a list of two commands for one LED keeps the later")
        << QList<QStringList>{led(5, 1, 2) + led(5, 1, 0)} << QStringList() << led(5, 1, 0);
    QTest::newRow("a command that went out is not replaced")
        << QList<QStringList>{led(4, 0, 1), tick, led(4, 0, 0)} << led(4, 0, 1) << led(4, 0, 0);
    QTest::newRow("an unchanged list after the drain sends nothing")
        << QList<QStringList>{led(4, 0, 1), tick, led(4, 0, 1), tick} << led(4, 0, 1) << QStringList();
    QTest::newRow("nothing moves past a message that is not a whole command")
        << QList<QStringList>{led(6, 0, 1), {"b0 28 06", "b0 29 00"}, led(6, 0, 3)} << QStringList()
        << led(6, 0, 1) + QStringList{"b0 28 06", "b0 29 00"} + led(6, 0, 3);
    QTest::newRow("commands after a lone message merge among themselves")
        << QList<QStringList>{{"b0 32 41"}, led(7, 0, 1), led(8, 0, 1), led(7, 0, 2)} << QStringList()
        << QStringList{"b0 32 41"} + led(7, 0, 2) + led(8, 0, 1);
}

void tst_DisplaySink::newestPendingStatePerLed()
{
    QFETCH(QList<QStringList>, steps);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, pending);
    DisplaySink sink;
    QSignalSpy spy(&sink, &DisplaySink::signalSendPacket);
    for (const QStringList &step : steps) {
        if (step == QStringList{"tick"})
            m_clock->advance(1);
        else
            sink.slotAddLEDPacket(QString(), packets(step));
    }
    QCOMPARE(hex(spy), sent);
    QCOMPARE(hex(sink.pendingMessages()), pending);
    QCOMPARE(sink.queuedCount(), pending.size());
    m_clock->advance(10);
    QCOMPARE(hex(spy), sent + pending);
}

void tst_DisplaySink::identicalListIsDropped()
{
    DisplaySink sink;
    QSignalSpy spy(&sink, &DisplaySink::signalSendPacket);
    sink.slotAddLEDPacket(QString(), ledList(0, 0, 1));
    QList<MIDIPacket> same = ledList(0, 0, 1);
    same[1].data[5] = 9;   // bytes past the message do not count
    sink.slotAddLEDPacket(QString(), same);
    QCOMPARE(sink.queuedCount(), 3);
    m_clock->advance(1);
    sink.slotAddLEDPacket(QString(), ledList(0, 0, 0));
    m_clock->advance(1);
    sink.slotAddLEDPacket(QString(), ledList(0, 0, 1));   // equal to the one before last: passes
    QCOMPARE(sink.queuedCount(), 3);
    m_clock->advance(20);
    QCOMPARE(spy.count(), 9);
}

void tst_DisplaySink::emptyLists()
{
    DisplaySink sink;
    sink.slotAddLEDPacket(QString(), {});   // differs from the placeholders, queues nothing
    QCOMPARE(sink.queuedCount(), 0);
    sink.slotAddLEDPacket(QString(), {});
    QCOMPARE(sink.queuedCount(), 0);
    sink.slotAddLEDPacket(QString(), ledList(1, 0, 1));
    QCOMPARE(sink.queuedCount(), 3);
}

void tst_DisplaySink::alphaListsGoOutAtThePoll()
{
    DisplaySink sink;
    QSignalSpy spy(&sink, &DisplaySink::signalSendPacket);
    m_clock->advance(100);
    QVERIFY(!sink.isAlphaPollActive());
    const QList<MIDIPacket> abcd{MIDIPacket::make(0xB0, 50, 'A'), MIDIPacket::make(0xB0, 51, 'B'),
                                 MIDIPacket::make(0xB0, 52, 'C'), MIDIPacket::make(0xB0, 53, 'D')};
    QList<MIDIPacket> abce = abcd;
    abce[3] = MIDIPacket::make(0xB0, 53, 'E');
    sink.slotAddAlphaPacket(QString(), abce);
    QVERIFY(sink.isAlphaPollActive());
    sink.slotAddAlphaPacket(QString(), abcd);   // only the newest list waiting at a tick goes out
    m_clock->advance(99);
    QCOMPARE(spy.count(), 0);
    m_clock->advance(1 + 4);
    QCOMPARE(hex(spy), QStringList({"b0 32 41", "b0 33 42", "b0 34 43", "b0 35 44"}));
    // Equal lists, and shorter ones equal to the start of the last, are dropped.
    sink.slotAddAlphaPacket(QString(), abcd);
    sink.slotAddAlphaPacket(QString(), abcd.mid(0, 2));
    m_clock->advance(300);
    QCOMPARE(spy.count(), 4);
    QVERIFY(!sink.isAlphaPollActive());
    // A longer list differs.
    sink.slotAddAlphaPacket(QString(), abcd + QList<MIDIPacket>{MIDIPacket::make(0xB0, 54, 'F')});
    m_clock->advance(110);
    QCOMPARE(spy.count(), 9);
}

void tst_DisplaySink::realTimersDrainTheQueue()
{
    Clock::Scope real(Clock::system());
    DisplaySink sink;
    QSignalSpy spy(&sink, &DisplaySink::signalSendPacket);
    sink.slotAddLEDPacket(QString(), ledList(9, 1, 4));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 5000);
    QCOMPARE(hex(spy), QStringList({"b0 28 09", "b0 29 01", "b0 2a 04"}));
}

QTEST_GUILESS_MAIN(tst_DisplaySink)
#include "tst_displaysink.moc"

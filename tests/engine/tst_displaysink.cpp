#include "engine/displaysink.h"
#include "engine/manualclock.h"

#include <QSignalSpy>
#include <QTest>

namespace {

QList<MIDIPacket> ledList(int key, int colour, int mode)
{
    return {MIDIPacket::make(0xB0, 40, uchar(key)), MIDIPacket::make(0xB0, 41, uchar(colour)),
            MIDIPacket::make(0xB0, 42, uchar(mode))};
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
    void timersRunFromStart();
    void oneMessagePerMillisecond();
    void identicalListIsDropped();
    void emptyLists();
    void alphaListsGoOutAtThePoll();
    void realTimersDrainTheQueue();

private:
    ManualClock *m_clock = nullptr;
    EngineClock::Scope *m_scope = nullptr;
};

void tst_DisplaySink::init()
{
    m_clock = new ManualClock;
    m_scope = new EngineClock::Scope(m_clock);
}

void tst_DisplaySink::cleanup()
{
    delete m_scope;
    delete m_clock;
}

void tst_DisplaySink::timersRunFromStart()
{
    DisplaySink sink;
    QVERIFY(sink.isDrainActive());
    QVERIFY(sink.isAlphaPollActive());
    // The poll finds nothing at its first tick and stops; the drain never stops.
    m_clock->advance(100);
    QVERIFY(!sink.isAlphaPollActive());
    QVERIFY(sink.isDrainActive());
}

void tst_DisplaySink::oneMessagePerMillisecond()
{
    DisplaySink sink;
    QSignalSpy spy(&sink, &DisplaySink::signalSendPacket);
    sink.slotAddLEDPacket("Trevalon Control Surface", ledList(3, 0, 1));
    sink.slotAddLEDPacket("ignored port", ledList(3, 1, 2));
    QCOMPARE(sink.queuedCount(), 6);
    QCOMPARE(spy.count(), 0);
    for (int tick = 1; tick <= 6; ++tick) {
        m_clock->advance(1);
        QCOMPARE(spy.count(), tick);
    }
    QCOMPARE(hex(spy), QStringList({"b0 28 03", "b0 29 00", "b0 2a 01", "b0 28 03", "b0 29 01", "b0 2a 02"}));
    m_clock->advance(10);
    QCOMPARE(spy.count(), 6);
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
    sink.slotAddLEDPacket(QString(), ledList(0, 0, 0));
    sink.slotAddLEDPacket(QString(), ledList(0, 0, 1));   // equal to the one before last: passes
    QCOMPARE(sink.queuedCount(), 9);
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
    EngineClock::Scope real(EngineClock::system());
    DisplaySink sink;
    QSignalSpy spy(&sink, &DisplaySink::signalSendPacket);
    sink.slotAddLEDPacket(QString(), ledList(9, 1, 4));
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 5000);
    QCOMPARE(hex(spy), QStringList({"b0 28 09", "b0 29 01", "b0 2a 04"}));
}

QTEST_GUILESS_MAIN(tst_DisplaySink)
#include "tst_displaysink.moc"

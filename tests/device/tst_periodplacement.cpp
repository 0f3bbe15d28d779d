// Where the JACK backend's process thread puts an output message within a period: a paced message
// as far into it as it was handed over after the moment the period's messages count from (one
// period after it), so that pieces handed over a millisecond apart stay a millisecond apart in the
// graph at any period size; a plain message at once; never before a message written earlier in the
// same period.
#include "device/midi/jack/periodtiming.h"

#include <QtTest>

using JackBackend::PeriodClock;
using JackBackend::placeInPeriod;

Q_DECLARE_METATYPE(JackBackend::PeriodClock)

class tst_PeriodPlacement : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
};

// A period of `frames` at 48 kHz whose messages count from 1,000,000 us: the start of the period
// before, as the server gives it, or the moment the process thread last took the rings.
static PeriodClock periodOf(std::uint32_t frames)
{
    PeriodClock clock;
    clock.known = true;
    clock.fromUs = 1000000;
    clock.framesPerUs = 0.048;
    clock.frames = frames;
    return clock;
}

void tst_PeriodPlacement::placement_data()
{
    QTest::addColumn<PeriodClock>("clock");
    // The stamp in microseconds after (or before, negative) the moment the period's messages count
    // from; none for a plain message.
    QTest::addColumn<qint64>("stamp");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("frame");

    const PeriodClock p1024 = periodOf(1024);
    const PeriodClock p128 = periodOf(128);
    // 1,024 frames are 21,333 us: a message handed over 10 ms into the period before lies 10 ms
    // into this one.
    QTest::newRow("paced, 1024: 10 ms in") << p1024 << qint64(10000) << false << 0 << 480;
    QTest::newRow("paced, 1024: 1 ms later, 48 frames later") << p1024 << qint64(11000) << false << 480 << 528;
    QTest::newRow("paced, 1024: at the moment itself") << p1024 << qint64(0) << false << 0 << 0;
    QTest::newRow("paced, 128: 1 ms in") << p128 << qint64(1000) << false << 0 << 48;
    // Handed over a period or more after that moment: it belongs to the next period, and so does
    // everything behind it.
    QTest::newRow("paced: a period after") << p1024 << qint64(21334) << false << 0 << -1;
    QTest::newRow("paced: more than a period after") << p1024 << qint64(26333) << false << 0 << -1;
    // Late (a period missed): at once, but not before what the period holds already.
    QTest::newRow("paced: before the moment") << p1024 << qint64(-5000) << false << 0 << 0;
    QTest::newRow("paced: before the moment, behind others") << p1024 << qint64(-5000) << false << 700 << 700;
    QTest::newRow("paced: earlier than the last written") << p1024 << qint64(10000) << false << 600 << 600;
    // A pass that ran late finds messages handed over periods after its period was due: they
    // wait for theirs, but not for longer than the clock can be wrong (16 periods).
    QTest::newRow("paced: periods ahead") << p1024 << qint64(100000) << false << 12 << -1;
    QTest::newRow("paced: too far ahead of the clock") << p1024 << qint64(400000) << false << 12 << 12;
    QTest::newRow("paced: no cycle times") << PeriodClock() << qint64(10000) << false << 3 << 3;
    // Plain messages gain no latency.
    QTest::newRow("plain") << p1024 << qint64(10000) << true << 0 << 0;
    QTest::newRow("plain behind a paced one") << p1024 << qint64(10000) << true << 480 << 480;
}

void tst_PeriodPlacement::placement()
{
    QFETCH(PeriodClock, clock);
    QFETCH(qint64, stamp);
    QFETCH(bool, plain);
    QFETCH(int, last);
    QFETCH(int, frame);
    const std::int64_t at = plain ? JackBackend::OutputStamp::none : std::int64_t(clock.fromUs + stamp);
    QCOMPARE(int(placeInPeriod(clock, at, std::uint32_t(last))), frame);
}

QTEST_GUILESS_MAIN(tst_PeriodPlacement)
#include "tst_periodplacement.moc"

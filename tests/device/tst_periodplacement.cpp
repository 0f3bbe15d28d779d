// Where the JACK backend's process thread puts an output message within a period: a paced message
// one period after the moment it was handed over, so that pieces handed over a millisecond apart
// stay a millisecond apart in the graph at any period size; a plain message at once; never before
// a message written earlier in the same period.
#include "device/jacksession.h"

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

// A period of `frames` at 48 kHz whose first frame lies at 1,000,000 us.
static PeriodClock periodOf(std::uint32_t frames)
{
    PeriodClock clock;
    clock.known = true;
    clock.startUs = 1000000;
    clock.framesPerUs = 0.048;
    clock.frames = frames;
    return clock;
}

void tst_PeriodPlacement::placement_data()
{
    QTest::addColumn<PeriodClock>("clock");
    // The stamp in microseconds before (negative) or after the period's first frame; none for a
    // plain message.
    QTest::addColumn<qint64>("stampFromStart");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("frame");

    const PeriodClock p1024 = periodOf(1024);
    const PeriodClock p128 = periodOf(128);
    // 1,024 frames are 21,333 us: a message handed over 10 ms into the period before lies 10 ms
    // into this one.
    QTest::newRow("paced, 1024: 10 ms into the period before") << p1024 << qint64(-11333) << false << 0 << 480;
    QTest::newRow("paced, 1024: 1 ms later, 48 frames later") << p1024 << qint64(-10333) << false << 480 << 528;
    QTest::newRow("paced, 1024: at the period before's first frame") << p1024 << qint64(-21333) << false << 0 << 0;
    QTest::newRow("paced, 128: 1 ms into the period before") << p128 << qint64(-1666) << false << 0 << 48;
    // Handed over as this period began, or after: it belongs to the next period, and so does
    // everything behind it.
    QTest::newRow("paced: handed over as the period began") << p1024 << qint64(0) << false << 0 << -1;
    QTest::newRow("paced: handed over during the period") << p1024 << qint64(5000) << false << 0 << -1;
    // Late (a period missed): at once, but not before what the period holds already.
    QTest::newRow("paced: older than a period") << p1024 << qint64(-30000) << false << 0 << 0;
    QTest::newRow("paced: older than a period, behind others") << p1024 << qint64(-30000) << false << 700 << 700;
    QTest::newRow("paced: earlier than the last written") << p1024 << qint64(-11333) << false << 600 << 600;
    // A stamp periods ahead of the clock: the clock is not trusted, the message is not held.
    QTest::newRow("paced: far ahead of the clock") << p1024 << qint64(100000) << false << 12 << 12;
    QTest::newRow("paced: no cycle times") << PeriodClock() << qint64(-11333) << false << 3 << 3;
    // Plain messages gain no latency.
    QTest::newRow("plain") << p1024 << qint64(-11333) << true << 0 << 0;
    QTest::newRow("plain behind a paced one") << p1024 << qint64(-11333) << true << 480 << 480;
}

void tst_PeriodPlacement::placement()
{
    QFETCH(PeriodClock, clock);
    QFETCH(qint64, stampFromStart);
    QFETCH(bool, plain);
    QFETCH(int, last);
    QFETCH(int, frame);
    const std::int64_t stamp = plain ? JackBackend::OutputStamp::none : std::int64_t(1000000 + stampFromStart);
    QCOMPARE(int(placeInPeriod(clock, stamp, std::uint32_t(last))), frame);
}

QTEST_GUILESS_MAIN(tst_PeriodPlacement)
#include "tst_periodplacement.moc"

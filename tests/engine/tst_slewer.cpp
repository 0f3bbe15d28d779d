/*
 * Drives a Slewer, which moves an output value towards a target over a time in milliseconds, on a
 * clock moved by hand. A test calls slotSlew(target, time), advances the clock, then compares the
 * whole numbers that a QSignalSpy caught from signalOutput. The manual clock has to be in place
 * before a Slewer is built, so init() sets it up and cleanup() takes it down around every test.
 * The last test puts the system clock back for its own scope and waits in real time.
 */
#include "tests/support/manualclock.h"
#include "engine/slewer.h"

#include <QSignalSpy>
#include <QTest>

#include <cmath>

class tst_Slewer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void firstTargetZeroEmitsZeroOnce();
    void rampDownByWholeSteps();
    void repeatedTargetIsIgnored();
    void reversalMidRamp();
    void fastRampSkipsValuesAndEndsExactly();
    void slowRampEmitsEveryValue();
    void unevenStepEndsNearTarget();
    void zeroTimeReachesTargetAtNextTick();
    void realClockRamps();

private:
    QList<int> outputs(const QSignalSpy &spy) const;
    ManualClock *m_clock = nullptr;
    Clock::Scope *m_scope = nullptr;
};

void tst_Slewer::init()
{
    m_clock = new ManualClock;
    m_scope = new Clock::Scope(m_clock);
}

void tst_Slewer::cleanup()
{
    // The scope was given a pointer to the clock and does not own it, so it goes first. In the
    // other order it would outlive the clock it points to.
    delete m_scope;
    delete m_clock;
}

// Takes the first argument of each recorded signal. The list is empty when nothing was emitted, so
// a caller that uses last() must be sure of at least one output.
QList<int> tst_Slewer::outputs(const QSignalSpy &spy) const
{
    QList<int> values;
    for (const auto &args : spy)
        values << args.at(0).toInt();
    return values;
}

void tst_Slewer::firstTargetZeroEmitsZeroOnce()
{
    Slewer slewer;
    QSignalSpy spy(&slewer, &Slewer::signalOutput);
    slewer.slotSlew(0, 50);
    QVERIFY(slewer.isRamping());
    m_clock->advance(1);
    QCOMPARE(outputs(spy), QList<int>{0});
    QVERIFY(!slewer.isRamping());
    m_clock->advance(100);
    QCOMPARE(spy.count(), 1);
}

void tst_Slewer::rampDownByWholeSteps()
{
    Slewer slewer;
    // Settled on 100 before the spy exists, so that the spy records the way down only.
    slewer.slotSlew(100, 10);
    m_clock->advance(50);
    QVERIFY(!slewer.isRamping());
    QCOMPARE(slewer.currentValue(), 100.0);

    QSignalSpy spy(&slewer, &Slewer::signalOutput);
    // The step is (40 - 100) / 30 = -2 per tick, which gives 98, 96 and so on down to 40 in 30
    // ticks.
    slewer.slotSlew(40, 30);
    m_clock->advance(30);
    QList<int> expected;
    for (int v = 98; v >= 40; v -= 2)
        expected << v;
    QCOMPARE(outputs(spy), expected);
    // The clock stops at the tick after the target is reached.
    QVERIFY(slewer.isRamping());
    m_clock->advance(1);
    QVERIFY(!slewer.isRamping());
    QCOMPARE(spy.count(), expected.size());
}

void tst_Slewer::repeatedTargetIsIgnored()
{
    Slewer slewer;
    QSignalSpy spy(&slewer, &Slewer::signalOutput);
    slewer.slotSlew(64, 100);
    m_clock->advance(50);
    const int midway = spy.count();
    slewer.slotSlew(64, 10);   // another time alone does not restart the ramp
    // At 99 ms the ramp stands at 64 * 99 / 100 = 63.36, still output as 63. Had the second call's
    // 10 ms counted, 64 would have been reached long before.
    m_clock->advance(49);
    QVERIFY(spy.count() > midway);
    QVERIFY(outputs(spy).last() < 64);
    m_clock->advance(10);
    QCOMPARE(outputs(spy).last(), 64);
    QVERIFY(!slewer.isRamping());
    const int done = spy.count();
    slewer.slotSlew(64, 100);   // a reached target is left alone too
    QVERIFY(!slewer.isRamping());
    m_clock->advance(10);
    QCOMPARE(spy.count(), done);
}

void tst_Slewer::reversalMidRamp()
{
    Slewer slewer;
    QSignalSpy spy(&slewer, &Slewer::signalOutput);
    slewer.slotSlew(127, 100);
    m_clock->advance(50);
    const double here = slewer.currentValue();
    // 50 steps of 1.27 make 63.5, but 1.27 has no exact binary form, hence the tolerance.
    QVERIFY(std::abs(here - 63.5) < 1e-9);
    QCOMPARE(outputs(spy).last(), 63);
    spy.clear();
    slewer.slotSlew(0, 100);
    m_clock->advance(1);
    // The new step is (0 - current) / time, taken from where the ramp was.
    QCOMPARE(outputs(spy), QList<int>{62});
    m_clock->advance(200);
    const QList<int> down = outputs(spy);
    QCOMPARE(down.last(), 0);
    for (int i = 1; i < down.size(); ++i)
        QVERIFY(down.at(i) < down.at(i - 1));
    QVERIFY(!slewer.isRamping());
}

void tst_Slewer::fastRampSkipsValuesAndEndsExactly()
{
    Slewer slewer;
    QSignalSpy spy(&slewer, &Slewer::signalOutput);
    slewer.slotSlew(127, 100);
    m_clock->advance(105);
    const QList<int> values = outputs(spy);
    // Steps of 1.27 give 1.27, 2.54, 3.81, 5.08 and 6.35; with the fraction dropped, 4 never
    // appears.
    QCOMPARE(values.mid(0, 5), QList<int>({1, 2, 3, 5, 6}));
    QCOMPARE(values.last(), 127);
    QCOMPARE(slewer.currentValue(), 127.0);
    QVERIFY(!slewer.isRamping());
}

void tst_Slewer::slowRampEmitsEveryValue()
{
    Slewer slewer;
    slewer.slotSlew(0, 1);   // a new slewer has output nothing yet: settle it on 0 first
    m_clock->advance(2);
    QSignalSpy spy(&slewer, &Slewer::signalOutput);
    slewer.slotSlew(127, 1000);
    // At 0.127 per tick the value is 0.889 after 7 ticks and 1.016 after 8. The ticks that still
    // give 0 emit nothing, since 0 was already output.
    m_clock->advance(8);
    QCOMPARE(outputs(spy), QList<int>{1});   // about one value every 8 ms
    m_clock->advance(1000);
    QList<int> expected;
    for (int v = 1; v <= 127; ++v)
        expected << v;
    QCOMPARE(outputs(spy), expected);
    QVERIFY(!slewer.isRamping());
}

void tst_Slewer::unevenStepEndsNearTarget()
{
    Slewer slewer;
    slewer.slotSlew(100, 10);
    m_clock->advance(20);
    QSignalSpy spy(&slewer, &Slewer::signalOutput);
    // The step is -60 / 7, about -8.571, so seven rounded steps need not add up to exactly -60.
    slewer.slotSlew(40, 7);
    m_clock->advance(20);
    QCOMPARE(outputs(spy).last(), 40);
    QVERIFY(!slewer.isRamping());
    // The ramp can stop a hair above 40; the next ramp starts from there.
    QVERIFY(slewer.currentValue() >= 40.0 && slewer.currentValue() < 41.0);
}

void tst_Slewer::zeroTimeReachesTargetAtNextTick()
{
    Slewer slewer;
    QSignalSpy spy(&slewer, &Slewer::signalOutput);
    slewer.slotSlew(90, 0);
    m_clock->advance(1);
    QCOMPARE(outputs(spy), QList<int>{90});
}

void tst_Slewer::realClockRamps()
{
    // Declared before the Slewer, so it is destroyed after it and the system clock stays in place
    // for the Slewer's whole life.
    Clock::Scope real(Clock::system());
    Slewer slewer;
    QSignalSpy spy(&slewer, &Slewer::signalOutput);
    slewer.slotSlew(10, 10);
    QTRY_VERIFY_WITH_TIMEOUT(!slewer.isRamping(), 5000);
    QCOMPARE(outputs(spy), QList<int>({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

QTEST_MAIN(tst_Slewer)
#include "tst_slewer.moc"

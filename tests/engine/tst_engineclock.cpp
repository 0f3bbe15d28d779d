/*
 * Checks the clock that engine code takes its timing from, in its manual and its system form. The
 * manual clock moves only through advance(), which runs due single shots and repeating timers at
 * their own times, so results are exact. EngineClock::Scope swaps the clock returned by current()
 * for the length of a block. The system clock is checked with a running event loop and loose
 * limits.
 */
#include "engine/engineclock.h"
#include "engine/manualclock.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

class tst_EngineClock : public QObject
{
    Q_OBJECT

private slots:
    void manualFiresInTimeThenScheduleOrder();
    void manualRepeatingTimer();
    void manualSkipsDestroyedContext();
    void manualOutlivedByTimer();
    void scopeReplacesAndRestores();
    void systemClockRunsRealTimers();
};

void tst_EngineClock::manualFiresInTimeThenScheduleOrder()
{
    ManualClock clock;
    QObject context;
    QStringList fired;
    // Scheduled out of time order on purpose: a@10 must overtake b@20, while b@20 and c@20 share a
    // due time and must keep their scheduling order.
    clock.singleShot(20, &context, [&] { fired << "b@20"; });
    clock.singleShot(10, &context, [&] { fired << "a@10"; });
    clock.singleShot(20, &context, [&] { fired << "c@20"; });
    clock.singleShot(0, &context, [&] {
        fired << "now";
        // Scheduled while firing and due within the step: fires in the same advance.
        clock.singleShot(5, &context, [&] { fired << "nested@5"; });
    });
    clock.advance(0);
    QCOMPARE(fired, QStringList({"now"}));
    // The nested shot was scheduled at 0 and is due at 5, so it precedes a@10 although it was
    // scheduled last. Time stops at 19, leaving the two shots due at 20.
    clock.advance(19);
    QCOMPARE(fired, QStringList({"now", "nested@5", "a@10"}));
    QCOMPARE(clock.pendingSingleShots(), 2);
    clock.advance(1);
    QCOMPARE(fired, QStringList({"now", "nested@5", "a@10", "b@20", "c@20"}));
    QCOMPARE(clock.now(), qint64(20));
    QCOMPARE(clock.pendingSingleShots(), 0);
}

void tst_EngineClock::manualRepeatingTimer()
{
    ManualClock clock;
    QList<qint64> ticks;
    // Declared before it is assigned because the callback captures the variable by reference and
    // stops the timer through it.
    std::unique_ptr<EngineTimer> timer;
    timer = clock.createTimer([&] {
        ticks << clock.now();
        if (ticks.size() == 3)
            timer->stop();
    });
    QVERIFY(!timer->isActive());
    clock.advance(5);
    QVERIFY(ticks.isEmpty());
    timer->start(2);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 2);
    // Started at 5 with interval 2, it ticks at 7, 9 and 11. The third tick stops it from inside
    // its own callback, and the rest of the 100 ms must add none.
    clock.advance(100);
    QCOMPARE(ticks, QList<qint64>({7, 9, 11}));
    QVERIFY(!timer->isActive());
}

void tst_EngineClock::manualSkipsDestroyedContext()
{
    ManualClock clock;
    int calls = 0;
    auto context = std::make_unique<QObject>();
    clock.singleShot(10, context.get(), [&] { ++calls; });
    context.reset();
    clock.advance(10);
    QCOMPARE(calls, 0);
    QCOMPARE(clock.pendingSingleShots(), 0);
}

void tst_EngineClock::manualOutlivedByTimer()
{
    std::unique_ptr<EngineTimer> timer;
    {
        ManualClock clock;
        timer = clock.createTimer([] {});
        timer->start(1);
    }
    // The clock is gone; the timer only keeps its own state.
    timer->stop();
    QVERIFY(!timer->isActive());
}

void tst_EngineClock::scopeReplacesAndRestores()
{
    QCOMPARE(EngineClock::current(), EngineClock::system());
    ManualClock outer;
    {
        EngineClock::Scope a(&outer);
        QCOMPARE(EngineClock::current(), &outer);
        ManualClock inner;
        {
            EngineClock::Scope b(&inner);
            QCOMPARE(EngineClock::current(), &inner);
        }
        // Leaving the inner scope restores the clock that was current before it, not the system
        // clock.
        QCOMPARE(EngineClock::current(), &outer);
    }
    QCOMPARE(EngineClock::current(), EngineClock::system());
}

void tst_EngineClock::systemClockRunsRealTimers()
{
    EngineClock *clock = EngineClock::system();
    QObject context;
    bool shot = false;
    clock->singleShot(5, &context, [&] { shot = true; });
    auto gone = std::make_unique<QObject>();
    bool goneShot = false;
    clock->singleShot(1, gone.get(), [&] { goneShot = true; });
    // The context dies before the event loop runs, so its 1 ms shot can never have fired yet. The
    // wait below lasts until the 5 ms shot, long enough for a wrongly kept one to show.
    gone.reset();

    int ticks = 0;
    auto timer = clock->createTimer([&] { ++ticks; });
    timer->start(1);
    QVERIFY(timer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(shot && ticks >= 3, 5000);
    timer->stop();
    QVERIFY(!timer->isActive());
    QVERIFY(!goneShot);
}

QTEST_GUILESS_MAIN(tst_EngineClock)
#include "tst_engineclock.moc"

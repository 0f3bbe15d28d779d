#include "foundation/clock.h"
#include "tests/support/manualclock.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>
#include <thread>

class tst_Clock : public QObject
{
    Q_OBJECT

private slots:
    void manualFiresInTimeThenScheduleOrder();
    void manualRepeatingTimer();
    void manualSkipsDestroyedContext();
    void manualRunsAnotherThreadsShotThere();
    void manualDropsAnotherThreadsShotWithItsContext_data();
    void manualDropsAnotherThreadsShotWithItsContext();
    void manualOutlivedByTimer();
    void scopeReplacesAndRestores();
    void manualTimeSleepsAndElapsed();
    void systemClockRunsRealTimers();
};

void tst_Clock::manualFiresInTimeThenScheduleOrder()
{
    ManualClock clock;
    QObject context;
    QStringList fired;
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
    clock.advance(19);
    QCOMPARE(fired, QStringList({"now", "nested@5", "a@10"}));
    QCOMPARE(clock.pendingSingleShots(), 2);
    clock.advance(1);
    QCOMPARE(fired, QStringList({"now", "nested@5", "a@10", "b@20", "c@20"}));
    QCOMPARE(clock.now(), qint64(20));
    QCOMPARE(clock.pendingSingleShots(), 0);
}

void tst_Clock::manualRepeatingTimer()
{
    ManualClock clock;
    QList<qint64> ticks;
    std::unique_ptr<ClockTimer> timer;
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
    clock.advance(100);
    QCOMPARE(ticks, QList<qint64>({7, 9, 11}));
    QVERIFY(!timer->isActive());
}

void tst_Clock::manualSkipsDestroyedContext()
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

void tst_Clock::manualRunsAnotherThreadsShotThere()
{
    // A worker thread schedules for an object of its own: the shot runs on that thread, and what
    // it posts back has been delivered when advance() returns, in time order with this thread's
    // own shots.
    ManualClock clock;
    QThread thread;
    auto *worker = new QObject;
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
    QObject home;
    QStringList fired;
    QThread *ranOn = nullptr;
    QMetaObject::invokeMethod(
        worker,
        [&] {
        clock.singleShot(10, worker, [&] {
            ranOn = QThread::currentThread();
            QMetaObject::invokeMethod(
                &home,
                [&] {
                fired << QStringLiteral("answer@%1").arg(clock.now());
                clock.singleShot(5, &home, [&] { fired << "home@15"; });
                },
                Qt::QueuedConnection);
        });
        },
        Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(clock.pendingSingleShots(), 1, 5000);
    clock.singleShot(12, &home, [&] { fired << "other@12"; });
    clock.advance(9);
    QVERIFY(fired.isEmpty());
    clock.advance(11);
    QCOMPARE(ranOn, &thread);
    QCOMPARE(fired, QStringList({"answer@10", "other@12", "home@15"}));
    QCOMPARE(clock.pendingSingleShots(), 0);
    thread.quit();
    QVERIFY(thread.wait(5000));
}

void tst_Clock::manualDropsAnotherThreadsShotWithItsContext_data()
{
    QTest::addColumn<bool>("duringHandOver");
    QTest::newRow("the worker is deleted before advance()") << false;
    QTest::newRow("the worker is deleted while advance() hands its shot over") << true;
}

void tst_Clock::manualDropsAnotherThreadsShotWithItsContext()
{
    // The context dies on its own thread while its shot falls due: before the hand-over, or with
    // the handed-over call still queued. The shot never runs, and advance() is not held up.
    QFETCH(bool, duringHandOver);
    ManualClock clock;
    QThread thread;
    auto *worker = new QObject;
    auto *blocker = new QObject;
    worker->moveToThread(&thread);
    blocker->moveToThread(&thread);
    connect(&thread, &QThread::finished, blocker, &QObject::deleteLater);
    thread.start();
    std::atomic<bool> ran{false};
    QMetaObject::invokeMethod(
        worker, [&] { clock.singleShot(10, worker, [&] { ran = true; }); }, Qt::QueuedConnection);
    QTRY_COMPARE_WITH_TIMEOUT(clock.pendingSingleShots(), 1, 5000);
    // Connected after the clock's own watch on the worker, so it tells of a death the clock
    // has seen.
    std::atomic<bool> gone{false};
    connect(worker, &QObject::destroyed, [&gone] { gone = true; });
    // The worker's thread waits at a gate, then deletes the worker before it returns to its
    // event loop, dropping whatever was posted to the worker meanwhile.
    QSemaphore gate;
    QMetaObject::invokeMethod(
        blocker,
        [&] {
        gate.tryAcquire(1, 10000);
        delete worker;
        },
        Qt::QueuedConnection);
    if (!duringHandOver) {
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(gone, 10000);
        clock.advance(10);
    } else {
        // The shot leaves the schedule as advance() begins to hand it over, and advance() then
        // waits for the worker's thread: only the gate's opening lets that thread go on.
        std::thread opener([&] {
            const QDeadlineTimer deadline(10000);
            while (clock.pendingSingleShots() != 0 && !deadline.hasExpired())
                QThread::msleep(1);
            gate.release();
        });
        clock.advance(10);
        opener.join();
    }
    QVERIFY(!ran);
    QCOMPARE(clock.pendingSingleShots(), 0);
    thread.quit();
    QVERIFY(thread.wait(5000));
}

void tst_Clock::manualOutlivedByTimer()
{
    std::unique_ptr<ClockTimer> timer;
    {
        ManualClock clock;
        timer = clock.createTimer([] {});
        timer->start(1);
    }
    // The clock is gone; the timer only keeps its own state.
    timer->stop();
    QVERIFY(!timer->isActive());
}

void tst_Clock::scopeReplacesAndRestores()
{
    QCOMPARE(Clock::current(), Clock::system());
    ManualClock outer;
    {
        Clock::Scope a(&outer);
        QCOMPARE(Clock::current(), &outer);
        ManualClock inner;
        {
            Clock::Scope b(&inner);
            QCOMPARE(Clock::current(), &inner);
        }
        QCOMPARE(Clock::current(), &outer);
    }
    QCOMPARE(Clock::current(), Clock::system());
}

void tst_Clock::manualTimeSleepsAndElapsed()
{
    ManualClock clock;
    const Clock::Scope scope(&clock);
    ClockElapsedTimer elapsed;
    elapsed.start();
    const qint64 start = clock.nowMs();
    int ticks = 0;
    auto timer = clock.createTimer([&] { ++ticks; });
    timer->start(10);
    // A sleep moves time at once and fires nothing, as a blocked thread would not.
    clock.sleepMs(25);
    QCOMPARE(ticks, 0);
    QCOMPARE(clock.nowMs(), start + 25);
    QCOMPARE(elapsed.elapsed(), qint64(25));
    QCOMPARE(clock.sleeps(), QList<int>({25}));
    // What fell due meanwhile fires at the next step.
    clock.advance(0);
    QCOMPARE(ticks, 1);
    clock.advance(10);
    QCOMPARE(elapsed.elapsed(), qint64(35));
    QCOMPARE(ticks, 2);

    // Real time plus the test's steps.
    ManualClock real(ManualClock::Base::RealTime);
    const qint64 before = Clock::system()->nowMs();
    real.advance(60000);
    QVERIFY(real.nowMs() >= before + 60000);

    // The time of day the user reads in stamps follows the clock's steps, and starts at the wall
    // clock's for the system clock.
    const QDateTime stamp = clock.localDateTime();
    clock.advance(90 * 60 * 1000);
    QCOMPARE(stamp.msecsTo(clock.localDateTime()), qint64(90 * 60 * 1000));
    QVERIFY(qAbs(Clock::system()->localDateTime().secsTo(QDateTime::currentDateTime())) <= 1);
}

void tst_Clock::systemClockRunsRealTimers()
{
    Clock *clock = Clock::system();
    QObject context;
    bool shot = false;
    clock->singleShot(5, &context, [&] { shot = true; });
    auto gone = std::make_unique<QObject>();
    bool goneShot = false;
    clock->singleShot(1, gone.get(), [&] { goneShot = true; });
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

QTEST_GUILESS_MAIN(tst_Clock)
#include "tst_clock.moc"

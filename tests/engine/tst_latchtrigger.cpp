#include "cookertestsupport.h"

#include "engine/latcher.h"
#include "engine/trigger.h"
#include "tests/support/manualclock.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <numeric>

using CookerTest::waitForShots;

// The latch delay line and the trigger clocks on their worker threads: stepped on a manual clock
// where their timing is checked, in real time where the system clock's timers and the threads'
// comings and goings are.
class tst_LatchTrigger : public QObject
{
    Q_OBJECT

private slots:
    void latchKeepsValueFromBeforeRelease();
    void latchReturnsInOrderWithLatestModline();
    void latchNeverHeldPassesNothing();
    void triggerClocks_data();
    void triggerClocks();
    void longTriggerAbortedStaysSilent();
    void abortInSameTurnThenStartGivesOneResult();
    void doubleTriggerWindow();
    void doubleTriggerLatchWindow();
    void startRightAfterResultGetsItsOwnResult();
    void manyTriggersRestartingTogether();
    void kindThreadRunsOnlyWhileClockIsWanted();
    void destroyedWhileClocksRun();
};

void tst_LatchTrigger::latchKeepsValueFromBeforeRelease()
{
    // Fed 10, 40, 80, 100 at 0, 30, 60, 90 ms, held cleared at 150 ms: the first two come back at
    // 100 and 130 ms, the last two after 150 ms and are dropped.
    ManualClock clock;
    Clock::Scope scope(&clock);
    Latcher latch;
    QSignalSpy returned(&latch, &Latcher::signalReturnValue);
    latch.setHeld(true);
    const int values[] = {10, 40, 80, 100};
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            clock.advance(30);
        latch.processInput(values[i], 2);
        QVERIFY(waitForShots(clock, i + 1));
    }
    const auto got = [&returned] {
        QList<int> list;
        for (const QList<QVariant> &args : returned)
            list.append(args.at(0).toInt());
        return list;
    };
    clock.advance(9); // 99 ms
    QCOMPARE(got(), QList<int>{});
    clock.advance(1);
    QCOMPARE(got(), QList<int>{10});
    clock.advance(30);
    QCOMPARE(got(), (QList<int>{10, 40}));
    clock.advance(20); // 150 ms
    latch.setHeld(false);
    clock.advance(100);
    QCOMPARE(got(), (QList<int>{10, 40})); // the latched value is 40
    QCOMPARE(clock.pendingSingleShots(), 0);
    for (const QList<QVariant> &args : returned)
        QCOMPARE(args.at(1).toInt(), 2);
}

void tst_LatchTrigger::latchReturnsInOrderWithLatestModline()
{
    Latcher latch;
    QSignalSpy returned(&latch, &Latcher::signalReturnValue);
    latch.setHeld(true);
    for (int v = 0; v < 50; ++v)
        latch.processInput(v, v % 6);
    QTRY_COMPARE_WITH_TIMEOUT(returned.count(), 50, 3000);
    for (int v = 0; v < 50; ++v) {
        QCOMPARE(returned.at(v).at(0).toInt(), v);
        QCOMPARE(returned.at(v).at(1).toInt(), 49 % 6);   // tagged with the most recent feed
    }
}

void tst_LatchTrigger::latchNeverHeldPassesNothing()
{
    Latcher latch;
    QSignalSpy toWorker(&latch, &Latcher::signalProcessInput);
    QSignalSpy returned(&latch, &Latcher::signalReturnValue);
    for (int v = 0; v < 100; ++v)
        latch.processInput(v, 0);
    QTest::qWait(200);
    QCOMPARE(toWorker.count(), 0);
    QCOMPARE(returned.count(), 0);
}

void tst_LatchTrigger::triggerClocks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("clockMs");
    QTest::newRow("trig 500") << int(Trigger::Trig) << 500;
    QTest::newRow("fastTrig 0") << int(Trigger::FastTrig) << 0;
    QTest::newRow("longTrig 1000") << int(Trigger::LongTrig) << 1000;
    QTest::newRow("offTrig 0") << int(Trigger::OffTrig) << 0;
    QTest::newRow("fastTrigLatch 0") << int(Trigger::FastTrigLatch) << 0;
    QTest::newRow("longTrigLatch 1000") << int(Trigger::LongTrigLatch) << 1000;
}

void tst_LatchTrigger::triggerClocks()
{
    QFETCH(int, kind);
    QFETCH(int, clockMs);
    QCOMPARE(Trigger::clockMs(Trigger::Kind(kind)), clockMs);

    ManualClock clock;
    Clock::Scope scope(&clock);
    Trigger trigger;
    using Start = void (Trigger::*)();
    using Result = void (Trigger::*)();
    struct Entry { Start start; Result result; };
    const QMap<int, Entry> entries = {
        {Trigger::Trig, {&Trigger::trigger, &Trigger::signalTriggerReturn}},
        {Trigger::FastTrig, {&Trigger::fastTrigger, &Trigger::signalFastTriggerReturn}},
        {Trigger::LongTrig, {&Trigger::longTrigger, &Trigger::signalLongTriggerReturn}},
        {Trigger::OffTrig, {&Trigger::offTrigger, &Trigger::signalOffTriggerReturn}},
        {Trigger::FastTrigLatch, {&Trigger::fastTriggerLatch, &Trigger::signalFastTriggerLatchReturn}},
        {Trigger::LongTrigLatch, {&Trigger::longTriggerLatch, &Trigger::signalLongTriggerLatchReturn}},
    };
    const Entry entry = entries.value(kind);
    QSignalSpy result(&trigger, entry.result);
    (trigger.*entry.start)();
    QVERIFY(waitForShots(clock, 1));
    // The result comes when the kind's clock runs out, not a millisecond sooner, and only once.
    if (clockMs > 0) {
        clock.advance(clockMs - 1);
        QCOMPARE(result.count(), 0);
    }
    clock.advance(clockMs > 0 ? 1 : 0);
    QCOMPARE(result.count(), 1);
    clock.advance(2000);
    QCOMPARE(result.count(), 1);
}

void tst_LatchTrigger::longTriggerAbortedStaysSilent()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    Trigger trigger;
    QSignalSpy result(&trigger, &Trigger::signalLongTriggerReturn);
    trigger.longTrigger();
    QVERIFY(waitForShots(clock, 1));
    clock.advance(500);
    trigger.longTriggerAbort();
    clock.advance(1000); // past the aborted clock's 1000 ms
    QCOMPARE(result.count(), 0);

    // A later press gets its own result, 1000 ms after it, and only that one.
    trigger.longTrigger();
    QVERIFY(waitForShots(clock, 1));
    clock.advance(999);
    QCOMPARE(result.count(), 0);
    clock.advance(1);
    QCOMPARE(result.count(), 1);
    clock.advance(2000);
    QCOMPARE(result.count(), 1);
}

void tst_LatchTrigger::abortInSameTurnThenStartGivesOneResult()
{
    // Press, release and press again before the kind's thread has run at all. Whether the first
    // run's worker ever gets to start its clock is up to the threads, so a test cannot tell when
    // the second run's clock is on a manual clock: this one runs on the system clock, and asserts
    // only what load cannot break (no result sooner than the clock, exactly one).
    Trigger trigger;
    QSignalSpy result(&trigger, &Trigger::signalLongTriggerLatchReturn);
    QElapsedTimer clock;
    clock.start();
    trigger.longTriggerLatch();
    trigger.longTriggerLatchAbort();
    trigger.longTriggerLatch();
    QVERIFY(result.wait(2500));
    QVERIFY2(clock.elapsed() >= 995, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(300);
    QCOMPARE(result.count(), 1);
}

void tst_LatchTrigger::doubleTriggerWindow()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    Trigger trigger;
    QSignalSpy result(&trigger, &Trigger::signalDblTriggerReturn);

    // Presses 400 ms apart: one result, at the second press.
    trigger.dblTrigger();
    QVERIFY(waitForShots(clock, 1));
    clock.advance(400);
    trigger.dblTrigger();
    QCOMPARE(result.count(), 1);
    clock.advance(800); // the aborted window's clock runs out, changing nothing
    QCOMPARE(result.count(), 1);

    // Presses 700 ms apart: none; the late press arms a new window.
    trigger.dblTrigger();
    QVERIFY(waitForShots(clock, 1));
    clock.advance(700);
    trigger.dblTrigger();
    QCOMPARE(result.count(), 1);
    clock.advance(200);
    trigger.dblTrigger();
    QCOMPARE(result.count(), 2);

    // Three quick presses: one result and a new arming.
    trigger.dblTrigger();
    trigger.dblTrigger();
    trigger.dblTrigger();
    QCOMPARE(result.count(), 3);
    clock.advance(100);
    trigger.dblTrigger();
    QCOMPARE(result.count(), 4);
}

void tst_LatchTrigger::doubleTriggerLatchWindow()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    Trigger trigger;
    QSignalSpy result(&trigger, &Trigger::signalDblTriggerLatchReturn);
    QSignalSpy other(&trigger, &Trigger::signalDblTriggerReturn);
    trigger.dblTriggerLatch();
    QVERIFY(waitForShots(clock, 1));
    clock.advance(599);
    QCOMPARE(result.count(), 0);
    clock.advance(101);
    trigger.dblTriggerLatch(); // the window ran out at 600 ms: arms again
    QCOMPARE(result.count(), 0);
    clock.advance(300);
    trigger.dblTriggerLatch();
    QCOMPARE(result.count(), 1);
    QCOMPARE(other.count(), 0);
}

void tst_LatchTrigger::startRightAfterResultGetsItsOwnResult()
{
    // Each result starts the next clock at once, while the kind's thread is still winding down.
    Trigger trigger;
    int results = 0;
    connect(&trigger, &Trigger::signalFastTriggerReturn, this, [&] {
        if (++results < 25)
            trigger.fastTrigger();
    });
    trigger.fastTrigger();
    QTRY_COMPARE_WITH_TIMEOUT(results, 25, 5000);
    QTest::qWait(100);
    QCOMPARE(results, 25);
}

void tst_LatchTrigger::manyTriggersRestartingTogether()
{
    // Twelve triggers (as many as the program has), each restarting its clocks as soon as they
    // answer, so kind threads end and begin again all the time, side by side. Each of the 24
    // chains runs a fixed number of rounds, and an answer lost stops its chain. How fast they run
    // is the machine's business: the wait gives up only when no chain has moved for 5 s.
    constexpr int rounds = 125;
    std::vector<std::unique_ptr<Trigger>> triggers;
    std::array<int, 24> results{};
    for (int t = 0; t < 12; ++t) {
        triggers.push_back(std::make_unique<Trigger>());
        Trigger *trigger = triggers.back().get();
        int &fast = results[std::size_t(2 * t)];
        int &off = results[std::size_t(2 * t + 1)];
        connect(trigger, &Trigger::signalFastTriggerReturn, this, [&fast, trigger] {
            if (++fast < rounds)
                trigger->fastTrigger();
        });
        connect(trigger, &Trigger::signalOffTriggerReturn, this, [&off, trigger] {
            if (++off < rounds)
                trigger->offTrigger();
        });
        trigger->fastTrigger();
        trigger->offTrigger();
    }
    const auto total = [&results] { return std::accumulate(results.cbegin(), results.cend(), 0); };
    const auto counts = [&results] {
        QStringList list;
        for (int count : results)
            list << QString::number(count);
        return list.join(QLatin1Char(' '));
    };
    int seen = total();
    QDeadlineTimer stalled(5000);
    while (seen < int(results.size()) * rounds && !stalled.hasExpired()) {
        QTest::qWait(20);
        if (total() != seen) {
            seen = total();
            stalled.setRemainingTime(5000);
        }
    }
    QTest::qWait(100);
    for (int count : results)
        QVERIFY2(count == rounds, qPrintable(QStringLiteral("answers per chain: ") + counts()));
    triggers.clear();
}

void tst_LatchTrigger::kindThreadRunsOnlyWhileClockIsWanted()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    Trigger trigger;
    for (int k = 0; k < Trigger::KindCount; ++k)
        QVERIFY(!trigger.isKindRunning(Trigger::Kind(k)));
    QSignalSpy result(&trigger, &Trigger::signalTriggerReturn);
    trigger.trigger();
    QVERIFY(trigger.isKindRunning(Trigger::Trig));
    QVERIFY(!trigger.isKindRunning(Trigger::LongTrig));
    QVERIFY(waitForShots(clock, 1));
    clock.advance(500);
    QCOMPARE(result.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!trigger.isKindRunning(Trigger::Trig), 5000);

    trigger.longTrigger();
    QVERIFY(trigger.isKindRunning(Trigger::LongTrig));
    trigger.longTriggerAbort();
    QTRY_VERIFY_WITH_TIMEOUT(!trigger.isKindRunning(Trigger::LongTrig), 5000);
}

void tst_LatchTrigger::destroyedWhileClocksRun()
{
    for (int round = 0; round < 20; ++round) {
        auto trigger = std::make_unique<Trigger>();
        auto latch = std::make_unique<Latcher>();
        latch->setHeld(true);
        trigger->longTrigger();
        trigger->trigger();
        trigger->dblTrigger();
        trigger->fastTrigger();
        for (int v = 0; v < 10; ++v)
            latch->processInput(v, 0);
        if (round % 2)
            QTest::qWait(5);
        trigger.reset();
        latch.reset();
    }
}

QTEST_GUILESS_MAIN(tst_LatchTrigger)
#include "tst_latchtrigger.moc"

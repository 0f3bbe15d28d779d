#include "engine/latcher.h"
#include "engine/trigger.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The latch delay line and the trigger clocks, on their worker threads, in real time.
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
    // Fed 10, 40, 80, 100 at 0, 30, 60, 90 ms, held cleared at 150 ms: the first two come back
    // (about 100 and 130 ms), the last two after 150 ms and are dropped.
    Latcher latch;
    QSignalSpy returned(&latch, &Latcher::signalReturnValue);
    latch.setHeld(true);
    const int values[] = {10, 40, 80, 100};
    qint64 fedAt[4] = {-1, -1, -1, -1};
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 4; ++i) {
        QTimer::singleShot(30 * i, Qt::PreciseTimer, this, [&, i] {
            fedAt[i] = clock.elapsed();
            latch.processInput(values[i], 2);
        });
    }
    qint64 clearedAt = -1;
    QTimer::singleShot(150, Qt::PreciseTimer, this, [&] {
        latch.setHeld(false);
        clearedAt = clock.elapsed();
    });
    QTRY_VERIFY_WITH_TIMEOUT(clearedAt >= 0, 2000);
    QTest::qWait(250);   // the dropped values would have come back by now

    QList<int> got;
    for (const QList<QVariant> &args : returned) {
        got.append(args.at(0).toInt());
        QCOMPARE(args.at(1).toInt(), 2);
    }
    // What passes is decided by the actual times: a value passes when it was fed 100 ms before
    // the clear. On a loaded machine the timers may slip a few ms; a value within 3 ms of the
    // edge may go either way.
    QList<int> surely;
    QList<int> maybe;
    for (int i = 0; i < 4; ++i) {
        const qint64 margin = clearedAt - (fedAt[i] + 100);
        if (margin > 3)
            surely.append(values[i]);
        else if (margin >= -3)
            maybe.append(values[i]);
    }
    QStringList gotText;
    for (int v : got)
        gotText << QString::number(v);
    QVERIFY2(got.size() >= surely.size()
                 && std::equal(surely.cbegin(), surely.cend(), got.cbegin())
                 && got.size() <= surely.size() + maybe.size(),
             qPrintable(QStringLiteral("returned %1, fed at %2 %3 %4 %5, cleared at %6")
                            .arg(gotText.join(','))
                            .arg(fedAt[0]).arg(fedAt[1]).arg(fedAt[2]).arg(fedAt[3]).arg(clearedAt)));
    if (maybe.isEmpty() && surely.size() == 2)
        QCOMPARE(got.last(), 40);   // the scenario as planned: the latched value is 40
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
    QElapsedTimer clock;
    clock.start();
    (trigger.*entry.start)();
    QVERIFY(result.wait(clockMs + 1000));
    const qint64 took = clock.elapsed();
    // Real time on a loaded machine: the upper bound allows for late timer delivery, and stays
    // below the 500 ms between one kind's clock and the next, so a wrong clock still shows.
    QVERIFY2(took >= clockMs - 5 && took < clockMs + 500, qPrintable(QString::number(took)));
    QTest::qWait(100);
    QCOMPARE(result.count(), 1);
}

void tst_LatchTrigger::longTriggerAbortedStaysSilent()
{
    Trigger trigger;
    QSignalSpy result(&trigger, &Trigger::signalLongTriggerReturn);
    trigger.longTrigger();
    QTest::qWait(500);
    trigger.longTriggerAbort();
    QVERIFY(!result.wait(900));   // past the aborted clock's 1000 ms
    QCOMPARE(result.count(), 0);

    // A later press gets its own result, 1000 ms after it, and only that one.
    QElapsedTimer clock;
    clock.start();
    trigger.longTrigger();
    QVERIFY(result.wait(2000));
    QVERIFY2(clock.elapsed() >= 995, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(200);
    QCOMPARE(result.count(), 1);
}

void tst_LatchTrigger::abortInSameTurnThenStartGivesOneResult()
{
    // Press, release and press again before the kind's thread has run at all.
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
    Trigger trigger;
    QSignalSpy result(&trigger, &Trigger::signalDblTriggerReturn);

    // Presses 400 ms apart: one result, at the second press.
    trigger.dblTrigger();
    QTest::qWait(400);
    trigger.dblTrigger();
    QCOMPARE(result.count(), 1);
    QTest::qWait(800);
    QCOMPARE(result.count(), 1);

    // Presses 700 ms apart: none; the late press arms a new window.
    trigger.dblTrigger();
    QTest::qWait(700);
    trigger.dblTrigger();
    QCOMPARE(result.count(), 1);
    QTest::qWait(200);
    trigger.dblTrigger();
    QCOMPARE(result.count(), 2);

    // Three quick presses: one result and a new arming.
    trigger.dblTrigger();
    trigger.dblTrigger();
    trigger.dblTrigger();
    QCOMPARE(result.count(), 3);
    QTest::qWait(100);
    trigger.dblTrigger();
    QCOMPARE(result.count(), 4);
}

void tst_LatchTrigger::doubleTriggerLatchWindow()
{
    Trigger trigger;
    QSignalSpy result(&trigger, &Trigger::signalDblTriggerLatchReturn);
    QSignalSpy other(&trigger, &Trigger::signalDblTriggerReturn);
    trigger.dblTriggerLatch();
    QTest::qWait(700);
    trigger.dblTriggerLatch();   // the window ran out: arms again
    QCOMPARE(result.count(), 0);
    QTest::qWait(300);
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
    // answer, so kind threads end and begin again all the time, side by side.
    std::vector<std::unique_ptr<Trigger>> triggers;
    int results = 0;
    for (int t = 0; t < 12; ++t) {
        triggers.push_back(std::make_unique<Trigger>());
        Trigger *trigger = triggers.back().get();
        connect(trigger, &Trigger::signalFastTriggerReturn, this, [&results, trigger] {
            ++results;
            trigger->fastTrigger();
        });
        connect(trigger, &Trigger::signalOffTriggerReturn, this, [&results, trigger] {
            ++results;
            trigger->offTrigger();
        });
        trigger->fastTrigger();
        trigger->offTrigger();
    }
    QTRY_VERIFY_WITH_TIMEOUT(results >= 3000, 20000);
    triggers.clear();
}

void tst_LatchTrigger::kindThreadRunsOnlyWhileClockIsWanted()
{
    Trigger trigger;
    for (int k = 0; k < Trigger::KindCount; ++k)
        QVERIFY(!trigger.isKindRunning(Trigger::Kind(k)));
    QSignalSpy result(&trigger, &Trigger::signalTriggerReturn);
    trigger.trigger();
    QVERIFY(trigger.isKindRunning(Trigger::Trig));
    QVERIFY(!trigger.isKindRunning(Trigger::LongTrig));
    QVERIFY(result.wait(1500));
    QTRY_VERIFY_WITH_TIMEOUT(!trigger.isKindRunning(Trigger::Trig), 1000);

    trigger.longTrigger();
    QVERIFY(trigger.isKindRunning(Trigger::LongTrig));
    trigger.longTriggerAbort();
    QTRY_VERIFY_WITH_TIMEOUT(!trigger.isKindRunning(Trigger::LongTrig), 1000);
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

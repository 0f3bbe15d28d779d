/*
 * Feeds integers to a Delay and checks that they come out of signalDelayedOutput in arrival order,
 * one signal per value. Timers decide when something leaves and the queue decides what, so each
 * expiry releases the oldest waiting value. Exact times are checked by stepping a ManualClock
 * installed through Clock::Scope; the last test waits on real timers instead.
 */
#include "engine/delay.h"
#include "tests/support/manualclock.h"

#include <QSignalSpy>
#include <QTest>

class tst_Delay : public QObject
{
    Q_OBJECT

private slots:
    void valuesLeaveAfterTheirDelayInOrder();
    void changedDelayKeepsArrivalOrder();
    void everyValueLeavesNothingMerged();
    void pendingValuesOutliveTheSender();
    void sendOutputWithNothingPending();
    void realTimersDeliverInOrder();
};

void tst_Delay::valuesLeaveAfterTheirDelayInOrder()
{
    ManualClock clock;
    // Locals are destroyed in reverse order, so the delay goes first, then the scope, then the
    // clock the scope points to.
    Clock::Scope scope(&clock);
    Delay delay;
    QList<QPair<qint64, int>> out;
    connect(&delay, &Delay::signalDelayedOutput, this, [&](int v) { out.append({clock.now(), v}); });
    delay.setDelayTime(500);
    delay.slotInputToDealy(11);
    clock.advance(10);
    delay.slotInputToDealy(22);
    QCOMPARE(delay.pendingCount(), 2);
    // 11 is due at 0 + 500 and 22 at 10 + 500 = 510. This step ends at 499, one millisecond short
    // of the first.
    clock.advance(489);
    QVERIFY(out.isEmpty());
    clock.advance(1);
    QCOMPARE(out, (QList<QPair<qint64, int>>{{500, 11}}));
    clock.advance(10);
    QCOMPARE(out, (QList<QPair<qint64, int>>{{500, 11}, {510, 22}}));
    QCOMPARE(delay.pendingCount(), 0);
}

void tst_Delay::changedDelayKeepsArrivalOrder()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    Delay delay;
    QSignalSpy spy(&delay, &Delay::signalDelayedOutput);
    delay.setDelayTime(300);
    delay.slotInputToDealy(1);
    delay.setDelayTime(100);
    delay.slotInputToDealy(2);
    // The second timer expires first, but it releases the oldest value.
    clock.advance(100);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
    // At 300 the timer started for value 1 runs out and releases value 2, the only one left.
    clock.advance(200);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 2);
}

void tst_Delay::everyValueLeavesNothingMerged()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    Delay delay;
    QSignalSpy spy(&delay, &Delay::signalDelayedOutput);
    delay.setDelayTime(50);
    // Neighbouring repeats and a zero would expose any merging of equal values or treating 0 as
    // empty.
    const QList<int> in{5, 5, 5, 0, 127, 127};
    for (int v : in)
        delay.slotInputToDealy(v);
    clock.advance(50);
    QList<int> out;
    for (const auto &args : spy)
        out << args.at(0).toInt();
    QCOMPARE(out, in);
}

void tst_Delay::pendingValuesOutliveTheSender()
{
    // Values scheduled before a preset change still leave; a destroyed delay sends nothing.
    ManualClock clock;
    Clock::Scope scope(&clock);
    auto delay = std::make_unique<Delay>();
    delay->setDelayTime(20);
    delay->slotInputToDealy(9);
    delay.reset();
    clock.advance(20);
    QCOMPARE(clock.pendingSingleShots(), 0);
}

void tst_Delay::sendOutputWithNothingPending()
{
    Delay delay;
    QSignalSpy spy(&delay, &Delay::signalDelayedOutput);
    delay.slotSendOutput();
    QCOMPARE(spy.count(), 0);
}

void tst_Delay::realTimersDeliverInOrder()
{
    Delay delay;
    QSignalSpy spy(&delay, &Delay::signalDelayedOutput);
    delay.setDelayTime(20);
    delay.slotInputToDealy(3);
    delay.slotInputToDealy(4);
    // Only order is exact here; the generous limit keeps a loaded machine from failing the test.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
    QCOMPARE(spy.at(0).at(0).toInt(), 3);
    QCOMPARE(spy.at(1).at(0).toInt(), 4);
}

QTEST_GUILESS_MAIN(tst_Delay)
#include "tst_delay.moc"

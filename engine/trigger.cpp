#include "engine/trigger.h"

#include "engine/cookerconstants.h"
#include "engine/enginelog.h"
#include "engine/triggerworker.h"

Trigger::Trigger(QObject *parent)
    : QObject(parent)
{
    using Return = void (Trigger::*)(int);
    static constexpr Return returns[KindCount] = {
        &Trigger::slotTriggerReturn,          &Trigger::slotFastTriggerReturn,
        &Trigger::slotLongTriggerReturn,      &Trigger::slotDblTriggerReturn,
        &Trigger::slotOffTriggerReturn,       &Trigger::slotFastTriggerLatchReturn,
        &Trigger::slotLongTriggerLatchReturn, &Trigger::slotDblTriggerLatchReturn,
    };
    for (int k = 0; k < KindCount; ++k) {
        Clock &clock = m_clocks[k];
        clock.worker = new TriggerWorker(kindName(Kind(k)));
        clock.worker->moveToThread(&clock.thread);
        connect(clock.worker, &TriggerWorker::signalSendTriggerTimeout, this, returns[k]);
        connect(&clock.thread, &QThread::finished, clock.worker, &TriggerWorker::slotStopClock,
                Qt::DirectConnection);
    }
}

Trigger::~Trigger()
{
    for (Clock &clock : m_clocks) {
        clock.thread.quit();
        clock.thread.wait();
        delete clock.worker;
    }
}

QString Trigger::kindName(Kind kind)
{
    static const QString names[KindCount] = {
        QStringLiteral("trig"),          QStringLiteral("fastTrig"),
        QStringLiteral("longTrig"),      QStringLiteral("dblTrig"),
        QStringLiteral("offTrig"),       QStringLiteral("fastTrigLatch"),
        QStringLiteral("longTrigLatch"), QStringLiteral("dblTrigLatch"),
    };
    return names[kind];
}

int Trigger::clockMs(Kind kind)
{
    static constexpr int ms[KindCount] = {
        EngineCooker::trigClockMs,          EngineCooker::fastTrigClockMs,
        EngineCooker::longTrigClockMs,      EngineCooker::dblTrigClockMs,
        EngineCooker::offTrigClockMs,       EngineCooker::fastTrigLatchClockMs,
        EngineCooker::longTrigLatchClockMs, EngineCooker::dblTrigLatchClockMs,
    };
    return ms[kind];
}

bool Trigger::isKindRunning(Kind kind) const
{
    return m_clocks[kind].thread.isRunning();
}

void Trigger::startClock(Kind kind)
{
    Clock &clock = m_clocks[kind];
    // A thread asked to quit may still be winding down; a start posted to it now would wait
    // until the next start, so let it end first (it has nothing left to do but return).
    if (clock.quitRequested && clock.thread.isRunning())
        clock.thread.wait();
    clock.quitRequested = false;
    if (!clock.thread.isRunning())
        clock.thread.start(QThread::InheritPriority);
    const int run = ++clock.run;
    clock.pending = true;
    // Each start goes to its own kind's worker only: a worker whose thread never runs would
    // otherwise collect every other kind's starts for the life of the program.
    TriggerWorker *worker = clock.worker;
    const int timeout = clockMs(kind);
    const QString type = kindName(kind);
    QMetaObject::invokeMethod(
        worker, [worker, timeout, type, run] { worker->slotStartTriggerClock(timeout, type, run); },
        Qt::QueuedConnection);
}

void Trigger::abortClock(Kind kind)
{
    Clock &clock = m_clocks[kind];
    ++clock.run;   // a timeout already on its way is now stale
    clock.pending = false;
    TriggerWorker *worker = clock.worker;
    const QString type = kindName(kind);
    QMetaObject::invokeMethod(
        worker, [worker, type] { worker->slotAbortTriggerClock(type); }, Qt::QueuedConnection);
    quitThread(kind);
}

void Trigger::quitThread(Kind kind)
{
    Clock &clock = m_clocks[kind];
    clock.thread.quit();
    clock.quitRequested = true;
}

bool Trigger::acceptReturn(Kind kind, int run)
{
    Clock &clock = m_clocks[kind];
    if (!clock.pending || run != clock.run)
        return false;
    clock.pending = false;
    quitThread(kind);
    return true;
}

void Trigger::trigger() { startClock(Trig); }
void Trigger::fastTrigger() { startClock(FastTrig); }
void Trigger::longTrigger() { startClock(LongTrig); }
void Trigger::longTriggerAbort() { abortClock(LongTrig); }
void Trigger::offTrigger() { startClock(OffTrig); }
void Trigger::fastTriggerLatch() { startClock(FastTrigLatch); }
void Trigger::longTriggerLatch() { startClock(LongTrigLatch); }
void Trigger::longTriggerLatchAbort() { abortClock(LongTrigLatch); }

void Trigger::doubleTrigger(Kind kind, bool &armed)
{
    if (!armed) {
        armed = true;
        startClock(kind);
        return;
    }
    armed = false;
    abortClock(kind);
    if (kind == DblTrig)
        emit signalDblTriggerReturn();
    else
        emit signalDblTriggerLatchReturn();
}

void Trigger::dblTrigger() { doubleTrigger(DblTrig, m_dblArmed); }
void Trigger::dblTriggerLatch() { doubleTrigger(DblTrigLatch, m_dblLatchArmed); }

void Trigger::slotTriggerReturn(int run)
{
    if (acceptReturn(Trig, run))
        emit signalTriggerReturn();
}

void Trigger::slotFastTriggerReturn(int run)
{
    if (acceptReturn(FastTrig, run))
        emit signalFastTriggerReturn();
}

void Trigger::slotLongTriggerReturn(int run)
{
    if (acceptReturn(LongTrig, run))
        emit signalLongTriggerReturn();
}

void Trigger::slotDblTriggerReturn(int run)
{
    // The window ran out without a second press.
    if (acceptReturn(DblTrig, run))
        m_dblArmed = false;
}

void Trigger::slotOffTriggerReturn(int run)
{
    if (!acceptReturn(OffTrig, run))
        return;
    qCDebug(lcEngine) << "off trigger";
    emit signalOffTriggerReturn();
}

void Trigger::slotFastTriggerLatchReturn(int run)
{
    if (acceptReturn(FastTrigLatch, run))
        emit signalFastTriggerLatchReturn();
}

void Trigger::slotDblTriggerLatchReturn(int run)
{
    if (acceptReturn(DblTrigLatch, run))
        m_dblLatchArmed = false;
}

void Trigger::slotLongTriggerLatchReturn(int run)
{
    if (acceptReturn(LongTrigLatch, run))
        emit signalLongTriggerLatchReturn();
}

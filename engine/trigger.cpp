/*
 * Runs one-shot clocks on worker threads and turns their timeouts into signals. A start creates
 * the kind's thread if it has none, raises the run number and queues the request to the worker.
 * The timeout comes back with that number, and acceptReturn lets it through only if it matches the
 * pending start. Accepting or aborting lets go of the thread at once, while m_threads owns it
 * until reapThread or the destructor joins it.
 */
#include "engine/trigger.h"

#include "engine/cookerconstants.h"
#include "engine/enginelog.h"
#include "engine/triggerworker.h"
#include "foundation/clock.h"

#include <QThread>

// The leading :: picks the global clock class; inside Trigger the plain name means the nested
// struct.
Trigger::Trigger(QObject *parent)
    : QObject(parent)
    , m_time(::Clock::current())
{
}

Trigger::~Trigger()
{
    // Each worker is deleted on its own thread as that thread ends.
    for (QThread *thread : std::as_const(m_threads)) {
        // The wait must come before the delete, because destroying a QThread that still runs ends
        // the program.
        thread->quit();
        thread->wait();
        delete thread;
    }
}

QString Trigger::kindName(Kind kind)
{
    // Indexed by Kind, so the order must follow the enum.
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
    // Turns false as soon as the thread is told to quit, even while it is still winding down.
    return m_clocks[kind].thread != nullptr;
}

void Trigger::startThread(Kind kind)
{
    using Return = void (Trigger::*)(int);
    // Same order as Kind, or a timeout would be checked against another kind's run.
    static constexpr Return returns[KindCount] = {
        &Trigger::slotTriggerReturn,          &Trigger::slotFastTriggerReturn,
        &Trigger::slotLongTriggerReturn,      &Trigger::slotDblTriggerReturn,
        &Trigger::slotOffTriggerReturn,       &Trigger::slotFastTriggerLatchReturn,
        &Trigger::slotLongTriggerLatchReturn, &Trigger::slotDblTriggerLatchReturn,
    };
    Clock &clock = m_clocks[kind];
    auto *thread = new QThread;
    // Made without a parent, since an object with a parent cannot be moved to another thread.
    auto *worker = new TriggerWorker(kindName(kind), m_time);
    worker->moveToThread(thread);
    connect(worker, &TriggerWorker::signalSendTriggerTimeout, this, returns[kind]);
    // Direct, so that the deletion is requested on the ending thread, which still handles deferred
    // deletes after finished is emitted.
    connect(thread, &QThread::finished, worker, &QObject::deleteLater, Qt::DirectConnection);
    // Queued, so that reaping happens on the trigger's thread; on the ending thread the wait would
    // be a wait for itself.
    connect(thread, &QThread::finished, this, [this, thread] { reapThread(thread); }, Qt::QueuedConnection);
    m_threads.append(thread);
    thread->start(QThread::InheritPriority);
    clock.thread = thread;
    clock.worker = worker;
}

void Trigger::reapThread(QThread *thread)
{
    // Only a thread still in the list is joined and deleted, which rules out a second delete.
    if (!m_threads.removeOne(thread))
        return;
    thread->wait();   // it has finished; this only lets it return
    for (Clock &clock : m_clocks) {
        // Usually quitThread has cleared these already, or a newer thread has taken the place,
        // which the comparison leaves alone.
        if (clock.thread == thread) {
            clock.thread = nullptr;
            clock.worker = nullptr;
        }
    }
    delete thread;
}

void Trigger::startClock(Kind kind)
{
    Clock &clock = m_clocks[kind];
    if (!clock.thread)
        startThread(kind);
    // A restart while pending reuses the thread but makes the earlier run stale: if run 4 is
    // waiting and this makes 5, a late timeout of run 4 is refused.
    const int run = ++clock.run;
    clock.pending = true;
    // Each start goes to its own kind's worker only.
    TriggerWorker *worker = clock.worker;
    const int timeout = clockMs(kind);
    const QString type = kindName(kind);
    // Queued onto the worker's thread. The values are captured by copy because this function
    // returns before the call runs.
    QMetaObject::invokeMethod(
        worker, [worker, timeout, type, run] { worker->slotStartTriggerClock(timeout, type, run); },
        Qt::QueuedConnection);
}

void Trigger::abortClock(Kind kind)
{
    Clock &clock = m_clocks[kind];
    ++clock.run;   // a timeout already on its way is now stale
    clock.pending = false;
    if (TriggerWorker *worker = clock.worker) {
        const QString type = kindName(kind);
        QMetaObject::invokeMethod(
            worker, [worker, type] { worker->slotAbortTriggerClock(type); }, Qt::QueuedConnection);
    }
    quitThread(kind);
}

void Trigger::quitThread(Kind kind)
{
    // The thread winds down on its own and is reaped when it has finished; the next start of
    // the kind gets a new one.
    Clock &clock = m_clocks[kind];
    if (!clock.thread)
        return;
    clock.thread->quit();
    // Cleared without waiting, so the caller is not blocked. The thread stays in m_threads until
    // it is joined.
    clock.thread = nullptr;
    clock.worker = nullptr;
}

bool Trigger::acceptReturn(Kind kind, int run)
{
    Clock &clock = m_clocks[kind];
    // The pending flag refuses timeouts after an abort or an earlier accept; the run number
    // refuses those of a start that was replaced.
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
    // The first press arms and opens the time window. A second press inside it closes the window
    // and reports the double trigger; if the timeout comes first, the return slot disarms and the
    // next press counts as a first one again.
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

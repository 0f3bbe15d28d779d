#include "engine/triggerworker.h"

#include "engine/enginelog.h"
#include "foundation/clock.h"

TriggerWorker::TriggerWorker(const QString &kind, Clock *clock)
    : m_kind(kind)
    , m_clock(clock)
{
}

void TriggerWorker::slotStartTriggerClock(int timeout, QString type, int run)
{
    if (type != m_kind)
        return;
    qCDebug(lcEngine) << "start trigger clock";
    m_run = run;
    // One single-shot per start, never cancelled: a restart or an abort only makes the earlier
    // ones stale. Below two seconds it runs on a precise timer.
    const quint64 shot = ++m_shot;
    m_clock->singleShot(timeout, this, [this, shot] {
        if (shot == m_shot)
            slotReturnTriggerTimeout();
    });
}

void TriggerWorker::slotAbortTriggerClock(QString type)
{
    if (type == m_kind)
        ++m_shot;
}

void TriggerWorker::slotReturnTriggerTimeout()
{
    qCDebug(lcEngine) << "trigger timed out";
    emit signalSendTriggerTimeout(m_run);
}

#include "engine/triggerworker.h"

#include "engine/enginelog.h"

#include <QTimer>

TriggerWorker::TriggerWorker(const QString &kind)
    : m_kind(kind)
    , m_clock(new QTimer(this))
{
    m_clock->setSingleShot(true);
    m_clock->setTimerType(Qt::PreciseTimer);
    connect(m_clock, &QTimer::timeout, this, &TriggerWorker::slotReturnTriggerTimeout);
}

void TriggerWorker::slotStartTriggerClock(int timeout, QString type, int run)
{
    if (type != m_kind)
        return;
    qCDebug(lcEngine) << "start trigger clock";
    m_run = run;
    m_clock->start(timeout);
}

void TriggerWorker::slotAbortTriggerClock(QString type)
{
    if (type == m_kind)
        m_clock->stop();
}

void TriggerWorker::slotReturnTriggerTimeout()
{
    qCDebug(lcEngine) << "trigger timed out";
    emit signalSendTriggerTimeout(m_run);
}

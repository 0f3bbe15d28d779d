#include "engine/latcherworker.h"

#include "engine/cookerconstants.h"

#include <QTimer>

LatcherWorker::LatcherWorker() = default;

void LatcherWorker::slotProcessInput(int val)
{
    m_values.enqueue(val);
    // One single-shot per value, owned by the worker so that it dies on this thread with it.
    auto *delay = new QTimer(this);
    delay->setSingleShot(true);
    delay->setTimerType(Qt::PreciseTimer);
    connect(delay, &QTimer::timeout, this, &LatcherWorker::slotDelayInput);
    connect(delay, &QTimer::timeout, delay, &QObject::deleteLater);
    delay->start(EngineCooker::latchDelayMs);
}

void LatcherWorker::slotDelayInput()
{
    if (m_values.isEmpty())
        return;
    emit signalSendLatchedValue(m_values.dequeue());
}

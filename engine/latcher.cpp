/*
 * Sends each value to a delay worker on the latch's own thread and takes it back by signal,
 * checking the held flag both ways, so a value that comes back after release is dropped.
 */
#include "engine/latcher.h"

#include "engine/latcherworker.h"
#include "foundation/clock.h"

Latcher::Latcher(QObject *parent)
    : QObject(parent)
{
    m_worker = new LatcherWorker(Clock::current());
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(this, &Latcher::signalProcessInput, m_worker, &LatcherWorker::slotProcessInput);
    connect(m_worker, &LatcherWorker::signalSendLatchedValue, this, &Latcher::slotReceiveLatchedValue);
    m_thread.start(QThread::InheritPriority);
}

Latcher::~Latcher()
{
    // quit only asks the event loop to end; wait must follow, since destroying a running QThread
    // aborts the program.
    m_thread.quit();
    m_thread.wait();
}

void Latcher::processInput(int value, int modlineIndex)
{
    if (!m_held)
        return;
    m_modlineIndex = modlineIndex;
    emit signalProcessInput(value);
}

void Latcher::slotReceiveLatchedValue(int val)
{
    if (m_held)
        emit signalReturnValue(val, m_modlineIndex);
}

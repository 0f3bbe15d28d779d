#include "engine/latcherworker.h"

#include "engine/cookerconstants.h"
#include "foundation/clock.h"

LatcherWorker::LatcherWorker(Clock *clock)
    : m_clock(clock)
{
}

void LatcherWorker::slotProcessInput(int val)
{
    m_values.enqueue(val);
    // One single-shot per value, on this thread and dropped with the worker; below two seconds
    // it runs on a precise timer.
    m_clock->singleShot(EngineCooker::latchDelayMs, this, [this] { slotDelayInput(); });
}

void LatcherWorker::slotDelayInput()
{
    if (m_values.isEmpty())
        return;
    emit signalSendLatchedValue(m_values.dequeue());
}

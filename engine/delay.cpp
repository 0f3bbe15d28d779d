#include "engine/delay.h"

#include "foundation/clock.h"
#include "engine/enginelog.h"

Delay::Delay(QObject *parent)
    : QObject(parent)
    , m_clock(Clock::current())
{
}

void Delay::slotInputToDealy(int value)
{
    qCDebug(lcEngine) << "delay input" << value;
    m_pending.push_back(value);
    // Each expiry releases the oldest value, so values keep their order even when the delay
    // time changes between two inputs and the timers expire in another order.
    m_clock->singleShot(m_delayTime, this, [this] { slotSendOutput(); });
}

void Delay::slotSendOutput()
{
    if (m_pending.empty())
        return;
    const int value = m_pending.front();
    m_pending.pop_front();
    emit signalDelayedOutput(value);
}

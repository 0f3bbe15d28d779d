/*
 * Hands out the gathered count once the interval has passed, and puts it back when asked too
 * early.
 */
#include "foundation/duereport.h"

unsigned DueReport::take(qint64 nowMs)
{
    const unsigned count = m_count.exchange(0, std::memory_order_relaxed);
    if (count == 0)
        return 0;
    if (nowMs - m_lastReportMs < m_intervalMs) {
        // Added, not stored, so that events counted since the exchange are kept.
        m_count.fetch_add(count, std::memory_order_relaxed);
        return 0;
    }
    m_lastReportMs = nowMs;
    return count;
}

qint64 DueReport::dueInMs(qint64 nowMs) const
{
    if (m_count.load(std::memory_order_relaxed) == 0)
        return -1;
    // With the last report at 5000 and an interval of 1000, 5400 gives 600.
    return qMax<qint64>(0, m_lastReportMs + m_intervalMs - nowMs);
}

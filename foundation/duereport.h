#pragma once

#include "foundation/inputturns.h"

#include <QtGlobal>

#include <atomic>
#include <limits>

// Counts events of one kind that a flood can bring by the thousand (input dropped, datagrams that
// cannot be read) and says when to tell them: at most once per interval, with how many there were
// since the last report. Events may be counted on any thread; one thread takes the reports.
class DueReport
{
public:
    explicit DueReport(int intervalMs = InputTurns::reportIntervalMs)
        : m_intervalMs(intervalMs)
    {
    }
    DueReport(const DueReport &) = delete;
    DueReport &operator=(const DueReport &) = delete;

    void add(unsigned n = 1) { m_count.fetch_add(n, std::memory_order_relaxed); }

    // How many events to tell at nowMs: all counted since the last report where the interval has
    // passed since it (the first report comes at once), else 0, keeping them for the next.
    unsigned take(qint64 nowMs);
    // How many milliseconds after nowMs a count held back may be told (0: now); -1 while none is
    // held back.
    qint64 dueInMs(qint64 nowMs) const;

private:
    std::atomic<unsigned> m_count{0};
    // Reporting thread only. Far enough back that the first report is due at once.
    qint64 m_lastReportMs = std::numeric_limits<qint64>::min() / 2;
    const int m_intervalMs;
};

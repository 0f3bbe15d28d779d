#pragma once

#include <cstdint>

// Whether the server has stopped running periods, as a close that waits for an output's last
// bytes judges it (see drainOutput()). A period count that stands still while the machine had
// tasks waiting for a processor is a busy machine, not a stalled server: each period passes the
// server's thread and every client's in turn, and a spell in which one of them was ready but not
// run is time the kernel counts as tasks waiting (its CPU pressure, "some" total). The kernel
// adds up each processor's time with a task waiting, weighted by how busy that processor was
// (collect_percpu_times: an idle processor counts for nothing), not a plain average over the
// processors; and it is machine-wide: in a container or a virtual machine too it is the
// machine's figure, not the cgroup's. That time is taken off a stand-still before it counts towards
// a stall: a server held up (stopped, or a client blocking its callback) on a quiet machine is told
// after `afterUs`, as before; on a machine whose processors are all contended the close's own
// deadline ends the wait instead. Contention on one processor while the others idle weighs fully;
// on one of many busy processors, little. Where the kernel does not say, wall time counts.
class DrainStall
{
public:
    explicit DrainStall(std::int64_t afterUs)
        : m_afterUs(afterUs)
    {
    }

    // One look: the thread's period count, the steady clock, and the machine's total time with a
    // task waiting for a processor (cpuWaitTotalUs(), -1 where unknown). True once the count has
    // stood still for `afterUs` beyond the time the machine counted as waiting.
    bool stalled(unsigned periods, std::int64_t nowUs, std::int64_t waitedUs);

    // The kernel's count of time in which some task waited for a processor, in microseconds
    // (/proc/pressure/cpu); -1 where it gives none.
    static std::int64_t cpuWaitTotalUs();

private:
    std::int64_t m_afterUs;
    bool m_started = false;
    unsigned m_periods = 0;
    std::int64_t m_lastUs = 0;
    std::int64_t m_lastWaitedUs = -1;
    std::int64_t m_stillUs = 0;
};

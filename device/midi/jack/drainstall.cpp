/*
 * Adds up how long a period count stands still between looks, less the growth in the kernel's
 * CPU-wait total over the same time.
 */
#include "device/midi/jack/drainstall.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

bool DrainStall::stalled(unsigned periods, std::int64_t nowUs, std::int64_t waitedUs)
{
    if (!m_started || periods != m_periods) {
        m_started = true;
        m_periods = periods;
        m_stillUs = 0;
    } else {
        std::int64_t stepUs = std::max<std::int64_t>(0, nowUs - m_lastUs);
        // With both totals known, a 100 ms step in which waiting grew by 30 ms adds 70 ms; growth
        // beyond the step adds 0.
        if (waitedUs >= 0 && m_lastWaitedUs >= 0)
            stepUs -= std::clamp<std::int64_t>(waitedUs - m_lastWaitedUs, 0, stepUs);
        m_stillUs += stepUs;
    }
    m_lastUs = nowUs;
    m_lastWaitedUs = waitedUs;
    return m_stillUs >= m_afterUs;
}

std::int64_t DrainStall::cpuWaitTotalUs()
{
    // "some avg10=0.00 avg60=0.00 avg300=0.00 total=12345"
    std::FILE *file = std::fopen("/proc/pressure/cpu", "re");
    if (!file)
        return -1;
    char line[256];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read || std::strncmp(line, "some ", 5) != 0)
        return -1;
    const char *total = std::strstr(line, "total=");
    long long value = -1;
    // A total that is missing or unparsable gives -1, so stalled() then counts the whole step.
    if (!total || std::sscanf(total, "total=%lld", &value) != 1 || value < 0)
        return -1;
    return value;
}

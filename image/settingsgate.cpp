/*
 * Times a span as the difference of two now() readings, so either clock may start anywhere.
 */
#include "image/settingsgate.h"

#include <utility>

SettingsGate::SettingsGate(Clock clock)
    : m_clock(std::move(clock))
{
    m_steady.start();
}

void SettingsGate::start()
{
    m_start = now();
}

qint64 SettingsGate::elapsed() const
{
    return now() - m_start;
}

qint64 SettingsGate::now() const
{
    return m_clock ? m_clock() : m_steady.elapsed();
}

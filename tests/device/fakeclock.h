#pragma once

#include "device/deviceclock.h"

#include <QList>

#include <atomic>

// A clock that moves only when the test says so; sleeps advance it at once and are recorded.
class FakeClock final : public DeviceClock
{
public:
    qint64 nowMs() const override { return m_now.load(); }
    void sleepMs(int ms) override
    {
        m_sleeps.append(ms);
        m_now += ms;
    }
    void advance(qint64 ms) { m_now += ms; }
    QList<int> sleeps() const { return m_sleeps; }

private:
    std::atomic<qint64> m_now{1000000};
    QList<int> m_sleeps;
};

// Real time plus jumps the test makes: MIDI keeps flowing in real time while the test skips
// through long windows. Sleeps jump instead of blocking.
class OffsetClock final : public DeviceClock
{
public:
    qint64 nowMs() const override { return DeviceClock::system().nowMs() + m_offset.load(); }
    void sleepMs(int ms) override
    {
        m_sleeps.append(ms);
        m_offset += ms;
    }
    void advance(qint64 ms) { m_offset += ms; }
    QList<int> sleeps() const { return m_sleeps; }

private:
    std::atomic<qint64> m_offset{0};
    QList<int> m_sleeps;
};

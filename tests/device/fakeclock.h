#pragma once

#include "device/deviceclock.h"

#include <QList>

#include <atomic>

// Time that moves by the test's jumps on top of a base; sleeps jump at once instead of blocking
// and are recorded.
class SteppedClock : public DeviceClock
{
public:
    qint64 nowMs() const override { return base() + m_offset.load(); }
    void sleepMs(int ms) override
    {
        m_sleeps.append(ms);
        m_offset += ms;
    }
    void advance(qint64 ms) { m_offset += ms; }
    QList<int> sleeps() const { return m_sleeps; }

protected:
    virtual qint64 base() const = 0;

private:
    std::atomic<qint64> m_offset{0};
    QList<int> m_sleeps;
};

// A clock that moves only when the test says so.
class FakeClock final : public SteppedClock
{
protected:
    qint64 base() const override { return 1000000; }
};

// Real time plus jumps the test makes: MIDI keeps flowing in real time while the test skips
// through long windows.
class OffsetClock final : public SteppedClock
{
protected:
    qint64 base() const override { return DeviceClock::system().nowMs(); }
};

#pragma once

#include <QtGlobal>

// Milliseconds and sleeps for the device connection's elapsed timers, so tests can advance time
// instead of waiting through polls, throttles and 35-second windows.
class DeviceClock
{
public:
    virtual ~DeviceClock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual qint64 nowMs() const = 0;
    // Blocks the calling thread for `ms` milliseconds.
    virtual void sleepMs(int ms) = 0;

    // The steady system clock.
    static DeviceClock &system();
};

// An elapsed timer read from a DeviceClock.
class DeviceElapsedTimer
{
public:
    explicit DeviceElapsedTimer(DeviceClock *clock = nullptr)
        : m_clock(clock ? clock : &DeviceClock::system())
    {
    }

    void setClock(DeviceClock *clock) { m_clock = clock ? clock : &DeviceClock::system(); }
    void start() { m_start = m_clock->nowMs(); }
    void restart() { start(); }
    qint64 elapsed() const { return m_clock->nowMs() - m_start; }

private:
    DeviceClock *m_clock;
    qint64 m_start = 0;
};

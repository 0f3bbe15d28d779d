#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QDateTime;
class QObject;

// A repeating timer made by a Clock.
class ClockTimer
{
public:
    virtual ~ClockTimer() = default;
    // (Re)starts the timer; it then fires every intervalMs milliseconds until stopped.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;
};

// The programs' one source of time: the current time, repeating timers, single shots and sleeps.
// The programs run on Qt's timers and the steady system clock; tests put a clock they advance by
// hand in its place, so polls, throttles and windows of seconds are checked without waiting.
//
// Objects take the current clock when they are constructed and keep it for their lifetime, so a
// test that wants to drive an object's timing makes its clock current (Clock::Scope) before it
// builds the object, and keeps the clock alive longer than the object. The latch and trigger
// workers run on threads of their own and schedule their single-shots there, on their owner's
// clock.
class Clock
{
public:
    virtual ~Clock() = default;

    // Milliseconds since an arbitrary start; never goes back. Safe from any thread.
    virtual qint64 nowMs() const = 0;
    // Blocks the calling thread for ms milliseconds.
    virtual void sleepMs(int ms) = 0;
    // A stopped timer whose expiries call onTimeout (on the thread that made it).
    virtual std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) = 0;
    // Calls fn once, ms milliseconds from now, unless context has been destroyed by then.
    // Every call is its own timer; none can be cancelled. A worker thread may call it for an
    // object of its own: fn then runs on that thread.
    virtual void singleShot(int ms, QObject *context, std::function<void()> fn) = 0;
    // The local date and time, for stamps the user reads. The system clock reads the wall clock
    // each time, so a suspend, a time server's correction or a change to summer time shows. Any
    // other clock reads the wall clock once and from then on moves it by its own steps, so a
    // test's steps move the stamps as well.
    virtual QDateTime localDateTime() const;

    // Qt's timers and the steady system clock; the clock every object uses unless a Scope says
    // otherwise.
    static Clock *system();
    static Clock *current();

    // Makes a clock the current one for the lifetime of the scope (GUI thread only).
    class Scope
    {
    public:
        explicit Scope(Clock *clock);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        Clock *m_previous;
    };
};

// An elapsed timer read from the clock current when it was made.
class ClockElapsedTimer
{
public:
    ClockElapsedTimer()
        : m_clock(Clock::current())
    {
    }

    void start() { m_start = m_clock->nowMs(); }
    void restart() { start(); }
    qint64 elapsed() const { return m_clock->nowMs() - m_start; }

private:
    Clock *m_clock;
    qint64 m_start = 0;
};

#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

class QObject;

// A repeating timer of the hosted engine, made by an EngineClock.
class EngineTimer
{
public:
    virtual ~EngineTimer() = default;
    // (Re)starts the timer; it then fires every intervalMs milliseconds until stopped.
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;
};

// Source of the hosted engine's timers: Qt's timers in the programs, a clock advanced by hand in tests.
//
// Engine objects take the current clock when they are constructed and keep it for their lifetime,
// so a test that wants to drive an object's timing makes its clock current (EngineClock::Scope)
// before it builds the object, and keeps the clock alive longer than the object.
class EngineClock
{
public:
    virtual ~EngineClock() = default;

    // A stopped timer whose expiries call onTimeout.
    virtual std::unique_ptr<EngineTimer> createTimer(std::function<void()> onTimeout) = 0;
    // Calls fn once, ms milliseconds from now, unless context has been destroyed by then.
    // Every call is its own timer; none can be cancelled.
    virtual void singleShot(int ms, QObject *context, std::function<void()> fn) = 0;

    // Qt's timers; the clock every engine object uses unless a Scope says otherwise.
    static EngineClock *system();
    static EngineClock *current();

    // Makes a clock the current one for the lifetime of the scope (GUI thread only).
    class Scope
    {
    public:
        explicit Scope(EngineClock *clock);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        EngineClock *m_previous;
    };
};

#pragma once

#include "foundation/clock.h"

#include <QList>
#include <QPointer>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class ManualClockTimer;
class QThread;

// A clock that moves only when the test advances it. Whatever falls due fires in time order, ties
// in the order they were scheduled, so timed behaviour can be checked without waiting. Sleeps
// move time at once instead of blocking (firing nothing, as a blocked thread would not) and are
// recorded.
//
// The thread that makes the clock advances it and owns its timers. Worker threads may schedule
// single-shots for objects of their own: such a shot fires on its context's thread. advance()
// hands it over, waits until that thread has run it (or dropped it with its context), then
// delivers what it posted back to the advancing thread, so its answer arrives at the time the
// shot fired.
class ManualClock final : public Clock
{
public:
    enum class Base {
        // nowMs() starts at a fixed point and moves only by the test's steps.
        Fixed,
        // nowMs() follows real time plus the test's steps: MIDI keeps flowing in real time while
        // the test skips through long windows. Timers still fire only on advance().
        RealTime,
    };

    explicit ManualClock(Base base = Base::Fixed);
    ~ManualClock() override;
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    qint64 nowMs() const override;
    void sleepMs(int ms) override;
    std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) override;
    void singleShot(int ms, QObject *context, std::function<void()> fn) override;

    // Moves time forward by ms milliseconds, firing what falls due (0 fires only what is due now).
    void advance(int ms);
    // The milliseconds the test has moved the clock by (advances and sleeps).
    qint64 now() const { return m_now.load(); }
    // Single-shots scheduled and not yet fired (also those whose context is gone), from every
    // thread: a test waits on it for workers to have scheduled theirs before it advances.
    int pendingSingleShots() const;
    QList<int> sleeps() const { return m_sleeps; }
    // A real-time clock stops following real time until release(), so a window of a few
    // milliseconds can be checked across a real MIDI round trip; then it follows it again.
    void hold();
    void release();

private:
    friend class ManualClockTimer;
    struct Elsewhere;
    struct Shot
    {
        qint64 due;
        quint64 order;
        bool hasContext;
        QPointer<QObject> context; // a context of the advancing thread
        std::function<void()> fn;
        std::shared_ptr<Elsewhere> elsewhere; // set instead for a context of another thread
    };

    void detach(ManualClockTimer *timer);
    void fireElsewhere(Shot &shot);

    const Base m_base;
    QThread *const m_home; // the thread that advances
    std::atomic<qint64> m_now{0};
    std::atomic<qint64> m_heldAt{-1};
    // Guards the schedule: workers add single-shots while the test advances.
    mutable std::mutex m_mutex;
    quint64 m_nextOrder = 0;
    std::vector<Shot> m_shots;
    std::vector<ManualClockTimer *> m_timers;
    QList<int> m_sleeps;
};

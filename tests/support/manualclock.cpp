#include "tests/support/manualclock.h"

#include <algorithm>

namespace {
// Where a fixed clock starts: well past zero, as a system clock that has run a while.
constexpr qint64 fixedStartMs = 1000000;
} // namespace

// A repeating timer of a ManualClock.
class ManualClockTimer final : public ClockTimer
{
public:
    ManualClockTimer(ManualClock *clock, std::function<void()> onTimeout)
        : m_clock(clock)
        , m_onTimeout(std::move(onTimeout))
    {
    }
    ~ManualClockTimer() override
    {
        if (m_clock)
            m_clock->detach(this);
    }
    void start(int intervalMs) override
    {
        m_interval = qMax(0, intervalMs);
        m_active = true;
        if (m_clock) {
            m_due = m_clock->m_now + qMax(1, m_interval);
            m_order = m_clock->m_nextOrder++;
        }
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    int interval() const override { return m_interval; }

    ManualClock *m_clock;
    std::function<void()> m_onTimeout;
    int m_interval = 0;
    bool m_active = false;
    qint64 m_due = 0;
    quint64 m_order = 0;
};

ManualClock::ManualClock(Base base)
    : m_base(base)
{
}

ManualClock::~ManualClock()
{
    for (ManualClockTimer *timer : m_timers)
        timer->m_clock = nullptr;
}

qint64 ManualClock::nowMs() const
{
    if (m_base == Base::Fixed)
        return fixedStartMs + m_now.load();
    const qint64 held = m_heldAt.load();
    return (held >= 0 ? held : Clock::system()->nowMs()) + m_now.load();
}

void ManualClock::hold()
{
    m_heldAt = Clock::system()->nowMs();
}

void ManualClock::release()
{
    m_heldAt = -1;
}

void ManualClock::sleepMs(int ms)
{
    m_sleeps.append(ms);
    m_now += qMax(0, ms);
}

std::unique_ptr<ClockTimer> ManualClock::createTimer(std::function<void()> onTimeout)
{
    auto timer = std::make_unique<ManualClockTimer>(this, std::move(onTimeout));
    m_timers.push_back(timer.get());
    return timer;
}

void ManualClock::singleShot(int ms, QObject *context, std::function<void()> fn)
{
    m_shots.push_back(
        Shot{m_now + qMax(0, ms), m_nextOrder++, context != nullptr, context, std::move(fn)});
}

void ManualClock::detach(ManualClockTimer *timer)
{
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), timer), m_timers.end());
}

void ManualClock::advance(int ms)
{
    const qint64 until = m_now + qMax(0, ms);
    for (;;) {
        // The earliest event due by `until`: a single-shot or an active timer.
        auto shot = m_shots.end();
        for (auto it = m_shots.begin(); it != m_shots.end(); ++it) {
            if (it->due <= until
                && (shot == m_shots.end() || it->due < shot->due
                    || (it->due == shot->due && it->order < shot->order)))
                shot = it;
        }
        ManualClockTimer *timer = nullptr;
        for (ManualClockTimer *t : m_timers) {
            if (t->m_active && t->m_due <= until
                && (!timer || t->m_due < timer->m_due
                    || (t->m_due == timer->m_due && t->m_order < timer->m_order)))
                timer = t;
        }
        const bool shotFirst = shot != m_shots.end()
                               && (!timer || shot->due < timer->m_due
                                   || (shot->due == timer->m_due && shot->order < timer->m_order));
        if (shotFirst) {
            m_now = qMax(m_now.load(), shot->due);
            Shot fired = std::move(*shot);
            m_shots.erase(shot);
            if (!fired.hasContext || fired.context)
                fired.fn();
        } else if (timer) {
            m_now = qMax(m_now.load(), timer->m_due);
            timer->m_due = m_now + qMax(1, timer->m_interval);
            timer->m_order = m_nextOrder++;
            // A copy, so the callback may destroy or restart its own timer.
            const std::function<void()> onTimeout = timer->m_onTimeout;
            onTimeout();
        } else {
            break;
        }
    }
    m_now = qMax(m_now.load(), until);
}

#include "tests/support/manualclock.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>

#include <algorithm>

namespace {
// Where a fixed clock starts: well past zero, as a system clock that has run a while.
constexpr qint64 fixedStartMs = 1000000;
// How long advance() waits for another thread to run a single-shot it handed over; only a thread
// that hangs reaches it.
constexpr int handOverDeadlineMs = 30000;
} // namespace

// A single-shot whose context lives on another thread. The advancing thread may not touch that
// context once it has begun to die, so its destruction is watched under a lock of the shot's own.
struct ManualClock::Elsewhere
{
    std::mutex mutex;
    QObject *context = nullptr; // valid while not gone
    bool gone = false;
    QMetaObject::Connection watch;
};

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
            const std::lock_guard<std::mutex> lock(m_clock->m_mutex);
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
    , m_home(QThread::currentThread())
{
}

ManualClock::~ManualClock()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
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
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_timers.push_back(timer.get());
    return timer;
}

void ManualClock::singleShot(int ms, QObject *context, std::function<void()> fn)
{
    std::shared_ptr<Elsewhere> elsewhere;
    if (context && context->thread() != m_home) {
        elsewhere = std::make_shared<Elsewhere>();
        elsewhere->context = context;
        const std::weak_ptr<Elsewhere> watched = elsewhere;
        elsewhere->watch = QObject::connect(context, &QObject::destroyed, [watched] {
            if (const std::shared_ptr<Elsewhere> shot = watched.lock()) {
                const std::lock_guard<std::mutex> lock(shot->mutex);
                shot->gone = true;
            }
        });
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_shots.push_back(Shot{m_now + qMax(0, ms), m_nextOrder++, context != nullptr,
                           elsewhere ? nullptr : context, std::move(fn), std::move(elsewhere)});
}

int ManualClock::pendingSingleShots() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_shots.size());
}

void ManualClock::detach(ManualClockTimer *timer)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_timers.erase(std::remove(m_timers.begin(), m_timers.end(), timer), m_timers.end());
}

void ManualClock::fireElsewhere(Shot &shot)
{
    const auto ran = std::make_shared<QSemaphore>();
    {
        Elsewhere &elsewhere = *shot.elsewhere;
        const std::lock_guard<std::mutex> lock(elsewhere.mutex);
        if (elsewhere.gone)
            return;
        // Posted under the lock the context's destruction takes to mark the shot gone, so the
        // context still exists; should it die before running the call, it drops the call with
        // its other posted events. Either way the call's last copy goes, and with it the release.
        const std::shared_ptr<void> release(nullptr, [ran](void *) { ran->release(); });
        auto call = [fn = std::move(shot.fn), watch = elsewhere.watch, release] {
            QObject::disconnect(watch);
            fn();
        };
        QMetaObject::invokeMethod(elsewhere.context, std::move(call), Qt::QueuedConnection);
    }
    if (!ran->tryAcquire(1, handOverDeadlineMs))
        qWarning("ManualClock: a single-shot handed to its thread did not run within %d ms",
                 handOverDeadlineMs);
    // What the shot posted to this thread arrives now, at the time it fired.
    QCoreApplication::sendPostedEvents();
}

void ManualClock::advance(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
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
        // Callbacks run unlocked: they schedule, and workers may schedule meanwhile.
        if (shotFirst) {
            m_now = qMax(m_now.load(), shot->due);
            Shot fired = std::move(*shot);
            m_shots.erase(shot);
            lock.unlock();
            if (fired.elsewhere)
                fireElsewhere(fired);
            else if (!fired.hasContext || fired.context)
                fired.fn();
            lock.lock();
        } else if (timer) {
            m_now = qMax(m_now.load(), timer->m_due);
            timer->m_due = m_now + qMax(1, timer->m_interval);
            timer->m_order = m_nextOrder++;
            // A copy, so the callback may destroy or restart its own timer.
            const std::function<void()> onTimeout = timer->m_onTimeout;
            lock.unlock();
            onTimeout();
            lock.lock();
        } else {
            break;
        }
    }
    m_now = qMax(m_now.load(), until);
}

/*
 * Builds the clock on Qt: time comes from an elapsed timer started with the clock, timers and
 * single shots from QTimer. One process-wide pointer decides what current() returns; a Scope swaps
 * it and later puts the former value back, so nested scopes must end in the reverse order of their
 * making.
 */
#include "foundation/clock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>
#include <QTimer>

namespace {

class QtClockTimer final : public ClockTimer
{
public:
    explicit QtClockTimer(std::function<void()> onTimeout)
    {
        // The timer is its own context object, so the connection ends with it.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(onTimeout));
    }
    void start(int intervalMs) override { m_timer.start(qMax(0, intervalMs)); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

class SystemClock final : public Clock
{
public:
    SystemClock() { m_elapsed.start(); }

    qint64 nowMs() const override { return m_elapsed.elapsed(); }
    // Cast to unsigned, a negative ms would become a huge wait; it counts as 0.
    void sleepMs(int ms) override { QThread::msleep(static_cast<unsigned long>(qMax(0, ms))); }
    std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<QtClockTimer>(std::move(onTimeout));
    }
    void singleShot(int ms, QObject *context, std::function<void()> fn) override
    {
        QTimer::singleShot(qMax(0, ms), context, std::move(fn));
    }
    QDateTime localDateTime() const override { return QDateTime::currentDateTime(); }

private:
    QElapsedTimer m_elapsed;
};

Clock *g_current = nullptr;

} // namespace

Clock *Clock::system()
{
    static SystemClock clock;
    return &clock;
}

Clock *Clock::current()
{
    // A Scope given null leads to the system clock as well.
    return g_current ? g_current : system();
}

Clock::Scope::Scope(Clock *clock)
    : m_previous(g_current)
{
    g_current = clock;
}

Clock::Scope::~Scope()
{
    g_current = m_previous;
}

QDateTime Clock::localDateTime() const
{
    // Set at the first call and shared by every clock that uses this version. With an anchor of
    // 12:00:00 at 2000 ms, a clock whose nowMs() is 5000 gives 12:00:03.
    static const struct Anchor
    {
        QDateTime wall = QDateTime::currentDateTime();
        qint64 ms = Clock::system()->nowMs();
    } anchor;
    return anchor.wall.addMSecs(nowMs() - anchor.ms);
}

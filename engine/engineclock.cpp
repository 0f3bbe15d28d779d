/*
 * Runs the engine's timers on QTimer and tracks which clock is current. Each scope swaps one
 * shared pointer and later restores it, so nested scopes must end in reverse order. A null pointer
 * selects the Qt clock.
 */
#include "engine/engineclock.h"

#include <QObject>
#include <QTimer>

namespace {

class QtEngineTimer final : public EngineTimer
{
public:
    explicit QtEngineTimer(std::function<void()> onTimeout)
    {
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(onTimeout));
    }
    // A negative interval is raised to 0, so -5 fires on each pass of the event loop.
    void start(int intervalMs) override { m_timer.start(qMax(0, intervalMs)); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }
    int interval() const override { return m_timer.interval(); }

private:
    QTimer m_timer;
};

class QtEngineClock final : public EngineClock
{
public:
    std::unique_ptr<EngineTimer> createTimer(std::function<void()> onTimeout) override
    {
        return std::make_unique<QtEngineTimer>(std::move(onTimeout));
    }
    void singleShot(int ms, QObject *context, std::function<void()> fn) override
    {
        QTimer::singleShot(qMax(0, ms), context, std::move(fn));
    }
};

EngineClock *g_current = nullptr;

} // namespace

EngineClock *EngineClock::system()
{
    // Built on first use and kept until program exit, so objects may hold the pointer.
    static QtEngineClock clock;
    return &clock;
}

EngineClock *EngineClock::current()
{
    return g_current ? g_current : system();
}

EngineClock::Scope::Scope(EngineClock *clock)
    : m_previous(g_current)
{
    g_current = clock;
}

EngineClock::Scope::~Scope()
{
    g_current = m_previous;
}

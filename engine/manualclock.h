#pragma once

#include "engine/engineclock.h"

#include <QPointer>

#include <vector>

class ManualClockTimer;

// An engine clock that moves only when a test advances it. Whatever falls due fires in time order,
// ties in the order they were scheduled, so timed behaviour can be checked without waiting.
class ManualClock final : public EngineClock
{
public:
    ManualClock() = default;
    ~ManualClock() override;
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    std::unique_ptr<EngineTimer> createTimer(std::function<void()> onTimeout) override;
    void singleShot(int ms, QObject *context, std::function<void()> fn) override;

    // Moves time forward by ms milliseconds (0 fires only what is due now).
    void advance(int ms);
    qint64 now() const { return m_now; }
    // Single-shots scheduled and not yet fired (also those whose context is gone).
    int pendingSingleShots() const { return int(m_shots.size()); }

private:
    friend class ManualClockTimer;
    struct Shot
    {
        qint64 due;
        quint64 order;
        bool hasContext;
        QPointer<QObject> context;
        std::function<void()> fn;
    };

    void detach(ManualClockTimer *timer);

    qint64 m_now = 0;
    quint64 m_nextOrder = 0;
    std::vector<Shot> m_shots;
    std::vector<ManualClockTimer *> m_timers;
};

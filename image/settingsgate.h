#pragma once

#include <QElapsedTimer>

#include <functional>

// Measures milliseconds since it was last started, from the steady clock or from a clock a test
// moves by hand.
class SettingsGate
{
public:
    using Clock = std::function<qint64()>;

    explicit SettingsGate(Clock clock = {});

    void start();
    void restart() { start(); }
    qint64 elapsed() const;

private:
    qint64 now() const;

    Clock m_clock;
    QElapsedTimer m_steady;
    qint64 m_start = 0;
};

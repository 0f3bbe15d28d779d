#pragma once

#include <QObject>

#include <deque>

class Clock;

// The delay stage of a modline: holds each value back for the delay time, keeping arrival order.
class Delay : public QObject
{
    Q_OBJECT
public:
    explicit Delay(QObject *parent = nullptr);

    // The owning row writes its delay setting here whenever it caches its parameters.
    void setDelayTime(int ms) { m_delayTime = ms; }
    int delayTime() const { return m_delayTime; }
    int pendingCount() const { return int(m_pending.size()); }

signals:
    void signalDelayedOutput(int value);

public slots:
    // Schedules value for output after the current delay time; every value gets its own timer.
    void slotInputToDealy(int value);
    // Emits the oldest pending value.
    void slotSendOutput();

private:
    Clock *m_clock;
    int m_delayTime = 0;
    std::deque<int> m_pending;
};

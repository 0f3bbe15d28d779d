#pragma once

#include <QObject>
#include <QQueue>

class Clock;

// Delay line of one latch, living on the latch's own thread: every value comes back 100 ms
// after it went in, in the order the values went in.
class LatcherWorker : public QObject
{
    Q_OBJECT

public:
    // The clock is the latch's; the worker schedules on it from its own thread.
    explicit LatcherWorker(Clock *clock);

signals:
    void signalSendLatchedValue(int val);

public slots:
    void slotProcessInput(int val);
    void slotDelayInput();

private:
    Clock *m_clock;
    QQueue<int> m_values;
};

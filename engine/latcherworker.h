#pragma once

#include <QObject>
#include <QQueue>

// Delay line of one latch, living on the latch's own thread: every value comes back 100 ms
// after it went in, in the order the values went in.
class LatcherWorker : public QObject
{
    Q_OBJECT

public:
    LatcherWorker();

signals:
    void signalSendLatchedValue(int val);

public slots:
    void slotProcessInput(int val);
    void slotDelayInput();

private:
    QQueue<int> m_values;
};

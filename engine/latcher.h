#pragma once

#include <QObject>
#include <QThread>

class LatcherWorker;

// A latch of a key cooker: while held, every value fed in comes back about 100 ms later, so the
// value from just before a release can be kept. The delay runs on a thread of the latch's own,
// from construction to destruction, timed by the clock current at construction.
class Latcher : public QObject
{
    Q_OBJECT

public:
    explicit Latcher(QObject *parent = nullptr);
    ~Latcher() override;

    bool isHeld() const { return m_held; }
    void setHeld(bool held) { m_held = held; }

    // Feeds one value tagged with the modline it came from; ignored while not held.
    void processInput(int value, int modlineIndex);

signals:
    void signalProcessInput(int val);
    void signalReturnValue(int val, int modlineNum);

public slots:
    void slotReceiveLatchedValue(int val);

private:
    QThread m_thread;
    bool m_held = false;
    int m_modlineIndex = 0;
    LatcherWorker *m_worker = nullptr;   // deleted on its own thread when that thread finishes
};

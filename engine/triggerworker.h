#pragma once

#include <QObject>
#include <QString>

class Clock;

// The one-shot clock of one trigger kind, living on that kind's thread. Every start carries a
// run number that comes back with the timeout, so the trigger can tell a late answer of an
// aborted or restarted clock from the answer it waits for.
class TriggerWorker : public QObject
{
    Q_OBJECT

public:
    // The clock is the trigger's; the worker schedules on it from its own thread.
    TriggerWorker(const QString &kind, Clock *clock);

    QString kind() const { return m_kind; }

signals:
    void signalSendTriggerTimeout(int run);

public slots:
    void slotStartTriggerClock(int timeout, QString type, int run);
    void slotAbortTriggerClock(QString type);
    void slotReturnTriggerTimeout();

private:
    QString m_kind;
    Clock *m_clock;
    int m_run = 0;
    quint64 m_shot = 0; // the single-shot that still counts; earlier ones are stale
};

#pragma once

#include <QObject>
#include <QString>

class QTimer;

// The one-shot clock of one trigger kind, living on that kind's thread. Every start carries a
// run number that comes back with the timeout, so the trigger can tell a late answer of an
// aborted or restarted clock from the answer it waits for.
class TriggerWorker : public QObject
{
    Q_OBJECT

public:
    explicit TriggerWorker(const QString &kind);

    QString kind() const { return m_kind; }

signals:
    void signalSendTriggerTimeout(int run);

public slots:
    void slotStartTriggerClock(int timeout, QString type, int run);
    void slotAbortTriggerClock(QString type);
    void slotReturnTriggerTimeout();

private:
    QString m_kind;
    QTimer *m_clock = nullptr;
    int m_run = 0;
};

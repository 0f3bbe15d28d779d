#pragma once

#include <QObject>
#include <QString>
#include <QList>

#include <array>

class Clock;
class QThread;
class TriggerWorker;

// The trigger clocks of one cooker: one one-shot clock per kind ("trig", "fastTrig", "longTrig",
// "dblTrig", "offTrig", "fastTrigLatch", "longTrigLatch", "dblTrigLatch"), each kept by a worker
// on a thread of its own that runs from a start of its kind until the result returns or the
// start is aborted. The owner calls the operations and hears the results as signals. The workers
// time their clocks by the clock current when the trigger was made.
//
// Every run gets a fresh thread and worker: Qt 6.4 leaves objects that live on a restarted
// QThread pointing at the ended thread's storage (a QTimer there crashes on its next start).
class Trigger : public QObject
{
    Q_OBJECT

public:
    enum Kind {
        Trig,
        FastTrig,
        LongTrig,
        DblTrig,
        OffTrig,
        FastTrigLatch,
        LongTrigLatch,
        DblTrigLatch,
        KindCount
    };

    explicit Trigger(QObject *parent = nullptr);
    ~Trigger() override;

    void trigger();
    void fastTrigger();
    void longTrigger();
    void longTriggerAbort();
    void offTrigger();
    void fastTriggerLatch();
    void longTriggerLatch();
    void longTriggerLatchAbort();
    void dblTrigger();
    void dblTriggerLatch();

    static QString kindName(Kind kind);
    static int clockMs(Kind kind);
    // Whether the kind's thread runs now (it runs only while its clock is wanted).
    bool isKindRunning(Kind kind) const;

signals:
    void signalTriggerReturn();
    void signalFastTriggerReturn();
    void signalLongTriggerReturn();
    void signalDblTriggerReturn();
    void signalOffTriggerReturn();
    void signalFastTriggerLatchReturn();
    void signalDblTriggerLatchReturn();
    void signalLongTriggerLatchReturn();

public slots:
    void slotTriggerReturn(int run);
    void slotFastTriggerReturn(int run);
    void slotLongTriggerReturn(int run);
    void slotDblTriggerReturn(int run);
    void slotOffTriggerReturn(int run);
    void slotFastTriggerLatchReturn(int run);
    void slotDblTriggerLatchReturn(int run);
    void slotLongTriggerLatchReturn(int run);

private:
    struct Clock
    {
        QThread *thread = nullptr;         // the running thread of the kind, or null
        TriggerWorker *worker = nullptr;   // lives on that thread and is deleted there as it ends
        int run = 0;                       // number of the start the trigger waits for
        bool pending = false;
    };

    void startClock(Kind kind);
    void startThread(Kind kind);
    // Joins and deletes a thread that has finished.
    void reapThread(QThread *thread);
    void abortClock(Kind kind);
    void quitThread(Kind kind);
    // True when the timeout belongs to the pending start of the kind; ends that start.
    bool acceptReturn(Kind kind, int run);
    void doubleTrigger(Kind kind, bool &armed);

    ::Clock *const m_time; // what every worker's clock runs on
    std::array<Clock, KindCount> m_clocks;
    QList<QThread *> m_threads;   // owned: every thread not yet joined, running or winding down
    bool m_dblArmed = false;
    bool m_dblLatchArmed = false;
};

// One action's wait for the MIDI system: every open inside a budget ends its wait by the budget's
// deadline, the earliest of nested budgets holds, and a budget binds only its own thread and scope.
#include "device/midi/midiport.h"

#include <QtTest>

#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

class tst_MidiWaitBudget : public QObject
{
    Q_OBJECT

private slots:
    void earliestDeadlineHolds();
};

void tst_MidiWaitBudget::earliestDeadlineHolds()
{
    const Clock::time_point far = Clock::now() + std::chrono::hours(1);
    // No budget: an open waits as long as it would.
    QCOMPARE(MidiWaitBudget::deadline(far), far);
    Clock::time_point outerEnd;
    {
        MidiWaitBudget outer(250);
        outerEnd = MidiWaitBudget::deadline(far);
        QVERIFY(outerEnd < far);
        QVERIFY(outerEnd <= Clock::now() + std::chrono::milliseconds(250));
        // An open whose own wait ends sooner keeps it.
        const Clock::time_point soon = Clock::now();
        QCOMPARE(MidiWaitBudget::deadline(soon), soon);
        {
            // A nested budget cannot lend more time than the one around it has left...
            MidiWaitBudget longer(100000);
            QCOMPARE(MidiWaitBudget::deadline(far), outerEnd);
            // ...and a shorter one holds inside it.
            MidiWaitBudget shorter(0);
            QVERIFY(MidiWaitBudget::deadline(far) < outerEnd);
        }
        QCOMPARE(MidiWaitBudget::deadline(far), outerEnd);
        // Another thread's opens are not this action's.
        Clock::time_point elsewhere;
        std::thread([&] { elsewhere = MidiWaitBudget::deadline(far); }).join();
        QCOMPARE(elsewhere, far);
    }
    QCOMPARE(MidiWaitBudget::deadline(far), far);
}

QTEST_GUILESS_MAIN(tst_MidiWaitBudget)
#include "tst_midiwaitbudget.moc"

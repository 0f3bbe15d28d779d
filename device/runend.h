#pragma once

#include "foundation/clock.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

namespace RunEndTexts {
// A store that could not be written at the end: %1 is its file (one a line).
inline constexpr char storeNotSaved[] =
    "The editor could not save its own settings to\n%1.\n"
    "The choices of this run, such as the last selected preset,\n"
    "are not kept for the next start.";
} // namespace RunEndTexts

class MidiDeviceManager;
class QObject;
class QSettings;
class QWidget;

// The end of a program's run, as both editors end it. It runs once, whatever asks for it first
// (the main window's close, Quit, the relaunch after a firmware update, a window closed after
// it), and ends the event loop itself: Qt's rule that the loop ends with the last window leaves
// a program running while a dialog or a tool window still stands, with the data folder's lock
// held. Quit runs it before Qt closes any window: Qt closes them in an order of its own, and the
// firmware update window's close after "Done" would start a new copy if it came first. In order:
//
// 1. what is still to be saved is written, while every window still shows (a failure is told
//    at once, in a window the user sees);
// 2. every output the program holds leaves what it queued, side by side and within one
//    deadline (note-offs for a host as much as the last settings for the controller), with
//    every window of the program hidden meanwhile if anything is queued;
// 3. the controller's ports close without announcing it, so nothing else reacts and nothing
//    sent afterwards reaches the controller;
// 4. the program's last steps (the Advanced Editor switches to standalone mode and stores it);
// 5. whatever those queued leaves within what is left of the deadline, and every port closes;
// 6. the stores are synced to their files (what cannot be written is told);
// 7. every window hides, the caller's last step runs (the relaunch starts the new copy here,
//    once this run has let go of the files and the controller) and the event loop ends.
class RunEnd
{
public:
    struct Steps
    {
        // Step 1.
        std::function<void()> savePending;
        // Every manager that may hold an output, the controller's included.
        std::function<QList<MidiDeviceManager *>()> outputs;
        // The program's windows without a parent (the key windows); those below the main
        // window are found by themselves.
        std::function<QList<QWidget *>()> otherWindows;
        // Step 4: runs right after the controller's ports closed.
        std::function<void()> afterControllerClosed;
        // Step 6: the platform settings stores the program writes, and the writers that put
        // values into the first of them from another thread (flushed first; false when a value
        // could not be written).
        std::function<QList<QSettings *>()> stores;
        std::function<bool()> flushStoreWriters;
        // Shows a failure to the user at once (the window's message dialog); its text is logged
        // too.
        std::function<void(const QString &text)> tell;
        // Ends the event loop; the program's launcher does it, tests record it.
        std::function<void()> endEventLoop;
    };

    // `window` is the main window, `controller` the controller's manager; the end's deadline runs
    // on the clock current when it is made.
    RunEnd(QWidget *window, MidiDeviceManager *controller, Steps steps);
    ~RunEnd();
    RunEnd(const RunEnd &) = delete;
    RunEnd &operator=(const RunEnd &) = delete;

    // Runs the end unless it has run or is running (then false, and nothing happens). `last`
    // runs just before the event loop is asked to end.
    bool run(const std::function<void()> &last = {});
    // From the first step on: what would still act on the run (a window closed after the main
    // one, a dialog that would send) does nothing.
    bool begun() const { return m_state != State::Running; }
    // Steps 1 to 6 are under way: a failure met now can still be shown in a window.
    bool ending() const { return m_state == State::Ending; }

    // Every window of the program that is shown: the main window, the windows below it and the
    // other windows the steps name.
    QList<QWidget *> shownWindows() const;

private:
    enum class State { Running, Ending, Ended };
    void hideWindows();
    void syncStores();

    QPointer<QWidget> m_window;
    MidiDeviceManager *m_controller;
    Steps m_steps;
    Clock *const m_clock = Clock::current();
    State m_state = State::Running;
    // Runs the end as the application is asked to quit.
    std::unique_ptr<QObject> m_quitWatch;
};

#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include <functional>
#include <memory>

class Clock;
class QAbstractButton;
class MainWindow;
class Modline;
class MidiDeviceManager;
class MidiInPort;
class MidiOutPort;
class QAction;
class QMenu;
class QSettings;
class SimController;

namespace AppTest {

// A fresh, empty home for one test: HOME, XDG_CONFIG_HOME and XDG_DATA_HOME point into a new
// temporary folder (with an empty Desktop folder), so the settings store and the data folder
// start empty. The previous home's files are removed when the next one takes over.
class FreshHome
{
public:
    FreshHome();
    ~FreshHome();

    // Points the environment and the settings store at this home again, after a later home
    // took over (a window kept across tests finds its files here).
    void activate();

    QString path() const { return m_dir.path(); }
    QString desktop() const { return path() + QStringLiteral("/home/Desktop"); }

private:
    QTemporaryDir m_dir;
};

// The main window's settings store as the program opens it.
std::unique_ptr<QSettings> store();

// Builds the main window while a message handler records every line; `connectWarnings`
// receives the lines that report a failed connection, `lines` every line.
std::unique_ptr<MainWindow> buildWindow(QStringList *connectWarnings = nullptr, QStringList *lines = nullptr);

// Shows or hides a key or nav pad window's LED and display settings with the switch in the
// window, which toggles them; `nowShown` holds whether they are shown and follows.
void showDisplaySettings(QAbstractButton *toggle, bool shown, bool *nowShown);

// The menu with this title in the window's menu bar, or nullptr.
QMenu *menu(MainWindow *window, const QString &title);
// The item with this text in the menu or its submenus, or nullptr.
QAction *menuItem(QMenu *menu, const QString &text);
QAction *menuItem(MainWindow *window, const QString &menuTitle, const QString &text);

// One window kept across the tests of a program that need no window of their own, built in a
// home of its own the first time it is asked for (dialogs closed as they come; failed
// connections logged). Tests in between make homes of their own and leave the environment
// pointing at them: every get() points it back at the shared window's home. A window costs
// seconds under the sanitizers, so a program builds one of its own only where the test is
// about what a start does with stored state, or leaves the window unusable.
class SharedWindow
{
public:
    // The window reads `clock` (when given) for its whole life; the clock must outlive it.
    explicit SharedWindow(Clock *clock = nullptr);
    ~SharedWindow();

    MainWindow *get();
    // The window goes, then its home; for cleanupTestCase.
    void reset();

    // What its construction left: every line logged, the lines that report a failed connection,
    // and the texts of the dialogs closed meanwhile.
    QStringList constructionLines() const { return m_lines; }
    QStringList connectWarnings() const { return m_connectWarnings; }
    QStringList constructionDialogs() const { return m_dialogs; }
    // Its home, once built.
    const FreshHome *home() const { return m_home.get(); }

private:
    Clock *m_clock;
    std::unique_ptr<FreshHome> m_home;
    std::unique_ptr<MainWindow> m_window;
    QStringList m_lines;
    QStringList m_connectWarnings;
    QStringList m_dialogs;
};

// Sends the controller a message of no meaning behind everything `device` has queued and waits
// up to `timeoutMs` until it arrives: once it has, so has all that went before it. Waiting for
// the stream to stand still is not enough: the controller's MIDI library hands bytes over only
// when an event ends a SysEx message, so control changes (hosted mode's LEDs) at the end of a
// chunk keep the SysEx before them back until the next message arrives. The position in the
// controller's main stream just after the message (its end, with a warning, on a time-out).
int controllerSettled(MidiDeviceManager *device, const SimController &sim, int timeoutMs);

// For a connection another program makes (the window cannot wait for it): sends a probe (a short
// message of the status's kind and the number d1) again until `holder` hears it, 5 s at most;
// from then on that connection carries what is sent after the probe. The caller picks a probe
// none of its counters counts.
bool probeUntilHeard(MidiDeviceManager *holder, uchar status, uchar d1,
                     const std::function<void()> &sendProbe);
// The same for a connection the test's own reader makes to a port of the program's: sends a
// probe again until `heard` holds, 5 s at most.
bool probeUntilRead(const std::function<void()> &sendProbe, const std::function<bool()> &heard);

// Aims a hosted key row at a MIDI port with a control change, as the user sets one in the key
// window: its switch on or off, destination "CC", the port picked in its device menu.
void aimRow(Modline *row, bool enabled, const QString &device);

// Counted streams, for tests that count what arrives: message n (0 <= n < 16384) is a control
// change on channel 1 that no other n gives (controller n / 128, value n % 128).
QByteArray countedMessage(int n);
// Empty when `seen` holds exactly the messages first .. first + count - 1 of a counted stream,
// each in a message of its own (on JACK: an event of its own), in order; else what differs.
QString countedStreamDifference(const QList<QByteArray> &seen, int first, int count);

// A client that offers the "Trevalon Share" port in both directions while it lives, as a
// virtual-port driver would.
class SharePort
{
public:
    SharePort();
    ~SharePort();
    bool open(QString *error);

private:
    std::unique_ptr<MidiInPort> m_in;
    std::unique_ptr<MidiOutPort> m_out;
};

// The start-mode table: the stored "previousMode" values, each with the share port offered
// or not, and the mode the window starts in. `checkStartMode` starts a window for the current
// row in a fresh home and checks the mode throughout the window.
void addStartModeRows(bool sharePort);
void checkStartMode();

} // namespace AppTest

#pragma once

#include "tests/program/programfiles.h"
#include "tests/support/xdesktop.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

class ProgramRun;
class ProgramWindow;
class SimController;

// Files a user of the Advanced Editor would have made in earlier sessions, and what the programs
// build from them (the files themselves: programfiles.h).
namespace ProgramSession {

// A setlist file naming `names` from the first position on, the rest "[EMPTY]".
QJsonObject setlistFile(const QStringList &names);
// Hosted presets whose every modline sends to "Trevalon Share".
QJsonObject allToSharePort(QJsonObject presets);

// Waits until the controller has received nothing new for a moment; the bytes received by then.
qsizetype settled(SimController &controller);
// The user clicks the window's send button once the controller has settled: `arrived` holds
// the SysEx messages the controller received after the click. False when the click could not be
// made or fewer than `count` messages arrived within 10 s.
bool sendClicked(SimController &controller, ProgramWindow &window, QList<QByteArray> *arrived, int count = 2);
// The user closes the window: true once the program has ended with code 0 within 20 s and
// without a sanitizer report; else false with what went wrong in `why`.
bool closedCleanly(ProgramWindow &window, ProgramRun &program, QString *why);
// What the Advanced Editor's composer sends for the setlist `names` (presets as the data folder's
// "presets.json" holds them) with the settings file `settings`: the settings block, then the image.
QList<QByteArray> composedSetlist(const QString &dataFolder, const QStringList &names, const QJsonObject &settings);
// What the Basic Editor's composer sends for its preset file: the settings block, then the image.
QList<QByteArray> composedBasicPresets(const QString &presetFile);

} // namespace ProgramSession

// What every test of a built program runs on: the MIDI bench, an X server of its own and the
// desktop acting on it. The preset compiler's diagnostics are dropped: the tests read none.
class ProgramBench
{
public:
    // False with the reason in `why` when any part is missing.
    bool start(QString *why);
    QString display() const { return m_xvfb.display(); }
    XDesktop &desktop() { return *m_desktop; }

private:
    XvfbServer m_xvfb;
    std::unique_ptr<XDesktop> m_desktop;
};

// A program's main window seen through X: found by its title, clicked at the positions of its
// fixed form, asked to close, pinged, and its connection indicator read from the screen.
class ProgramWindow
{
public:
    struct Form
    {
        QString title;
        int width = 0;            // in the form's own pixels; the program scales them on screen
        QPoint sendButton;        // centre of the button that sends to the controller
        QRect indicator;          // the connection indicator
    };
    // The Advanced Editor's and the Basic Editor's forms.
    static const Form advanced;
    static const Form basic;
    // The Advanced Editor's mode button.
    static constexpr QPoint advancedModeButton{359, 58};

    ProgramWindow(XDesktop &desktop, const ProgramRun &program, const Form &form);

    // Waits at most `timeoutMs` for the window to appear and answer a ping; false when it does not.
    bool find(int timeoutMs = 60000);
    // A click at a point of the form.
    bool click(QPoint formPoint);
    bool clickSend() { return click(m_form.sendButton); }
    // The indicator shows the connected state: green text, which no other state uses.
    bool showsConnected();
    // The window manager's close request.
    bool close();
    // Milliseconds the program took to answer a ping, -1 when it did not within `timeoutMs`.
    int ping(int timeoutMs = 1000);
    // Pings this window and `other` at once: the milliseconds each took to answer, -1 for one
    // that did not within `timeoutMs`.
    std::pair<int, int> pingBeside(const ProgramWindow &other, int timeoutMs);

private:
    XDesktop &m_desktop;
    const ProgramRun &m_program;
    Form m_form;
    unsigned long m_window = 0;
    double m_scale = 1.0;
};

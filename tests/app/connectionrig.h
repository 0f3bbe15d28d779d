#pragma once

#include "tests/app/apptestsupport.h"
#include "tests/support/launchrecorder.h"
#include "tests/support/manualclock.h"
#include "tools/simcontroller/simcontroller.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class MainWindow;
class MidiDeviceManager;
class ModalCloser;
class QPushButton;

// What the window's connection and firmware tests share, one per test: a fresh home, the
// simulated controller, the window on a clock that runs in real time plus the test's jumps, the
// relaunch recorder, and what the controller's manager reports.
class ConnectionRig : public QObject
{
    Q_OBJECT

public:
    ConnectionRig();
    // The window goes first, then the controller; JACK is given a moment after both.
    ~ConnectionRig() override;

    bool startSimulator(SimController::Mode mode, std::array<unsigned char, 3> firmware,
                        unsigned char pid = 11);
    // Builds the window (message boxes closed as they come) and waits until the controller's
    // ports are open; false if they do not open within 10 s. The version poll ticks only as the
    // test moves the clock.
    bool startEditor();
    // Builds the window only; the test answers the boxes itself.
    void buildWindow();
    // One poll tick a (virtual) second after the last, then a moment of real time for MIDI.
    void tick();
    // Ticks until `done` holds or `seconds` of real time have passed.
    bool tickUntil(const std::function<bool()> &done, int seconds = 30);

    QString console() const;
    QString statusLog() const;
    QPushButton *button(const char *name) const;
    MidiDeviceManager *device() const;

    std::unique_ptr<ManualClock> clock;
    std::unique_ptr<AppTest::FreshHome> home;
    std::unique_ptr<SimController> sim;
    std::unique_ptr<ModalCloser> closer;
    std::unique_ptr<MainWindow> window;
    LaunchRecorder *launcher = nullptr;
    // Each firmware report of the controller's manager (true: a match) and each console text.
    QList<bool> detected;
    QStringList consoleTexts;
};

// The base of the connection and firmware test programs: they need the MIDI bench, and each test
// gets a rig of its own. Qt Test finds these slots through the derived program's meta-object.
class ConnectionRigTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

protected:
    std::unique_ptr<ConnectionRig> m_rig;
};

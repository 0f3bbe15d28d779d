/*
 * Runs a main window against a simulated controller for one test, and moves the window's clock by
 * hand. A test calls startSimulator(), then startEditor(), which waits for the connection, and
 * then tick() or tickUntil(). The accessors reach through the window, so they need it built.
 * ConnectionRigTest makes a new rig before each test and drops it afterwards.
 */
#include "tests/app/connectionrig.h"

#include "app/Mainwindow.h"
#include "device/deviceconstants.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"
#include "foundation/clock.h"
#include "tests/support/modalcloser.h"
#include "tests/support/testenv.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

ConnectionRig::ConnectionRig()
    : clock(std::make_unique<ManualClock>(ManualClock::Base::RealTime))
    , home(std::make_unique<AppTest::FreshHome>())
{
}

ConnectionRig::~ConnectionRig()
{
    // The clock is not reset here: as a member it outlives this body, and so the window that reads
    // it.
    window.reset();
    closer.reset();
    sim.reset();
    home.reset();
    QTest::qWait(100);
}

bool ConnectionRig::startSimulator(SimController::Mode mode, std::array<unsigned char, 3> firmware,
                                   unsigned char pid)
{
    sim = std::make_unique<SimController>();
    SimController::Identity identity;
    identity.pid = pid;
    identity.firmwareVersion = firmware;
    // Identity and mode are set before the start, so the controller has them from its first
    // message.
    sim->setIdentity(identity);
    sim->setMode(mode);
    QString error;
    if (!sim->start(&error)) {
        qWarning() << "simulator:" << error;
        return false;
    }
    return true;
}

void ConnectionRig::buildWindow()
{
    {
        const Clock::Scope scope(clock.get());
        window = std::make_unique<MainWindow>();
    }
    auto recorder = std::make_unique<LaunchRecorder>();
    // The window owns the recorder; this plain pointer is valid only as long as the window keeps
    // it.
    launcher = recorder.get();
    window->launcher = std::move(recorder);
    MidiDeviceManager *dm = device();
    // Connected once the window is built: reports made during its construction are not in the
    // lists.
    connect(dm, &MidiDeviceManager::signalFirmwareDetected, this,
            [this](MidiDeviceManager *, bool match) { detected << match; });
    connect(dm, &MidiDeviceManager::signalFwConsoleMessage, this,
            [this](QString text) { consoleTexts << text; });
}

bool ConnectionRig::startEditor()
{
    // Made before the window, so that boxes opened during construction are closed too.
    closer = std::make_unique<ModalCloser>();
    buildWindow();
    MidiDeviceManager *dm = device();
    return QTest::qWaitFor([dm] { return dm->isInputOpen() && dm->isOutputOpen() && dm->pollingStatus(); },
                           10000);
}

void ConnectionRig::tick()
{
    // The poll timer runs on the test's clock; restarted, it ticks once as the clock moves.
    device()->pollTimer()->start(DeviceConstants::pollIntervalMs);
    clock->advance(DeviceConstants::pollIntervalMs);
    // A real event loop: QTest::qWait sleeps between its passes, which would starve the output
    // queue's 1 ms timer.
    QEventLoop loop;
    QTimer::singleShot(25, &loop, &QEventLoop::quit);
    loop.exec();
}

bool ConnectionRig::tickUntil(const std::function<bool()> &done, int seconds)
{
    // Counts real time, not the test's clock. A tick takes at least 25 ms, so 30 seconds allow
    // 1200 ticks at most.
    QDeadlineTimer deadline(seconds * 1000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        tick();
    }
    return true;
}

QString ConnectionRig::console() const
{
    return window->fwUpdateWindow->findChild<QTextEdit *>(QStringLiteral("console"))->toPlainText();
}

QString ConnectionRig::statusLog() const
{
    return window->troubleshootWindow->findChild<QTextEdit *>(QStringLiteral("statusWindow"))
        ->toPlainText();
}

QPushButton *ConnectionRig::button(const char *name) const
{
    return window->fwUpdateWindow->findChild<QPushButton *>(QLatin1String(name));
}

MidiDeviceManager *ConnectionRig::device() const
{
    return window->deviceManager;
}

void ConnectionRigTest::initTestCase()
{
    QString why;
    // A failure here makes Qt Test skip the program's tests.
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
}

void ConnectionRigTest::init()
{
    m_rig = std::make_unique<ConnectionRig>();
}

void ConnectionRigTest::cleanup()
{
    // Qt Test calls this after a failed test too, so no rig reaches the next one.
    m_rig.reset();
}

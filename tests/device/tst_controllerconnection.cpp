// The steps both editors take as the controller's ports come, move and go: the ports opened
// through the window's own function, the manager's naming and polling, a firmware update waiting
// for a reboot or for the bootloader, and what the update and troubleshooting windows are told.
#include "device/controllerconnection.h"
#include "device/controllerports.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"
#include "device/zel_ports.h"
#include "tests/device/fakemidibackend.h"
#include "tests/device/managerstate.h"

#include <QTextEdit>
#include <QtTest>

// Drives a ControllerConnection over a real MidiDeviceManager, whose ports come from a fake MIDI
// system, and over the real update and troubleshooting windows. A test announces a port as
// appeared, moved or gone; the connection answers through the reactions given to it, and the open
// reaction passes the request on to the manager. The outcome is read back from the manager's
// state, from the step log and from the text of the two windows. Qt Test runs init and cleanup
// around each data row, so no state carries over from one row to the next.
class tst_ControllerConnection : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void controllerPortNames_data();
    void controllerPortNames();
    void outputAppeared_data();
    void outputAppeared();
    void refusedOutputChangesNothing();
    void inputAppeared_data();
    void inputAppeared();
    void bootloaderInstallWaitsForItsPort();
    void portMovedOpensAgain();
    void heldPortReportedAgain_data();
    void heldPortReportedAgain();
    void portGone_data();
    void portGone();

private:
    // The manager on a list of the fake system's ports, whose raw names are given (the list
    // names "Trevalon" the control surface).
    void listPorts(const QStringList &raw);
    // Builds the connection on first use, so a test can prepare the manager's state beforehand.
    ControllerConnection &connection();
    QString updateConsole() const;
    QString statusLog() const;

    // Declared ahead of the ports and the manager, which are given its address: members are
    // destroyed in reverse order, so it outlives them.
    FakeMidiBackend m_midi;
    std::unique_ptr<ZEL_Ports> m_ports;
    std::unique_ptr<MidiDeviceManager> m_manager;
    std::unique_ptr<fwUpdate> m_updateWindow;
    std::unique_ptr<troubleshoot> m_troubleshooter;
    std::unique_ptr<ControllerConnection> m_connection;
    // Read when an open is requested, not when the connection is built, so a test may change it
    // halfway through.
    bool m_refuse = false;
    QStringList m_steps; // the window's side: opens, the indicator's detected and lost
};

void tst_ControllerConnection::init()
{
    m_updateWindow = std::make_unique<fwUpdate>(nullptr, QStringLiteral("Trevalon"), QString());
    m_troubleshooter =
        std::make_unique<troubleshoot>(nullptr, QStringLiteral("Trevalon"), QString());
    m_refuse = false;
    m_steps.clear();
    // The order fixes the indexes used in the tests: 0 is the control surface, 1 is TVCOM and 2 is
    // the bootloader.
    listPorts({QStringLiteral("Trevalon"), QStringLiteral("TVCOM"),
               QStringLiteral("Trevalon Bootloader")});
}

void tst_ControllerConnection::cleanup()
{
    // Users go before what they use: the connection was given plain pointers to the manager and
    // both windows, and the manager one to the ports.
    m_connection.reset();
    m_manager.reset();
    m_ports.reset();
    m_troubleshooter.reset();
    m_updateWindow.reset();
}

void tst_ControllerConnection::listPorts(const QStringList &raw)
{
    // The connection is tied to the manager it was built with, so it must go before the manager is
    // replaced; the next call of connection() builds one for the new manager.
    m_connection.reset();
    m_manager.reset();
    // Both directions get the same list, so one index is good for a port's input and its output.
    m_midi.inputs = raw;
    m_midi.outputs = raw;
    m_ports = std::make_unique<ZEL_Ports>(nullptr, &m_midi);
    m_manager = std::make_unique<MidiDeviceManager>(nullptr, 11, QStringLiteral("Trevalon"),
                                                    m_ports.get(), &m_midi);
    // Polling starts out stopped, so a test that later finds it running knows that the port's
    // arrival started it.
    m_manager->slotStopPolling(QStringLiteral("test"));
}

// One connection per test, as a window keeps one for its life.
ControllerConnection &tst_ControllerConnection::connection()
{
    if (m_connection)
        return *m_connection;
    ControllerConnection::Reactions reactions;
    // Stands in for the window's own open function. The request is logged before the refusal is
    // considered, so a refused open still shows in m_steps while the manager is left untouched.
    reactions.open = [this](const QString &name, bool input, int index) {
        m_steps << QStringLiteral("open %1 %2").arg(input ? "in" : "out", name);
        if (m_refuse)
            return false;
        return input ? m_manager->slotUpdatePortIn(index) : m_manager->slotUpdatePortOut(index);
    };
    reactions.detected = [this] { m_steps << QStringLiteral("detected"); };
    reactions.lost = [this] { m_steps << QStringLiteral("lost"); };
    // The three bytes are the firmware version that inputAppeared later expects to find in the
    // manager. QByteArray reads the literal up to its first zero byte, so a version containing a
    // zero would need an explicit length.
    m_connection = std::make_unique<ControllerConnection>(
        m_manager.get(), m_updateWindow.get(), m_troubleshooter.get(), QByteArray("\x01\x02\x03"),
        std::move(reactions));
    return *m_connection;
}

QString tst_ControllerConnection::updateConsole() const
{
    // The lookup goes by object name and its result is used unchecked, so the name here must match
    // the one the window gives its text field.
    return m_updateWindow->findChild<QTextEdit *>(QStringLiteral("console"))->toPlainText();
}

QString tst_ControllerConnection::statusLog() const
{
    return m_troubleshooter->findChild<QTextEdit *>(QStringLiteral("statusWindow"))->toPlainText();
}

void tst_ControllerConnection::controllerPortNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("controller");
    QTest::newRow("control surface") << "Trevalon Control Surface" << true;
    QTest::newRow("old firmware") << "TVCOM" << true;
    QTest::newRow("bootloader") << "Trevalon Bootloader" << true;
    // Shares its first word with two controller ports, so a match on the beginning of the name
    // would wrongly accept it. The next two rows rule out a partial and a case-blind match.
    QTest::newRow("expander") << "Trevalon Expander" << false;
    QTest::newRow("name cut short") << "Trevalon Control" << false;
    QTest::newRow("other case") << "tvcom" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_ControllerConnection::controllerPortNames()
{
    QFETCH(QString, name);
    QFETCH(bool, controller);
    QCOMPARE(ControllerPorts::isController(name), controller);
}

void tst_ControllerConnection::outputAppeared_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("index");
    // The number of polling cycles still to be skipped, before and after the output opens. A count
    // of 1 ends at 0 whichever controller port appears, and a count of 0 stays at 0.
    QTest::addColumn<int>("skipBefore");
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<int>("skipAfter");
    QTest::newRow("control surface") << "Trevalon Control Surface" << 0 << 1 << "Trevalon" << 0;
    // The bootloader installation skips the old firmware's first version request.
    QTest::newRow("old firmware, a request to skip") << "TVCOM" << 1 << 1 << "TVCOM" << 0;
    QTest::newRow("old firmware, none to skip") << "TVCOM" << 1 << 0 << "TVCOM" << 0;
    // The manager takes the plain device name here as for the control surface; of these ports,
    // only TVCOM gives its own name to the device.
    QTest::newRow("bootloader") << "Trevalon Bootloader" << 2 << 1 << "Trevalon" << 0;
}

void tst_ControllerConnection::outputAppeared()
{
    QFETCH(QString, port);
    QFETCH(int, index);
    QFETCH(int, skipBefore);
    QFETCH(QString, deviceName);
    QFETCH(int, skipAfter);
    MidiDeviceManagerState::setFwVerPollSkipConnectCycles(*m_manager, skipBefore);
    QVERIFY(!m_manager->pollingStatus());
    QVERIFY(connection().outputAppeared(port, index));
    // The open is the only step: an output's arrival does not light the indicator, which is left
    // to the input.
    QCOMPARE(m_steps, QStringList({"open out " + port}));
    QVERIFY(connection().holds(port, false));
    // Holding is judged by direction, so an open output does not make the input of the same name
    // count as held.
    QVERIFY(!connection().holds(port, true));
    QCOMPARE(m_manager->outputPortName(), port);
    QCOMPARE(m_manager->deviceName(), deviceName);
    QCOMPARE(m_manager->fwVerPollSkipConnectCycles(), skipAfter);
    QVERIFY(m_manager->pollingStatus());
}

void tst_ControllerConnection::refusedOutputChangesNothing()
{
    m_refuse = true;
    // Starts at 1 so that a cycle spent in spite of the refusal would show up as 0.
    MidiDeviceManagerState::setFwVerPollSkipConnectCycles(*m_manager, 1);
    QVERIFY(!connection().outputAppeared(QStringLiteral("TVCOM"), 1));
    // This is the name the manager carries before any output has opened, although it was
    // constructed with "Trevalon"; a successful open would have made it "TVCOM".
    QCOMPARE(m_manager->deviceName(), QStringLiteral("Trevalon2"));
    QCOMPARE(m_manager->fwVerPollSkipConnectCycles(), 1);
    QVERIFY(!m_manager->pollingStatus());
    QVERIFY(!m_manager->isOutputOpen());
}

void tst_ControllerConnection::inputAppeared_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("index");
    // The states travel as int, and the enum values are cast in each row, because Qt Test requires
    // the streamed type to match the column's type.
    QTest::addColumn<int>("stateBefore");
    QTest::addColumn<int>("stateAfter");
    QTest::addColumn<bool>("refuse");
    QTest::newRow("control surface")
        << "Trevalon Control Surface" << 0 << int(MidiDeviceManager::FwIdle)
        << int(MidiDeviceManager::FwIdle) << false;
    // The update waits for the reboot: the running firmware's port back means it has happened.
    QTest::newRow("control surface after the reboot")
        << "Trevalon Control Surface" << 0 << int(MidiDeviceManager::FwWaitReboot)
        << int(MidiDeviceManager::FwComplete) << false;
    // Only the control surface's return ends the wait. The bootloader and the old firmware may
    // also show up meanwhile, and FwWaitReboot must survive both.
    QTest::newRow("bootloader while the reboot is awaited")
        << "Trevalon Bootloader" << 2 << int(MidiDeviceManager::FwWaitReboot)
        << int(MidiDeviceManager::FwWaitReboot) << false;
    QTest::newRow("old firmware while the reboot is awaited")
        << "TVCOM" << 1 << int(MidiDeviceManager::FwWaitReboot)
        << int(MidiDeviceManager::FwWaitReboot) << false;
    QTest::newRow("refused") << "Trevalon Control Surface" << 0 << int(MidiDeviceManager::FwIdle)
                             << int(MidiDeviceManager::FwIdle) << true;
}

void tst_ControllerConnection::inputAppeared()
{
    QFETCH(QString, port);
    QFETCH(int, index);
    QFETCH(int, stateBefore);
    QFETCH(int, stateAfter);
    QFETCH(bool, refuse);
    m_refuse = refuse;
    MidiDeviceManagerState::setFirmwareUpdateState(*m_manager, stateBefore);
    // True in the refused row as well, so the result does not say that the port opened. It is
    // false when the port is left closed for an awaited bootloader, as
    // bootloaderInstallWaitsForItsPort shows.
    QVERIFY(connection().inputAppeared(port, index));
    // Detection is announced before the open is tried, so it appears even when the open is
    // refused.
    QCOMPARE(m_steps, QStringList({"detected", "open in " + port}));
    QCOMPARE(m_manager->expectedFirmwareVersion(), QByteArray("\x01\x02\x03"));
    QCOMPARE(m_manager->firmwareUpdateState(), stateAfter);
    QCOMPARE(m_manager->isInputOpen(), !refuse);
    QCOMPARE(connection().holds(port, true), !refuse);
    QVERIFY(statusLog().contains(QStringLiteral("Trevalon MIDI port has been detected.")));
    // The two windows differ on a refusal: the status log already reports the detected port, but
    // the update console gets its line only once the input is open.
    QCOMPARE(updateConsole(), refuse ? QString() : QStringLiteral("\nTrevalon Connected\n"));
}

void tst_ControllerConnection::bootloaderInstallWaitsForItsPort()
{
    // A freshly installed bootloader is awaited: the controller's other ports are shown as
    // detected but left closed; its bootloader's port opens.
    MidiDeviceManagerState::setFirmwareUpdateState(*m_manager, MidiDeviceManager::FwInBootloader);
    // Together with FwInBootloader this step makes the manager hold back the other ports:
    // awaitsBootloaderPort is true for TVCOM and false for the bootloader's own port.
    MidiDeviceManagerState::setBootloaderInstallStep(*m_manager,
                                                     MidiDeviceManager::InstallImageSent);
    QVERIFY(m_manager->awaitsBootloaderPort(QStringLiteral("TVCOM")));
    QVERIFY(!connection().inputAppeared(QStringLiteral("TVCOM"), 1));
    QVERIFY(!connection().inputAppeared(QStringLiteral("Trevalon Control Surface"), 0));
    // Nor does a move of those ports open them.
    QVERIFY(!connection().portMoved(QStringLiteral("TVCOM"), true, 1));
    QVERIFY(!connection().portMoved(QStringLiteral("TVCOM"), false, 1));
    // One detection for each of the two arrivals; the two moves add neither a detection nor an
    // open.
    QCOMPARE(m_steps, QStringList({"detected", "detected"}));
    QVERIFY(!m_manager->isInputOpen());
    QVERIFY(!m_manager->awaitsBootloaderPort(QStringLiteral("Trevalon Bootloader")));
    QVERIFY(connection().inputAppeared(QStringLiteral("Trevalon Bootloader"), 2));
    QCOMPARE(m_manager->inputPortName(), QStringLiteral("Trevalon Bootloader"));
    QCOMPARE(m_manager->firmwareUpdateState(), int(MidiDeviceManager::FwInBootloader));
}

void tst_ControllerConnection::portMovedOpensAgain()
{
    const QString port = QString::fromLatin1(ControllerPorts::controlSurface);
    QVERIFY(connection().outputAppeared(port, 0));
    QCOMPARE(m_manager->deviceName(), QStringLiteral("Trevalon"));
    // A failed send closed the output (the input was never opened).
    m_manager->slotCloseMidiOut(true);
    // Another program's port now comes first: the controller's port is opened where it is, and
    // the manager's name and polling stay as they were.
    m_midi.inputs = QStringList({QStringLiteral("Other"), QStringLiteral("Trevalon")});
    m_midi.outputs = m_midi.inputs;
    // Drops the first open at index 0, so that only what the moves cause is compared.
    m_steps.clear();
    // The port went from index 0 to 1 and is held in neither direction, so each move opens it
    // again, this time without a detection.
    QVERIFY(connection().portMoved(port, false, 1));
    QVERIFY(connection().portMoved(port, true, 1));
    QCOMPARE(m_steps, QStringList({"open out " + port, "open in " + port}));
    QCOMPARE(m_manager->outputPortIndex(), 1);
    QCOMPARE(m_manager->inputPortIndex(), 1);
    QCOMPARE(m_manager->deviceName(), QStringLiteral("Trevalon"));
    QVERIFY(m_manager->pollingStatus());
    // A port not held whose open is refused where it is now.
    m_manager->slotCloseMidiIn(true);
    m_refuse = true;
    QVERIFY(!connection().portMoved(port, true, 1));
}

void tst_ControllerConnection::heldPortReportedAgain_data()
{
    QTest::addColumn<bool>("moved");
    QTest::addColumn<bool>("input");
    QTest::newRow("a refresh reports the held output again") << false << false;
    QTest::newRow("a refresh reports the held input again") << false << true;
    QTest::newRow("the held output moved") << true << false;
    QTest::newRow("the held input moved") << true << true;
}

void tst_ControllerConnection::heldPortReportedAgain()
{
    QFETCH(bool, moved);
    QFETCH(bool, input);
    const QString surface = QString::fromLatin1(ControllerPorts::controlSurface);
    QVERIFY(connection().outputAppeared(surface, 0));
    QVERIFY(connection().inputAppeared(surface, 0));
    // Opening an output uses up this count, so finding 1 at the end shows that the output was not
    // taken as new.
    MidiDeviceManagerState::setFwVerPollSkipConnectCycles(*m_manager, 1);
    // Removes the line written when the input opened, so any text found later comes from the
    // repeated report. The status log is compared with a copy instead.
    m_updateWindow->slotClearText();
    const QString statusBefore = statusLog();
    m_steps.clear();
    QSignalSpy connected(m_manager.get(), &MidiDeviceManager::signalConnected);

    // Nothing reopens: no open, no second detection or connection line, and the manager's
    // counting goes on where it was.
    int index = 0;
    if (moved) {
        m_midi.inputs = QStringList({QStringLiteral("Other"), QStringLiteral("Trevalon")});
        m_midi.outputs = m_midi.inputs;
        index = 1;
        // The result is true although nothing is opened, since the port is already held.
        QVERIFY(connection().portMoved(surface, input, index));
    } else if (input) {
        QVERIFY(connection().inputAppeared(surface, index));
    } else {
        QVERIFY(connection().outputAppeared(surface, index));
    }
    QCOMPARE(m_steps, QStringList());
    QVERIFY(m_manager->isInputOpen());
    QVERIFY(m_manager->isOutputOpen());
    QCOMPARE(m_manager->fwVerPollSkipConnectCycles(), 1);
    QCOMPARE(updateConsole(), QString());
    QCOMPARE(statusLog(), statusBefore);
    QCOMPARE(connected.count(), 0);
}

void tst_ControllerConnection::portGone_data()
{
    QTest::addColumn<QString>("gone");
    QTest::addColumn<bool>("input");
    // The last four columns describe the state after the port has gone; both directions of the
    // control surface are open beforehand.
    QTest::addColumn<bool>("inputOpen");
    QTest::addColumn<bool>("outputOpen");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("console");
    const QString surface = QString::fromLatin1(ControllerPorts::controlSurface);
    // Losing the held input closes that direction alone, turns the indicator off and writes to the
    // update console. Losing the held output closes it without either sign.
    QTest::newRow("held input") << surface << true << false << true << QStringList({"lost"})
                                << "\nTrevalon Disconnected\n";
    QTest::newRow("held output") << surface << false << true << false << QStringList() << "";
    // The output's announcement of a port the manager does not hold still says the port is lost.
    QTest::newRow("output not held")
        << "TVCOM" << false << true << true << QStringList({"lost"}) << "";
    QTest::newRow("input not held") << "TVCOM" << true << true << true << QStringList() << "";
}

void tst_ControllerConnection::portGone()
{
    QFETCH(QString, gone);
    QFETCH(bool, input);
    QFETCH(bool, inputOpen);
    QFETCH(bool, outputOpen);
    QFETCH(QStringList, steps);
    QFETCH(QString, console);
    const QString surface = QString::fromLatin1(ControllerPorts::controlSurface);
    // Both directions are opened on the control surface, which makes TVCOM a port the manager does
    // not hold in the last two rows.
    QVERIFY(connection().outputAppeared(surface, 0));
    QVERIFY(connection().inputAppeared(surface, 0));
    m_updateWindow->slotClearText();
    m_steps.clear();
    QSignalSpy connected(m_manager.get(), &MidiDeviceManager::signalConnected);
    connection().portGone(gone, input);
    QCOMPARE(m_steps, steps);
    QCOMPARE(m_manager->isInputOpen(), inputOpen);
    QCOMPARE(m_manager->isOutputOpen(), outputOpen);
    // Polling stops with the output only.
    QCOMPARE(m_manager->pollingStatus(), outputOpen);
    QCOMPARE(updateConsole(), console);
    QCOMPARE(connected.count(), 0); // never connected: nothing to report
}

// The test creates widgets, so the generated main has to supply a QApplication. The moc include
// after it is needed because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_ControllerConnection)
#include "tst_controllerconnection.moc"

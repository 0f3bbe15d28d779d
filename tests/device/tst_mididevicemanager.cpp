// The MIDI device manager as an object: its signal and slot list, the PID name table, and
// opening and closing its ports against an in-memory MIDI system.
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/device/fakemidibackend.h"
#include "tests/support/logcapture.h"
#include "tests/support/metamethods.h"
#include "tests/support/modalcloser.h"

#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

// Builds a real device manager on top of a fake MIDI backend and checks what it reports about
// itself against what the backend actually holds. The tests make their managers on the stack, and
// many share one backend whose port lists are filled once before the first test runs. That backend
// keeps its counters and live ports from test to test, so tests take a snapshot and compare
// differences. Where failures are forced, a test either uses a backend of its own or sets the flag
// back. Each data function supplies the rows for the test of the same name.
class tst_MidiDeviceManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void signalsAndSlotsInOrder();
    void pidNameTable();
    void constructedState();
    void ignoreFirmwareChecksReadAtConstruction();
    void openCloseReports_data();
    void openCloseReports();
    void closeRenewsClient();
    void reopenInputClosesFirstWithoutReport();
    void closingOutputKeepsInputReceiving();
    void portIndexMinusOne();
    void failedOpenReportsAndRefreshes();
    void failedCloseLogsAndReturnsFalse();
    void failedOpenClearsConnectionSilently();
    void missingClientsFailCleanly();
    void virtualPorts_data();
    void virtualPorts();
    void txTimerRunsWhileOutputOpen();
    void updatePidRenames();
    void destructorClosesSilently();
    void errorPopupShowsText();

private:
    // Shared by the tests and outlives every manager they create on the stack. Its creation
    // counters keep growing, so compare them with a value read earlier in the same test, not with
    // a fixed number.
    FakeMidiBackend m_midi;
};

void tst_MidiDeviceManager::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // A default-constructed QSettings takes its location from these two names, so they must be set
    // before the clear below. Clearing keeps a value left by an earlier run from changing how
    // managers are constructed.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments Test"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_mididevicemanager"));
    QSettings().clear();
    // The position in the list is the port index used by the tests: 0 and 1 are the two Trevalon
    // ports and 2 is Synth. With three entries, 7, 9 and 42 lie past the end and serve as indexes
    // that cannot be opened.
    m_midi.inputs = {QStringLiteral("Trevalon"), QStringLiteral("MIDIIN2 (Trevalon)"), QStringLiteral("Synth")};
    m_midi.outputs = {QStringLiteral("Trevalon"), QStringLiteral("MIDIOUT2 (Trevalon)"), QStringLiteral("Synth")};
}

void tst_MidiDeviceManager::signalsAndSlotsInOrder()
{
    // The lists are compared entry by entry, so moving a declaration fails the test just as adding
    // or removing one does. A slot callable with and without its bool, such as slotCloseMidiIn,
    // takes two entries.
    const QStringList expected = {
        "signal signalFeedbackLoopDetected(MidiDeviceManager*)",
        "signal signalFirmwareDetected(MidiDeviceManager*,bool)",
        "signal signalFirmwareMismatch(QString,QString,QString)",
        "signal signalStartPolling(QString)",
        "signal signalStopPolling(QString)",
        "signal signalStopGlobalTimer()",
        "signal signalBootloaderMode(bool)",
        "signal signalConnected(bool)",
        "signal signalFwConsoleMessage(QString)",
        "signal signalFwProgress(int)",
        "signal signalFirmwareUpdateComplete(bool)",
        "signal signalRequestGlobals()",
        "signal signalRestoreGlobals()",
        "signal signalRxSysExBA(QByteArray)",
        "signal signalRxSysEx(std::vector<uchar>*)",
        "signal signalRxMidi_raw(uchar,uchar,uchar,uchar)",
        "signal signalRxMidi_noteOff(uchar,uchar,uchar)",
        "signal signalRxMidi_noteOn(uchar,uchar,uchar)",
        "signal signalRxMidi_polyAT(uchar,uchar,uchar)",
        "signal signalRxMidi_controlChange(uchar,uchar,uchar)",
        "signal signalRxMidi_RPN(uchar,int,int)",
        "signal signalRxMidi_NRPN(uchar,int,int)",
        "signal signalRxMidi_progChange(uchar,uchar)",
        "signal signalRxMidi_aftertouch(uchar,uchar)",
        "signal signalRxMidi_pitchBend(uchar,int)",
        "signal signalRxMidi_MTC(uchar,uchar)",
        "signal signalRxMidi_SongPosition(uchar,uchar)",
        "signal signalRxMidi_SongSelect(uchar)",
        "signal signalRxMidi_TuneReq()",
        "signal signalRxMidi_Clock()",
        "signal signalRxMidi_Start()",
        "signal signalRxMidi_Continue()",
        "signal signalRxMidi_Stop()",
        "signal signalRxMidi_ActSense()",
        "signal signalRxMidi_SysReset()",
        "slotUpdatePID(int)",
        "slotUpdatePortIn(int)",
        "slotUpdatePortOut(int)",
        "slotOpenMidiIn()",
        "slotOpenMidiOut()",
        "slotOpenVirtualPorts(QString)",
        "slotCloseMidiIn()",
        "slotCloseMidiIn(bool)",
        "slotCloseMidiOut()",
        "slotCloseMidiOut(bool)",
        "slotTestFeedbackLoop()",
        "slotSetExpectedFW(QByteArray)",
        "slotPollVersion()",
        "slotStartPolling(QString)",
        "slotStopPolling(QString)",
        "slotCheckGlobalsReceived()",
        "slotSendSysExBA(QByteArray)",
        "slotSendSysEx(uchar*,int)",
        "slotProcessSysEx(QByteArray,std::vector<uchar>*)",
        "slotOpenFirmwareFile(QString)",
        "slotOpenBootloaderFile(QString)",
        "slotRequestFirmwareUpdate()",
        "slotFirmwareUpdateReset()",
        "slotSendMIDI(uchar)",
        "slotSendMIDI(uchar,uchar)",
        "slotSendMIDI(uchar,uchar,uchar)",
        "slotSendMIDI(uchar,uchar,uchar,uchar)",
        "slotEmptyMIDIBuffer()",
        "slotInitNRPN()",
        "slotSendMIDI_NRPN(int,int,uchar)",
        "slotParsePacket(QByteArray)",
        "slotErrorPopup(QString)",
    };
    const QStringList actual = ownMethods(MidiDeviceManager::staticMetaObject);
    QCOMPARE(actual, expected);
    // The counts cover overload entries too: 35 signals and 32 slots make 67. A new signal or slot
    // needs an entry in the list at its declared place and a change here.
    QCOMPARE(actual.size(), 67);
    QCOMPARE(actual.filter(QRegularExpression(QStringLiteral("^signal "))).size(), 35);
}

void tst_MidiDeviceManager::pidNameTable()
{
    const QMap<int, QString> &table = MidiDeviceManager::pidNameTable();
    QCOMPARE(table.size(), 22);
    QCOMPARE(table.value(0), QStringLiteral("AUX"));
    QCOMPARE(table.value(11), QStringLiteral("Trevalon2"));
    QCOMPARE(table.value(13), QStringLiteral("Trevalon3"));
    QCOMPARE(table.value(14), QStringLiteral("Trevalon Bootloader"));
    QCOMPARE(table.value(118), QStringLiteral("Thrumba Bootloader"));
    // The numbers have gaps: 11 and 13 are known, 12 is not. updatePidRenames relies on this gap
    // to get an unknown PID.
    QVERIFY(!table.contains(12));

    LogCapture log;
    // A PID outside the table gives an empty device name, not an error. Log lines start with that
    // name, which is why the line expected below begins with a bare colon.
    MidiDeviceManager unnamed(nullptr, -1, QStringLiteral("x"), nullptr, &m_midi);
    QCOMPARE(unnamed.deviceName(), QString());
    unnamed.slotOpenMidiIn();
    QVERIFY(log.lines().contains(QStringLiteral(": slotOpenMidiIn called - port: -1")));
    // The device name follows the PID alone: 0 gives AUX although the manager is called MIDI THRU.
    MidiDeviceManager aux(nullptr, 0, QStringLiteral("MIDI THRU"), nullptr, &m_midi);
    QCOMPARE(aux.deviceName(), QStringLiteral("AUX"));
}

void tst_MidiDeviceManager::constructedState()
{
    // Capturing has to start before the manager is built, because the polling line checked below
    // is logged during construction.
    LogCapture log;
    // Declared before the manager so that it is destroyed after it. In the other order the window
    // would delete its child, which lives on the stack.
    QWidget window;
    MidiDeviceManager manager(&window, 11, QStringLiteral("Trevalon"), nullptr, &m_midi);
    QCOMPARE(manager.parent(), &window);
    QCOMPARE(manager.deviceName(), QStringLiteral("Trevalon2"));
    QCOMPARE(manager.managerName(), QStringLiteral("Trevalon"));
    QCOMPARE(manager.pid(), 11);
    QCOMPARE(manager.pidMidi(), 0);
    QCOMPARE(manager.inputPortIndex(), -1);
    QCOMPARE(manager.outputPortIndex(), -1);
    // An unset version is three zero bytes, not an empty array; QCOMPARE would tell the two apart
    // by their length.
    QCOMPARE(manager.firmwareVersion(), QByteArray(3, '\0'));
    QCOMPARE(manager.bootloaderVersion(), QByteArray(3, '\0'));
    QCOMPARE(manager.expectedFirmwareVersion(), QByteArray(3, '\0'));
    QVERIFY(manager.firmwareImage().isEmpty());
    QVERIFY(!manager.isConnected());
    QVERIFY(manager.ioGate());
    QVERIFY(!manager.pollingStatus());
    QCOMPARE(manager.firmwareUpdateState(), 0);
    // The timer already runs while pollingStatus is still false, so an active timer does not mean
    // that polling is in progress.
    QVERIFY(manager.pollTimer()->isActive());
    QCOMPARE(manager.pollTimer()->interval(), 1000);
    QVERIFY(!manager.txTimerActive());
    QCOMPARE(log.matching(QStringLiteral("slotStartPolling called")),
             QStringList({"Trevalon2: slotStartPolling called - caller:Trevalon pollingStatus:false"}));

    // The manager is no visible widget, and it stays hidden when its parent is shown.
    window.show();
    QVERIFY(!manager.isVisible());

    // Drops the polling line of the first manager, which would otherwise make the check for its
    // absence fail. With PID 0 the timer runs as well, but slotStartPolling is not called.
    log.clear();
    MidiDeviceManager plain(nullptr, 0, QStringLiteral("MIDI Input A"), nullptr, &m_midi);
    QVERIFY(plain.pollTimer()->isActive());
    QVERIFY(!log.contains(QStringLiteral("slotStartPolling")));
}

void tst_MidiDeviceManager::ignoreFirmwareChecksReadAtConstruction()
{
    // Must be written before the manager is built, since the flag is taken from the settings at
    // construction.
    QSettings().setValue(QStringLiteral("IGNORE_FW_CHECKS"), true);
    MidiDeviceManager ignoring(nullptr, 11, QStringLiteral("Trevalon"), nullptr, &m_midi);
    QVERIFY(ignoring.ignoreFirmwareChecks());
    // Removing the key shows that its absence means false, and it keeps the setting from reaching
    // managers in later tests.
    QSettings().remove(QStringLiteral("IGNORE_FW_CHECKS"));
    MidiDeviceManager checking(nullptr, 11, QStringLiteral("Trevalon"), nullptr, &m_midi);
    QVERIFY(!checking.ignoreFirmwareChecks());
}

// A script of port operations and the connection reports it must produce.
// Steps: in:N / out:N (select and open), closeIn / closeOut (no argument), closeIn! / closeOut!
// (with report). Reports: 1 for signalConnected(true), 0 for false.
void tst_MidiDeviceManager::openCloseReports_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("reports");
    QTest::addColumn<bool>("connectedAfter");
    // Both ports feed a single connection flag and a report marks a change of it, so two opens
    // give one 1.
    QTest::newRow("plain: output then input connects once") << 0 << "out:0 in:0" << "1" << true;
    // Closing one side is enough to end the connection: the output is still open when the 0 is
    // reported.
    QTest::newRow("plain: closing input with report ends the connection") << 0 << "out:0 in:0 closeIn!" << "10" << false;
    // Traced: the two opens give 1, closeIn! gives 0 and the second in:0 gives 1, hence 101. The
    // output stays open throughout.
    QTest::newRow("plain: input opened again reconnects") << 0 << "out:0 in:0 closeIn! in:0" << "101" << true;
    // The flag still drops without a report, so isConnected is false at the end although the last
    // report was 1.
    QTest::newRow("plain: closes without argument are silent") << 0 << "out:0 in:0 closeIn closeOut" << "1" << false;
    // Selecting input 1 closes input 0 silently, which clears the flag, so the new open counts as
    // a fresh connection. It also shows that an input alone is enough to connect.
    QTest::newRow("plain: reopening the input reports again") << 0 << "in:0 in:1" << "11" << true;
    QTest::newRow("plain: closing a closed port reports nothing") << 0 << "closeIn! closeOut!" << "" << false;
    // With PID 11 the ports do open, but an open port alone does not make the manager connected.
    // With the flag never set, the closes in the next row have nothing to report.
    QTest::newRow("controller: opens are silent") << 11 << "out:0 in:0" << "" << false;
    QTest::newRow("controller: closes with report are silent while unrecognised") << 11 << "out:0 in:0 closeIn! closeOut!" << "" << false;
}

void tst_MidiDeviceManager::openCloseReports()
{
    QFETCH(int, pid);
    QFETCH(QString, script);
    QFETCH(QString, reports);
    QFETCH(bool, connectedAfter);
    MidiDeviceManager manager(nullptr, pid, QStringLiteral("m"), nullptr, &m_midi);
    QString seen;
    connect(&manager, &MidiDeviceManager::signalConnected, this, [&](bool up) { seen += up ? '1' : '0'; });
    for (const QString &step : script.split(QLatin1Char(' '))) {
        // The number starts after the prefix, at character 3 for in: and 4 for out:. The close
        // steps are compared whole, so closeIn does not also catch closeIn!. Each step must return
        // true, even a close of a port that was never open, and a misspelt step fails the test.
        if (step.startsWith(QLatin1String("in:")))
            QVERIFY(manager.slotUpdatePortIn(step.mid(3).toInt()));
        else if (step.startsWith(QLatin1String("out:")))
            QVERIFY(manager.slotUpdatePortOut(step.mid(4).toInt()));
        else if (step == QLatin1String("closeIn"))
            QVERIFY(manager.slotCloseMidiIn());
        else if (step == QLatin1String("closeIn!"))
            QVERIFY(manager.slotCloseMidiIn(true));
        else if (step == QLatin1String("closeOut"))
            QVERIFY(manager.slotCloseMidiOut());
        else if (step == QLatin1String("closeOut!"))
            QVERIFY(manager.slotCloseMidiOut(true));
        else
            QFAIL(qPrintable(step));
    }
    QCOMPARE(seen, reports);
    QCOMPARE(manager.isConnected(), connectedAfter);
}

void tst_MidiDeviceManager::closeRenewsClient()
{
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &m_midi);
    // Read after construction so that clients made by the constructor are not counted.
    const int ins = m_midi.inClientsCreated;
    const int outs = m_midi.outClientsCreated;
    // No port is open yet, but the close still succeeds and replaces the client, so each counter
    // rises by exactly one.
    QVERIFY(manager.slotCloseMidiIn(true));
    QVERIFY(manager.slotCloseMidiOut(true));
    QCOMPARE(m_midi.inClientsCreated, ins + 1);
    QCOMPARE(m_midi.outClientsCreated, outs + 1);

    QVERIFY(manager.slotUpdatePortIn(1));
    // After the close this pointer is only compared with the live list and never dereferenced,
    // because the port object may be gone by then.
    FakeInPort *first = m_midi.openInput(1);
    QVERIFY(first);
    QVERIFY(manager.slotCloseMidiIn());
    QVERIFY(!m_midi.liveInputs.contains(first));
    QVERIFY(!m_midi.openInput(1));
}

void tst_MidiDeviceManager::reopenInputClosesFirstWithoutReport()
{
    // With a port list attached, the manager shows the names from that list: index 0 becomes
    // Trevalon Control Surface, not the backend's plain Trevalon, while Synth stays as it is. The
    // list is declared first so that it outlives the manager using it.
    ZEL_Ports ports(nullptr, &m_midi);
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), &ports, &m_midi);
    QSignalSpy connected(&manager, &MidiDeviceManager::signalConnected);
    QVERIFY(manager.slotUpdatePortOut(2));
    QVERIFY(manager.slotUpdatePortIn(0));
    QCOMPARE(manager.inputPortName(), QStringLiteral("Trevalon Control Surface"));
    QCOMPARE(manager.outputPortName(), QStringLiteral("Synth"));
    QVERIFY(manager.slotUpdatePortIn(1));
    QCOMPARE(manager.inputPortName(), QStringLiteral("Trevalon Expander"));
    QVERIFY(m_midi.openInput(1));
    QVERIFY(!m_midi.openInput(0));
    // Changing the input leaves the output alone, both in the manager's own index and in the
    // backend.
    QCOMPARE(manager.outputPortIndex(), 2);
    QVERIFY(m_midi.openOutput(2));
    // out: true; the silent close before the reopen cleared the flag, so the reopen reports again.
    QCOMPARE(connected.count(), 2);
    QCOMPARE(connected.at(1).at(0).toBool(), true);
}

void tst_MidiDeviceManager::closingOutputKeepsInputReceiving()
{
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &m_midi);
    QVERIFY(manager.slotUpdatePortIn(0));
    QVERIFY(manager.slotUpdatePortOut(0));
    QVERIFY(manager.slotCloseMidiOut(true));
    QVERIFY(manager.isInputOpen());
    QSignalSpy cc(&manager, &MidiDeviceManager::signalRxMidi_controlChange);
    // The bytes are a control change on channel index 1: controller 7, value 64. The count is read
    // right after delivery without running the event loop, so the signal must be emitted during
    // the call.
    QVERIFY(m_midi.openInput(0)->deliver(QByteArray::fromHex("b10740")));
    QCOMPARE(cc.count(), 1);
}

void tst_MidiDeviceManager::portIndexMinusOne()
{
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &m_midi);
    LogCapture log;
    QSignalSpy connected(&manager, &MidiDeviceManager::signalConnected);
    // The slots are called directly, before any port has been selected, so the index is still -1.
    // They must return false and log the reason without touching the connection report.
    QVERIFY(!manager.slotOpenMidiIn());
    QVERIFY(!manager.slotOpenMidiOut());
    QVERIFY(log.lines().contains(QStringLiteral("AUX: slotOpenMidiIn: ERROR, port does not exist (-1)")));
    QVERIFY(log.lines().contains(QStringLiteral("AUX: slotOpenMidiOut: ERROR, port does not exist (-1)")));
    QCOMPARE(connected.count(), 0);
}

void tst_MidiDeviceManager::failedOpenReportsAndRefreshes()
{
    ZEL_Ports ports(nullptr, &m_midi);
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), &ports, &m_midi);
    QVERIFY(manager.slotUpdatePortIn(0));
    // Attached after the input is open, so the report from that open is not counted and any later
    // one stands out.
    QSignalSpy connected(&manager, &MidiDeviceManager::signalConnected);
    QSignalSpy cleared(&ports, &ZEL_Ports::signalClearPortMaps);
    LogCapture log;
    // Only 0 to 2 exist. The backend's error text goes into the log, the output is closed, and the
    // port list signals once that its maps are to be cleared.
    QVERIFY(!manager.slotUpdatePortOut(9));
    QVERIFY(log.lines().contains(QStringLiteral("AUX: OPEN MIDI OUT ERR:fake: no output port 9")));
    QVERIFY(log.contains(QStringLiteral("slotCloseMidiOut called, send disconnect signal: true")));
    QCOMPARE(cleared.count(), 1);
    // The failed open cleared the connection silently; the close then had nothing to report.
    QCOMPARE(connected.count(), 0);
    QVERIFY(!manager.isConnected());
    QVERIFY(!manager.isOutputOpen());
    QCOMPARE(manager.outputPortName(), QString());
    // The failed output leaves the input open and named while isConnected is already false. The
    // flag is therefore state of its own and cannot be worked out from which ports are open.
    QCOMPARE(manager.inputPortName(), QStringLiteral("Trevalon Control Surface"));
    QVERIFY(manager.isInputOpen());

    log.clear();
    QVERIFY(!manager.slotUpdatePortIn(7));
    QVERIFY(log.lines().contains(QStringLiteral("AUX: OPEN MIDI IN ERR:fake: no input port 7")));
    // The spy was not reset, so 2 means one more clearing for this second failure.
    QCOMPARE(cleared.count(), 2);
}

void tst_MidiDeviceManager::failedCloseLogsAndReturnsFalse()
{
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &m_midi);
    QVERIFY(manager.slotUpdatePortIn(0));
    QVERIFY(manager.slotUpdatePortOut(0));
    const int ins = m_midi.inClientsCreated;
    // Set only after both ports are open. Each close must then return false, yet the manager still
    // counts the port as closed.
    m_midi.failClose = true;
    LogCapture log;
    QSignalSpy connected(&manager, &MidiDeviceManager::signalConnected);
    QVERIFY(!manager.slotCloseMidiIn(true));
    QVERIFY(!manager.slotCloseMidiOut(true));
    // The backend is shared, so the flag is reset before the manager's destructor closes its ports
    // and before later tests run.
    m_midi.failClose = false;
    QVERIFY(log.lines().contains(QStringLiteral("AUX: CLOSE MIDI IN ERR:fake close failure")));
    QVERIFY(log.lines().contains(QStringLiteral("AUX: CLOSE MIDI OUT ERR:fake close failure")));
    QVERIFY(!manager.isInputOpen());
    QVERIFY(!manager.isOutputOpen());
    // The first close drops the flag and reports it; the second finds it already down and stays
    // quiet.
    QCOMPARE(connected.count(), 1);
    // A failed close creates no replacement client, unlike the successful close in
    // closeRenewsClient.
    QCOMPARE(m_midi.inClientsCreated, ins);
}

void tst_MidiDeviceManager::failedOpenClearsConnectionSilently()
{
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &m_midi);
    QVERIFY(manager.slotUpdatePortIn(0));
    QVERIFY(manager.isConnected());
    QSignalSpy connected(&manager, &MidiDeviceManager::signalConnected);
    // The working input is closed before the new one is tried, so a failed switch does not fall
    // back to it: the manager ends with no input at all.
    QVERIFY(!manager.slotUpdatePortIn(42));
    QVERIFY(!manager.isConnected());
    QVERIFY(!manager.isInputOpen());
    QCOMPARE(connected.count(), 0);
}

void tst_MidiDeviceManager::missingClientsFailCleanly()
{
    FakeMidiBackend broken;
    // Set before the manager is built so that it never gets a client. Port A is still listed, so
    // the opens fail for lack of a client and not because of a bad index.
    broken.failCreate = true;
    broken.inputs = {QStringLiteral("A")};
    broken.outputs = {QStringLiteral("A")};
    LogCapture log;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &broken);
    QVERIFY(!manager.slotUpdatePortIn(0));
    QVERIFY(!manager.slotUpdatePortOut(0));
    // With no client there is nothing to close, and that counts as success.
    QVERIFY(manager.slotCloseMidiIn(true));
    QVERIFY(log.contains(QStringLiteral("OPEN MIDI IN ERR:")));
    // Sending and flushing have no result to check here; they only have to return without a client
    // to send through.
    manager.slotSendSysExBA(QByteArray::fromHex("f001f7"));
    manager.slotEmptyMIDIBuffer();
}

void tst_MidiDeviceManager::virtualPorts_data()
{
    QTest::addColumn<int>("refused"); // 0 nothing, 1 the clients, 2 the input, 3 the output
    QTest::newRow("opened") << 0;
    QTest::newRow("no MIDI client") << 1;
    QTest::newRow("virtual input refused") << 2;
    QTest::newRow("virtual output refused") << 3;
}

void tst_MidiDeviceManager::virtualPorts()
{
    QFETCH(int, refused);
    // A backend of its own keeps the failure flags away from other tests and ensures that
    // openInput() and openOutput() without an index can only find this manager's ports.
    FakeMidiBackend midi;
    midi.inputs = m_midi.inputs;
    midi.outputs = m_midi.outputs;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("Trevalon Share"), nullptr, &midi);
    QVERIFY(manager.slotUpdatePortIn(2));
    QVERIFY(manager.slotUpdatePortOut(2));
    // The flags are set only now because the two opens above need a backend that works.
    midi.failCreate = refused == 1;
    midi.failVirtualIn = refused == 2;
    midi.failVirtualOut = refused == 3;
    QSignalSpy connected(&manager, &MidiDeviceManager::signalConnected);
    LogCapture log;

    const bool opened = manager.slotOpenVirtualPorts(QStringLiteral("Trevalon Share"));
    // The listed ports were closed first, without a report.
    QVERIFY(!midi.openInput(2));
    QVERIFY(!midi.openOutput(2));
    // Whichever part is refused, neither half may stay open: a refused output must not leave a
    // virtual input behind. The connection was already lost with the silent close, so no report
    // follows.
    if (refused) {
        QVERIFY(!opened);
        QVERIFY(log.contains(QStringLiteral("OPEN VIRTUAL PORTS ERR:")));
        QVERIFY(!manager.isInputOpen());
        QVERIFY(!manager.isOutputOpen());
        QVERIFY(!manager.hasVirtualPorts());
        QVERIFY(!manager.isConnected());
        QVERIFY(!manager.txTimerActive());
        QVERIFY(!midi.openInput());
        QVERIFY(!midi.openOutput());
        QCOMPARE(connected.count(), 0);
        return;
    }
    QVERIFY(opened);
    QVERIFY(manager.hasVirtualPorts());
    QCOMPARE(manager.inputPortName(), QStringLiteral("Trevalon Share"));
    QCOMPARE(manager.outputPortName(), QStringLiteral("Trevalon Share"));
    // Virtual ports have no place in the port list, so the index stays -1 while they are open. Use
    // isInputOpen or hasVirtualPorts to test for them, not the index.
    QCOMPARE(manager.inputPortIndex(), -1);
    QCOMPARE(manager.outputPortIndex(), -1);
    QCOMPARE(midi.openInput()->virtualName(), QStringLiteral("Trevalon Share"));
    QCOMPARE(midi.openOutput()->virtualName(), QStringLiteral("Trevalon Share"));
    // The ports are made under the manager's name; the backend places them where the port list
    // knows them as the program's own.
    QCOMPARE(midi.clientNames.mid(midi.clientNames.size() - 2),
             (QStringList{"Trevalon Share", "Trevalon Share"}));
    // The pair counts as one connection, so there is one report and not one for each port.
    QCOMPARE(connected.count(), 1);
    QCOMPARE(connected.first().first().toBool(), true);
    // Sent and received as through listed ports.
    QVERIFY(manager.txTimerActive());
    midi.clearSent();
    // The last argument is the channel: 0xC0 with channel 9 becomes the status byte c9. A program
    // change carries one data byte, so the 5 is sent and the 0 is dropped, leaving c905.
    manager.slotSendMIDI(0xC0, 5, 0, 9);
    // Messages wait in a buffer; flushing it here avoids waiting for the transmit timer.
    manager.slotEmptyMIDIBuffer();
    QCOMPARE(midi.sent, (QList<QByteArray>{QByteArray::fromHex("c905")}));
    QSignalSpy raw(&manager, &MidiDeviceManager::signalRxMidi_raw);
    // The reverse split on the way in: b2 is reported as status B0 with channel 2 as the last
    // argument, the same order slotSendMIDI takes. The check waits up to five seconds, running the
    // event loop meanwhile.
    QVERIFY(midi.openInput()->deliver(QByteArray::fromHex("b2077f")));
    QTRY_COMPARE_WITH_TIMEOUT(raw.count(), 1, 5000);
    QCOMPARE(raw.first(), (QList<QVariant>{QVariant::fromValue(uchar(0xB0)), QVariant::fromValue(uchar(7)),
                                          QVariant::fromValue(uchar(0x7F)), QVariant::fromValue(uchar(2))}));
    // Closed like listed ports: silently, and the virtual pair is gone.
    QVERIFY(manager.slotCloseMidiIn(false));
    // The pair counts as present until both halves are closed, so closing the input alone does not
    // clear it.
    QVERIFY(manager.hasVirtualPorts());
    QVERIFY(manager.slotCloseMidiOut(false));
    QVERIFY(!manager.hasVirtualPorts());
    QVERIFY(!midi.openInput());
    QVERIFY(!midi.openOutput());
    QCOMPARE(connected.count(), 1);
    QVERIFY(manager.inputPortName().isEmpty());
}

void tst_MidiDeviceManager::txTimerRunsWhileOutputOpen()
{
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &m_midi);
    QVERIFY(!manager.txTimerActive());
    QVERIFY(manager.slotUpdatePortOut(0));
    QVERIFY(manager.txTimerActive());
    QVERIFY(manager.slotCloseMidiOut());
    QVERIFY(!manager.txTimerActive());
    // The output is opened again so that the failing switch to 9 has a running timer to stop.
    // Without this line the last check would pass trivially.
    QVERIFY(manager.slotUpdatePortOut(0));
    QVERIFY(!manager.slotUpdatePortOut(9));
    QVERIFY(!manager.txTimerActive());
}

void tst_MidiDeviceManager::updatePidRenames()
{
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &m_midi);
    manager.slotUpdatePID(13);
    QCOMPARE(manager.pid(), 13);
    QCOMPARE(manager.deviceName(), QStringLiteral("Trevalon3"));
    // An unknown PID clears the name; the earlier Trevalon3 is not kept.
    manager.slotUpdatePID(12);
    QCOMPARE(manager.deviceName(), QString());
}

void tst_MidiDeviceManager::destructorClosesSilently()
{
    // Read before the manager exists, so the comparison after the inner block also covers clients
    // made by its constructor.
    const int liveIn = int(m_midi.liveInputs.size());
    const int liveOut = int(m_midi.liveOutputs.size());
    bool reported = false;
    {
        MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &m_midi);
        QVERIFY(manager.slotUpdatePortIn(0));
        QVERIFY(manager.slotUpdatePortOut(0));
        // Connected after the opens, whose report would otherwise set the flag. The flag lives
        // outside the block because it is read once the manager is gone.
        connect(&manager, &MidiDeviceManager::signalConnected, this, [&](bool) { reported = true; });
        QVERIFY(m_midi.openInput(0)->hasCallback());
    }
    QVERIFY(!reported);
    QCOMPARE(int(m_midi.liveInputs.size()), liveIn);
    QCOMPARE(int(m_midi.liveOutputs.size()), liveOut);
}

void tst_MidiDeviceManager::errorPopupShowsText()
{
    // Has to be in place before the popup is raised, since the shown text is read back from it
    // afterwards.
    ModalCloser closer;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &m_midi);
    manager.slotErrorPopup(QStringLiteral("Something went wrong"));
    QCOMPARE(closer.texts(), QStringList({"Something went wrong"}));
}

// The tests create widgets, so they need the application object that this macro sets up before
// running them.
QTEST_MAIN(tst_MidiDeviceManager)
#include "tst_mididevicemanager.moc"

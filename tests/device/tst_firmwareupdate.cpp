// The version poll and the firmware update procedure, tick by tick on a clock the test advances:
// requests and their throttle, every state's console text and progress, the windows, the
// resends, the bootloader install and the failures.
#include "device/controllerprotocol.h"
#include "device/deviceconstants.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/device/managerstate.h"
#include "tests/device/controllerreplies.h"
#include "tests/support/manualclock.h"
#include "tests/device/fakemidibackend.h"
#include "tests/support/logcapture.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace ControllerReplies;

// Runs the device manager against a fake MIDI backend and a manual clock. A test feeds in
// controller answers with reply(), moves on with tick(), and compares the bytes sent, the recorded
// signals and the state number. A plain update goes through states 1, 5, 6, 7, 8, 9, 11 and 0,
// where 6 waits for the bootloader and 9 for the reboot. States 2 to 4 and 10 join in when global
// settings are saved and restored, and 12 leads a failure back to 0. init() builds a new manager
// for each test.
class tst_FirmwareUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void requestsAreThrottled();
    void requestKinds_data();
    void requestKinds();
    void skipCycles();
    void noRequestWithoutWishOrPorts();
    void movedPortIsReopened();
    void updateByCommand();
    void updateFromBootloaderMode();
    void silentBootloaderFails();
    void silentRebootFails();
    void windowWaitsForTransfer();
    void bootloaderInstall();
    void enterBootloaderByPid_data();
    void enterBootloaderByPid();
    void firmwareSendNeedsOutput();
    void firmwareSendNeedsImage();
    void refusedInABuildWithoutImages_data();
    void refusedInABuildWithoutImages();
    void globalsBackupAndRestore();
    void resetOnlyStopsRequests();
    void pollTimerConnection();
    void imageFiles();

private:
    void poll();
    void tick(int count = 1);
    void drain();
    void reply(const QByteArray &bytes);
    QByteArray sentStream() const { return m_midi.sentStream(); }
    void makeManager(int pid);

    QTemporaryDir m_dir;
    // Declared before m_ports and m_manager, which are given its address, so that it is destroyed
    // after them.
    FakeMidiBackend m_midi;
    ManualClock m_clock;
    // Every manager the test builds reads the test's clock.
    Clock::Scope m_clockScope{&m_clock};
    std::unique_ptr<ZEL_Ports> m_ports;
    std::unique_ptr<MidiDeviceManager> m_manager;
    QStringList m_console;
    QList<int> m_progress;
    // One entry per finished update, true for success. Comparing the whole list also shows that
    // the end was reported only once.
    QList<bool> m_complete;
    QByteArray m_firmware;
    QByteArray m_bootloader;
};

namespace {
// The two legacy version requests are fixed arrays of 67 bytes, unlike the 6 bytes of the identity
// request.
QByteArray request(const std::array<unsigned char, 67> &r)
{
    return QByteArray(reinterpret_cast<const char *>(r.data()), 67);
}
const QByteArray identityRequest = bytes(ControllerProtocol::identityRequest, 6);
const QByteArray enterTrevalon = bytes(ControllerProtocol::enterBootloaderTrevalon, 21);

int count(const QByteArray &stream, const QByteArray &message)
{
    return int(stream.count(message));
}
} // namespace

void tst_FirmwareUpdate::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments Test"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_firmwareupdate"));
    // The default QSettings takes its place from the organization and application names, so both
    // are set before the clear. Settings left by an earlier run would otherwise reach the
    // managers.
    QSettings().clear();
    QVERIFY(m_dir.isValid());
    // Both images are framed as one SysEx message, F0 to F7, and differ in length and filler (200
    // bytes of 0x11, 120 of 0x22), so the sent stream shows which of them went out.
    m_firmware = QByteArray(200, '\x11');
    m_firmware[0] = char(0xF0);
    m_firmware[199] = char(0xF7);
    m_bootloader = QByteArray(120, '\x22');
    m_bootloader[0] = char(0xF0);
    m_bootloader[119] = char(0xF7);
    for (const auto &[name, image] : {std::pair{"fw.syx", m_firmware}, std::pair{"bl.syx", m_bootloader}}) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(image);
    }
}

void tst_FirmwareUpdate::makeManager(int pid)
{
    // The old manager goes first: the assignment alone would construct the new one while the old
    // one still held the same ports and backend.
    m_manager.reset();
    m_manager = std::make_unique<MidiDeviceManager>(nullptr, pid, QStringLiteral("Trevalon"),
                                                    m_ports.get(), &m_midi);
    QVERIFY(m_manager->slotOpenFirmwareFile(m_dir.filePath(QStringLiteral("fw.syx"))));
    QVERIFY(m_manager->slotOpenBootloaderFile(m_dir.filePath(QStringLiteral("bl.syx"))));
    // Version 2.0.4 is the target: an identity reply with 1.0.4 is outdated, and one with 2.0.4
    // after the transfer ends the update.
    m_manager->slotSetExpectedFW(version(2, 0, 4));
    QVERIFY(m_manager->slotUpdatePortIn(0));
    QVERIFY(m_manager->slotUpdatePortOut(0));
    // Polling is switched on directly in the manager's state. Tests that want only the update's
    // own bytes in the stream switch it off again, and the update goes on regardless.
    MidiDeviceManagerState::setPollingStatus(*m_manager, true);
    connect(m_manager.get(), &MidiDeviceManager::signalFwConsoleMessage, this, [this](QString text) { m_console << text; });
    connect(m_manager.get(), &MidiDeviceManager::signalFwProgress, this, [this](int p) { m_progress << p; });
    connect(m_manager.get(), &MidiDeviceManager::signalFirmwareUpdateComplete, this, [this](bool ok) { m_complete << ok; });
    // Whatever was sent while the ports were opened is dropped, so a test counts from zero.
    m_midi.clearSent();
}

void tst_FirmwareUpdate::init()
{
    m_midi.inputs = {QStringLiteral("Trevalon")};
    m_midi.outputs = {QStringLiteral("Trevalon")};
    m_ports = std::make_unique<ZEL_Ports>(nullptr, &m_midi);
    m_console.clear();
    m_progress.clear();
    m_complete.clear();
    makeManager(11);
}

void tst_FirmwareUpdate::cleanup()
{
    // The manager was given a pointer to m_ports and therefore goes first.
    m_manager.reset();
    m_ports.reset();
}

// The manager's poll timer ticks a second after the previous tick and its drain ended.
void tst_FirmwareUpdate::poll()
{
    // Restarting the timer puts its next timeout exactly one interval ahead, so the advance fires
    // one tick, whatever milliseconds drain() added before.
    m_manager->pollTimer()->start(DeviceConstants::pollIntervalMs);
    m_clock.advance(DeviceConstants::pollIntervalMs);
}

// One poll tick, then the queue drained.
void tst_FirmwareUpdate::tick(int count)
{
    for (int i = 0; i < count; ++i) {
        poll();
        drain();
    }
}

// Drains the output queue, within the same second. The queue's own timer runs in real time,
// which a test does not wait for: the flushes are the test's, a millisecond apart.
void tst_FirmwareUpdate::drain()
{
    // The clock moves only while bytes remain, so a message that leaves in one flush costs no
    // time, which keeps the throttle and timeout checks exact. The limit of 1000 flushes ends the
    // loop if the queue never empties.
    for (int i = 0; i < 1000 && m_manager->pendingOutputBytes() > 0; ++i) {
        m_manager->slotEmptyMIDIBuffer();
        if (m_manager->pendingOutputBytes() > 0)
            m_clock.advance(1);
    }
}

// Needs an input port that the manager has opened. The bytes are handled during the call, so tests
// check the new state right after it, without a tick.
void tst_FirmwareUpdate::reply(const QByteArray &bytes)
{
    FakeInPort *in = m_midi.openInput();
    QVERIFY(in);
    QVERIFY(in->deliver(bytes));
}

void tst_FirmwareUpdate::requestsAreThrottled()
{
    tick();
    QCOMPARE(m_midi.sent, QList<QByteArray>({identityRequest}));
    QCOMPARE(m_console, QStringList({"\nRequesting firmware version from device..."}));
    // The throttle opens only after more than 5000 ms. The fifth tick falls on exactly 5000 and
    // stays silent; the sixth, at 6000, sends.
    tick(5); // up to 5000 ms after the request: none
    QCOMPARE(m_midi.sent.size(), 1);
    tick();
    QCOMPARE(m_midi.sent.size(), 2);
}

void tst_FirmwareUpdate::requestKinds_data()
{
    QTest::addColumn<QString>("deviceName");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("line");
    QTest::newRow("controller") << "Trevalon" << "Trevalon" << identityRequest << "Trevalon: Sending SysEx ID version request";
    QTest::newRow("old firmware") << "TVCOM" << "TVCOM Port 1" << request(ControllerProtocol::legacyControllerRequest) << "TVCOM: Sending TVCOM firmware version request";
    QTest::newRow("Dovrel family") << "Dovrel2" << "Dovrel" << request(ControllerProtocol::legacyDovrelRequest) << "Dovrel2: Sending Dovrel legacy firmware version request";
}

void tst_FirmwareUpdate::requestKinds()
{
    QFETCH(QString, deviceName);
    QFETCH(QString, port);
    QFETCH(QByteArray, sent);
    QFETCH(QString, line);
    m_midi.inputs = {port};
    m_midi.outputs = {port};
    // The manager from init() opened the old port names, so it is built again after the lists
    // change; index 0 now stands for the port of this row.
    makeManager(11);
    MidiDeviceManagerState::setDeviceName(*m_manager, deviceName);
    LogCapture log;
    tick();
    QCOMPARE(sentStream(), sent);
    QVERIFY(log.lines().contains(line));
}

void tst_FirmwareUpdate::skipCycles()
{
    // A skipped cycle uses up the count and also restarts the throttle. The first tick is blocked,
    // the next five are too early, and the request goes out on the seventh.
    MidiDeviceManagerState::setFwVerPollSkipConnectCycles(*m_manager, 1);
    LogCapture log;
    tick();
    QVERIFY(m_midi.sent.isEmpty());
    QVERIFY(log.lines().contains(QStringLiteral("Trevalon2: Blocking firmware version request - fwVerPollSkipConnectCycles: 1")));
    QCOMPARE(m_manager->fwVerPollSkipConnectCycles(), 0);
    tick(5);
    QVERIFY(m_midi.sent.isEmpty());
    tick();
    QCOMPARE(m_midi.sent, QList<QByteArray>({identityRequest}));
}

void tst_FirmwareUpdate::noRequestWithoutWishOrPorts()
{
    MidiDeviceManagerState::setPollingStatus(*m_manager, false);
    // Seven ticks are more than the throttle can hold back, so the silence comes from the missing
    // wish. The second half shows the same for a closed input while the output is still open.
    tick(7);
    QVERIFY(m_midi.sent.isEmpty());
    MidiDeviceManagerState::setPollingStatus(*m_manager, true);
    QVERIFY(m_manager->slotCloseMidiIn());
    tick(7);
    QVERIFY(m_midi.sent.isEmpty());
}

void tst_FirmwareUpdate::movedPortIsReopened()
{
    m_ports->slotPollDevices();
    // The device keeps its name but moves from index 0 to 1. The manager finds the mismatch on its
    // tick, reopens by name and still sends its request within that same tick.
    m_midi.inputs = {QStringLiteral("Other"), QStringLiteral("Trevalon")};
    LogCapture log;
    tick();
    QVERIFY2(log.lines().contains(QStringLiteral("Trevalon2: ERROR: input port: 0 does not match RtMidi port: 1 - updating...")),
             qPrintable(log.lines().join('\n')));
    QCOMPARE(m_manager->inputPortIndex(), 1);
    QVERIFY(m_midi.openInput(1));
    QCOMPARE(m_midi.sent, QList<QByteArray>({identityRequest}));

    // A port that has gone cannot be reopened: closed with a report and the list refreshed.
    m_midi.outputs = {QStringLiteral("Other")};
    QSignalSpy cleared(m_ports.get(), &ZEL_Ports::signalClearPortMaps);
    // The last request went out one tick ago, so six ticks carry the manager past its throttle to
    // the point where the next request is due.
    tick(6);
    QVERIFY(log.contains(QStringLiteral("ERROR: couldn't update output port")));
    QVERIFY(!m_manager->isOutputOpen());
    QCOMPARE(cleared.count(), 1);
}

void tst_FirmwareUpdate::updateByCommand()
{
    reply(identity(11, false, version(1, 0, 0), version(1, 0, 4)));
    m_manager->slotRequestFirmwareUpdate();
    // With polling off no version request mixes into the stream, so the list of sent messages can
    // be compared as a whole.
    MidiDeviceManagerState::setPollingStatus(*m_manager, false);
    LogCapture log;
    tick(); // 1 -> 5
    QCOMPARE(m_manager->firmwareUpdateState(), 5);
    QVERIFY(log.lines().contains(QStringLiteral("Trevalon2: Begin Firmware Update Process - fwSaveRestoreGlobals: false")));
    tick(); // 5 -> 6
    QCOMPARE(m_manager->firmwareUpdateState(), 6);
    QCOMPARE(m_midi.sent, QList<QByteArray>({enterTrevalon}));
    // The reply itself moves the state from 6 to 7; no tick is needed. The same holds further
    // down, where the reply with 2.0.4 moves it from 9 to 11.
    reply(identity(11, true, version(1, 0, 0), version(1, 0, 4)));
    QCOMPARE(m_manager->firmwareUpdateState(), 7);
    tick(); // 7 -> 8
    tick(); // 8 -> 9
    QCOMPARE(m_manager->firmwareUpdateState(), 9);
    // The stream also holds the 21-byte enter command, so only its last 200 bytes are compared
    // with the image.
    QCOMPARE(sentStream().right(200), m_firmware);
    reply(identity(11, false, version(1, 0, 0), version(2, 0, 4)));
    QCOMPARE(m_manager->firmwareUpdateState(), 11);
    QSignalSpy connected(m_manager.get(), &MidiDeviceManager::signalConnected);
    tick(); // 11 -> 0
    QCOMPARE(m_manager->firmwareUpdateState(), 0);
    QVERIFY(m_manager->isConnected());
    // The manager still counts as connected from the first reply, and finishing the update does
    // not announce the connection again.
    QCOMPARE(connected.count(), 0);
    QCOMPARE(m_console, QStringList({"\nSending Enter bootloader Command, device will reboot.\n",
                                     "\nDevice bootloader detected.\n",
                                     "\nUpdating Firmware...\n",
                                     "\nFirmware update complete.\n",
                                     "\nThe application will re-launch, please disconnect your device now and wait to reconnect until after the application has loaded. "}));
    QCOMPARE(m_progress, QList<int>({30, 40, 50}));
    QCOMPARE(m_complete, QList<bool>({true}));
    QVERIFY(log.lines().contains(QStringLiteral("Trevalon2 Bootloader: sending firmware sysex")));
}

void tst_FirmwareUpdate::updateFromBootloaderMode()
{
    QSignalSpy bootloader(m_manager.get(), &MidiDeviceManager::signalBootloaderMode);
    reply(identity(11, true, version(1, 0, 0), version(1, 0, 4)));
    QCOMPARE(bootloader.count(), 1);
    m_manager->slotRequestFirmwareUpdate();
    tick(); // 1 -> 7
    QCOMPARE(m_manager->firmwareUpdateState(), 7);
    tick(); // 7 -> 8
    QCOMPARE(m_console.last(), QStringLiteral("\nDevice bootloader detected.\n"));
    // The enter command and its progress of 30 are left out, because the device is in its
    // bootloader already.
    QCOMPARE(m_progress, QList<int>({40}));
    tick(); // 8 -> 9
    QVERIFY(sentStream().contains(m_firmware));
}

void tst_FirmwareUpdate::silentBootloaderFails()
{
    reply(identity(11, false, version(1, 0, 0), version(1, 0, 4)));
    MidiDeviceManagerState::setPollingStatus(*m_manager, false);
    m_manager->slotRequestFirmwareUpdate();
    tick(2); // 1 -> 5 -> 6, the window restarts at the command
    m_console.clear();
    m_midi.clearSent();
    LogCapture log;
    QStringList countdown;
    QList<int> resendsAt;
    // The wait lasts 35 seconds, so at tick k there are 35 - k left: the countdown runs from k =
    // 26 (9 left) to k = 34 (1 left). At k = 35 exactly 35000 ms have passed, which is not yet
    // over the limit; k = 36 is, and the state goes to 12.
    for (int k = 1; k <= 36; ++k) {
        const int sentBefore = int(m_midi.sent.size());
        const int consoleBefore = int(m_console.size());
        tick();
        if (m_midi.sent.size() > sentBefore)
            resendsAt << k;
        for (int i = consoleBefore; i < m_console.size(); ++i)
            countdown << m_console.at(i);
        QCOMPARE(m_manager->firmwareUpdateState(), k < 36 ? 6 : 12);
    }
    QCOMPARE(resendsAt, QList<int>({13, 23, 30})); // 22, 12 and 5 seconds left
    QCOMPARE(countdown, QStringList({"\nTimeout in 9...", "\nTimeout in 8...", "\nTimeout in 7...", "\nTimeout in 6...",
                                     "\nTimeout in 5...", "\nTimeout in 4...", "\nTimeout in 3...", "\nTimeout in 2...",
                                     "\nTimeout in 1..."}));
    QCOMPARE(log.matching(QStringLiteral("Sending SysEx ID version request (again)")).size(), 3);
    // State 12 only marks the failure. The report, the reset and the loss of the connection come
    // with the next tick.
    QVERIFY(m_complete.isEmpty());
    tick(); // 12 -> 0
    QCOMPARE(m_complete, QList<bool>({false}));
    QCOMPARE(m_manager->firmwareUpdateState(), 0);
    QVERIFY(!m_manager->pollingStatus());
    QVERIFY(!m_manager->isConnected());
    QVERIFY(log.lines().contains(QStringLiteral("Trevalon2: slotFirmwareUpdateReset called")));
}

void tst_FirmwareUpdate::silentRebootFails()
{
    reply(identity(11, true, version(1, 0, 0), version(1, 0, 4)));
    MidiDeviceManagerState::setPollingStatus(*m_manager, false);
    m_manager->slotRequestFirmwareUpdate();
    tick(3); // 1 -> 7 -> 8 -> 9
    QCOMPARE(m_manager->firmwareUpdateState(), 9);
    m_midi.clearSent();
    LogCapture log;
    // The window restarted when the image was queued; sending it took a few milliseconds.
    tick(34);
    QCOMPARE(m_manager->firmwareUpdateState(), 9);
    // Requests are repeated in this state as well, but their log lines lack the "(again)" of the
    // wait for the bootloader.
    QCOMPARE(count(sentStream(), identityRequest), 3);
    QVERIFY(!log.contains(QStringLiteral("(again)")));
    tick();
    QCOMPARE(m_manager->firmwareUpdateState(), 12);
    tick();
    QCOMPARE(m_complete, QList<bool>({false}));
}

void tst_FirmwareUpdate::windowWaitsForTransfer()
{
    reply(identity(11, true, version(1, 0, 0), version(1, 0, 4)));
    MidiDeviceManagerState::setPollingStatus(*m_manager, false);
    m_manager->slotRequestFirmwareUpdate();
    tick(2); // 1 -> 7 -> 8
    // poll() is used instead of tick() because the image has to stay in the queue. No event loop
    // runs here, so the queue's real-time timer cannot drain it either.
    poll();  // 8 -> 9: image queued, not drained
    QVERIFY(m_manager->pendingOutputBytes() > 0);
    // Forty seconds of ticks while the image still waits: the window keeps restarting.
    for (int i = 0; i < 40; ++i)
        poll();
    QCOMPARE(m_manager->firmwareUpdateState(), 9);
    drain();
    // The 35 seconds count from the last poll that still found bytes waiting. After the drain, 34
    // ticks stay inside the window and the 35th passes it.
    tick(34);
    QCOMPARE(m_manager->firmwareUpdateState(), 9);
    tick();
    QCOMPARE(m_manager->firmwareUpdateState(), 12);
}

void tst_FirmwareUpdate::bootloaderInstall()
{
    reply(oldFirmware(23));
    QCOMPARE(m_manager->deviceName(), QStringLiteral("TVCOM"));
    MidiDeviceManagerState::setPollingStatus(*m_manager, false);
    m_manager->slotRequestFirmwareUpdate();
    tick(); // 1 -> 5
    // The queue is drained only after the next checks, so they see what this one tick did: the
    // recorded pause of one second, install step 1 and one request cycle to skip.
    poll(); // 5 -> 6
    QCOMPARE(m_clock.sleeps(), QList<int>({1000}));
    QCOMPARE(m_manager->bootloaderInstallStep(), 1);
    QCOMPARE(m_manager->fwVerPollSkipConnectCycles(), 1);
    QCOMPARE(m_console.last(), QStringLiteral("\n\n*** Installing bootloader *** - device will reboot several times!\n"));
    drain();
    QCOMPARE(sentStream(), m_bootloader);

    reply(identity(11, true, version(1, 0, 0), version(0, 0, 0)));
    QCOMPARE(m_manager->firmwareUpdateState(), 7);
    m_console.clear();
    // During an install, state 7 does not move on to sending firmware. It repeats the request to
    // unplug on every tick until the output port closes.
    tick(3);
    QCOMPARE(m_console, QStringList(3, QStringLiteral("\nBootloader installed successfully, please disconnect your device now!")));
    QCOMPARE(m_manager->firmwareUpdateState(), 7);
    // The device is unplugged: its output port closes.
    QVERIFY(m_manager->slotCloseMidiOut(true));
    QCOMPARE(m_manager->bootloaderInstallStep(), 2);
    m_console.clear();
    // Install step 2 lets a single tick finish: success is reported, the state returns to 0 and
    // the connection is dropped, all without the firmware image being sent.
    tick();
    QCOMPARE(m_console, QStringList({"\nThe application will now re-launch. Wait to reconnect your device until after the application has loaded."}));
    QCOMPARE(m_complete, QList<bool>({true}));
    QCOMPARE(m_manager->bootloaderInstallStep(), 3);
    QCOMPARE(m_manager->firmwareUpdateState(), 0);
    QVERIFY(!m_manager->isConnected());
}

void tst_FirmwareUpdate::enterBootloaderByPid_data()
{
    QTest::addColumn<int>("pid");
    QTest::addColumn<QByteArray>("command");
    QTest::newRow("Trevalon3") << 13 << enterTrevalon;
    QTest::newRow("Trevalon1") << 10 << enterTrevalon;
    QTest::newRow("Dovrel1") << 20 << bytes(ControllerProtocol::enterBootloaderDovrel, 21);
    QTest::newRow("Dovrel2") << 22 << bytes(ControllerProtocol::enterBootloaderDovrel, 21);
    QTest::newRow("Lumetra") << 25 << bytes(ControllerProtocol::enterBootloaderLumetra, 17);
    QTest::newRow("Pandiro") << 30 << bytes(ControllerProtocol::enterBootloaderPandiro, 18);
    // PID 12 has an update path but no command. Nothing is sent, the console still shows its usual
    // line, and only the log tells the difference.
    QTest::newRow("no command for PID 12") << 12 << QByteArray();
}

void tst_FirmwareUpdate::enterBootloaderByPid()
{
    QFETCH(int, pid);
    QFETCH(QByteArray, command);
    makeManager(pid);
    MidiDeviceManagerState::setPollingStatus(*m_manager, false);
    // Firmware 1.0.4 from the device's own identity reply.
    reply(identity(pid, false, version(1, 0, 0), version(1, 0, 4)));
    QCOMPARE(m_manager->pid(), pid);
    m_manager->slotRequestFirmwareUpdate();
    LogCapture log;
    tick(2);
    QCOMPARE(sentStream(), command);
    QCOMPARE(m_console, QStringList({"\nSending Enter bootloader Command, device will reboot.\n"}));
    // The reply names bootloader version 1.0.0, so the manager sends the enter command and does
    // not start a bootloader install.
    QCOMPARE(m_manager->bootloaderInstallStep(), 0);
    // Checks both directions: the log line must appear for the row with an empty command and must
    // be absent from the others.
    QCOMPARE(log.contains(QStringLiteral("Bootloader command not configured for this device")), command.isEmpty());
}

void tst_FirmwareUpdate::firmwareSendNeedsOutput()
{
    reply(identity(11, true, version(1, 0, 0), version(1, 0, 4)));
    m_manager->slotRequestFirmwareUpdate();
    tick(2); // 1 -> 7 -> 8
    QVERIFY(m_manager->slotCloseMidiOut());
    m_console.clear();
    m_progress.clear();
    tick();
    QCOMPARE(m_console, QStringList({"\nTrevalon2 Bootloader MIDI driver not connected or unavailable.\nWindows cannot share standard USB MIDI drivers, try\n"
                                     "closing all programs, re-starting the Trevalon2 Bootloader editor,\nand then reconnecting your Trevalon2 Bootloader.\n"}));
    // The output is checked before the progress of 50 is reported, so a closed port leaves no
    // progress at all. A missing image, as in firmwareSendNeedsImage(), is found only after it.
    QVERIFY(m_progress.isEmpty());
    QCOMPARE(m_manager->firmwareUpdateState(), 12);
    tick();
    QCOMPARE(m_complete, QList<bool>({false}));
}

void tst_FirmwareUpdate::firmwareSendNeedsImage()
{
    // makeManager() insists on both image files, so this manager is built by hand without one. It
    // records no completion, since the test stops at state 12.
    m_manager.reset();
    m_manager = std::make_unique<MidiDeviceManager>(nullptr, 11, QStringLiteral("Trevalon"),
                                                    m_ports.get(), &m_midi);
    QVERIFY(!m_manager->slotOpenFirmwareFile(m_dir.filePath(QStringLiteral("missing.syx"))));
    QVERIFY(m_manager->slotUpdatePortIn(0));
    QVERIFY(m_manager->slotUpdatePortOut(0));
    connect(m_manager.get(), &MidiDeviceManager::signalFwConsoleMessage, this, [this](QString text) { m_console << text; });
    connect(m_manager.get(), &MidiDeviceManager::signalFwProgress, this, [this](int p) { m_progress << p; });
    reply(identity(11, true, version(1, 0, 0), version(1, 0, 4)));
    m_manager->slotRequestFirmwareUpdate();
    tick(2);
    m_console.clear();
    LogCapture log;
    tick();
    QCOMPARE(m_console, QStringList({"\nUpdating Firmware...\n", "\nERROR! Firmware file not found!\n"}));
    QCOMPARE(m_progress.last(), 50);
    QVERIFY(log.lines().contains(QStringLiteral("Trevalon2 Bootloader: Firmware file not defined!")));
    QCOMPARE(m_manager->firmwareUpdateState(), 12);
}

void tst_FirmwareUpdate::refusedInABuildWithoutImages_data()
{
    QTest::addColumn<QByteArray>("identityReply");
    // The three rows would take different ways through the update: the enter command, the image
    // straight away, and the bootloader install. The refusal must come before all of them.
    QTest::newRow("outdated firmware") << identity(11, false, version(1, 0, 0), version(1, 0, 4));
    QTest::newRow("in its bootloader") << identity(11, true, version(1, 0, 0), version(1, 0, 4));
    QTest::newRow("firmware without a bootloader")
        << identity(11, false, version(0, 0, 0), version(0, 9, 0));
}

void tst_FirmwareUpdate::refusedInABuildWithoutImages()
{
    // Told before anything is sent: the controller is never left waiting in its bootloader for
    // an image this build does not have.
    QFETCH(QByteArray, identityReply);
    m_manager->setFirmwareCarried(false);
    MidiDeviceManagerState::setPollingStatus(*m_manager, false);
    reply(identityReply);
    // Other failures drop the connection. A refusal must leave it as it was, so its value is kept
    // for the comparison at the end.
    const bool connected = m_manager->isConnected();
    m_midi.clearSent();
    m_manager->slotRequestFirmwareUpdate();
    tick(3);
    QCOMPARE(
        m_console,
        QStringList({"\nERROR! This build of the editor carries no controller firmware: it cannot "
                     "update the controller.\n"}));
    // Three ticks yield one report only: the refusal returns the state to 0 and is not repeated.
    QCOMPARE(m_complete, QList<bool>({false}));
    QVERIFY(m_progress.isEmpty());
    QVERIFY(m_midi.sent.isEmpty());
    QCOMPARE(m_manager->firmwareUpdateState(), 0);
    QCOMPARE(m_manager->isConnected(), connected);
}

void tst_FirmwareUpdate::globalsBackupAndRestore()
{
    QSignalSpy requestGlobals(m_manager.get(), &MidiDeviceManager::signalRequestGlobals);
    QSignalSpy restoreGlobals(m_manager.get(), &MidiDeviceManager::signalRestoreGlobals);
    reply(identity(11, false, version(1, 0, 0), version(1, 0, 4)));
    MidiDeviceManagerState::setPollingStatus(*m_manager, false);
    MidiDeviceManagerState::setFwSaveRestoreGlobals(*m_manager, true);
    m_manager->slotRequestFirmwareUpdate();
    tick(); // 1 -> 2
    tick(); // 2 -> 3
    QCOMPARE(m_console, QStringList({"\n\nBacking up Trevalon2 global settings..."}));
    QCOMPARE(m_progress, QList<int>({10}));
    QCOMPARE(requestGlobals.count(), 1);
    int ticks = 0;
    // With a window of 35 seconds, the second request comes at tick 10 (25 left) and the manager
    // gives up at tick 21 (14 left). The bound of 40 keeps the loop finite should the state never
    // change.
    while (m_manager->firmwareUpdateState() == 3 && ticks < 40) {
        tick();
        ++ticks;
    }
    QCOMPARE(ticks, 21); // gives up at 14 seconds left
    QCOMPARE(requestGlobals.count(), 2); // asked again at 25 seconds left
    QCOMPARE(m_console.last(), QStringLiteral("\n\nNo response to globals backup request, resetting to default settings and proceeding with firmware update.\n"));
    QCOMPARE(m_manager->firmwareUpdateState(), 5);

    // The state is set by hand to skip the transfer already covered elsewhere. With saving of
    // globals on, the reply with 2.0.4 leads to 10, the restore, where updateByCommand() went
    // straight to 11.
    MidiDeviceManagerState::setFirmwareUpdateState(*m_manager, 9);
    reply(identity(11, false, version(1, 0, 0), version(2, 0, 4)));
    QCOMPARE(m_manager->firmwareUpdateState(), 10);
    m_console.clear();
    tick();
    QCOMPARE(restoreGlobals.count(), 1);
    QCOMPARE(m_console, QStringList({"\nRestoring Globals...\n"}));
    QCOMPARE(m_progress.last(), 90);
    QCOMPARE(m_manager->firmwareUpdateState(), 11);

    // State 4 is set by hand too, since nothing in this test answers the backup request. It joins
    // the normal path again at 5.
    MidiDeviceManagerState::setFirmwareUpdateState(*m_manager, 4);
    m_console.clear();
    tick();
    QCOMPARE(m_console, QStringList({"\n\nGlobals Saved.\n"}));
    QCOMPARE(m_progress.last(), 20);
    QCOMPARE(m_manager->firmwareUpdateState(), 5);
}

void tst_FirmwareUpdate::resetOnlyStopsRequests()
{
    reply(identity(11, false, version(1, 0, 0), version(1, 0, 4)));
    MidiDeviceManagerState::setPollingStatus(*m_manager, true);
    m_manager->slotRequestFirmwareUpdate();
    // The reset comes while the update is still in state 1. It ends the version requests but does
    // not cancel the update, which goes on to 6 and sends its command.
    m_manager->slotFirmwareUpdateReset();
    QVERIFY(!m_manager->pollingStatus());
    tick(2);
    QCOMPARE(m_manager->firmwareUpdateState(), 6);
    QCOMPARE(sentStream(), enterTrevalon);
}

void tst_FirmwareUpdate::pollTimerConnection()
{
    // Six seconds of the managers' own poll ticks, then their queues drained.
    auto run = [this](MidiDeviceManager &m) {
        m_clock.advance(6000);
        m.slotEmptyMIDIBuffer();
    };
    m_manager->slotStopPolling(QStringLiteral("test"));
    // Stopping leaves the timer running and only ends the requests; the update's states depend on
    // the same tick.
    QVERIFY(m_manager->pollTimer()->isActive());
    run(*m_manager);
    QVERIFY(m_midi.sent.isEmpty()); // stopped
    m_manager->slotStartPolling(QStringLiteral("test"));
    // The second start must not add a request: six seconds hold just one, because the throttle
    // opens again only after more than five.
    m_manager->slotStartPolling(QStringLiteral("twice"));
    run(*m_manager);
    QCOMPARE(m_midi.sent.size(), 1);
    m_midi.clearSent();

    // A plain manager never polls, not even after a PID change.
    MidiDeviceManager plain(nullptr, 0, QStringLiteral("MIDI THRU"), m_ports.get(), &m_midi);
    QVERIFY(plain.slotUpdatePortIn(0));
    QVERIFY(plain.slotUpdatePortOut(0));
    // The wish to poll is set by hand, so the silence below comes from the manager having been
    // built with PID 0 and not from a missing wish.
    MidiDeviceManagerState::setPollingStatus(plain, true);
    plain.slotUpdatePID(11);
    // Both managers share the clock and the backend, so the first is stopped to keep its requests
    // out of the bytes checked for the plain one.
    m_manager->slotStopPolling(QStringLiteral("test"));
    run(plain);
    QVERIFY(m_midi.sent.isEmpty());
}

void tst_FirmwareUpdate::imageFiles()
{
    QCOMPARE(m_manager->firmwareImage(), m_firmware);
    QCOMPARE(m_manager->bootloaderImage(), m_bootloader);
    LogCapture log;
    QVERIFY(!m_manager->slotOpenBootloaderFile(m_dir.filePath(QStringLiteral("none.syx"))));
    // A failed open keeps the image loaded before; it does not empty it.
    QCOMPARE(m_manager->bootloaderImage(), m_bootloader);
    QVERIFY(log.lines().contains(QStringLiteral("Trevalon2: slotOpenBootloaderFile called, file: ") + m_dir.filePath(QStringLiteral("none.syx"))));
}

QTEST_MAIN(tst_FirmwareUpdate)
#include "tst_firmwareupdate.moc"

// Recognition of the controller from what arrives as SysEx: identity, legacy and Pandiro
// replies in every update state, with and without firmware checks, and the feedback probe; and on
// the controller's ports under the names Linux's MIDI systems give them.
#include "device/mididevicemanager.h"
#include "device/midi/portnames.h"
#include "device/zel_ports.h"
#include "tests/device/managerstate.h"
#include "tests/device/controllerreplies.h"
#include "tests/device/fakemidibackend.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalcloser.h"

#include <QSettings>
#include <QtTest>

#include <thread>

using namespace ControllerReplies;

// Hands controller replies to a MidiDeviceManager and checks what it makes of them: the signals
// and their order, the update state, the versions, the PID and the name. Most tests call the MIDI
// callback on the GUI thread and read the result as soon as it returns; two call it from a
// std::thread and let the event loop finish the work. The Linux names test goes the whole way
// instead, from a port listing through ZEL_Ports to an opened input. Tests share one fake backend
// and the IGNORE_FW_CHECKS setting, which a test that writes it removes again after use.
class tst_ControllerRecognition : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void replies_data();
    void replies();
    void identityFields();
    void bootloaderNameAppendedOnce();
    void pandiroLayout();
    void shortRepliesReadZeros();
    void repliesFromMidiThread();
    void feedbackProbeClosesPorts();
    void probeSentByTestSlot();
    void repliesUnderLinuxNames_data();
    void repliesUnderLinuxNames();

private:
    // Outlives the managers and port lists the tests build on it, since those are locals. The
    // Linux names test makes its own backend, because it changes the listing for each row.
    FakeMidiBackend m_midi;
};

namespace {
// Records several signals in one list, so a test can compare their order as well as their number;
// separate signal spies would not show which came first. It is the context object of its
// connections, so they end with it.
struct Seen : QObject
{
    explicit Seen(MidiDeviceManager *m)
    {
        connect(m, &MidiDeviceManager::signalFirmwareDetected, this, [this](MidiDeviceManager *who, bool match) {
            // The texts are what the tables' event columns hold. A bool given to arg() directly
            // becomes 1 or 0, hence "connected 1" and "bootloader 0", while the firmware result is
            // spelled out.
            events << QStringLiteral("firmware %1").arg(match ? "match" : "mismatch");
            manager = who;
        });
        connect(m, &MidiDeviceManager::signalConnected, this, [this](bool up) { events << QStringLiteral("connected %1").arg(up); });
        connect(m, &MidiDeviceManager::signalBootloaderMode, this, [this](bool b) { events << QStringLiteral("bootloader %1").arg(b); });
        connect(m, &MidiDeviceManager::signalRxSysExBA, this, [this](QByteArray) { events << QStringLiteral("sysex"); });
    }
    QStringList events;
    // Stays null until a firmware signal comes, so it may be compared only when one is among the
    // events.
    MidiDeviceManager *manager = nullptr;
};

// Calls the static callback with the manager as its user data, on whatever thread the caller runs.
// Called on the GUI thread, the reply has been dealt with on return, and the tests read the
// manager without running the event loop.
void deliver(MidiDeviceManager &manager, const QByteArray &bytes)
{
    deliverMessage(&MidiDeviceManager::midiInCallback, &manager, bytes);
}
} // namespace

void tst_ControllerRecognition::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Both names choose the store that a default QSettings opens, so they have to be set before
    // clear(); otherwise it would empty another store.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments Test"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_controllerrecognition"));
    QSettings().clear();
    // One port in each direction, so index 0 is the port that the probe tests open.
    m_midi.inputs = {QStringLiteral("Trevalon")};
    m_midi.outputs = {QStringLiteral("Trevalon")};
}

void tst_ControllerRecognition::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    // The update state to start from. -1 stands for state 0 with no expected version set, which
    // replies() handles apart.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("ignoreChecks");
    QTest::addColumn<bool>("saveGlobals");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("stateAfter");
    // Three version bytes in hex, so 2.0.4 reads "020004"; "000000" in a row of other SysEx means
    // that no version was taken from the message.
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("name");

    const QByteArray bl = version(1, 0, 0);
    // Carries 2.0.4, the version replies() sets as expected. The next one carries 1.0.4 and so
    // differs from it in the first number only.
    const QByteArray current = identity(11, false, bl, version(2, 0, 4));
    const QByteArray older = identity(11, false, bl, version(1, 0, 4));
    const QByteArray inBootloader = identity(11, true, bl, version(1, 0, 4));
    const QStringList connected = {"firmware match", "connected 1"};
    QTest::newRow("match at idle") << current << 0 << false << false << connected << 0 << "020004" << "Trevalon2";
    QTest::newRow("mismatch at idle") << older << 0 << false << false << QStringList{"firmware mismatch"} << 0 << "010004" << "Trevalon2";
    // The older version is reported as a match and connects, but firmwareVersion() still gives the
    // 1.0.4 that the unit sent.
    QTest::newRow("mismatch with checks ignored") << older << 0 << true << false << connected << 0 << "010004" << "Trevalon2";
    QTest::newRow("bootloader at idle") << inBootloader << 0 << false << false << QStringList{"bootloader 0"} << 0 << "010004" << "Trevalon2 Bootloader";
    // In states 6, 1 and 12 the bootloader's reply moves the update on to state 7 and no signal is
    // sent; at idle the same reply is signalled and the state stays 0.
    QTest::newRow("bootloader while waiting for it") << inBootloader << 6 << false << false << QStringList{} << 7 << "010004" << "Trevalon2 Bootloader";
    QTest::newRow("bootloader at state 1") << inBootloader << 1 << false << false << QStringList{} << 7 << "010004" << "Trevalon2 Bootloader";
    QTest::newRow("bootloader at state 12") << inBootloader << 12 << false << false << QStringList{} << 7 << "010004" << "Trevalon2 Bootloader";
    // A match in state 9 moves to 11, or to 10 when globals are to be restored, and is not
    // announced as a connection. State 12 goes to 11 in the same way.
    QTest::newRow("match while waiting for the reboot") << current << 9 << false << false << QStringList{} << 11 << "020004" << "Trevalon2";
    QTest::newRow("match while waiting, globals to restore") << current << 9 << false << true << QStringList{} << 10 << "020004" << "Trevalon2";
    QTest::newRow("match at state 12") << current << 12 << false << false << QStringList{} << 11 << "020004" << "Trevalon2";
    QTest::newRow("any version while waiting, checks ignored") << older << 9 << true << false << QStringList{} << 11 << "010004" << "Trevalon2";
    // State 3 is not one that waits for a version: the version is stored, but the state stays and
    // nothing is signalled.
    QTest::newRow("match during the update's first steps") << current << 3 << false << false << QStringList{} << 3 << "020004" << "Trevalon2";
    // A mismatch is signalled even during the wait, and the state stays 9, so a later match can
    // still move it on.
    QTest::newRow("mismatch while waiting for the reboot") << older << 9 << false << false << QStringList{"firmware mismatch"} << 9 << "010004" << "Trevalon2";
    // The manager is built for PID 11 and the reply says 13: the name follows the reply, and the
    // match still connects.
    QTest::newRow("identity of another PID renames") << identity(13, false, bl, version(2, 0, 4)) << 0 << false << false << connected << 0 << "020004" << "Trevalon3";
    // The number 23 is read as version 0.2.3, and the name becomes TVCOM although the manager was
    // built as Trevalon.
    QTest::newRow("old firmware N=23") << oldFirmware(23) << 0 << false << false << QStringList{"firmware mismatch"} << 0 << "000203" << "TVCOM";
    // With no expected version set, the comparison is against 0.0.0, which is what N=0 yields, so
    // this counts as a match.
    QTest::newRow("dovrel N=0 before an expected version is set") << dovrel(0) << -1 << false << false << connected << 0 << "000000" << "Trevalon2";
    // A copy, so the rows that use the unchanged reply keep theirs. Only the byte at index 2
    // differs, and that is enough to make the message ordinary SysEx.
    QByteArray otherDevice = current;
    otherDevice[2] = 0x01;
    QTest::newRow("device-ID byte not 0 is other SysEx") << otherDevice << 0 << false << false << QStringList{"sysex"} << 0 << "000000" << "Trevalon2";
    QTest::newRow("other SysEx") << QByteArray::fromHex("f0000102f7") << 9 << false << false << QStringList{"sysex"} << 9 << "000000" << "Trevalon2";
}

void tst_ControllerRecognition::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, state);
    QFETCH(bool, ignoreChecks);
    QFETCH(bool, saveGlobals);
    QFETCH(QStringList, events);
    QFETCH(int, stateAfter);
    QFETCH(QString, firmware);
    QFETCH(QString, name);

    QSettings().setValue(QStringLiteral("IGNORE_FW_CHECKS"), ignoreChecks);
    MidiDeviceManager manager(nullptr, 11, QStringLiteral("Trevalon"), nullptr, &m_midi);
    // Rows from 0 upwards compare against 2.0.4. The -1 row leaves the expected version as the
    // constructor made it.
    if (state >= 0) {
        manager.slotSetExpectedFW(version(2, 0, 4));
        MidiDeviceManagerState::setFirmwareUpdateState(manager, state);
    } else {
        MidiDeviceManagerState::setFirmwareUpdateState(manager, 0);
    }
    MidiDeviceManagerState::setFwSaveRestoreGlobals(manager, saveGlobals);
    // Set to true beforehand, so that the last check can tell a reply that clears it from other
    // SysEx that leaves it alone.
    MidiDeviceManagerState::setPollingStatus(manager, true);
    Seen seen(&manager);
    deliver(manager, reply);
    // Removed before the comparisons, because a failing QCOMPARE returns from the function and
    // would leave the setting behind for the tests that follow.
    QSettings().remove(QStringLiteral("IGNORE_FW_CHECKS"));

    QCOMPARE(seen.events, events);
    if (!seen.events.isEmpty() && seen.events.first().startsWith(QLatin1String("firmware")))
        QCOMPARE(seen.manager, &manager);
    QCOMPARE(manager.firmwareUpdateState(), stateAfter);
    QCOMPARE(manager.firmwareVersion().toHex(), firmware.toLatin1());
    QCOMPARE(manager.deviceName(), name);
    QCOMPARE(manager.ignoreFirmwareChecks(), ignoreChecks && !events.contains(QStringLiteral("sysex")));
    // Connected goes with the signal: a mismatch, a bootloader reply and a match in the middle of
    // an update all leave the manager unconnected.
    QCOMPARE(manager.isConnected(), events.contains(QStringLiteral("connected 1")));
    // Every version reply clears the wish for one.
    QCOMPARE(manager.pollingStatus(), events.contains(QStringLiteral("sysex")));
}

void tst_ControllerRecognition::identityFields()
{
    MidiDeviceManager manager(nullptr, 11, QStringLiteral("Trevalon"), nullptr, &m_midi);
    LogCapture log;
    // The PID in the reply and the manager's own are kept apart: 14 is stored as pidMidi(), while
    // pid() stays 11 until a reply from outside the bootloader brings 13.
    deliver(manager, identity(14, true, version(1, 2, 3), version(0, 9, 8)));
    QCOMPARE(manager.pidMidi(), 14);
    QCOMPARE(manager.pid(), 11); // bootloader mode keeps the manager's PID
    QVERIFY(manager.bootloaderMode());
    QCOMPARE(manager.bootloaderVersion(), version(1, 2, 3));
    QVERIFY(log.lines().contains(QStringLiteral("Trevalon2 Bootloader: ID Reply - PID_MIDI: 14 BL: 1.2.3 FW: 0.9.8 bootloaderMode: true")));
    deliver(manager, identity(13, false, version(1, 2, 3), version(2, 0, 4)));
    QCOMPARE(manager.pid(), 13);
    QVERIFY(!manager.bootloaderMode());
    QCOMPARE(manager.deviceName(), QStringLiteral("Trevalon3"));
    // No expected version was set here, so 2.0.4 is held against 0.0.0 and is a mismatch.
    QVERIFY(log.contains(QStringLiteral("emit fw mismatch - fwv: 2.0.4 cfwv: 0.0.0")));

    // An old-firmware reply has no bootloader version to give: the 1.2.3 stored by the replies
    // before it is replaced by 0.0.0.
    deliver(manager, oldFirmware(23));
    QVERIFY(log.contains(QStringLiteral("TVCOM: Trevalon fw ver: 0.2.3")));
    QVERIFY(log.contains(QStringLiteral("TVCOM: Trevalon bl ver: 0.0.0")));
    QCOMPARE(manager.bootloaderVersion(), version(0, 0, 0));
    QVERIFY(!manager.bootloaderMode()); // unchanged by an old-firmware reply
}

void tst_ControllerRecognition::bootloaderNameAppendedOnce()
{
    MidiDeviceManager manager(nullptr, 11, QStringLiteral("Trevalon"), nullptr, &m_midi);
    QSignalSpy bootloader(&manager, &MidiDeviceManager::signalBootloaderMode);
    // The same reply three times over: the suffix must not pile up on the name, yet each reply is
    // signalled.
    for (int i = 0; i < 3; ++i)
        deliver(manager, identity(11, true, version(1, 0, 0), version(1, 0, 4)));
    QCOMPARE(manager.deviceName(), QStringLiteral("Trevalon2 Bootloader"));
    QCOMPARE(bootloader.count(), 3);
    QCOMPARE(bootloader.first().first().toBool(), false);
}

void tst_ControllerRecognition::pandiroLayout()
{
    MidiDeviceManager manager(nullptr, 30, QStringLiteral("Pandiro"), nullptr, &m_midi);
    QCOMPARE(manager.deviceName(), QStringLiteral("Pandiro"));
    // The Pandiro's reply lays its fields out differently. From 05 01 07 and 23 00 00 the
    // bootloader version comes as 01 05, the first two bytes swapped, and the firmware as 2.3.7:
    // 0x23 gives the 2 and the 3, and the 7 is the third byte of the first group.
    QByteArray reply = identity(99, false, QByteArray::fromHex("050107"), QByteArray::fromHex("230000"));
    LogCapture log;
    deliver(manager, reply);
    QCOMPARE(manager.bootloaderVersion(), QByteArray::fromHex("0105"));
    QCOMPARE(manager.firmwareVersion(), version(2, 3, 7));
    QCOMPARE(manager.pid(), 30); // the identifier is not taken
    QCOMPARE(manager.pidMidi(), 0);
    QVERIFY(log.contains(QStringLiteral("Pandiro fw reply- BL: 1.5 FW: 2.3.7 fullMsg: ")));
    // In this layout the byte at index 9 tells bootloader mode, so changing it alone must switch
    // the mode.
    reply[9] = 1;
    deliver(manager, reply);
    QVERIFY(manager.bootloaderMode());
}

void tst_ControllerRecognition::shortRepliesReadZeros()
{
    MidiDeviceManager manager(nullptr, 11, QStringLiteral("Trevalon"), nullptr, &m_midi);
    // Without this, the zeros read from a short reply would equal the unset expected version and
    // pass for a match.
    manager.slotSetExpectedFW(version(2, 0, 4));
    Seen seen(&manager);
    // Just the start of an identity reply and its end byte. It is still taken as one, and the
    // fields it lacks read as 0 instead of whatever lies past the end of the message.
    deliver(manager, QByteArray::fromHex("f07e000602f7"));
    QCOMPARE(manager.firmwareVersion(), version(0, 0, 0));
    QCOMPARE(manager.pidMidi(), 0);
    QCOMPARE(seen.events, QStringList({"firmware mismatch"}));
    // Cut to 30 bytes and closed again with F7: enough is left to recognise old firmware and name
    // it TVCOM, but the version reads 0.0.0 and not 0.2.3.
    deliver(manager, oldFirmware(23).left(30) + QByteArray(1, char(0xF7)));
    QCOMPARE(manager.firmwareVersion(), version(0, 0, 0));
    QCOMPARE(manager.deviceName(), QStringLiteral("TVCOM"));
}

// What arrives on the MIDI library's thread is recognised on the GUI thread: the manager is left
// as it was until the event loop runs, and every signal of recognition comes from the GUI thread,
// in the order the messages came. Only the library's vector of a message passed on to the
// application is shown on the MIDI thread, while it is valid.
void tst_ControllerRecognition::repliesFromMidiThread()
{
    using M = MidiDeviceManager;
    MidiDeviceManager manager(nullptr, 11, QStringLiteral("Trevalon"), nullptr, &m_midi);
    manager.slotSetExpectedFW(version(2, 0, 4));
    MidiDeviceManagerState::setPollingStatus(manager, true);
    QThread *const gui = QThread::currentThread();
    QStringList seen;
    // Tags each event with the thread its receiver ran on. This needs the direct connections
    // below: a default one would queue the call to this object's thread and show "gui" for every
    // signal.
    const auto on = [gui](const char *what) {
        return QString::fromLatin1(what) + (QThread::currentThread() == gui ? " gui" : " midi");
    };
    // Kept only to compare the address: the receiver has to be shown the library's own vector, not
    // a copy.
    std::vector<uchar> *seenVector = nullptr;
    bool connectedWhenDetected = false;
    connect(&manager, &M::signalFirmwareDetected, this, [&](M *, bool) {
        seen << on("firmware");
        // Asked inside the receiver, since signalConnected comes after this signal: the manager
        // must count as connected already when the match is announced.
        connectedWhenDetected = manager.isConnected();
    }, Qt::DirectConnection);
    connect(&manager, &M::signalConnected, this, [&](bool) { seen << on("connected"); }, Qt::DirectConnection);
    connect(&manager, &M::signalRxSysExBA, this, [&](QByteArray) { seen << on("sysex"); }, Qt::DirectConnection);
    connect(&manager, &M::signalRxSysEx, this, [&](std::vector<uchar> *v) {
        seen << on("vector");
        seenVector = v;
    }, Qt::DirectConnection);

    const QByteArray current = identity(11, false, version(1, 0, 0), version(2, 0, 4));
    // Both vectors live past the join, so the callback's pointers stay valid for as long as the
    // thread runs.
    std::vector<uchar> reply(current.begin(), current.end());
    std::vector<uchar> other{0xF0, 0x01, 0x02, 0xF7};
    std::thread midiThread([&] {
        M::midiInCallback(0.0, &reply, &manager);
        M::midiInCallback(0.0, &other, &manager);
    });
    // join() runs no event loop, so the checks up to the QTRY see just what was done on the MIDI
    // thread. It also makes reading the list safe without a lock, as that thread has ended.
    midiThread.join();
    QCOMPARE(seen, QStringList({"vector midi"}));
    QCOMPARE(seenVector, &other);
    QVERIFY(!manager.isConnected());
    QVERIFY(manager.pollingStatus());
    QCOMPARE(manager.firmwareVersion(), version(0, 0, 0));

    QTRY_COMPARE_WITH_TIMEOUT(seen, QStringList({"vector midi", "firmware gui", "connected gui", "sysex gui"}), 5000);
    // Receivers run at once now, and find the manager connected as they did when queued.
    QVERIFY(connectedWhenDetected);
    QVERIFY(manager.isConnected());
    QVERIFY(!manager.pollingStatus());
    QCOMPARE(manager.firmwareVersion(), version(2, 0, 4));
}

void tst_ControllerRecognition::feedbackProbeClosesPorts()
{
    // Declared before the manager that holds a pointer to it, so it is destroyed after it.
    ZEL_Ports ports(nullptr, &m_midi);
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("MIDI THRU"), &ports, &m_midi);
    QVERIFY(manager.slotUpdatePortIn(0));
    QVERIFY(manager.slotUpdatePortOut(0));
    int forwarded = 0;
    connect(&manager, &MidiDeviceManager::signalRxMidi_raw, this, [&](uchar, uchar, uchar, uchar) { ++forwarded; });
    // Created after the ports are opened, so the one signal counted below comes from closing them.
    QSignalSpy connected(&manager, &MidiDeviceManager::signalConnected);
    QSignalSpy loop(&manager, &MidiDeviceManager::signalFeedbackLoopDetected);
    QSignalSpy passed(&manager, &MidiDeviceManager::signalRxSysExBA);
    QSignalSpy cleared(&ports, &ZEL_Ports::signalClearPortMaps);
    // The reaction brings up a message box that waits to be closed; the closer does that and keeps
    // the text for the check below.
    ModalCloser closer;
    LogCapture log;

    // The two bytes after the probe show that it is known by its first six, not by the whole
    // message.
    const QByteArray probe = bytes(ControllerProtocol::feedbackProbe, 6) + QByteArray::fromHex("0102");
    std::thread midiThread([&] { deliver(manager, probe); });
    midiThread.join();
    // Nothing happens on the MIDI thread: the GUI thread passes the message on, then reacts.
    QCOMPARE(passed.count(), 0);
    QVERIFY(manager.isInputOpen());
    QTRY_COMPARE_WITH_TIMEOUT(loop.count(), 1, 5000);
    QCOMPARE(passed.count(), 1);
    QCOMPARE(loop.first().first().value<MidiDeviceManager *>(), &manager);
    QVERIFY(!manager.isInputOpen());
    QVERIFY(!manager.isOutputOpen());
    QCOMPARE(connected.count(), 1);
    QCOMPARE(connected.first().first().toBool(), false);
    QCOMPARE(cleared.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(closer.texts(), QStringList({"MIDI FEEDBACK LOOP DETECTED\nPorts Closed"}), 5000);
    QVERIFY(log.contains(QStringLiteral("AUX: *** FEEDBACK LOOP DETECTED, MIDI PORTS CLOSED *** - f0 7e 7f")));

    // Opening the input again does not bring forwarding back: the control change that follows must
    // not reach signalRxMidi_raw.
    QVERIFY(manager.slotUpdatePortIn(0));
    deliver(manager, QByteArray::fromHex("b00101"));
    QCOMPARE(forwarded, 0);
}

void tst_ControllerRecognition::probeSentByTestSlot()
{
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("m"), nullptr, &m_midi);
    QVERIFY(manager.slotUpdatePortOut(0));
    // Drops anything sent while the port was opened, so the list compared below holds the probe
    // alone.
    m_midi.clearSent();
    // Called by name through the meta-object, so renaming the slot breaks this test when it runs,
    // not when it is built.
    QVERIFY(QMetaObject::invokeMethod(&manager, "slotTestFeedbackLoop"));
    manager.slotEmptyMIDIBuffer();
    QCOMPARE(m_midi.sent, QList<QByteArray>({bytes(ControllerProtocol::feedbackProbe, 6)}));
}

// The controller's ports as JACK lists them under Linux (a2jmidid, PipeWire's bridge, jackd's
// driver), through the port list: the controller's port is found in both directions, the input
// and the output are one unit's where two are plugged in (whatever order each direction lists
// them in), and the reply that arrives on that input is recognised.
void tst_ControllerRecognition::repliesUnderLinuxNames_data()
{
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("destinations");
    QTest::addColumn<QString>("port");
    // A text the listed names of the controller's unit hold, and no other unit's.
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("events");

    const QByteArray bl = version(1, 0, 0);
    const QByteArray current = identity(11, false, bl, version(2, 0, 4));
    const QStringList connected = {"firmware match", "connected 1"};
    const QString controlSurface = QStringLiteral("Trevalon Control Surface");
    // Two ports of one unit, and both hold "[24]", so the unit check cannot tell them apart; what
    // counts here is that the control surface is found in both directions.
    QTest::newRow("a2jmidid with port ids")
        << QStringList{"a2j:Trevalon [24] (capture): [0] Trevalon MIDI 1",
                       "a2j:Trevalon [24] (capture): [1] Trevalon MIDI 2"}
        << QStringList{"a2j:Trevalon [24] (playback): [0] Trevalon MIDI 1",
                       "a2j:Trevalon [24] (playback): [1] Trevalon MIDI 2"}
        << controlSurface << "[24]" << current << connected;
    QTest::newRow("a2jmidid with port ids: bootloader")
        << QStringList{"a2j:Trevalon Bootloader [24] (capture): [0] Trevalon Bootloader MIDI 1"}
        << QStringList{"a2j:Trevalon Bootloader [24] (playback): [0] Trevalon Bootloader MIDI 1"}
        << "Trevalon Bootloader"
        << "[24]" << identity(11, true, bl, version(1, 0, 4)) << QStringList{"bootloader 0"};
    QTest::newRow("a2jmidid with port ids: old firmware")
        << QStringList{"a2j:TVCOM [24] (capture): [0] TVCOM MIDI 1"}
        << QStringList{"a2j:TVCOM [24] (playback): [0] TVCOM MIDI 1"} << "TVCOM"
        << "[24]" << oldFirmware(23) << QStringList{"firmware mismatch"};
    QTest::newRow("pipewire 1.6") << QStringList{"Midi-Bridge:Trevalon: MIDI 1 (capture)"}
                                  << QStringList{"Midi-Bridge:Trevalon: MIDI 1 (playback)"}
                                  << controlSurface << "Trevalon" << current << connected;
    // The plain port name goes to [24], which is index 1 among the sources and index 0 among the
    // destinations. Pairing by place in the list would join the input of one unit to the output of
    // the other.
    QTest::newRow("a2jmidid: two controllers listed in other orders")
        << QStringList{"a2j:Trevalon [28] (capture): [0] Trevalon MIDI 1",
                       "a2j:Trevalon [24] (capture): [0] Trevalon MIDI 1"}
        << QStringList{"a2j:Trevalon [24] (playback): [0] Trevalon MIDI 1",
                       "a2j:Trevalon [28] (playback): [0] Trevalon MIDI 1"}
        << controlSurface << "[24]" << current << connected;
    // Here the unit is told by the number in front: [20: is index 1 among the sources and index 0
    // among the destinations.
    QTest::newRow("pipewire 1.x: two controllers listed in other orders")
        << QStringList{"Midi-Bridge:[24:0] Trevalon MIDI 1 (capture)",
                       "Midi-Bridge:[20:0] Trevalon MIDI 1 (capture)"}
        << QStringList{"Midi-Bridge:[20:0] Trevalon MIDI 1 (playback)",
                       "Midi-Bridge:[24:0] Trevalon MIDI 1 (playback)"}
        << controlSurface << "[20:" << current << connected;
    // The names only count ports, so midi_capture_1 and midi_playback_1 belong to different cards.
    // The card stands in the alias after the bar: hw-1 is the second source and the first
    // destination.
    QTest::newRow("jackd's raw driver: two controllers listed in other orders")
        << QStringList{"system:midi_capture_1|in-hw-2-0-0-Trevalon-MIDI-1",
                       "system:midi_capture_2|in-hw-1-0-0-Trevalon-MIDI-1"}
        << QStringList{"system:midi_playback_1|out-hw-1-0-0-Trevalon-MIDI-1",
                       "system:midi_playback_2|out-hw-2-0-0-Trevalon-MIDI-1"}
        << controlSurface << "-hw-1-" << current << connected;
}

void tst_ControllerRecognition::repliesUnderLinuxNames()
{
    QFETCH(QStringList, sources);
    QFETCH(QStringList, destinations);
    QFETCH(QString, port);
    QFETCH(QString, unit);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, events);

    // "name", or "name|alias|alias".
    const auto listing = [](const QStringList &entries) {
        QList<MidiPortNames::ListedPort> ports;
        for (const QString &entry : entries) {
            const QStringList parts = entry.split(QLatin1Char('|'));
            ports.append({parts.first(), parts.mid(1), false});
        }
        return ports;
    };
    FakeMidiBackend midi;
    midi.jack = true;
    midi.jackSources = listing(sources);
    midi.jackDestinations = listing(destinations);
    ZEL_Ports ports(nullptr, &midi);
    // One poll by hand fills both maps, so no timer has to run.
    ports.slotPollDevices();
    const int in = ports.inputMap().value(port, -1);
    const int out = ports.outputMap().value(port, -1);
    // Has to come before the at() calls below, which must not be given the -1 of a port that was
    // not found. The message lists the names that were.
    QVERIFY2(in >= 0 && out >= 0, qPrintable(ports.inputMap().keys().join(", ")));
    QVERIFY2(sources.at(in).contains(unit), qPrintable(sources.at(in)));
    QVERIFY2(destinations.at(out).contains(unit), qPrintable(destinations.at(out)));

    QSettings().setValue(QStringLiteral("IGNORE_FW_CHECKS"), false);
    MidiDeviceManager manager(nullptr, 11, QStringLiteral("Trevalon"), &ports, &midi);
    manager.slotSetExpectedFW(version(2, 0, 4));
    QVERIFY(manager.openInputPort(port, in));
    QVERIFY(manager.openOutputPort(port, out));
    // The index from the map must be the one the backend opened, or the reply would come from
    // another port than the one checked above.
    QCOMPARE(midi.openInput()->openIndex(), in);
    QCOMPARE(midi.openOutput()->openIndex(), out);
    // Attached after the ports are opened, so only what the reply causes is recorded.
    Seen seen(&manager);
    QVERIFY(midi.openInput()->deliver(reply));
    QTRY_COMPARE_WITH_TIMEOUT(seen.events, events, 5000);
    QSettings().remove(QStringLiteral("IGNORE_FW_CHECKS"));
}

QTEST_MAIN(tst_ControllerRecognition)
#include "tst_controllerrecognition.moc"

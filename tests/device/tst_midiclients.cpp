// The endpoint managers on real MIDI ports (the private JACK server): the program holds its JACK
// clients from the moment it reaches the server, and a manager's port is a port registered on
// them from its first open: a close disconnects it, and the next open of its name takes it again.
// Opening and closing ports, failed opens included, never opens or closes a client, and the first
// message after every open arrives.
#include "device/deviceconstants.h"
#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/jack/jackmidi.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/device/heldperiod.h"
#include "tests/device/jackopenprobe.h"
#include "tests/support/logcapture.h"
#include "tests/support/midicapture.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"

#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

const QString program = QStringLiteral("Trevalon Advanced Editor");

// The program's own ports as other programs see them.
QStringList ownPorts(QStringList names)
{
    return names.filter(QRegularExpression(QStringLiteral("^Trevalon Advanced Editor(-\\d+)?:")));
}

// An input of the program's own on the other program's source, collecting what arrives.
struct CapturedInput
{
    ~CapturedInput()
    {
        if (port)
            port->cancelCallback();
    }

    bool open(const QString &name, QString *error)
    {
        source = listedIndex(ports, QStringLiteral("source"), true);
        port = JackMidi::createIn(name);
        port->setCallback(&MidiCapture::callback, &capture);
        return source >= 0 && reopen(error);
    }
    bool reopen(QString *error) { return port->openPort(unsigned(source), error); }

    ZEL_Ports ports;
    MidiCapture capture;
    std::unique_ptr<MidiInPort> port;
    int source = -1;
};

QByteArray controlChange(int n)
{
    return QByteArray::fromHex("b0") + char(n & 0x7F) + char((n >> 7) & 0x7F);
}

} // namespace

class tst_MidiClients : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void managersRegisterPortsOnTheProgramsClients();
    void portsOfManyNamesTakeHeldPortsOnceTheClientIsFull();
    void aPortClosedAndOpenedAgainWhileItsPeriodIsHeldUp();
    void floodAndEndlessSysExWhilePortsCloseAndOpen();
    void whatAnOutputAcceptedLeavesBeforeItsPortCloses();
};

void tst_MidiClients::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
    JackMidi::setProgram(program, true);
}

void tst_MidiClients::managersRegisterPortsOnTheProgramsClients()
{
    OtherProgram other;
    const int opensBefore = JackOpenProbe::opens();
    const int onMainThreadBefore = JackOpenProbe::opensOnMainThread();
    const int activationsBefore = JackOpenProbe::activations();
    // The program reaches the server once: its client and the one for its share pair's
    // output, opened off the GUI thread and not woken by JACK until a port opens (on PipeWire's
    // libjack, which tells only an activated client that its server ended, at once).
    ZEL_Ports ports;
    const int activatedAtOnce = JackQuirks::lossToldOnlyWhenActive() ? 2 : 0;
    QCOMPARE(JackOpenProbe::opens(), opensBefore + 2);
    QCOMPARE(JackOpenProbe::opensOnMainThread(), onMainThreadBefore);
    QCOMPARE(JackMidi::clientNames(), (QStringList{program, program + QStringLiteral("-01")}));
    QCOMPARE(JackOpenProbe::activations(), activationsBefore + activatedAtOnce);
    QVERIFY(ownPorts(other.sinks()).isEmpty());

    // As many managers as the Advanced Editor keeps.
    std::vector<std::unique_ptr<MidiDeviceManager>> managers;
    for (int i = 0; i < 12; ++i)
        managers.push_back(std::make_unique<MidiDeviceManager>(nullptr, 0, QStringLiteral("m%1").arg(i), &ports));
    MidiDeviceManager &last = *managers.back();
    MidiDeviceManager &first = *managers.front();

    // A failed open says why, and changes nothing on the server.
    QVERIFY(!first.slotUpdatePortIn(4000));
    QVERIFY(!first.slotUpdatePortOut(4000));
    QVERIFY(ownPorts(other.sinks()).isEmpty());

    const int source = listedIndex(ports, QStringLiteral("source"), true);
    const int sink = listedIndex(ports, QStringLiteral("sink"), false);
    QVERIFY(source >= 0 && sink >= 0);
    QVERIFY(last.slotUpdatePortIn(source));
    QVERIFY(last.slotUpdatePortOut(sink));
    // Ports of the program's client, named after their manager.
    QCOMPARE(ownPorts(other.sinks()), QStringList{program + QStringLiteral(":m11 in")});
    QCOMPARE(ownPorts(other.sources()), QStringList{program + QStringLiteral(":m11 out")});
    QCOMPARE(JackOpenProbe::activations(), activationsBefore + std::max(activatedAtOnce, 1));

    // The first message each way arrives, sent once.
    QSignalSpy cc(&last, &MidiDeviceManager::signalRxMidi_controlChange);
    other.send(QByteArray::fromHex("b10740"));
    QTRY_COMPARE_WITH_TIMEOUT(cc.count(), 1, 5000);
    last.slotSendMIDI(0xB0, 7, 100, 2);
    QTRY_COMPARE_WITH_TIMEOUT(other.received(), QByteArray::fromHex("b20764"), 5000);

    // A close leaves the port registered and disconnected; the next open of another manager
    // registers its own, and its first message arrives as well.
    const QString lastIn = program + QStringLiteral(":m11 in");
    QCOMPARE(other.connections(lastIn), 1);
    QVERIFY(last.slotCloseMidiIn(true));
    QTRY_COMPARE_WITH_TIMEOUT(other.connections(lastIn), 0, 5000);
    QVERIFY(first.slotUpdatePortIn(source));
    QSignalSpy firstCc(&first, &MidiDeviceManager::signalRxMidi_controlChange);
    other.send(QByteArray::fromHex("b20801"));
    QTRY_COMPARE_WITH_TIMEOUT(firstCc.count(), 1, 5000);
    QCOMPARE(cc.count(), 1);

    // Ports opened and closed again and again, each carrying its first message.
    for (int round = 0; round < 20; ++round) {
        MidiDeviceManager &manager = *managers.at(std::size_t(round % 12));
        QVERIFY(manager.slotUpdatePortOut(sink));
        const QByteArray expected = other.received() + QByteArray::fromHex("b0") + char(round) + char(0x7F);
        manager.slotSendMIDI(0xB0, uchar(round), 0x7F, 0);
        QTRY_COMPARE_WITH_TIMEOUT(other.received(), expected, 5000);
        QVERIFY(manager.slotCloseMidiOut(false));
    }
    // The same manager's port opened again is the port it had, connected again.
    QVERIFY(last.slotUpdatePortIn(source));
    QTRY_COMPARE_WITH_TIMEOUT(other.connections(lastIn), 1, 5000);
    QVERIFY(!ownPorts(other.sinks()).contains(lastIn + QStringLiteral(" 2")));
    other.send(QByteArray::fromHex("b00902"));
    QTRY_COMPARE_WITH_TIMEOUT(cc.count(), 2, 5000);

    // Each manager registered its ports once; with every manager gone, none is connected.
    const QStringList held = ownPorts(other.sinks()) + ownPorts(other.sources());
    QVERIFY2(held.filter(QRegularExpression(QStringLiteral(" \\d+$"))).isEmpty(), qPrintable(held.join(QLatin1Char(','))));
    QCOMPARE(held.size(), 14);
    managers.clear();
    for (const QString &port : held)
        QTRY_COMPARE_WITH_TIMEOUT(other.connections(port), 0, 5000);

    // Not one of the program's clients was opened again or closed.
    QCOMPARE(JackOpenProbe::opens(), opensBefore + 2);
    QCOMPARE(JackOpenProbe::closesOf(program.toStdString()), 0);
    QCOMPARE(JackOpenProbe::unregistersOf(program.toStdString()), 0);
    QCOMPARE(JackMidi::clientNames(), (QStringList{program, program + QStringLiteral("-01")}));
}

// More names than a client keeps ports for, opened and closed one after the other: once every
// slot has held a port, an open renames a held port of another name (on PipeWire's libjack, where
// others would not see the new name, it registers the port anew in its place), and its messages
// arrive.
void tst_MidiClients::portsOfManyNamesTakeHeldPortsOnceTheClientIsFull()
{
    OtherProgram other;
    ZEL_Ports ports;
    const int sink = listedIndex(ports, QStringLiteral("sink"), false);
    QVERIFY(sink >= 0);
    std::unique_ptr<MidiOutPort> last;
    for (int i = 0; i < 80; ++i) {
        const QString name = QStringLiteral("many %1").arg(i, 2, 10, QLatin1Char('0'));
        std::unique_ptr<MidiOutPort> out = JackMidi::createOut(name);
        QString error;
        QVERIFY2(out->openPort(unsigned(sink), &error), qPrintable(name + QStringLiteral(": ") + error));
        if (i < 79)
            QVERIFY2(out->closePort(&error), qPrintable(error));
        else
            last = std::move(out);
    }
    const QRegularExpression many(QStringLiteral("^Trevalon Advanced Editor:many \\d+ out$"));
    QVERIFY(other.sources().contains(program + QStringLiteral(":many 79 out")));
    QVERIFY(other.sources().filter(many).size() <= 64);

    // The renamed port carries messages like a new one.
    QString error;
    const unsigned char cc[] = {0xB3, 0x0A, 0x22};
    QVERIFY2(last->sendMessage(cc, sizeof cc, &error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(other.received(), QByteArray::fromHex("b30a22"), 5000);
    last->closePort(nullptr);
}

// The process thread holds what it took of a port for as long as its period lasts: a port closed
// and opened again meanwhile must not get the slot the thread is inside (its ring would be freed
// under it). The open waits a little for the thread, then takes another port, and carries messages;
// the held slot is taken again once the period is over.
void tst_MidiClients::aPortClosedAndOpenedAgainWhileItsPeriodIsHeldUp()
{
    const int unregisteredBefore = JackOpenProbe::unregistersOf(program.toStdString());
    OtherProgram other;
    CapturedInput in;
    QString error;
    QVERIFY2(in.open(QStringLiteral("held"), &error), qPrintable(error));
    const MidiCapture &capture = in.capture;
    other.send(controlChange(1));
    QTRY_COMPARE_WITH_TIMEOUT(capture.count(), 1, 5000);

    HeldPeriod::letGo.store(false);
    HeldPeriod::holdNext.store(true);
    JackMidi::setProcessHookForTests(&HeldPeriod::hold);
    other.send(controlChange(2));
    QVERIFY2(QTest::qWaitFor([] { return HeldPeriod::held.load(); }, 5000), "no period took the port's messages");
    // The thread is inside its period, holding the port's messages: close and open again.
    QVERIFY2(in.port->closePort(&error), qPrintable(error));
    QVERIFY2(in.reopen(&error), qPrintable(error));
    const bool stillHeld = HeldPeriod::held.load();
    HeldPeriod::letGo.store(true);
    QVERIFY(QTest::qWaitFor([] { return !HeldPeriod::held.load(); }, 5000));
    JackMidi::setProcessHookForTests(nullptr);
    QVERIFY2(stillHeld, "the period ended before the port had opened again; nothing was checked");

    // The open took another port beside the one the thread held, and it carries messages.
    const QString held = program + QStringLiteral(":held in");
    QTRY_VERIFY2_WITH_TIMEOUT(ownPorts(other.sinks()).contains(held + QStringLiteral(" 2")),
                              qPrintable(ownPorts(other.sinks()).join(QStringLiteral(", "))), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(other.connections(held + QStringLiteral(" 2")), 1, 5000);
    QCOMPARE(other.connections(held), 0);
    other.send(controlChange(3));
    QTRY_VERIFY_WITH_TIMEOUT(capture.messages().contains(controlChange(3)), 5000);
    // Once the period is over, the port it held is taken again by the next open of its name.
    QVERIFY2(in.port->closePort(&error), qPrintable(error));
    QVERIFY2(in.reopen(&error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(other.connections(held) + other.connections(held + QStringLiteral(" 2")), 1, 5000);
    other.send(controlChange(4));
    QTRY_VERIFY_WITH_TIMEOUT(capture.messages().contains(controlChange(4)), 5000);
    // On jackd's libjack no port is unregistered while the client lives (its notification thread
    // walks them unlocked); PipeWire's registers a port taken under another name anew.
    if (!JackQuirks::unregisterLeaves())
        QCOMPARE(JackOpenProbe::unregistersOf(program.toStdString()), unregisteredBefore);
}

// Another program floods an input with control changes and a SysEx message that never ends while
// the port closes and opens again and again: nothing crashes, the message without end is dropped
// at its bound, and once the flood is over the next message arrives.
void tst_MidiClients::floodAndEndlessSysExWhilePortsCloseAndOpen()
{
    OtherProgram other;
    CapturedInput in;
    QString error;
    QVERIFY2(in.open(QStringLiteral("flooded"), &error), qPrintable(error));
    MidiCapture &capture = in.capture;
    const QByteArray piece(1000, '\x33');
    const QByteArray marker = QByteArray::fromHex("b27f7f");

    // A flood of control changes with SysEx starts and pieces among them while the port closes
    // and opens again and again: nothing crashes, and what arrives next is taken.
    for (int round = 0; round < 20; ++round) {
        other.send(QByteArray::fromHex("f07d") + piece);
        for (int n = 0; n < 200; ++n) {
            other.send(controlChange(n));
            if (n % 20 == 0)
                other.send(piece);
        }
        QVERIFY2(in.port->closePort(&error), qPrintable(error));
        QVERIFY2(in.reopen(&error), qPrintable(error));
    }
    // The last open's connection may be made after the open returned (a slow server's call goes
    // on behind it, until the connection carries): what is sent before then reaches nobody, on
    // any MIDI system.
    QVERIFY2(JackMidi::finish(5000), "the last open's call did not end");
    QTRY_COMPARE_WITH_TIMEOUT(other.connections(program + QStringLiteral(":flooded in")), 1, 5000);
    other.send(marker);
    QTRY_VERIFY_WITH_TIMEOUT(capture.messages().contains(marker), 5000);
    for (const QByteArray &message : capture.messages())
        QVERIFY2(message.size() <= int(DeviceConstants::maxHeldSysExBytes) + 1,
                 qPrintable(QStringLiteral("a message of %1 bytes").arg(message.size())));

    // A SysEx message without end: a start, then pieces with no status byte between. Each piece
    // is handed over once the input holds the one before, so that none is lost to a full ring
    // and the message does outgrow the bound.
    capture.clear();
    LogCapture log;
    const std::size_t bound = DeviceConstants::maxHeldSysExBytes;
    std::size_t held = 2 + std::size_t(piece.size());
    other.send(QByteArray::fromHex("f07d") + piece);
    QTRY_COMPARE_WITH_TIMEOUT(in.port->sysExBytesHeld(), held, 5000);
    while (held + std::size_t(piece.size()) <= bound) {
        other.send(piece);
        held += std::size_t(piece.size());
        QTRY_COMPARE_WITH_TIMEOUT(in.port->sysExBytesHeld(), held, 5000);
    }
    // The piece that takes it past the bound: the message goes, with a warning.
    other.send(piece);
    const QString overflow = QStringLiteral("a SysEx message of over %1 bytes without end is dropped").arg(bound);
    QTRY_VERIFY_WITH_TIMEOUT(log.contains(overflow), 5000);
    QCOMPARE(in.port->sysExBytesHeld(), std::size_t(0));
    // Its rest up to its end is left out too; the message after it arrives, and nothing else did.
    for (int n = 0; n < 10; ++n)
        other.send(piece);
    other.send(piece + QByteArray::fromHex("f7"));
    const QByteArray last = QByteArray::fromHex("b37f7f");
    other.send(last);
    QTRY_VERIFY_WITH_TIMEOUT(capture.messages().contains(last), 5000);
    QCOMPARE(capture.messages(), QList<QByteArray>{last});
    QCOMPARE(log.matching(overflow).size(), 1);
}


// What an output accepted leaves before its port stops carrying: messages sent and the port closed
// in the same turn reach the other program, round after round; a paced message, which waits a
// period in the ring, too; and a note off a manager sends just before its output closes.
void tst_MidiClients::whatAnOutputAcceptedLeavesBeforeItsPortCloses()
{
    OtherProgram other;
    ZEL_Ports ports;
    const int sink = listedIndex(ports, QStringLiteral("sink"), false);
    QVERIFY(sink >= 0);
    LogCapture log;
    QByteArray expected;
    for (int round = 0; round < 10; ++round) {
        // A port of its own each round: what a close leaves behind, not an open of a port taken
        // again, is checked here.
        std::unique_ptr<MidiOutPort> out = JackMidi::createOut(QStringLiteral("closing-%1").arg(round));
        QString error;
        QVERIFY2(out->openPort(unsigned(sink), &error), qPrintable(error));
        // The connection carries: what follows is about the close alone.
        const unsigned char probe[] = {0xB0, 0x7F, (unsigned char)round};
        QTRY_VERIFY_WITH_TIMEOUT(out->connectionLive(), 5000);
        QVERIFY2(out->sendMessage(probe, sizeof probe, &error), qPrintable(error));
        expected += QByteArray(reinterpret_cast<const char *>(probe), sizeof probe);
        QTRY_COMPARE_WITH_TIMEOUT(other.received().right(12).toHex(' '), expected.right(12).toHex(' '), 5000);
        const unsigned char noteOn[] = {0x90, 0x3C, 0x40};
        const unsigned char paced[] = {0xB0, 0x07, (unsigned char)round};
        const unsigned char noteOff[] = {0x80, 0x3C, 0x00};
        QVERIFY2(out->sendMessage(noteOn, sizeof noteOn, &error), qPrintable(error));
        QVERIFY2(out->sendPacedMessage(paced, sizeof paced, &error), qPrintable(error));
        QVERIFY2(out->sendMessage(noteOff, sizeof noteOff, &error), qPrintable(error));
        QVERIFY2(out->closePort(&error), qPrintable(error));
        expected += QByteArray::fromHex("903c40b007") + char(round) + QByteArray::fromHex("803c00");
        QTRY_COMPARE_WITH_TIMEOUT(other.received().right(24).toHex(' '), expected.right(24).toHex(' '), 5000);
    }
    QCOMPARE(other.received().toHex(' '), expected.toHex(' '));

    MidiDeviceManager manager(nullptr, 0, QStringLiteral("closing manager"), &ports);
    other.clearReceived();
    QVERIFY(manager.slotUpdatePortOut(sink));
    QTRY_VERIFY_WITH_TIMEOUT(manager.isOutputLive(), 5000);
    manager.slotSendMIDI(0xB0, 0x7F, 0x7F, 0);
    QTRY_COMPARE_WITH_TIMEOUT(other.received().toHex(' '), QByteArray("b0 7f 7f"), 5000);
    manager.slotSendMIDI(0x90, 0x3C, 0x40, 0);
    manager.slotSendMIDI(0x80, 0x3C, 0x00, 0);
    QVERIFY(manager.slotCloseMidiOut(false));
    QTRY_COMPARE_WITH_TIMEOUT(other.received().toHex(' '), QByteArray("b0 7f 7f 90 3c 40 80 3c 00"), 5000);
    QVERIFY2(log.matching(QStringLiteral("dropped")).isEmpty(), qPrintable(log.matching(QStringLiteral("dropped")).join('\n')));
}

QTEST_MAIN(tst_MidiClients)
#include "tst_midiclients.moc"

// The program's JACK process threads call nothing in libjack that takes a lock or walks the
// server's graph (on PipeWire's libjack such calls take the client's context mutex, which its
// registry thread, the MIDI layer's own thread and the port list hold too): a probe linked into
// this test (tests/device/jackprocessprobe.*) counts every such call made inside the process
// callback of the program's clients, through a hosted spell on the program's own "Trevalon Share"
// pair, opens that link to another program (one of them while the program's period is held up,
// so that the link is reported only after the open has stopped waiting) and their closes.
#include "device/midi/jack/jackmidi.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/device/jackprocessprobe.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"

#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString program = QStringLiteral("Trevalon Advanced Editor");
const QString share = QStringLiteral("Trevalon Share");

// Once armed, the next period of the program that takes an open port's messages stays inside until
// the test lets it go (two seconds at most).
std::atomic<bool> g_holdNext{false};
std::atomic<bool> g_held{false};
std::atomic<bool> g_letGo{false};

void holdAPeriod()
{
    if (!g_holdNext.exchange(false))
        return;
    g_held.store(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!g_letGo.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_held.store(false);
}

// The index of another program's port as the port list finds it (PipeWire tells of a new port
// a moment later); -1 when it is not there within 5 s.
int listedIndex(ZEL_Ports &ports, const QString &name, bool input)
{
    int index = -1;
    const bool listed = QTest::qWaitFor(
        [&] {
        ports.slotPollDevices();
        index = input ? ports.inputPortIndex(name) : ports.outputPortIndex(name);
        return index >= 0;
        },
        5000);
    return listed ? index : -1;
}

// Waits until the program's clients have run `periods` more periods (10 s at most).
bool periodsPass(unsigned periods)
{
    const unsigned from = JackProcessProbe::watchedPeriods();
    return QTest::qWaitFor([&] { return JackProcessProbe::watchedPeriods() - from >= periods; },
                           10000);
}

QByteArray controlChange(int n)
{
    return QByteArray::fromHex("b1") + char(n & 0x7F) + char(0x40);
}

} // namespace

class tst_ProcessThreadCalls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theProcessThreadsTakeNoLock();
};

void tst_ProcessThreadCalls::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
    JackMidi::setProgram(program, true);
    JackProcessProbe::watch(program.toStdString());
}

void tst_ProcessThreadCalls::theProcessThreadsTakeNoLock()
{
    OtherProgram other;
    ZEL_Ports ports;
    const int source = listedIndex(ports, QStringLiteral("source"), true);
    const int sink = listedIndex(ports, QStringLiteral("sink"), false);
    QVERIFY(source >= 0 && sink >= 0);

    // A hosted spell on the program's own pair: the other program reads and writes it.
    MidiDeviceManager shareManager(nullptr, 0, share, &ports);
    QVERIFY(shareManager.slotOpenVirtualPorts(share));
    QVERIFY(periodsPass(20));
    const QRegularExpression ours(
        QStringLiteral("^Trevalon Advanced Editor(-\\d+)?:Trevalon Share$"));
    int pairOut = -1;
    int pairIn = -1;
    QTRY_VERIFY_WITH_TIMEOUT((pairOut = OtherProgram::onlyMatch(other.sources(), ours)) >= 0
                                 && (pairIn = OtherProgram::onlyMatch(other.sinks(), ours)) >= 0,
                             5000);
    other.listenTo(pairOut);
    other.writeTo(pairIn);
    QSignalSpy shareIn(&shareManager, &MidiDeviceManager::signalRxMidi_controlChange);
    for (int n = 0; n < 20; ++n) {
        shareManager.slotSendMIDI(0xB0, uchar(n), 0x7F, 2);
        other.send(controlChange(n));
    }
    QTRY_COMPARE_WITH_TIMEOUT(other.messages().size(), 20, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(shareIn.count(), 20, 5000);
    QVERIFY(periodsPass(20));
    other.stopListening();
    other.clearReceived();

    // Opens that link to the other program's ports: each carries its first message.
    MidiDeviceManager thru(nullptr, 0, QStringLiteral("MIDI THRU"), &ports);
    QVERIFY(thru.slotUpdatePortIn(source));
    QVERIFY(thru.slotUpdatePortOut(sink));
    QSignalSpy thruIn(&thru, &MidiDeviceManager::signalRxMidi_controlChange);
    other.send(controlChange(30));
    QTRY_COMPARE_WITH_TIMEOUT(thruIn.count(), 1, 5000);
    thru.slotSendMIDI(0xB0, 1, 2, 0);
    QTRY_COMPARE_WITH_TIMEOUT(other.received(), QByteArray::fromHex("b00102"), 5000);

    // An output opened while the program's period is held up (as a loaded machine holds it): the
    // open stops waiting before its link carries; the message sent meanwhile leaves once the
    // link is known to carry.
    MidiDeviceManager row(nullptr, 0, QStringLiteral("Hosted Output"), &ports);
    g_letGo.store(false);
    g_held.store(false);
    g_holdNext.store(true);
    JackMidi::setProcessHookForTests(&holdAPeriod);
    QVERIFY2(QTest::qWaitFor([] { return g_held.load(); }, 5000), "no period took an open port");
    QVERIFY(row.slotUpdatePortOut(sink));
    const bool heldThroughTheOpen = g_held.load();
    row.slotSendMIDI(0xC0, 4, 0, 3);
    g_letGo.store(true);
    QVERIFY(QTest::qWaitFor([] { return !g_held.load(); }, 5000));
    JackMidi::setProcessHookForTests(nullptr);
    QVERIFY2(heldThroughTheOpen, "the period ended before the open had returned; nothing was held");
    QTRY_COMPARE_WITH_TIMEOUT(other.received(), QByteArray::fromHex("b00102c304"), 5000);

    // The closes, and some periods after them.
    QVERIFY(row.slotCloseMidiOut(false));
    QVERIFY(thru.slotCloseMidiOut(false));
    QVERIFY(thru.slotCloseMidiIn(false));
    QVERIFY(shareManager.slotCloseMidiOut(false));
    QVERIFY(shareManager.slotCloseMidiIn(false));
    QVERIFY(JackMidi::finish(5000));
    QVERIFY(periodsPass(20));

    const std::string calls = JackProcessProbe::callsSeen();
    qInfo("%u periods of the program's clients; locking calls on their process threads: %d%s%s",
          JackProcessProbe::watchedPeriods(), JackProcessProbe::lockingCalls(),
          calls.empty() ? "" : ": ", calls.c_str());
    QVERIFY2(JackProcessProbe::lockingCalls() == 0, calls.c_str());
}

QTEST_MAIN(tst_ProcessThreadCalls)
#include "tst_processthreadcalls.moc"

// The program's JACK process threads call nothing in libjack that takes a lock or walks the
// server's graph, and take no lock at all (on PipeWire's libjack such calls take the client's
// context mutex, which its registry thread, the MIDI layer's own thread and the port list hold
// too): a probe linked into this test (tests/device/jackprocessprobe.*) counts every such call and
// every lock made inside the process callback of each of the program's clients, through a hosted
// spell on the program's own "Trevalon Share" pair, opens that link to another program and their
// closes; and the thread that delivers input asks libjack about no link while an open waits for
// its own connection (on jackd such a query sleeps while a connection is pending). Two of the
// opens are outputs whose link the MIDI layer's own thread does not see carry while the open
// waits: one opened while the program's period is held up (the link is reported, but no period
// passes), and one whose link the probe hides from libjack's answers until the open has stopped
// waiting, which the delivering thread then learns of as the process thread asks it.
#include "device/midi/jack/jackmidi.h"
#include "device/midi/midiport.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/device/heldperiod.h"
#include "tests/device/jackprocessprobe.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"

#include <QRegularExpression>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

const QString program = QStringLiteral("Trevalon Advanced Editor");
const QString share = QStringLiteral("Trevalon Share");

// The periods each of the program's clients has run, by the probe's count.
unsigned periodsOf(const QString &client)
{
    for (const auto &[name, periods] : JackProcessProbe::periodsPerClient()) {
        if (QString::fromStdString(name) == client)
            return periods;
    }
    return 0;
}

// Waits until each of the program's clients has run `periods` more periods by the probe's count
// (10 s at most): the probe watches every client the program holds, the share pair's second
// client included. Says which did not, in `why`.
bool periodsPass(unsigned periods, QString *why = nullptr)
{
    const QStringList clients = JackMidi::clientNames();
    QList<unsigned> from;
    for (const QString &client : clients)
        from.append(periodsOf(client));
    const bool passed = !clients.isEmpty()
                        && QTest::qWaitFor(
                            [&] {
        for (qsizetype i = 0; i < clients.size(); ++i) {
            if (periodsOf(clients.at(i)) - from.at(i) < periods)
                return false;
        }
        return true;
                            },
                            10000);
    if (!passed && why) {
        QStringList seen;
        for (const auto &[name, count] : JackProcessProbe::periodsPerClient())
            seen << QStringLiteral("%1: %2").arg(QString::fromStdString(name)).arg(count);
        *why = QStringLiteral("the program holds %1; the probe watched %2")
                   .arg(clients.join(QStringLiteral(", ")), seen.join(QStringLiteral(", ")));
    }
    return passed;
}

// The thread that hands the program's input to its callbacks (Linux's id), as a callback finds it.
std::atomic<long> g_deliveringThread{0};

void noteDeliveringThread(double, std::vector<unsigned char> *, void *)
{
    g_deliveringThread.store(long(syscall(SYS_gettid)));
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
    QCOMPARE(JackMidi::clientNames(), (QStringList{program, program + QStringLiteral("-01")}));
    QString why;
    QVERIFY2(periodsPass(20, &why), qPrintable(why));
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
    QVERIFY2(periodsPass(20, &why), qPrintable(why));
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
    // link is reported while the open waits, but no period passes, and the open stops waiting
    // before the link carries; the message sent meanwhile leaves once the periods the library
    // needs have passed.
    MidiDeviceManager row(nullptr, 0, QStringLiteral("Hosted Output"), &ports);
    HeldPeriod::letGo.store(false);
    HeldPeriod::held.store(false);
    HeldPeriod::holdNext.store(true);
    JackMidi::setProcessHookForTests(&HeldPeriod::hold);
    QVERIFY2(QTest::qWaitFor([] { return HeldPeriod::held.load(); }, 5000), "no period took an open port");
    QVERIFY(row.slotUpdatePortOut(sink));
    const bool heldThroughTheOpen = HeldPeriod::held.load();
    row.slotSendMIDI(0xC0, 4, 0, 3);
    HeldPeriod::letGo.store(true);
    QVERIFY(QTest::qWaitFor([] { return !HeldPeriod::held.load(); }, 5000));
    JackMidi::setProcessHookForTests(nullptr);
    QVERIFY2(heldThroughTheOpen, "the period ended before the open had returned; nothing was held");
    QTRY_COMPARE_WITH_TIMEOUT(other.received(), QByteArray::fromHex("b00102c304"), 5000);

    // The thread that delivers the program's input, as a callback of a virtual input of the
    // program's that the other program writes to finds it.
    QString error;
    std::unique_ptr<MidiInPort> delivery =
        MidiBackend::system().createDeferredIn(QStringLiteral("delivery"), &error);
    QVERIFY2(delivery, qPrintable(error));
    delivery->setCallback(&noteDeliveringThread, nullptr);
    QVERIFY2(delivery->openVirtualPort(QStringLiteral("Delivery"), &error), qPrintable(error));
    int deliveryIn = -1;
    QTRY_VERIFY_WITH_TIMEOUT((deliveryIn = OtherProgram::onlyMatch(
                                  other.sinks(), QRegularExpression(QStringLiteral(
                                                     "^Trevalon Advanced Editor:Delivery$"))))
                                 >= 0,
                             5000);
    other.writeTo(deliveryIn);
    other.send(controlChange(40));
    QVERIFY2(QTest::qWaitFor([] { return g_deliveringThread.load() != 0; }, 5000),
             "the program's virtual input received nothing");

    // An output whose link libjack is not seen to report while the open waits (the probe hides
    // it): once the MIDI layer's own thread is done with the open, the link is learned of by the
    // delivering thread, as the process thread asks it to look, and the message sent meanwhile
    // leaves then.
    JackProcessProbe::hideLinks(true);
    MidiDeviceManager hidden(nullptr, 0, QStringLiteral("Hidden Output"), &ports);
    QVERIFY(hidden.slotUpdatePortOut(sink));
    hidden.slotSendMIDI(0xC0, 5, 0, 4);
    QVERIFY(JackMidi::finish(5000));
    QVERIFY2(periodsPass(4, &why), qPrintable(why));
    QCOMPARE(other.received(), QByteArray::fromHex("b00102c304"));
    JackProcessProbe::hideLinks(false);
    QTRY_COMPARE_WITH_TIMEOUT(other.received(), QByteArray::fromHex("b00102c304c405"), 5000);
    QCOMPARE(JackProcessProbe::lastLinkSeenOn(), g_deliveringThread.load());
    QVERIFY(hidden.slotCloseMidiOut(false));
    QVERIFY(delivery->closePort(&error));
    delivery->cancelCallback();

    // The closes, and some periods after them.
    QVERIFY(row.slotCloseMidiOut(false));
    QVERIFY(thru.slotCloseMidiOut(false));
    QVERIFY(thru.slotCloseMidiIn(false));
    QVERIFY(shareManager.slotCloseMidiOut(false));
    QVERIFY(shareManager.slotCloseMidiIn(false));
    QVERIFY(JackMidi::finish(5000));
    QVERIFY2(periodsPass(20, &why), qPrintable(why));

    const std::string calls = JackProcessProbe::callsSeen();
    qInfo(
        "%u periods of the program's clients (%u of %s, %u of %s); locking calls and locks on their "
        "process threads: %d%s%s",
        JackProcessProbe::watchedPeriods(), periodsOf(program), qPrintable(program),
        periodsOf(program + QStringLiteral("-01")), qPrintable(program + QStringLiteral("-01")),
        JackProcessProbe::lockingCalls(), calls.empty() ? "" : ": ", calls.c_str());
    QVERIFY2(JackProcessProbe::lockingCalls() == 0, calls.c_str());

    // The delivering thread asked libjack about no link while an open waited for its own
    // connection: on jackd such a query sleeps 1.1 period while the open's connection is pending,
    // and every input's delivery with it.
    const JackProcessProbe::LinkLooks looks =
        JackProcessProbe::linkLooksDuringOwnConnections(g_deliveringThread.load());
    qInfo("%d opens connected; queries of links on the delivering thread while one waited for its "
          "connection: %d%s%s",
          looks.opens, looks.count, looks.seen.empty() ? "" : ": ", looks.seen.c_str());
    QVERIFY2(looks.complete, "more link queries came than the probe keeps");
    QVERIFY(looks.opens >= 4);
    QVERIFY2(looks.count == 0, looks.seen.c_str());
}

QTEST_MAIN(tst_ProcessThreadCalls)
#include "tst_processthreadcalls.moc"

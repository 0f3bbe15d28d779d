// The program's end closes its JACK clients only once no thread of the program is inside a call
// into them: a close frees what such a call reads (PipeWire's client and port objects; on jackd
// the last close unmaps the server's shared memory). Here the thread that delivers input is inside
// jack_port_connected for an output that waits for its link (a probe linked into the test,
// tests/device/jackprocessprobe.*, hides the link and holds the call) as the program ends: the
// call is let go only once the program no longer uses its clients, and the clients close after it
// returned, within the end's wait. And on PipeWire, where a notice of the server's end may mean
// that a patchbay took one of the program's clients off the graph (closing such a client crashes
// inside PipeWire's libjack), an end that comes while notices wait for a check closes only the
// clients the server still lists.
#include "device/midi/jack/jackmidi.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/device/heldperiod.h"
#include "tests/device/jackprocessprobe.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

const QString program = QStringLiteral("Trevalon Advanced Editor");

// What the end gives back when it ends without waiting for libjack (_exit): not 0, so that CTest
// takes such an end for a failure.
constexpr int endCode = 3;

bool onPipeWire()
{
    return qEnvironmentVariable("TREVALON_TEST_SERVER") == QStringLiteral("pipewire");
}

// The PipeWire node of the JACK client `client` (pw-dump, 10 s at most); -1 when there is none.
int pipeWireNode(const QString &client)
{
    QProcess dump;
    dump.start(QStringLiteral("timeout"), {QStringLiteral("-k"), QStringLiteral("1"),
                                           QStringLiteral("10"), QStringLiteral("pw-dump")});
    if (!dump.waitForFinished(15000))
        return -1;
    const QJsonArray objects = QJsonDocument::fromJson(dump.readAllStandardOutput()).array();
    for (const QJsonValue &value : objects) {
        const QJsonObject object = value.toObject();
        if (object.value(QStringLiteral("type")).toString()
                == QStringLiteral("PipeWire:Interface:Node")
            && object.value(QStringLiteral("info"))
                       .toObject()
                       .value(QStringLiteral("props"))
                       .toObject()
                       .value(QStringLiteral("node.name"))
                       .toString()
                   == client)
            return object.value(QStringLiteral("id")).toInt(-1);
    }
    return -1;
}

// The next check of a notice of the server's end is held at its answer until the test lets it go
// (20 s at most).
std::atomic<bool> g_holdCheck{false};
std::atomic<bool> g_checkHeld{false};
std::atomic<bool> g_checkLetGo{false};

void holdCheck(bool)
{
    if (!g_holdCheck.exchange(false))
        return;
    g_checkHeld.store(true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!g_checkLetGo.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    g_checkHeld.store(false);
}

} // namespace

class tst_JackProgramEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theEndLetsACallIntoAClientEndFirst();
    void theEndClosesOnlyTheClientsTheServerStillLists();
};

void tst_JackProgramEnd::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
    JackMidi::setProgram(program, true);
    JackProcessProbe::watch(program.toStdString());
}

void tst_JackProgramEnd::theEndLetsACallIntoAClientEndFirst()
{
    OtherProgram other;
    ZEL_Ports ports;
    const int sink = listedIndex(ports, QStringLiteral("sink"), false);
    QVERIFY(sink >= 0);
    QCOMPARE(JackMidi::clientNames(), (QStringList{program, program + QStringLiteral("-01")}));

    // An output whose link the probe hides: once the open has stopped waiting for it, the
    // delivering thread asks libjack about it at every period, as the process thread asks it to.
    JackProcessProbe::hideLinks(true);
    MidiDeviceManager row(nullptr, 0, QStringLiteral("Hosted Output"), &ports);
    QVERIFY(row.slotUpdatePortOut(sink));
    QVERIFY(JackMidi::finish(5000));
    JackProcessProbe::holdNextLinkQuery();
    QVERIFY2(QTest::qWaitFor([] { return JackProcessProbe::linkQueryHeld(); }, 5000),
             "the delivering thread did not ask about the output's link");

    // The program ends while the call is inside. Another thread lets the call go once the
    // program has given up its clients (they are no longer listed as its own); a close that
    // comes while the call is inside is counted by the probe, and lets the call go at once.
    std::atomic<bool> ended{false};
    std::atomic<bool> letGo{false};
    std::thread releaser([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ended.load() && std::chrono::steady_clock::now() < until) {
            if (JackMidi::clientNames().isEmpty()) {
                letGo.store(true);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        JackProcessProbe::releaseLinkQuery();
    });
    const int closesBefore = JackProcessProbe::watchedCloses();
    const int code = JackMidi::endProgram(endCode);
    ended.store(true);
    releaser.join();
    QCOMPARE(code, endCode);
    QVERIFY2(letGo.load(), "the program still listed its clients at its end");
    QCOMPARE(JackProcessProbe::closesDuringLinkQuery(), 0);
    QCOMPARE(JackProcessProbe::watchedCloses() - closesBefore, 2);
    QVERIFY(!JackProcessProbe::linkQueryHeld());
}

// The pair's client taken off the graph (pw-cli destroy, as a patchbay does) while a check of an
// earlier notice is under way, held at its answer, which found both clients: the removal's notice
// waits for the next check, and the program ends before it. The end looks first, and closes the
// first client only; the removed one is left alone (PipeWire's libjack crashes closing it). The end
// does not give up on the server (it returns the program's code).
void tst_JackProgramEnd::theEndClosesOnlyTheClientsTheServerStillLists()
{
    if (!onPipeWire())
        QSKIP("jackd's libjack tells of its server's end only at the end: no notice waits");
    JackMidi::startAfresh();
    ZEL_Ports ports;
    QTRY_COMPARE_WITH_TIMEOUT(JackMidi::clientNames(),
                              (QStringList{program, program + QStringLiteral("-01")}), 5000);
    const QString share = QStringLiteral("Trevalon Share");
    MidiDeviceManager shareManager(nullptr, 0, share, &ports);
    QVERIFY(shareManager.slotOpenVirtualPorts(share));
    const int node = pipeWireNode(program + QStringLiteral("-01"));
    QVERIFY2(node >= 0,
             "pw-dump (Debian package pipewire-bin) lists no node of the program's second client");

    // However the test ends, a held check goes on.
    struct LetGo
    {
        ~LetGo()
        {
            g_holdCheck.store(false);
            g_checkLetGo.store(true);
        }
    } letGoAtEnd;
    JackMidi::setLossCheckHookForTests(&holdCheck);
    g_checkLetGo.store(false);
    g_holdCheck.store(true);
    JackMidi::noticeServerEndForTests();
    QVERIFY2(QTest::qWaitFor([] { return g_checkHeld.load(); }, 10000), "no check began");
    const unsigned notices = JackMidi::serverEndNoticesForTests();
    QCOMPARE(QProcess::execute(QStringLiteral("timeout"),
                               {QStringLiteral("-k"), QStringLiteral("1"), QStringLiteral("10"),
                                QStringLiteral("pw-cli"), QStringLiteral("destroy"),
                                QString::number(node)}),
             0);
    QVERIFY2(QTest::qWaitFor([notices] { return JackMidi::serverEndNoticesForTests() != notices; },
                             10000),
             "the removed client was given no notice");

    // The held check goes on once the end has handed its close over behind it.
    std::thread releaser([] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (JackMidi::callsWaitingForTests() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        g_checkLetGo.store(true);
    });
    const std::size_t closedBefore = JackProcessProbe::closedClients().size();
    const int code = JackMidi::endProgram(endCode);
    releaser.join();
    JackMidi::setLossCheckHookForTests(nullptr);
    QCOMPARE(code, endCode);
    // Of the program's two clients (the fresh clients that look for them close too).
    QStringList closed;
    const std::vector<std::string> closes = JackProcessProbe::closedClients();
    for (std::size_t i = closedBefore; i < closes.size(); ++i) {
        const QString name = QString::fromStdString(closes[i]);
        if (name == program || name == program + QStringLiteral("-01"))
            closed.append(name);
    }
    QCOMPARE(closed, QStringList{program});
}

QTEST_MAIN(tst_JackProgramEnd)
#include "tst_jackprogramend.moc"

// The program's end closes its JACK clients only once no thread of the program is inside a call
// into them: a close frees what such a call reads (PipeWire's client and port objects; on jackd
// the last close unmaps the server's shared memory). Here the thread that delivers input is inside
// jack_port_connected for an output that waits for its link (a probe linked into the test,
// tests/device/jackprocessprobe.*, hides the link and holds the call) as the program ends: the
// call is let go only once the program no longer uses its clients, and the clients close after it
// returned, within the end's wait.
#include "device/midi/jack/jackmidi.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/device/heldperiod.h"
#include "tests/device/jackprocessprobe.h"
#include "tests/support/otherprogram.h"
#include "tests/support/testenv.h"

#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

const QString program = QStringLiteral("Trevalon Advanced Editor");

// What the end gives back when it ends without waiting for libjack (_exit): not 0, so that CTest
// takes such an end for a failure.
constexpr int endCode = 3;

} // namespace

class tst_JackProgramEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void theEndLetsACallIntoAClientEndFirst();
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

QTEST_MAIN(tst_JackProgramEnd)
#include "tst_jackprogramend.moc"

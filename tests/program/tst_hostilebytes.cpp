// Hostile bytes on every port of the running programs. The built Advanced Editor (in hosted mode,
// on an X server of its own, the simulated controller connected) takes a minute of random and
// malformed streams: on the controller's port, and as fast as the MIDI system carries them on
// "Trevalon Share" and on two auxiliary inputs; the built Basic Editor a minute on its
// controller's port. Throughout, the program keeps running without a sanitizer report and answers
// the window manager's every ping within 250 ms of an idle window pinged beside it; afterwards it
// still connects to the controller and sends its presets byte for byte as the composer builds them.
//
// The streams are seeded: the seed is printed, and TREVALON_HOSTILE_SEED=<seed> replays a run.
#include "tests/program/hostilestreams.h"
#include "tests/program/programrun.h"
#include "tests/program/programsession.h"
#include "tests/support/midicapture.h"
#include "tools/simcontroller/shareloopback.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

namespace {

// What the issue asks of each program: a minute of hostile bytes.
constexpr int hostileMs = 60000;
// The controller's port gets one message every few milliseconds, the flooded ports as many as
// the MIDI system carries, and the window a ping every half second.
constexpr int sendIntervalMs = 5;
constexpr int pingIntervalMs = 500;
// How much longer than an idle window of the same toolkit on the same X server the program may
// take to answer a ping. The idle window, pinged at the same moment, takes the ping's way through
// the X server, the test's own thread and the scheduler's wake-ups too, so what the program takes
// beyond it is what its own work kept the ping waiting.
constexpr int pingLimitMs = 250;
// The programs under test are built with AddressSanitizer, whose quarantine of freed memory, once
// full, recycles a tenth of itself inside whichever free crosses the line. At its default 256 MB
// that is 25 MB of small blocks at once, which keeps a window this busy from its events for up
// to half a second on a loaded machine, every few seconds: a stall of the sanitizer's, which the
// programs as built for users do not have. A quarantine of 16 MB recycles in small steps and
// still catches a use after free within its last 16 MB of frees.
const QString smallQuarantine = QStringLiteral("quarantine_size_mb=16");
// How long a ping pair may wait for its answers: an answer beyond it is no answer.
constexpr int pingWaitMs = 10000;
const QString idleWindowTitle = QStringLiteral("Idle Window");

const QString advancedName = QStringLiteral("Trevalon Advanced Editor");
const QString basicName = QStringLiteral("Trevalon Basic Editor");
const QStringList auxPorts{QStringLiteral("Hostile A"), QStringLiteral("Hostile B")};
const QStringList userSetlist{QStringLiteral("Program Change"), QStringLiteral("Notes"), QStringLiteral("[EMPTY]"),
                              QStringLiteral("Pressure")};

// Sends on threads of its own until it goes out of scope, each as fast as the project's paced
// MIDI output lets it: a send waits while the MIDI system's buffer is full, so that the threads
// block rather than spin beside the program under test.
class Floods
{
public:
    explicit Floods(const QList<std::function<void()>> &sendOne)
    {
        for (const std::function<void()> &send : sendOne)
            m_threads.emplace_back([this, send] {
                while (!m_stop.load())
                    send();
            });
    }
    ~Floods()
    {
        m_stop.store(true);
        for (std::thread &thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

quint32 seed()
{
    static const quint32 value = qEnvironmentVariableIsSet("TREVALON_HOSTILE_SEED")
        ? quint32(qEnvironmentVariableIntValue("TREVALON_HOSTILE_SEED"))
        : QRandomGenerator::global()->generate();
    return value;
}

} // namespace

class tst_HostileBytes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void advancedEditor();
    void basicEditor();

private:
    // Sends `sendOne` every few milliseconds and each of `floods` as fast as it goes for a minute
    // while pinging the window beside an idle one; fails when the program ends, reports a
    // sanitizer error or answers a ping more than a second after the idle window.
    void hostileMinute(ProgramRun &program, ProgramWindow &window,
                       const std::function<void()> &sendOne,
                       const QList<std::function<void()>> &floods = {});
    // Unplugs the controller and plugs it in again; true once the window shows it connected.
    bool replug(SimController &controller, ProgramWindow &window);

    ProgramBench m_bench;
};

void tst_HostileBytes::initTestCase()
{
    QString why;
    QVERIFY2(m_bench.start(&why), qPrintable(why));
    qInfo("hostile streams seed: %u (replay with TREVALON_HOSTILE_SEED=%u)", seed(), seed());
}

void tst_HostileBytes::hostileMinute(ProgramRun &program, ProgramWindow &window,
                                     const std::function<void()> &sendOne,
                                     const QList<std::function<void()>> &floods)
{
    ProgramHome idleHome;
    ProgramRun idleRun;
    QString error;
    QVERIFY2(idleRun.start({QStringLiteral(TREVALON_IDLE_WINDOW), {}, {}, m_bench.display()},
                           idleHome, &error),
             qPrintable(error));
    ProgramWindow idle(m_bench.desktop(), idleRun, {idleWindowTitle, 200});
    QVERIFY2(idle.find(), qPrintable(idleRun.tail()));

    const Floods flooding(floods);
    QElapsedTimer clock;
    clock.start();
    qint64 nextPing = 0;
    int slowest = 0;
    int slowestIdle = 0;
    int mostBeyondIdle = 0;
    int pings = 0;
    while (clock.elapsed() < hostileMs) {
        sendOne();
        if (clock.elapsed() >= nextPing) {
            const auto [answer, idleAnswer] = window.pingBeside(idle, pingWaitMs);
            QVERIFY2(program.isRunning(), qPrintable(program.exitDescription() + QLatin1Char('\n') + program.tail()));
            const QString when =
                QStringLiteral(
                    "after %1 s (%2 pings answered before; the slowest in %3 ms, the idle "
                    "window's in %4 ms, at most %5 ms beyond the idle window's)")
                    .arg(clock.elapsed() / 1000)
                    .arg(pings)
                    .arg(slowest)
                    .arg(slowestIdle)
                    .arg(mostBeyondIdle);
            QVERIFY2(answer >= 0,
                     qPrintable(QStringLiteral("no answer to a ping within %1 ms %2\n%3")
                                    .arg(pingWaitMs)
                                    .arg(when, program.tail(20))));
            QVERIFY2(idleAnswer >= 0,
                     qPrintable(
                         QStringLiteral(
                             "the idle window did not answer a ping within %1 ms: the X server or "
                             "the machine stalled %2")
                             .arg(pingWaitMs)
                             .arg(when)));
            QVERIFY2(
                answer - idleAnswer <= pingLimitMs,
                qPrintable(
                    QStringLiteral(
                        "a ping answered in %1 ms, the idle window's in %2 ms: more than %3 ms "
                        "beyond it %4\n%5")
                        .arg(answer)
                        .arg(idleAnswer)
                        .arg(pingLimitMs)
                        .arg(when, program.tail(20))));
            slowest = qMax(slowest, answer);
            slowestIdle = qMax(slowestIdle, idleAnswer);
            mostBeyondIdle = qMax(mostBeyondIdle, answer - idleAnswer);
            ++pings;
            nextPing = clock.elapsed() + pingIntervalMs;
        }
        QTest::qWait(sendIntervalMs);
    }
    const QStringList reports = program.sanitizerReports();
    QVERIFY2(reports.isEmpty(), qPrintable(reports.join(QLatin1Char('\n'))));
    qInfo("%d pings answered, the slowest in %d ms, the idle window's slowest in %d ms; at most %d ms beyond "
          "the idle window's",
          pings, slowest, slowestIdle, mostBeyondIdle);
}

bool tst_HostileBytes::replug(SimController &controller, ProgramWindow &window)
{
    controller.stop();
    if (!QTest::qWaitFor([&] { return !window.showsConnected(); }, 15000))
        return false;
    controller.clearReceived();
    QString error;
    if (!controller.start(&error)) {
        qWarning() << error;
        return false;
    }
    return QTest::qWaitFor([&] { return window.showsConnected(); }, 20000);
}

void tst_HostileBytes::advancedEditor()
{
    HostileStreams streams(seed());
    ProgramHome home;
    QVERIFY(home.isValid());
    QString error;

    // The user's system: a "Trevalon Share" loopback and two MIDI sources.
    ShareLoopback loopback;
    QVERIFY2(loopback.start(&error), qPrintable(error));
    TestPort share;
    QVERIFY2(share.writeTo(loopback.portName(), &error), qPrintable(error));
    TestPort aux[2];
    for (int i = 0; i < 2; ++i)
        QVERIFY2(aux[i].open(auxPorts.at(i), false, true, &error), qPrintable(error));

    // Made by the user earlier: the two auxiliary inputs on those sources (a controller on A, notes
    // on B), hosted presets that send to "Trevalon Share", a setlist, and hosted mode last time.
    const QString data = home.dataFolder(advancedName);
    QJsonObject settings = ProgramSession::builtInFile(QStringLiteral("settings.json"));
    ProgramSession::setGlobal(settings, {{"midia_settings_device", auxPorts.at(0)}, {"midia_settings_enable", 1},
                                         {"midia_settings_messagetype", "CC"}, {"midia_settings_number", 7},
                                         {"midib_settings_device", auxPorts.at(1)}, {"midib_settings_enable", 1},
                                         {"midib_settings_messagetype", "Note"}});
    QVERIFY(ProgramSession::writeJson(data + QStringLiteral("/settings.json"), settings));
    QVERIFY(ProgramSession::writeJson(data + QStringLiteral("/hosted_presets.json"),
                                      ProgramSession::allToSharePort(ProgramSession::builtInFile(QStringLiteral("hosted_presets.json")))));
    QVERIFY(ProgramSession::writeJson(data + QStringLiteral("/setlist.json"), ProgramSession::setlistFile(userSetlist)));
    QVERIFY(ProgramSession::writeStore(home.storeFile(advancedName), {{"previousMode", QStringLiteral("hosted")},
                                                                      {"midia_settings_device", auxPorts.at(0)},
                                                                      {"midib_settings_device", auxPorts.at(1)}}));

    SimController controller;
    SimController::Identity identity;
    identity.pid = SimController::thirdRevisionPid;
    controller.setIdentity(identity);
    QVERIFY2(controller.start(&error), qPrintable(error));

    // Debug lines off, as a user runs the program, but for the window's own (the test waits on
    // some), the CV dialog's (which show that the controller's stream was read) and the MIDI
    // inputs' (which show that each flooded port's stream was read), with the device
    // connection's and its MIDI layer's. The lines written for each
    // message of the floods ("trevalon.traffic") stay off: a user's program does not write them.
    ProgramRun program;
    const bool started = program.start(
        {QStringLiteral(TREVALON_ADVANCED_EDITOR),
         {},
         {},
         m_bench.display(),
         QStringLiteral(
             "default.debug=true;trevalon.calibration.debug=true;trevalon.device.debug=true;"
             "trevalon.midi.debug=true"),
         smallQuarantine},
        home, &error);
    QVERIFY2(started, qPrintable(error));
    ProgramWindow window(m_bench.desktop(), program, ProgramWindow::advanced);
    QVERIFY2(window.find(), qPrintable(program.tail()));
    QVERIFY2(QTest::qWaitFor([&] { return window.showsConnected(); }, 20000), qPrintable(program.tail()));
    QVERIFY2(program.waitForLine(QStringLiteral("slot set mode:  \"hosted\""), 1000), qPrintable(program.tail()));
    for (const QString &port : auxPorts) {
        QVERIFY2(program.waitForLine(QStringLiteral("to  listen to  \"%1\"").arg(port), 10000),
                 qPrintable(program.tail()));
    }

    // Each flooded port has a stream of its own, as each is sent on a thread of its own.
    HostileStreams shareStream(seed() + 2);
    HostileStreams auxStreams[2] = {HostileStreams(seed() + 3), HostileStreams(seed() + 4)};
    hostileMinute(program, window, [&] { controller.send(streams.controllerMessage()); },
                  {[&] { share.send(shareStream.midiMessage()); },
                   [&] { aux[0].send(auxStreams[0].midiMessage()); },
                   [&] { aux[1].send(auxStreams[1].midiMessage()); }});
    if (QTest::currentTestFailed())
        return;
    // The streams arrived: the program's own words on what it refused and took.
    QVERIFY(program.wrote(QStringLiteral("SysEx payload does not match CV_CALIBRATION")));
    // Each flooded port's stream reached its input: the overlong messages each stream carries
    // were refused there.
    for (const char *input : {"Trevalon Share", "MIDI Input A", "MIDI Input B"}) {
        const QString refused = QStringLiteral("%1: ERROR- MIDI Message greater than 999 bytes")
                                    .arg(QLatin1String(input));
        QVERIFY2(program.wrote(refused), qPrintable(refused));
    }

    // Back in standalone mode, the controller plugged in again: the setlist reaches it whole.
    const qsizetype mark = program.mark();
    QVERIFY(window.click(ProgramWindow::advancedModeButton));
    QVERIFY2(program.waitForLine(QStringLiteral("slot set mode:  \"standalone\""), 10000, mark), qPrintable(program.tail()));
    QVERIFY2(replug(controller, window), qPrintable(program.tail()));
    QList<QByteArray> arrived;
    QVERIFY2(ProgramSession::sendClicked(controller, window, &arrived), qPrintable(program.tail()));
    const QList<QByteArray> expected = ProgramSession::composedSetlist(
        data, userSetlist, ProgramSession::readJson(data + QStringLiteral("/settings.json")));
    QCOMPARE(expected.size(), 2);
    QCOMPARE(arrived, ZelMessage::asOneTransfer(expected));

    QVERIFY2(ProgramSession::closedCleanly(window, program, &error), qPrintable(error));
}

void tst_HostileBytes::basicEditor()
{
    HostileStreams streams(seed() + 1);
    ProgramHome home;
    QVERIFY(home.isValid());
    QString error;
    QVERIFY(ProgramSession::writeStore(home.storeFile(basicName)));

    SimController controller;
    SimController::Identity identity;
    identity.firmwareVersion = {2, 0, 3};
    controller.setIdentity(identity);
    QVERIFY2(controller.start(&error), qPrintable(error));

    ProgramRun program;
    QVERIFY2(program.start({QStringLiteral(TREVALON_BASIC_EDITOR), {}, QStringLiteral(TREVALON_BASIC_WORKDIR),
                            m_bench.display(), {}, smallQuarantine},
                           home, &error),
             qPrintable(error));
    ProgramWindow window(m_bench.desktop(), program, ProgramWindow::basic);
    QVERIFY2(window.find(), qPrintable(program.tail()));
    QVERIFY2(QTest::qWaitFor([&] { return window.showsConnected(); }, 30000), qPrintable(program.tail()));

    hostileMinute(program, window, [&] { controller.send(streams.controllerMessage()); });
    if (QTest::currentTestFailed())
        return;

    // The controller plugged in again: SAVE + SEND delivers the settings block and the image of
    // the preset file as the program saved it.
    QVERIFY2(replug(controller, window), qPrintable(program.tail()));
    ProgramSession::settled(controller);
    controller.clearReceived();
    QVERIFY(window.clickSend());
    QVERIFY2(QTest::qWaitFor([&] { return ZelMessage::makerMessages(controller.received()).size() >= 2; }, 10000),
             qPrintable(program.tail()));
    const QList<QByteArray> expected =
        ProgramSession::composedBasicPresets(home.dataFolder(basicName) + QStringLiteral("/presets.json"));
    QCOMPARE(expected.size(), 2);
    QCOMPARE(ZelMessage::makerMessages(controller.received()), ZelMessage::asOneTransfer(expected));

    QVERIFY2(ProgramSession::closedCleanly(window, program, &error), qPrintable(error));
}

QTEST_MAIN(tst_HostileBytes)
#include "tst_hostilebytes.moc"

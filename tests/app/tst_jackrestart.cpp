// The JACK server stopped and started again under the same name while a window runs with the
// controller attached, as a user does to change the interface or the sample rate: on a private
// server of the test's own, the real Advanced Editor window (in hosted mode, its own share pair
// open) and then the Basic Editor's window, each with the simulated controller in a process of
// its own (tools/simcontroller), which comes back with the server as a USB device's ports do.
// The server goes while a transfer is under way, and every other time it is killed outright.
// After each start the window connects to the controller again and what it sends arrives; the
// program neither crashes nor hangs (HangWatch prints every thread's stack first). Its PipeWire
// run restarts pipewire and wireplumber the same way. At last the Advanced Editor's window is
// closed while the server is held still: its end does not wait on the server for good.
//
// CI runs 3 cycles a window; TREVALON_RESTART_CYCLES=N runs N.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "basic/Mainwindow.h"
#include "bench/support/jackserver.h"
#include "device/mididevicemanager.h"
#include "tests/app/apptestsupport.h"
#include "tests/basic/basictestenv.h"
#include "tests/device/jackopenprobe.h"
#include "tests/support/hangwatch.h"
#include "tests/support/launchrecorder.h"
#include "tests/support/modalcloser.h"
#include "tests/support/processend.h"
#include "tests/support/testenv.h"
#include "tests/support/uncappedtestmain.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QtTest>

#include <csignal>
#include <functional>

namespace {

// A wait for `done` that turns the event loop, `ms` at most.
bool waitFor(const std::function<bool()> &done, int ms)
{
    return QTest::qWaitFor(done, ms);
}

// The ports of the server, as its own listing (jack_lsp) names them; 10 s at most.
QStringList jackPorts()
{
    QProcess lsp;
    lsp.start(QStringLiteral("timeout"),
              {QStringLiteral("-k"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("jack_lsp")});
    if (!lsp.waitForFinished(15000))
        return {};
    return QString::fromLocal8Bit(lsp.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QRegularExpression ownSharePort(QStringLiteral("^Trevalon Advanced Editor(-\\d+)?:Trevalon Share$"));

// A port that does not open on JACK says what JACK said, never that another program holds it;
// the dialogs closed are printed.
void checkDialogs(const ModalCloser &closer)
{
    for (const QString &text : closer.texts())
        QVERIFY2(!text.contains(QStringLiteral("another program")), qPrintable(text));
    qInfo("dialogs closed: %d %s", closer.closed(), qPrintable(closer.texts().join(QStringLiteral(" | "))));
}

int restartCycles()
{
    bool ok = false;
    const int cycles = qEnvironmentVariableIntValue("TREVALON_RESTART_CYCLES", &ok);
    return ok && cycles > 0 ? cycles : 3;
}

// The simulated controller as a program of its own: started with the server, ended with it.
class SimProcess
{
public:
    explicit SimProcess(QStringList arguments)
        : m_arguments(std::move(arguments))
    {
        // What libjack prints there when the server goes under its clients is the test
        // equipment's own: it is kept for a failure's text.
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_output += m_process.readAllStandardOutput();
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] {
            m_errors += m_process.readAllStandardError();
        });
    }
    ~SimProcess() { stop(); }

    // Starts it and waits, 20 s at most, until its ports are open.
    bool start(QString *error)
    {
        m_output.clear();
        m_errors.clear();
        m_process.start(QStringLiteral(TREVALON_SIMCONTROLLER), m_arguments);
        if (!waitFor([this] {
                return m_output.contains("simulated controller running")
                       || m_process.state() == QProcess::NotRunning;
            }, 20000)
            || m_process.state() == QProcess::NotRunning) {
            *error = QStringLiteral("the simulated controller did not start: ")
                     + QString::fromLocal8Bit(m_output + m_errors);
            return false;
        }
        return true;
    }

    // SIGTERM, then SIGKILL when it has not ended within 5 s: its clients were on a server that
    // has gone, and what libjack does with them then is no matter of the editors. Never while it
    // is inside libjack's open, as it reaches for the server again.
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        signalOutsideJackOpen(m_process.processId(), SIGTERM);
        if (!waitFor([this] { return m_process.state() == QProcess::NotRunning; }, 5000)) {
            signalOutsideJackOpen(m_process.processId(), SIGKILL);
            waitFor([this] { return m_process.state() == QProcess::NotRunning; }, 5000);
        }
    }

    // Everything its main port received since its start, from the lines it prints.
    QByteArray receivedMain() const
    {
        QByteArray hex;
        for (const QByteArray &line : m_output.split('\n')) {
            if (line.startsWith("main "))
                hex += line.mid(5) + ' ';
        }
        return QByteArray::fromHex(hex);
    }

private:
    QStringList m_arguments;
    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
};

} // namespace

class tst_JackRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void advancedEditorReconnects();
    void basicEditorReconnects();

private:
    // The cycles of one window: the server goes and comes back `restartCycles()` times while
    // `connected` says whether the window shows the controller connected, and `send` hands the
    // controller a SysEx message.
    // `afterEach`, when given, checks more once the window is back.
    void restartUnder(SimProcess &sim, const std::function<bool()> &connected,
                      const std::function<void(const QByteArray &)> &send,
                      const std::function<void(int cycle)> &afterEach = {});
    bool startServer();

    JackServer m_server;
    QString m_log;
    std::unique_ptr<HangWatch> m_hangWatch;
};

void tst_JackRestart::initTestCase()
{
    // Longer than any of the test's own waits, well inside CTest's limit.
    m_hangWatch = std::make_unique<HangWatch>(90);
    m_log = QDir(QDir::tempPath()).filePath(QStringLiteral("tst_jackrestart-jackd-%1.log")
                                                .arg(QCoreApplication::applicationPid()));
    qInfo("restart cycles per window: %d", restartCycles());
}

void tst_JackRestart::cleanupTestCase()
{
    m_server.stop();
    m_hangWatch.reset();
}

bool tst_JackRestart::startServer()
{
    std::string why;
    // The tests with a private server share one name per build folder: one of the machine's
    // few JACK server slots.
    if (!m_server.start(TREVALON_PRIVATE_JACK_KEY, &why, m_log.toStdString())) {
        qWarning("%s", why.c_str());
        return false;
    }
    return true;
}

void tst_JackRestart::restartUnder(SimProcess &sim, const std::function<bool()> &connected,
                                   const std::function<void(const QByteArray &)> &send,
                                   const std::function<void(int cycle)> &afterEach)
{
    QVERIFY2(waitFor(connected, 30000), "the window did not connect to the controller at first");
    const int cycles = restartCycles();
    for (int cycle = 1; cycle <= cycles; ++cycle) {
        // The server goes under the window's open ports and the controller's connection, in the
        // middle of a transfer of a preset image's size; every other time it is killed outright,
        // as a crash (or `kill -9`) ends it, saying nothing to its clients.
        send(QByteArray(1, char(0xF0)) + QByteArray(4769, char(0x11)) + QByteArray(1, char(0xF7)));
        if (cycle % 2 == 0)
            m_server.killNow();
        else
            m_server.stop();
        sim.stop();
        QVERIFY2(waitFor([&] { return !connected(); }, 10000),
                 qPrintable(QStringLiteral("cycle %1: the window still shows the controller "
                                           "connected 10 s after the server went")
                                .arg(cycle)));
        QElapsedTimer back;
        back.start();
        QVERIFY2(startServer(), "the JACK server did not start again");
        QString error;
        QVERIFY2(sim.start(&error), qPrintable(error));
        QVERIFY2(waitFor(connected, 30000),
                 qPrintable(QStringLiteral("cycle %1: the window did not connect to the controller "
                                           "again within 30 s of the server's start")
                                .arg(cycle)));
        const qint64 reconnectMs = back.elapsed();
        // What the window sends now reaches the controller: a SysEx message of no meaning to
        // it, which it records.
        const QByteArray marker = QByteArray::fromHex("f07d7f7e") + char(cycle) + char(0xF7);
        send(marker);
        QVERIFY2(waitFor([&] { return sim.receivedMain().contains(marker); }, 10000),
                 qPrintable(QStringLiteral("cycle %1: a message from the window did not reach the "
                                           "controller within 10 s")
                                .arg(cycle)));
        if (afterEach) {
            afterEach(cycle);
            if (QTest::currentTestFailed())
                return;
        }
        qInfo("cycle %d: connected again %lld ms after the server's restart", cycle,
              static_cast<long long>(reconnectMs));
    }
    qInfo("JACK clients of the process so far: %d opens tried, %d closes of the program's",
          JackOpenProbe::opens(), JackOpenProbe::closesOf("Trevalon"));
}

void tst_JackRestart::advancedEditorReconnects()
{
    AppTest::FreshHome home;
    // The user left the program in hosted mode: its own "Trevalon Share" pair is open as well.
    AppTest::store()->setValue(QStringLiteral("previousMode"), QStringLiteral("hosted"));
    QVERIFY(startServer());
    SimProcess sim({QStringLiteral("--pid"), QStringLiteral("13")});
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    ModalCloser closer;
    std::unique_ptr<MainWindow> window = AppTest::buildWindow();
    MainWindow *w = window.get();
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    restartUnder(
        sim,
        [w] {
            return w->ui->connectedLabel->text() == QLatin1String("TREVALON CONNECTED")
                   && w->deviceManager->isConnected();
        },
        [w](const QByteArray &message) { w->deviceManager->slotSendSysExBA(message); },
        [w](int cycle) {
            QCOMPARE(w->ui->mode->text(), QStringLiteral("Hosted"));
            // Still in hosted mode, its own "Trevalon Share" pair is on the new server for the
            // programs that read and write it (the server's own listing, jack_lsp).
            QCOMPARE(w->editorMode, EditorMode::Hosted);
            QStringList all;
            QStringList listed;
            QVERIFY2(waitFor([&] {
                         all = jackPorts();
                         listed = all.filter(ownSharePort);
                         return listed.size() == 2;
                     }, 5000),
                     qPrintable(QStringLiteral("cycle %1: the program's own share pair is not on the "
                                               "new server 5 s after the controller connected; "
                                               "its ports: %2")
                                    .arg(cycle)
                                    .arg(all.join(QStringLiteral(", ")))
                                + QStringLiteral("; the share manager: output open %1, input open "
                                                 "%2, own pair %3")
                                      .arg(w->shareManager->isOutputOpen())
                                      .arg(w->shareManager->isInputOpen())
                                      .arg(w->shareManager->hasVirtualPorts())));
        });
    // Last, the server held still (SIGSTOP, as a server stalls) when the user closes the window,
    // a transfer to the controller under way and the share pair open: the end gives up on what
    // cannot leave and ends the run within its deadlines (5 s for the outputs, a quarter second
    // for each action's closes).
    auto launcher = std::make_unique<LaunchRecorder>();
    LaunchRecorder *recorder = launcher.get();
    w->launcher = std::move(launcher);
    w->deviceManager->slotSendSysExBA(QByteArray(1, char(0xF0)) + QByteArray(4769, char(0x11))
                                      + QByteArray(1, char(0xF7)));
    m_server.pause();
    QElapsedTimer closing;
    closing.start();
    const bool closed = w->close();
    const qint64 closedMs = closing.elapsed();
    m_server.resume();
    qInfo("the window closed %lld ms after the server was stopped",
          static_cast<long long>(closedMs));
    QVERIFY(closed);
    QCOMPARE(recorder->quits, 1);
    QVERIFY(!w->deviceManager->isOutputOpen());
    QVERIFY(!w->shareManager->isOutputOpen());
    // Three times the end's own deadline: a bound for a close that waits on the server for good.
    QVERIFY2(closedMs < 15000, qPrintable(QString::number(closedMs)));
    checkDialogs(closer);
    window.reset();
    sim.stop();
    m_server.stop();
}

void tst_JackRestart::basicEditorReconnects()
{
    BasicTestEnv::setUp();
    QVERIFY(startServer());
    // The firmware the Basic Editor carries.
    SimProcess sim({QStringLiteral("--fw"), QStringLiteral("2.0.3")});
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    ModalCloser closer;
    auto window = std::make_unique<basic::MainWindow>();
    basic::MainWindow *w = window.get();
    w->launcher = std::make_unique<LaunchRecorder>();
    w->confirm = [](const QString &) { return false; };
    auto *indicator = w->findChild<QAbstractButton *>(QStringLiteral("connectedLabel"));
    QVERIFY(indicator);
    restartUnder(
        sim,
        [w, indicator] {
            return indicator->text() == QLatin1String("CONNECTED") && w->deviceManager->isConnected();
        },
        [w](const QByteArray &message) { w->deviceManager->slotSendSysExBA(message); });
    checkDialogs(closer);
    window.reset();
    sim.stop();
    m_server.stop();
}

// The window's debug lines run to thousands in a long run.
TREVALON_UNCAPPED_TEST_MAIN(tst_JackRestart)
#include "tst_jackrestart.moc"

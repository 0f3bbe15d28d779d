// The real Advanced Editor window over a private JACK server while another process opens,
// activates and closes JACK clients as fast as it can (tools/jackchurn): meanwhile the window
// switches modes, opens and closes a hosted row's port and an auxiliary input, and is destroyed
// and built again. Every message to the share port and to another program's port arrives, one
// message per event (counted by RtMidi inputs of other clients), every message into the
// auxiliary input reaches its row, the program opens and closes no JACK client after its first
// reach of the server, and it neither crashes nor hangs (HangWatch prints every thread's stack
// first).
//
// CI runs about 20 s; TREVALON_CHURN_SECONDS=N runs rounds for N seconds.
#include "app/Mainwindow.h"
#include "app/hostedoutputports.h"
#include "app/mainform.h"
#include "bench/support/jackserver.h"
#include "device/midi/jack/jackmidi.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "editors/key.h"
#include "engine/midiinput.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/device/jackopenprobe.h"
#include "tests/support/hangwatch.h"
#include "tests/support/jackpatchbay.h"
#include "tests/support/logcapture.h"
#include "tests/support/midicapture.h"
#include "tests/support/modalcloser.h"
#include "tests/support/processend.h"
#include "tests/support/testenv.h"
#include "tests/support/testskip.h"
#include "tests/support/uncappedtestmain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <csignal>

namespace {

const QString share = QStringLiteral("Trevalon Share");
const QString synth = QStringLiteral("Churn Synth");
const QString keys = QStringLiteral("Churn Keys");
const QString shareReader = QStringLiteral("Share Reader");
// What a round sends to each port, all at once, and into the auxiliary input.
constexpr int batchSize = 200;
constexpr int auxMessages = 20;
// Outside the counted streams: what the share reader's new connections are probed with.
const QByteArray probe = QByteArray::fromHex("bf7f7f");

int churnSeconds()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TREVALON_CHURN_SECONDS", &ok);
    return ok && seconds > 0 ? seconds : 20;
}

QList<QByteArray> withoutProbes(QList<QByteArray> messages)
{
    messages.removeAll(probe);
    return messages;
}

// The client churn, a process of its own. libjack's jack_client_close can keep it waiting for
// ever when another client comes or goes at that moment (a fault of libjack's that needs none of
// the editors' code): a churn that has made no client for 6 s is left waiting and another is
// started beside it, so that clients come and go for the whole test, and what it said is kept for
// the summary. The stalled ones are killed only at the end, with the server: a client killed while
// it leaves the server can leave the server itself stalled, and every program's MIDI with it.
class Churn
{
public:
    Churn()
    {
        m_check.setInterval(1000);
        QObject::connect(&m_check, &QTimer::timeout, [this] { check(); });
    }
    ~Churn() { stop(); }

    // Starts it and waits, 20 s at most, until its first client is active.
    bool start()
    {
        launch();
        m_check.start();
        return QTest::qWaitFor([this] { return m_output.contains("jackchurn: running"); }, 20000);
    }

    // SIGTERM, then SIGKILL when it has not ended within 10 s; the stalled ones are killed. A kill
    // waits (2 s at most) for the process to be out of libjack's open.
    void stop()
    {
        m_stopped = true;
        m_check.stop();
        for (const std::unique_ptr<QProcess> &stalled : m_stalled) {
            signalOutsideJackOpen(stalled->processId(), SIGKILL);
            stalled->waitForFinished(5000);
        }
        m_stalled.clear();
        if (!m_process || m_process->state() == QProcess::NotRunning)
            return;
        m_process->terminate();
        if (!QTest::qWaitFor([this] { return m_process->state() == QProcess::NotRunning; }, 10000)) {
            m_stalls << QStringLiteral("did not end within 10 s of SIGTERM: killed");
            signalOutsideJackOpen(m_process->processId(), SIGKILL);
            m_process->waitForFinished(5000);
        }
        read();
    }

    // One started again after a stall counts from its start on (its exec may not have been
    // reported yet).
    bool isRunning() const { return m_process && m_process->state() != QProcess::NotRunning; }
    // Clients opened, activated and closed by all its processes so far.
    long clients() const { return m_before + m_current; }
    QString summary() const
    {
        QString ended;
        if (m_process && !m_stopped && m_process->state() == QProcess::NotRunning)
            ended = m_process->exitStatus() == QProcess::CrashExit
                        ? QStringLiteral("; the last one crashed")
                        : QStringLiteral("; the last one ended with exit code %1").arg(m_process->exitCode());
        return QStringLiteral("the churn made %1 clients; started again after a stall %2 times%3%4")
            .arg(clients())
            .arg(m_restarts)
            .arg(m_stalls.isEmpty() ? QString()
                                    : QStringLiteral(" (%1)").arg(m_stalls.join(QStringLiteral("; "))),
                 ended);
    }

private:
    void launch()
    {
        m_process = std::make_unique<QProcess>();
        m_output.clear();
        m_current = 0;
        m_lastProgress.start();
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, [this] { read(); });
        QObject::connect(m_process.get(), &QProcess::readyReadStandardError, [this] {
            const QByteArray said = m_process->readAllStandardError().trimmed();
            if (!said.isEmpty())
                m_stalls << QString::fromLocal8Bit(said);
        });
        m_process->start(QStringLiteral(TREVALON_JACKCHURN), QStringList());
    }

    void read()
    {
        m_output += m_process->readAllStandardOutput();
        static const QRegularExpression progress(QStringLiteral("jackchurn: (\\d+) clients"));
        QRegularExpressionMatchIterator it = progress.globalMatch(QString::fromLatin1(m_output));
        long last = m_current;
        while (it.hasNext())
            last = it.next().captured(1).toLong();
        if (last != m_current) {
            m_current = last;
            m_lastProgress.restart();
        }
    }

    void check()
    {
        if (m_lastProgress.elapsed() < 6000)
            return;
        m_process->disconnect();
        m_stalled.push_back(std::move(m_process));
        m_before += m_current;
        ++m_restarts;
        launch();
    }

    std::unique_ptr<QProcess> m_process;
    std::vector<std::unique_ptr<QProcess>> m_stalled;
    QTimer m_check;
    QByteArray m_output;
    QElapsedTimer m_lastProgress;
    long m_before = 0;
    long m_current = 0;
    int m_restarts = 0;
    bool m_stopped = false;
    QStringList m_stalls;
};

} // namespace

class tst_JackChurn : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowBesideClientChurn();

private:
    void buildWindow();
    // Connects the share reader to the program's own pair, as a user's patchbay does, and waits
    // until it hears the window.
    void listenToShare();
    // One round of port work in hosted mode; adds to the totals.
    void hostedRound(int round);
    void switchModes();

    JackServer m_server;
    QString m_log;
    std::unique_ptr<HangWatch> m_hangWatch;
    std::unique_ptr<AppTest::FreshHome> m_home;
    // The test's clients, all made before the churn starts and kept: a client the test opened
    // while the churn runs could be refused, and libjack would then free every client of the
    // process, the window's included.
    std::unique_ptr<JackPatchbay> m_patchbay;
    // Reads the program's own share output, another program's input that the patchbay connects.
    TestPort m_shareReader;
    QString m_shareReaderName;
    // The keyboard's port, by JACK's name.
    QString m_keysName;
    TestPort m_synth;
    TestPort m_keys;
    Churn m_churn;
    std::unique_ptr<ModalCloser> m_closer;
    std::unique_ptr<MainWindow> m_window;

    int m_shareMessages = 0;
    int m_synthMessages = 0;
    int m_auxMessages = 0;
    int m_modeSwitches = 0;
    int m_builds = 0;
    int m_lateInputOpens = 0;
    // Rounds that passed whole: the share port, a row's port, the auxiliary input, the mode switch
    // and a window built again.
    int m_wholeRounds = 0;
    // What failed once the server had stopped running periods, not held up by the program.
    QString m_stall;
    // The program's JACK clients, as the first window found them on the server.
    QStringList m_programClients;

    // Whether a failed check may be the JACK server's own stall under the churn (after which
    // nothing carries MIDI, whatever the window does): then true, with what was seen in `seen`;
    // else false, with why it cannot be. In a synchronous server a client whose process callback
    // does not return stops every client's periods as well, so the server counts as stalled only
    // while no period passes and each of the program's clients is there, with its process thread
    // seen outside its callback before and after and running none; a program that lost its
    // session or one of its clients has failed, whatever the server did. And only once a whole
    // round has passed before, so that a skip never hides a run that checked nothing.
    bool serversOwnStall(QString *seen);
    // The test has failed, or has met the server's stall.
    bool stopped() const { return QTest::currentTestFailed() || !m_stall.isEmpty(); }
};

bool tst_JackChurn::serversOwnStall(QString *seen)
{
    if (m_wholeRounds == 0) {
        *seen = QStringLiteral("no whole round has passed yet");
        return false;
    }
    // One process thread for each of the program's clients, in the same order, none inside its
    // callback.
    const auto whole = [this](const QList<JackMidi::ProcessThread> &threads, QString *why) {
        QStringList clients;
        for (const JackMidi::ProcessThread &thread : threads)
            clients << thread.client;
        if (clients != m_programClients) {
            *why = QStringLiteral("the program's clients on the server are [%1], not [%2]")
                       .arg(clients.join(QStringLiteral(", ")), m_programClients.join(QStringLiteral(", ")));
            return false;
        }
        for (const JackMidi::ProcessThread &thread : threads) {
            if (thread.inside) {
                *why = QStringLiteral("%1's process thread is inside its callback").arg(thread.client);
                return false;
            }
        }
        return true;
    };
    const QList<JackMidi::ProcessThread> before = JackMidi::processThreads();
    if (!whole(before, seen))
        return false;
    const unsigned long periods = m_patchbay->periodsIn(1000);
    const QList<JackMidi::ProcessThread> after = JackMidi::processThreads();
    if (!whole(after, seen))
        return false;
    if (periods != 0) {
        *seen = QStringLiteral("the server ran %1 periods in 1 s").arg(periods);
        return false;
    }
    QStringList threads;
    for (qsizetype i = 0; i < after.size(); ++i) {
        const JackMidi::ProcessThread &thread = after.at(i);
        if (thread.periods != before.at(i).periods) {
            *seen = QStringLiteral("%1's process thread ran %2 periods while the server's ran none")
                        .arg(thread.client, QString::number(thread.periods - before.at(i).periods));
            return false;
        }
        threads << QStringLiteral("%1 outside its callback after %2 periods")
                       .arg(thread.client, QString::number(thread.periods));
    }
    *seen = QStringLiteral("no period in 1 s; the program's process threads: ") + threads.join(QStringLiteral(", "));
    return true;
}

// A check that fails the test, unless the server has stopped running periods by no fault of the
// program's (see serversOwnStall()): then what failed is kept, and the test ends as skipped with it.
#define CHURN_CHECK(condition, text)                                                                         \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            const QString churnText = (text);                                                                \
            QString seen;                                                                                    \
            if (serversOwnStall(&seen)) {                                                                    \
                m_stall = churnText + QStringLiteral(" (") + seen + QLatin1Char(')');                        \
                return;                                                                                      \
            }                                                                                                \
            QFAIL(qPrintable(churnText + QStringLiteral(" (not the server's own stall: ") + seen              \
                             + QLatin1Char(')')));                                                          \
        }                                                                                                    \
    } while (false)

void tst_JackChurn::initTestCase()
{
    m_hangWatch = std::make_unique<HangWatch>(90);
    m_log = QDir(QDir::tempPath()).filePath(QStringLiteral("tst_jackchurn-jackd-%1.log")
                                                .arg(QCoreApplication::applicationPid()));
    std::string why;
    // The tests with a private server share one name per build folder.
    QVERIFY2(m_server.start(TREVALON_PRIVATE_JACK_KEY, &why, m_log.toStdString()), why.c_str());
    m_home = std::make_unique<AppTest::FreshHome>();
    // The user left the program in hosted mode: it starts there, on its own share pair.
    AppTest::store()->setValue(QStringLiteral("previousMode"), QStringLiteral("hosted"));
    QString error;
    m_patchbay = std::make_unique<JackPatchbay>();
    QVERIFY2(m_patchbay->open(&error), qPrintable(error));
    QVERIFY2(m_shareReader.open(shareReader, true, false, &error), qPrintable(error));
    const QStringList readers = m_patchbay->ports(QStringLiteral(":") + shareReader + QLatin1Char('$'), false);
    QCOMPARE(readers.size(), 1);
    m_shareReaderName = readers.first();
    QVERIFY2(m_synth.open(synth, true, false, &error), qPrintable(error));
    QVERIFY2(m_keys.open(keys, false, true, &error), qPrintable(error));
    const QStringList keyboards = m_patchbay->ports(QStringLiteral(":") + keys + QLatin1Char('$'), true);
    QCOMPARE(keyboards.size(), 1);
    m_keysName = keyboards.first();
    m_closer = std::make_unique<ModalCloser>();
    buildWindow();
    // The program's two clients (the second for the output of its share pair), held from here on
    // for its life.
    for (const JackMidi::ProcessThread &thread : JackMidi::processThreads())
        m_programClients << thread.client;
    QCOMPARE(m_programClients.size(), 2);

    QVERIFY2(m_churn.start(), "the client churn did not start");
}

void tst_JackChurn::cleanupTestCase()
{
    m_window.reset();
    m_churn.stop();
    m_shareReader.reader.reset();
    m_patchbay.reset();
    m_synth.reader.reset();
    m_keys.writer.reset();
    m_home.reset();
    m_server.stop();
    m_hangWatch.reset();
}

void tst_JackChurn::buildWindow()
{
    QStringList lines;
    m_window = AppTest::buildWindow(nullptr, &lines);
    ++m_builds;
    MainWindow *w = m_window.get();
    // The window starts in the mode the user left, hosted, on its own share pair.
    CHURN_CHECK(w->editorMode == EditorMode::Hosted,
                QStringLiteral("window %1 started in standalone mode; what its start said of MIDI: ")
                        .arg(m_builds)
                    + lines.filter(QRegularExpression(QStringLiteral("Share|[Vv]irtual|JACK|MIDI system|refused")))
                          .join(QStringLiteral(" | ")));
    QVERIFY(w->shareManager->hasVirtualPorts());
    // The device menus offer the other programs' ports once the port list has named them.
    QTRY_VERIFY_WITH_TIMEOUT(w->externalDevices.contains(synth) && w->midiSources.contains(keys),
                             10000);
}

void tst_JackChurn::listenToShare()
{
    MainWindow *w = m_window.get();
    const QString ownShareOutput = QStringLiteral("^Trevalon Advanced Editor-[0-9]+:Trevalon Share$");
    QStringList sources;
    QString error;
    // As a patchbay that keeps its connections does, the reader is connected to the port that
    // bears the name now (the last pair's port may still be leaving the server while the window
    // registers its new one) until it hears the window: its own new connection carries MIDI
    // from one of JACK's next cycles on.
    const bool heard = QTest::qWaitFor(
        [&] {
            sources = m_patchbay->ports(ownShareOutput, true);
            if (sources.size() == 1 && !m_patchbay->connect(sources.first(), m_shareReaderName, &error))
                return false;
            w->hosted_slotSendPacket(share, 0xB0, 0x7F, 0x7F, 15);
            QTest::qWait(50);
            return m_shareReader.capture.messages().contains(probe);
        },
        10000);
    CHURN_CHECK(heard, QStringLiteral("the share reader heard nothing from the window for 10 s; "
                                      "the server's share outputs: %1; the share manager's "
                                      "output open %2, live %3; %4; %5")
                           .arg(sources.join(QStringLiteral(", ")),
                                QString::number(int(w->shareManager->isOutputOpen())),
                                QString::number(int(w->shareManager->isOutputLive())), error,
                                m_churn.summary()));
}

void tst_JackChurn::hostedRound(int round)
{
    MainWindow *w = m_window.get();
    Settings *s = w->settings;
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    listenToShare();
    if (stopped())
        return;

    // A hosted row picks the synthesiser: its port opens; the messages sent at once wait for it.
    m_synth.capture.clear();
    Modline *row = w->keys.at(9)->modline(1);
    AppTest::aimRow(row, true, synth);
    if (QTest::currentTestFailed())
        return;

    // Auxiliary input A takes control change 9 on channel 1 from the keyboard, set in the
    // settings window as the user does.
    QWidget *form = s->settingsWindow();
    form->findChild<QCheckBox *>(QStringLiteral("midia_settings_enable"))->setChecked(true);
    form->findChild<QSpinBox *>(QStringLiteral("midia_settings_channel"))->setValue(1);
    form->findChild<QComboBox *>(QStringLiteral("midia_settings_messagetype"))
        ->setCurrentText(QStringLiteral("CC"));
    form->findChild<QSpinBox *>(QStringLiteral("midia_settings_number"))->setValue(9);
    LogCapture log;
    s->deviceCombo(0)->setCurrentText(keys);
    s->slotSetMidiInputLineParams();
    QCOMPARE(s->midiInput(0)->deviceName(), keys);
    CHURN_CHECK(QTest::qWaitFor([w] { return w->auxInputManagers.at(0)->isInputOpen(); }, 10000),
                QStringLiteral("auxiliary input A is not open 10 s after the keyboard was chosen"));
    // An open the server answers late (a busy server) goes on while the window does not wait for
    // it: until the connection from the keyboard exists, nothing the keyboard plays can reach
    // the program. The test then waits for it, as a player would find the input silent.
    if (log.contains(QStringLiteral("opens when it does"))) {
        ++m_lateInputOpens;
        CHURN_CHECK(QTest::qWaitFor([this] { return !m_patchbay->connections(m_keysName).isEmpty(); }, 10000),
                    QStringLiteral("the keyboard's port is not connected 10 s after a late open of "
                                   "auxiliary input A; %1")
                        .arg(m_churn.summary()));
        QTest::qWait(MidiPacing::jackConnectionSettleMs);
    }

    // Counted messages to the share port and the synthesiser, all at once.
    const int first = (round * batchSize) % 15000;
    m_shareReader.capture.clear();
    for (int n = first; n < first + batchSize; ++n) {
        const QByteArray message = AppTest::countedMessage(n);
        for (const QString &port : {share, synth})
            w->hosted_slotSendPacket(port, uchar(message.at(0)), uchar(message.at(1)),
                                     uchar(message.at(2)), 0);
    }
    // The first message into the input after its open reaches the row: no probe before it.
    QSignalSpy delivered(s->midiInput(0), &MidiInput::signalSendInputToModlines);
    for (int n = 0; n < auxMessages; ++n)
        QVERIFY(m_keys.send(QByteArray::fromHex("b009") + char(n)));

    const int bytes = 3 * batchSize;
    const bool allBytes = QTest::qWaitFor(
        [&] {
            return withoutProbes(m_shareReader.capture.messages()).join().size() >= bytes
                   && m_synth.capture.stream().size() >= bytes && delivered.size() >= auxMessages;
        },
        20000);
    QTest::qWait(50);
    const QString note = (allBytes ? QString() : QStringLiteral(" (still missing after 20 s)"))
                         + TestEnv::xrunNote(m_log);
    const QString shareDifference = AppTest::countedStreamDifference(
        withoutProbes(m_shareReader.capture.messages()), first, batchSize);
    CHURN_CHECK(shareDifference.isEmpty(), QStringLiteral("round %1, Trevalon Share: ").arg(round) + shareDifference + note);
    const QString synthDifference =
        AppTest::countedStreamDifference(m_synth.capture.messages(), first, batchSize);
    CHURN_CHECK(synthDifference.isEmpty(),
                QStringLiteral("round %1, %2: ").arg(round).arg(synth) + synthDifference + note);
    QList<int> values;
    for (const QList<QVariant> &message : std::as_const(delivered))
        values << message.at(0).toInt();
    QList<int> sent;
    for (int n = 0; n < auxMessages; ++n)
        sent << n;
    CHURN_CHECK(values == sent, QStringLiteral("round %1, auxiliary input A: %2 of %3 messages reached the row")
                                        .arg(round)
                                        .arg(values.size())
                                        .arg(auxMessages)
                                    + note);
    m_shareMessages += batchSize;
    m_synthMessages += batchSize;
    m_auxMessages += auxMessages;

    // The row and the input let go of their ports again.
    AppTest::aimRow(row, false, synth);
    CHURN_CHECK(QTest::qWaitFor([w] { return !w->hostedOutputs->holder(synth); }, 10000),
                QStringLiteral("the hosted row's port is still held 10 s after the row let it go"));
    s->deviceCombo(0)->setCurrentText(QStringLiteral("None"));
    form->findChild<QCheckBox *>(QStringLiteral("midia_settings_enable"))->setChecked(false);
    s->slotSetMidiInputLineParams();
    CHURN_CHECK(QTest::qWaitFor([w] { return !w->auxInputManagers.at(0)->isInputOpen(); }, 10000),
                QStringLiteral("auxiliary input A is still open 10 s after it was let go"));
}

void tst_JackChurn::switchModes()
{
    MainWindow *w = m_window.get();
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Standalone);
    QVERIFY(!w->shareManager->isOutputOpen());
    QTest::mouseClick(w->ui->mode, Qt::LeftButton);
    QCOMPARE(w->editorMode, EditorMode::Hosted);
    QVERIFY(w->shareManager->hasVirtualPorts());
    m_modeSwitches += 2;
}

void tst_JackChurn::windowBesideClientChurn()
{
    // From here on the program has reached the server: it opens and closes no client.
    const int opens = JackOpenProbe::opens();
    const int programCloses = JackOpenProbe::closesOf("Trevalon");
    const int seconds = churnSeconds();
    QElapsedTimer elapsed;
    elapsed.start();
    int round = 0;
    // The JACK server itself can stop running periods under this churn (its own clients' opens
    // then wait for ever too): from then on nothing carries MIDI, and the test ends as skipped
    // with the rounds that passed before and what failed after. The program ends with the skip's
    // exit code, so that CTest shows it as skipped.
    const auto stallEnds = [this, &round, &elapsed] {
        if (m_stall.isEmpty())
            return false;
        const QString why = QStringLiteral("the JACK server stopped running periods after %1 s, in round %2 "
                                           "(every round before passed, %3 of them whole); then: %4; %5")
                                .arg(elapsed.elapsed() / 1000)
                                .arg(round)
                                .arg(m_wholeRounds)
                                .arg(m_stall, m_stall.contains(m_churn.summary()) ? QString() : m_churn.summary());
        TestSkip::mark();
        QTest::qSkip(qPrintable(why), __FILE__, __LINE__);
        return true;
    };
    while (elapsed.elapsed() < seconds * 1000LL) {
        hostedRound(round);
        if (stallEnds() || QTest::currentTestFailed())
            return;
        switchModes();
        if (QTest::currentTestFailed())
            return;
        if (round % 3 == 2) {
            m_window.reset();
            // The new window's opens queue behind the old window's closes on the MIDI layer's
            // thread: on a busy server they answer late, which the window must not wait for
            // (nor fall back to standalone mode for).
            buildWindow();
            if (stallEnds() || QTest::currentTestFailed())
                return;
            // The rounds up to here passed, and this one with a window built again: whole.
            m_wholeRounds = round / 3 + 1;
        }
        ++round;
    }
    // Clients came and went all along: at least one every two seconds (several a second here).
    QVERIFY2(m_churn.isRunning() && m_churn.clients() >= seconds / 2, qPrintable(m_churn.summary()));
    QCOMPARE(JackOpenProbe::closesOf("Trevalon"), programCloses);
    QCOMPARE(JackOpenProbe::opens(), opens);
    for (const QString &text : m_closer->texts())
        QVERIFY2(!text.contains(QStringLiteral("another program")), qPrintable(text));
    QCOMPARE(m_closer->closed(), 0);
    m_churn.stop();
    qInfo("%lld s, %d rounds: %d messages to Trevalon Share, %d to %s, %d into auxiliary input A, "
          "%d mode switches, %d windows built, %d late opens of the input; XRuns logged: %d; %s",
          static_cast<long long>(elapsed.elapsed() / 1000), round, m_shareMessages, m_synthMessages,
          qPrintable(synth), m_auxMessages, m_modeSwitches, m_builds, m_lateInputOpens,
          TestEnv::jackXRuns(m_log),
          qPrintable(m_churn.summary()));
}

// The window's debug lines run to thousands in a long run.
TREVALON_UNCAPPED_TEST_MAIN(tst_JackChurn)
#include "tst_jackchurn.moc"

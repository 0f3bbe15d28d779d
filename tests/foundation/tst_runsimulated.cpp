// ./scripts/run.sh --simulated: starts a JACK server and the simulated controller beside the
// program, and stops what it started, and only that, when the program ends or on Ctrl+C; each
// simulated controller keeps a log of its own, which a second run beside it leaves alone. A
// stand-in program that exits at once plays the editor; it records what it found around it.
#include "basic/basicconstants.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

const QString scriptPath = QStringLiteral(TREVALON_RUN_SCRIPT);
const QString simulator = QStringLiteral(TREVALON_SIMULATOR);

// Names of this test's own JACK servers, stable per build folder: never the default server and
// never the MIDI tests' fixture server.
QString serverName(const char *role)
{
    const QByteArray hash = QCryptographicHash::hash(QCoreApplication::applicationDirPath().toUtf8(),
                                                     QCryptographicHash::Md5).toHex().left(10);
    return QStringLiteral("trevalon-runtest-%1-%2").arg(QLatin1String(role), QLatin1String(hash));
}

// Shell lines that record the processes whose parent is the running script's parent (the
// script under test) in $RUNTEST_DIR/siblings, one "<pid> <command line>" a line, from /proc.
const char recordSiblings[] = R"sh(#!/bin/sh
for dir in /proc/[0-9]*; do
    [ "$(sed -n 's/^PPid:[[:space:]]*//p' "$dir/status" 2>/dev/null)" = "$PPID" ] || continue
    echo "${dir#/proc/} $(tr '\0' ' ' <"$dir/cmdline")"
done >"$RUNTEST_DIR/siblings"
)sh";

// The stand-in editor: records the processes the script started beside it, the MIDI settings
// it was given and the ports of the JACK server it reaches, then exits with 3, or with
// RUNTEST_WAIT set waits to be interrupted.
// Its jack_lsp has a deadline, as the script's own have, and leaves its status beside the listing.
const QByteArray standInProgram = QByteArray(recordSiblings) + R"(
printf '%s\n%s\n' "$TREVALON_MIDI_API" "$JACK_DEFAULT_SERVER" >"$RUNTEST_DIR/environment"
timeout -k 1 25 jack_lsp >"$RUNTEST_DIR/ports" 2>&1
echo $? >"$RUNTEST_DIR/jack_lsp.status"
touch "$RUNTEST_DIR/started"
[ -z "$RUNTEST_WAIT" ] || exec sleep 60
exit 3
)";

// A simulated controller that cannot open its ports.
const QByteArray failingSimulator = QByteArray(recordSiblings) + R"(
echo "simulator could not open its ports: the JACK server refused the client" >&2
exit 1
)";

// A jackd that cannot start.
const char failingJackd[] = R"(#!/bin/sh
echo "Cannot lock down 82280346 byte memory area" >&2
exit 1
)";

// A jackd that starts but never answers, as one stuck at start does.
const char silentJackd[] = R"(#!/bin/sh
echo $$ >"$RUNTEST_DIR/jackd.pid"
echo "jackd stand-in: never answers"
exec sleep 60
)";

// A jack_lsp that hangs, as every JACK client does while a killed one holds libjack's lock.
const char hangingJackLsp[] = R"(#!/bin/sh
echo $$ >>"$RUNTEST_DIR/jack_lsp.pid"
exec sleep 60
)";

// Waits up to 5 s for each process to end; names the first one left in `left`.
bool allGone(const QMap<qint64, QString> &processes, QString *left)
{
    for (auto it = processes.cbegin(); it != processes.cend(); ++it) {
        const auto gone = [pid = pid_t(it.key())] { return ::kill(pid, 0) != 0 && errno == ESRCH; };
        if (!QTest::qWaitFor(gone, 5000)) {
            *left = QStringLiteral("still running: %1 %2").arg(it.key()).arg(it.value());
            return false;
        }
    }
    return true;
}

bool serverAnswers(const QString &name)
{
    QProcess lsp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), name);
    env.insert(QStringLiteral("JACK_NO_START_SERVER"), QStringLiteral("1"));
    lsp.setProcessEnvironment(env);
    lsp.start(QStringLiteral("jack_lsp"), {});
    return lsp.waitForFinished(5000) && lsp.exitStatus() == QProcess::NormalExit && lsp.exitCode() == 0;
}

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeProgram(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0)
        return false;
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The processes the script had started when a stand-in ran, process id by command line: the
// stand-ins themselves and the script's passing `sleep` between two readiness checks aside.
QMap<qint64, QString> siblings(const QString &dir)
{
    QMap<qint64, QString> result;
    static const QRegularExpression line(QStringLiteral("^\\s*(\\d+)\\s+(.*)$"), QRegularExpression::MultilineOption);
    auto it = line.globalMatch(readText(dir + QStringLiteral("/siblings")));
    while (it.hasNext()) {
        const auto match = it.next();
        const QString command = match.captured(2).trimmed();
        if (!command.startsWith(QLatin1String("/bin/sh ")) && !command.startsWith(QLatin1String("sleep ")))
            result.insert(match.captured(1).toLongLong(), command);
    }
    return result;
}

struct Run
{
    int exitCode = -1;
    QString output;
    QString errors;
};

// How long a run may take to start its editor: the script's own deadlines (two looks for a server
// that runs, a server's start, the simulator's) and the stand-in's listing, with room to spare.
constexpr int runSeconds = 90;

// What, in a run, says that a JACK client hung as it opened: every client of the machine does so
// while libjack's metadata database is half made, or its lock is held by a process killed inside
// its open (the guard beside the test run mends that within seconds). Empty where nothing does.
QString jackClientHung(const QString &errors, const QString &dir)
{
    static const char *const signs[] = {
        "jack_lsp did not answer within",
        "jack_lsp itself hung",
        "The simulated controller could not start: it was not ready after 10 s",
    };
    for (const char *sign : signs) {
        if (errors.contains(QLatin1String(sign)))
            return QString::fromLatin1(sign);
    }
    const QString status = readText(dir + QStringLiteral("/jack_lsp.status")).trimmed();
    if (status == QLatin1String("124") || status == QLatin1String("137"))
        return QStringLiteral("the stand-in editor's jack_lsp did not end within 25 s");
    return {};
}

// Before a run in which a JACK client hung (`hung`, what said so) is made again: says so, with
// what the run printed, and removes what its stand-in recorded.
void makeAgainAfterHang(const QString &hung, const QString &what, const QString &dir)
{
    qInfo("A JACK client hung as it opened (%s): %s; the run is made again", qPrintable(hung),
          qPrintable(what));
    for (const char *file : {"siblings", "environment", "ports", "jack_lsp.status", "started"})
        QFile::remove(dir + QLatin1Char('/') + QLatin1String(file));
}

} // namespace

class tst_RunSimulated : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startsAndStopsWhatItStarted_data();
    void startsAndStopsWhatItStarted();
    void leavesARunningServerAlone();
    void ctrlCStopsEverything();
    void secondRunLeavesTheFirstLogAlone();
    void failsClearly_data();
    void failsClearly();

private:
    // Runs the script in a process group of its own, as a terminal would.
    bool startScript(QProcess *script, const QStringList &arguments, const QProcessEnvironment &env);
    // Starts the script and waits until its stand-in editor has started: what went wrong, with
    // the script's output, or nothing. A run in which a JACK client hung as it opened is made
    // once more.
    QString startEditor(QProcess *script, const QStringList &arguments, const QProcessEnvironment &env);
    // Runs the script to its end; where `againAfterHang`, a run in which a JACK client hung as it
    // opened is made once more.
    Run runScript(const QStringList &arguments, const QProcessEnvironment &env, bool againAfterHang = true);
    Run runScriptOnce(const QStringList &arguments, const QProcessEnvironment &env);
    QProcessEnvironment environment(const QString &simulatorProgram) const;
    // The simulator's log the script's output names (and notes it, for cleanup() to remove).
    QString simulatorLog(const QString &output);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_program;
    QStringList m_logs; // simulator logs the runs of one test wrote into the build folder
};

void tst_RunSimulated::initTestCase()
{
    QVERIFY2(QFileInfo(simulator).isExecutable(), qPrintable(simulator));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("jackd")).isEmpty(), "jackd is not installed");
}

void tst_RunSimulated::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_program = m_dir->filePath(QStringLiteral("editor"));
    QVERIFY(writeProgram(m_program, standInProgram));
}

void tst_RunSimulated::cleanup()
{
    // After a failure, stop what the script left behind, where the process is still the one
    // recorded.
    const QMap<qint64, QString> left = siblings(m_dir->path());
    for (auto it = left.cbegin(); it != left.cend(); ++it) {
        QByteArray commandLine = readText(QStringLiteral("/proc/%1/cmdline").arg(it.key())).toUtf8();
        commandLine.replace('\0', ' ');
        if (commandLine.trimmed() == it.value().toUtf8())
            ::kill(pid_t(it.key()), SIGTERM);
    }
    m_dir.reset();
    for (const QString &log : std::as_const(m_logs))
        QFile::remove(log);
    m_logs.clear();
}

QString tst_RunSimulated::simulatorLog(const QString &output)
{
    static const QRegularExpression written(
        QStringLiteral("what it receives is written to (\\S+\\.log)\\."));
    const QString log = written.match(output).captured(1);
    if (!log.isEmpty() && !m_logs.contains(log))
        m_logs << log;
    return log;
}

QProcessEnvironment tst_RunSimulated::environment(const QString &simulatorProgram) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TREVALON_RUN_PROGRAM"), m_program);
    env.insert(QStringLiteral("TREVALON_RUN_SIMULATOR"), simulatorProgram);
    env.insert(QStringLiteral("RUNTEST_DIR"), m_dir->path());
    // A server that does not run, so the script starts one of its own even where a default
    // server runs on this machine.
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), serverName("absent"));
    env.remove(QStringLiteral("RUNTEST_WAIT"));
    return env;
}

bool tst_RunSimulated::startScript(QProcess *script, const QStringList &arguments, const QProcessEnvironment &env)
{
    script->setProcessEnvironment(env);
    script->setChildProcessModifier([] { ::setsid(); });
    script->start(scriptPath, arguments);
    return script->waitForStarted(5000);
}

QString tst_RunSimulated::startEditor(QProcess *script, const QStringList &arguments,
                                      const QProcessEnvironment &env)
{
    const QString dir = env.value(QStringLiteral("RUNTEST_DIR"));
    const QString startedFile = dir + QStringLiteral("/started");
    for (int attempt = 1;; ++attempt) {
        if (!startScript(script, arguments, env))
            return QStringLiteral("the script did not start");
        const bool editorOrEnd = QTest::qWaitFor(
            [&] { return QFile::exists(startedFile) || script->state() == QProcess::NotRunning; },
            runSeconds * 1000);
        if (QFile::exists(startedFile))
            return {};
        if (!editorOrEnd) {
            ::kill(-pid_t(script->processId()), SIGKILL);
            script->waitForFinished(5000);
        }
        const QString output = QString::fromUtf8(script->readAllStandardOutput());
        const QString errors = QString::fromUtf8(script->readAllStandardError());
        simulatorLog(output);
        const QString hung = jackClientHung(errors, dir);
        const QString what = editorOrEnd
            ? QStringLiteral("the script ended with %1 before it started the editor").arg(script->exitCode())
            : QStringLiteral("the script had not started the editor after %1 s").arg(runSeconds);
        const QString said = QStringLiteral("%1. Its output:\n%2%3").arg(what, output, errors);
        if (hung.isEmpty() || attempt == 2)
            return said;
        makeAgainAfterHang(hung, said, dir);
    }
}

Run tst_RunSimulated::runScript(const QStringList &arguments, const QProcessEnvironment &env,
                                bool againAfterHang)
{
    const Run run = runScriptOnce(arguments, env);
    const QString dir = env.value(QStringLiteral("RUNTEST_DIR"));
    const QString hung = againAfterHang ? jackClientHung(run.errors, dir) : QString();
    if (hung.isEmpty())
        return run;
    makeAgainAfterHang(hung, QStringLiteral("its output:\n") + run.output + run.errors, dir);
    return runScriptOnce(arguments, env);
}

Run tst_RunSimulated::runScriptOnce(const QStringList &arguments, const QProcessEnvironment &env)
{
    QProcess script;
    Run run;
    if (!startScript(&script, arguments, env) || !script.waitForFinished(runSeconds * 1000)) {
        if (script.processId() > 0)
            ::kill(-pid_t(script.processId()), SIGKILL);
        script.waitForFinished(5000);
        run.output = QString::fromUtf8(script.readAllStandardOutput());
        run.errors = QStringLiteral("the script did not finish within %1 s; its errors:\n%2")
                         .arg(runSeconds)
                         .arg(QString::fromUtf8(script.readAllStandardError()));
        simulatorLog(run.output);
        return run;
    }
    run.exitCode = script.exitStatus() == QProcess::NormalExit ? script.exitCode() : -1;
    run.output = QString::fromUtf8(script.readAllStandardOutput());
    run.errors = QString::fromUtf8(script.readAllStandardError());
    simulatorLog(run.output);
    return run;
}

void tst_RunSimulated::startsAndStopsWhatItStarted_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("firmware");
    const unsigned char *basicFirmware = basic::BasicApp::firmwareVersion;
    QTest::newRow("advanced") << "advanced" << "2.0.4";
    QTest::newRow("basic") << "basic"
                           << QStringLiteral("%1.%2.%3").arg(basicFirmware[0]).arg(basicFirmware[1]).arg(basicFirmware[2]);
}

void tst_RunSimulated::startsAndStopsWhatItStarted()
{
    QFETCH(QString, program);
    QFETCH(QString, firmware);
    const Run run = runScript({QStringLiteral("--simulated"), program}, environment(simulator));
    QVERIFY2(run.exitCode == 3, qPrintable(run.output + run.errors));

    // The program reached a private server, not the one the environment named, where the
    // controller's ports were already open.
    const QStringList env = readText(m_dir->filePath(QStringLiteral("environment"))).split(QLatin1Char('\n'));
    QCOMPARE(env.value(0), QStringLiteral("jack"));
    const QString server = env.value(1);
    QVERIFY2(server.startsWith(QLatin1String("trevalon-run-")), qPrintable(server));
    const QString ports = readText(m_dir->filePath(QStringLiteral("ports")));
    QVERIFY2(ports.contains(QLatin1String(":Trevalon\n")), qPrintable(ports));
    QVERIFY2(ports.contains(QLatin1String(":MIDIIN2 (Trevalon)\n")), qPrintable(ports));

    const QMap<qint64, QString> started = siblings(m_dir->path());
    QCOMPARE(started.size(), 2);
    const QStringList commands = started.values();
    QVERIFY2(commands.contains(QStringLiteral("jackd -n %1 -r -S -d dummy -r 48000 -p 128").arg(server)),
             qPrintable(commands.join(QLatin1Char('\n'))));
    QVERIFY2(commands.contains(QStringLiteral("%1 --pid 13 --fw %2").arg(simulator, firmware)),
             qPrintable(commands.join(QLatin1Char('\n'))));

    QString left;
    QVERIFY2(allGone(started, &left), qPrintable(left));
    QVERIFY(!serverAnswers(server));
}

void tst_RunSimulated::leavesARunningServerAlone()
{
    const QString name = serverName("running");
    QProcess jackd;
    jackd.start(QStringLiteral("jackd"), {QStringLiteral("-n"), name, QStringLiteral("-r"), QStringLiteral("-S"),
                                          QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"),
                                          QStringLiteral("48000"), QStringLiteral("-p"), QStringLiteral("128")});
    QVERIFY(jackd.waitForStarted(5000));
    const auto stopServer = qScopeGuard([&jackd] {
        jackd.terminate();
        if (!jackd.waitForFinished(5000)) {
            jackd.kill();
            jackd.waitForFinished(5000);
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(serverAnswers(name), 10000);

    QProcessEnvironment env = environment(simulator);
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), name);
    const Run run = runScript({QStringLiteral("--simulated")}, env);
    QVERIFY2(run.exitCode == 3, qPrintable(run.output + run.errors));

    QCOMPARE(readText(m_dir->filePath(QStringLiteral("environment"))), QStringLiteral("jack\n%1\n").arg(name));
    QVERIFY(readText(m_dir->filePath(QStringLiteral("ports"))).contains(QLatin1String(":Trevalon\n")));
    const QMap<qint64, QString> started = siblings(m_dir->path());
    QCOMPARE(started.size(), 1);
    QVERIFY2(started.first().startsWith(simulator), qPrintable(started.first()));
    QString left;
    QVERIFY2(allGone(started, &left), qPrintable(left));

    QCOMPARE(jackd.state(), QProcess::Running);
    QVERIFY(serverAnswers(name));
}

void tst_RunSimulated::ctrlCStopsEverything()
{
    QProcessEnvironment env = environment(simulator);
    env.insert(QStringLiteral("RUNTEST_WAIT"), QStringLiteral("1"));
    QProcess script;
    const auto stopScript = qScopeGuard([&script] {
        if (script.state() != QProcess::NotRunning) {
            ::kill(-pid_t(script.processId()), SIGKILL);
            script.waitForFinished(5000);
        }
    });
    const QString notStarted = startEditor(&script, {QStringLiteral("--simulated"), QStringLiteral("basic")}, env);
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
    const QMap<qint64, QString> started = siblings(m_dir->path());
    QCOMPARE(started.size(), 2);

    // What Ctrl+C in a terminal does: SIGINT to every process of the foreground group.
    QCOMPARE(::kill(-pid_t(script.processId()), SIGINT), 0);
    QVERIFY(script.waitForFinished(runSeconds * 1000));
    simulatorLog(QString::fromUtf8(script.readAllStandardOutput()));
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QCOMPARE(script.exitCode(), 130);
    QString left;
    QVERIFY2(allGone(started, &left), qPrintable(left));
    const QString server = readText(m_dir->filePath(QStringLiteral("environment"))).split(QLatin1Char('\n')).value(1);
    QVERIFY(!serverAnswers(server));
}

void tst_RunSimulated::secondRunLeavesTheFirstLogAlone()
{
    // The first run, its editor still open.
    QProcessEnvironment env = environment(simulator);
    env.insert(QStringLiteral("RUNTEST_WAIT"), QStringLiteral("1"));
    QProcess first;
    const auto stopFirst = qScopeGuard([&first] {
        if (first.state() != QProcess::NotRunning) {
            ::kill(-pid_t(first.processId()), SIGKILL);
            first.waitForFinished(5000);
        }
    });
    const QString notStarted =
        startEditor(&first, {QStringLiteral("--simulated"), QStringLiteral("advanced")}, env);
    QVERIFY2(notStarted.isEmpty(), qPrintable(notStarted));
    QString firstOutput;
    QString firstLog;
    QTRY_VERIFY_WITH_TIMEOUT(
        !(firstLog = simulatorLog(firstOutput += QString::fromUtf8(first.readAllStandardOutput())))
             .isEmpty(),
        10000);
    const QByteArray before = readText(firstLog).toUtf8();
    QVERIFY2(before.contains("simulated controller running"), before.constData());

    // A second run beside it, for the other editor, with a stand-in of its own.
    QTemporaryDir secondDir;
    QProcessEnvironment secondEnv = environment(simulator);
    secondEnv.insert(QStringLiteral("RUNTEST_DIR"), secondDir.path());
    const Run second =
        runScript({QStringLiteral("--simulated"), QStringLiteral("basic")}, secondEnv);
    QVERIFY2(second.exitCode == 3, qPrintable(second.output + second.errors));
    const QString secondLog = simulatorLog(second.output);
    QVERIFY2(!secondLog.isEmpty() && secondLog != firstLog, qPrintable(second.output));
    QVERIFY(readText(secondLog).contains(QLatin1String("simulated controller running")));

    // The first log holds what it held, and the first run's controller runs on.
    const QByteArray after = readText(firstLog).toUtf8();
    QVERIFY2(after.startsWith(before) && !after.contains('\0'), after.constData());
    QVERIFY(QFile::exists(m_dir->filePath(QStringLiteral("started"))));
    const QMap<qint64, QString> started = siblings(m_dir->path());
    QCOMPARE(started.size(), 2);
    for (auto it = started.cbegin(); it != started.cend(); ++it)
        QVERIFY2(::kill(pid_t(it.key()), 0) == 0, qPrintable(it.value()));

    QCOMPARE(::kill(-pid_t(first.processId()), SIGINT), 0);
    QVERIFY(first.waitForFinished(runSeconds * 1000));
    QCOMPARE(first.exitCode(), 130);
    firstOutput += QString::fromUtf8(first.readAllStandardOutput());
    QVERIFY2(firstOutput.contains(QStringLiteral("What it received is kept in %1.").arg(firstLog)),
             qPrintable(firstOutput));
    QString left;
    QVERIFY2(allGone(started, &left), qPrintable(left));
}

void tst_RunSimulated::failsClearly_data()
{
    // The program put in place of the real one: a jackd or jack_lsp on the PATH, or the simulator.
    QTest::addColumn<QString>("standIn");
    QTest::addColumn<QByteArray>("standInText");
    // What the script says, and the stand-in's own words (or the reason) it passes on.
    QTest::addColumn<QRegularExpression>("message");
    QTest::addColumn<QString>("why");
    QTest::addColumn<int>("startedBefore");
    const auto exactly = [](const QString &text) {
        return QRegularExpression(QRegularExpression::escape(text));
    };
    QTest::newRow("jackd") << "jackd" << QByteArray(failingJackd)
                           << exactly("jackd could not start: it exited. Its output")
                           << "Cannot lock down 82280346 byte memory area" << 0;
    QTest::newRow("jackd never answers")
        << "jackd" << QByteArray(silentJackd)
        << QRegularExpression(QStringLiteral(
               "jackd could not start: the JACK server 'trevalon-run-[0-9a-f]+' \\(jackd, pid "
               "\\d+\\) did not answer jack_lsp within 10 s\\. Its output"))
        << "jackd stand-in: never answers" << 0;
    QTest::newRow("jack_lsp hangs")
        << "jack_lsp" << QByteArray(hangingJackLsp)
        << exactly(
               QStringLiteral(
                   "Gave up looking for the JACK server '%1': jack_lsp did not answer within 5 s")
                   .arg(serverName("absent")))
        << "a client that was killed holds its metadata lock" << 0;
    QTest::newRow("simulator")
        << "simulator" << QByteArray(failingSimulator)
        << exactly("The simulated controller could not start: it exited. Its output")
        << "simulator could not open its ports" << 1;
}

void tst_RunSimulated::failsClearly()
{
    QFETCH(QString, standIn);
    QFETCH(QByteArray, standInText);
    QFETCH(QRegularExpression, message);
    QFETCH(QString, why);
    QFETCH(int, startedBefore);
    QProcessEnvironment env = environment(simulator);
    if (standIn == QLatin1String("simulator")) {
        const QString simulatorProgram = m_dir->filePath(QStringLiteral("simulator"));
        QVERIFY(writeProgram(simulatorProgram, standInText));
        env.insert(QStringLiteral("TREVALON_RUN_SIMULATOR"), simulatorProgram);
    } else {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("bin")));
        QVERIFY(writeProgram(m_dir->filePath(QStringLiteral("bin/")) + standIn, standInText));
        env.insert(QStringLiteral("PATH"), m_dir->filePath(QStringLiteral("bin")) + QLatin1Char(':')
                                               + env.value(QStringLiteral("PATH")));
    }

    // A run that meets a hung JACK client is what this test makes: it is never made again.
    const Run run = runScript({QStringLiteral("--simulated")}, env, false);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(message.match(run.errors).hasMatch(), qPrintable(run.errors));
    QVERIFY2(run.errors.contains(why), qPrintable(run.errors));
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("started"))));
    // A JACK server started before the simulator failed is stopped again, and so is a jackd or
    // jack_lsp the script gave up on.
    QMap<qint64, QString> started = siblings(m_dir->path());
    QCOMPARE(started.size(), startedBefore);
    for (const QString &pidFile : {QStringLiteral("jackd.pid"), QStringLiteral("jack_lsp.pid")}) {
        for (const QString &pid :
             readText(m_dir->filePath(pidFile)).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            started.insert(pid.toLongLong(), standIn);
    }
    QString left;
    QVERIFY2(allGone(started, &left), qPrintable(left));
}

QTEST_GUILESS_MAIN(tst_RunSimulated)
#include "tst_runsimulated.moc"

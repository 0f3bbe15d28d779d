/*
 * Runs a built program in a temporary home and follows its output through a log file. ProgramHome
 * lays out the folders and puts them into the environment; ProgramRun::start adds the display,
 * logging and sanitizer settings, launches the process and opens the log. After that readOutput
 * alone turns new bytes into kept lines and reports, and the searches, the tail and the report
 * list call it first, so they see what has been written up to that moment. wrote goes back to the
 * whole log file instead.
 */
#include "tests/program/programrun.h"

#include "tests/support/processend.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <csignal>

namespace {

// Output kept for searching and failure messages: a minute of hostile bytes makes the program
// log far more than a test needs to keep.
constexpr std::size_t keptLines = 20000;

bool isSanitizerReport(const QString &line)
{
    return line.contains(QLatin1String("ERROR: AddressSanitizer")) || line.contains(QLatin1String("ERROR: LeakSanitizer"))
        || line.contains(QLatin1String("runtime error:")) || line.contains(QLatin1String("WARNING: AddressSanitizer"))
        || line.contains(QLatin1String("ERROR: UndefinedBehaviorSanitizer"));
}

} // namespace

ProgramHome::ProgramHome()
{
    if (!m_dir.isValid())
        return;
    for (const char *folder : {"home/.config", "home/.local/share", "home/.cache", "runtime"})
        QDir(m_dir.path()).mkpath(QLatin1String(folder));
    // The XDG rules want the runtime folder open to its owner alone, which is mode 0700.
    QFile::setPermissions(m_dir.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString ProgramHome::storeFile(const QString &application) const
{
    return path() + QStringLiteral("/.config/Orvanta Instruments/%1.conf").arg(application);
}

QString ProgramHome::dataFolder(const QString &application) const
{
    return path() + QStringLiteral("/.local/share/Orvanta Instruments/%1").arg(application);
}

void ProgramHome::apply(QProcessEnvironment *env) const
{
    env->insert(QStringLiteral("HOME"), path());
    env->insert(QStringLiteral("XDG_CONFIG_HOME"), path() + QStringLiteral("/.config"));
    env->insert(QStringLiteral("XDG_DATA_HOME"), path() + QStringLiteral("/.local/share"));
    env->insert(QStringLiteral("XDG_CACHE_HOME"), path() + QStringLiteral("/.cache"));
    env->insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.path() + QStringLiteral("/runtime"));
}

ProgramRun::ProgramRun(QObject *parent)
    : QObject(parent)
{
    // Standard error joins standard output, so the one log file set in start receives both.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramRun::~ProgramRun()
{
    stop();
}

bool ProgramRun::start(const Options &options, const ProgramHome &home, QString *error)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    home.apply(&env);
    if (options.display.isEmpty()) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The environment starts as a copy of the test's, so an inherited DISPLAY would otherwise
        // still reach the program.
        env.remove(QStringLiteral("DISPLAY"));
    } else {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), options.display);
    }
    // Every debug line goes to standard error, where the test reads it. The programs write
    // none unless asked to: the tests read their own words on what they did.
    env.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"),
               options.loggingRules.isEmpty()
                   ? QStringLiteral("default.debug=true;trevalon.*.debug=true")
                   : options.loggingRules);
    if (!options.asanOptions.isEmpty()) {
        const QString own = env.value(QStringLiteral("ASAN_OPTIONS"));
        // AddressSanitizer takes options separated by colons and lets a later one win: "a=0" from
        // the test and "a=1" from the options become "a=0:a=1", and the run's own value counts.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   own.isEmpty() ? options.asanOptions : own + QLatin1Char(':') + options.asanOptions);
    }
    // The environment, output file and working directory apply to the next start, so all three are
    // set before it.
    m_process.setProcessEnvironment(env);
    const QString logFile = options.logFile.isEmpty() ? home.logFile() : options.logFile;
    m_process.setStandardOutputFile(logFile, QIODevice::Truncate);
    m_log.setFileName(logFile);
    m_process.setWorkingDirectory(options.workingDirectory.isEmpty() ? home.path() : options.workingDirectory);
    m_process.start(options.program, options.arguments);
    if (!m_process.waitForStarted(10000)) {
        *error = QStringLiteral("%1 did not start: %2").arg(options.program, m_process.errorString());
        return false;
    }
    // Starting the process creates or empties the log, so it is opened for reading only afterwards
    // and the first read begins at this run's first byte.
    if (!m_log.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the program's output: %1").arg(m_log.errorString());
        return false;
    }
    return true;
}

void ProgramRun::readOutput()
{
    if (!m_log.isOpen())
        return;
    m_partial += m_log.readAll();
    qsizetype start = 0;
    // The bytes read may end in the middle of a line. With "ab\ncd" the loop stores "ab" and moves
    // start to 3; "cd" stays in m_partial until its newline arrives in a later read.
    for (qsizetype end = m_partial.indexOf('\n'); end >= 0; end = m_partial.indexOf('\n', start)) {
        const QString line = QString::fromLocal8Bit(m_partial.constData() + start, end - start);
        start = end + 1;
        // Reports go to a list of their own, so they outlast the dropping of old lines below.
        if (isSanitizerReport(line))
            m_reports << line;
        m_lines.push_back(line);
        // Counts dropped lines too, so a number taken with mark keeps its meaning however much is
        // written later.
        ++m_lineCount;
        if (m_lines.size() > keptLines)
            m_lines.pop_front();
    }
    m_partial.remove(0, start);
}

bool ProgramRun::waitForLine(const QString &text, int timeoutMs, qsizetype from)
{
    // Each check reads the log again, and the events of the test run between checks.
    return QTest::qWaitFor([&] { return !linesContaining(text, from).isEmpty(); }, timeoutMs);
}

QStringList ProgramRun::linesContaining(const QString &text, qsizetype from)
{
    readOutput();
    QStringList found;
    // The number of the oldest kept line. With 25000 lines seen and 20000 kept it is 5000, so a
    // search from 24000 starts at index 19000, and one from 0 starts at index 0.
    const qsizetype first = m_lineCount - qsizetype(m_lines.size());
    for (std::size_t i = std::size_t(qMax<qsizetype>(0, from - first)); i < m_lines.size(); ++i) {
        if (m_lines[i].contains(text))
            found << m_lines[i];
    }
    return found;
}

bool ProgramRun::wrote(const QString &text) const
{
    // A second file object reads from the beginning and leaves the read position of m_log, which
    // readOutput relies on, untouched.
    QFile log(m_log.fileName());
    return log.open(QIODevice::ReadOnly) && log.readAll().contains(text.toLocal8Bit());
}

QStringList ProgramRun::sanitizerReports()
{
    readOutput();
    return m_reports;
}

QString ProgramRun::tail(int lines)
{
    readOutput();
    QStringList last;
    // The sizes are unsigned, so the subtraction is made only when more lines are kept than asked
    // for.
    for (std::size_t i = m_lines.size() > std::size_t(lines) ? m_lines.size() - std::size_t(lines) : 0; i < m_lines.size(); ++i)
        last << m_lines[i];
    return last.join(QLatin1Char('\n'));
}

bool ProgramRun::waitForExit(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return true;
    // qWaitFor runs the event loop, through which QProcess learns that the program has ended.
    const bool ended = QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    readOutput();
    return ended;
}

bool ProgramRun::exitedCleanly() const
{
    return m_process.state() == QProcess::NotRunning && m_process.exitStatus() == QProcess::NormalExit
        && m_process.exitCode() == 0;
}

QString ProgramRun::exitDescription() const
{
    if (m_process.state() != QProcess::NotRunning)
        return QStringLiteral("still running");
    if (m_process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("crashed (%1)").arg(m_process.errorString());
    return QStringLiteral("exited with code %1").arg(m_process.exitCode());
}

void ProgramRun::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Never inside libjack's open: see signalOutsideJackOpen.
    signalOutsideJackOpen(m_process.processId(), SIGTERM);
    // The second signal is sent only if the program outlasts the first wait; waiting again after
    // SIGKILL lets QProcess collect the ended process.
    if (!m_process.waitForFinished(5000)) {
        signalOutsideJackOpen(m_process.processId(), SIGKILL);
        m_process.waitForFinished(5000);
    }
}

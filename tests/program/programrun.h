#pragma once

#include <QFile>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>

// A home folder for one run of a built program, as a user's: HOME and the XDG folders point
// into a new temporary folder, so the program's settings store and data folder start empty and
// the test can put files there that the user would have made earlier.
class ProgramHome
{
public:
    ProgramHome();
    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path() + QStringLiteral("/home"); }
    // The program's settings store ("<organisation>/<application>.conf") and data folder.
    QString storeFile(const QString &application) const;
    QString dataFolder(const QString &application) const;
    // Where a program run in this home writes its output.
    QString logFile() const { return m_dir.path() + QStringLiteral("/program.log"); }
    // HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and XDG_RUNTIME_DIR set to this home.
    void apply(QProcessEnvironment *env) const;

private:
    QTemporaryDir m_dir;
};

// One run of a built program: started as a user would in `home` (its environment is the test's
// with the home's folders, so the test's JACK server and sanitizer options reach it), on the X
// display given or, without one, on Qt's offscreen platform. Its output goes to the home's log
// file, which the program never waits on; the test reads it as it grows, keeps the last lines and
// scans every line for sanitizer reports. A program still running when the run is destroyed is
// ended by its process id.
class ProgramRun : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
        QString display;   // ":<n>", or empty for the offscreen platform
        // Which log lines the program writes (QT_LOGGING_RULES); empty for every debug line.
        QString loggingRules{};
        // AddressSanitizer options for the program beyond the test's own (ASAN_OPTIONS).
        QString asanOptions{};
        // Where its output goes; the home's log file when empty (a second run in the same home
        // needs one of its own).
        QString logFile{};
    };

    explicit ProgramRun(QObject *parent = nullptr);
    ~ProgramRun() override;

    bool start(const Options &options, const ProgramHome &home, QString *error);
    qint64 pid() const { return m_process.processId(); }
    bool isRunning() const { return m_process.state() == QProcess::Running; }

    // The number of output lines seen so far; a later wait can look only at lines after it.
    qsizetype mark() const { return m_lineCount; }
    // Reads what the program wrote since the last call.
    void readOutput();
    // Waits at most `timeoutMs` for a line containing `text` among the lines after `from`.
    bool waitForLine(const QString &text, int timeoutMs, qsizetype from = 0);
    // Lines after `from` (of those still kept) that contain `text`.
    QStringList linesContaining(const QString &text, qsizetype from = 0);
    // Whether any line the program wrote so far contains `text` (the whole output, not only the
    // lines kept).
    bool wrote(const QString &text) const;
    // The first line of every sanitizer report and runtime error seen.
    QStringList sanitizerReports();
    // The last lines of output, for failure messages.
    QString tail(int lines = 40);

    // Waits for the program to end by itself; false when it still runs after `timeoutMs`.
    bool waitForExit(int timeoutMs);
    // Normal exit with code 0.
    bool exitedCleanly() const;
    QString exitDescription() const;
    // SIGTERM, then SIGKILL after 5 s.
    void stop();

private:
    QProcess m_process;
    QFile m_log;
    QByteArray m_partial;
    std::deque<QString> m_lines;   // the last lines; m_lineCount - m_lines.size() is the first one's number
    qsizetype m_lineCount = 0;
    QStringList m_reports;
};

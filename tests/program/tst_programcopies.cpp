// The built programs started as a user starts them, more than once and from anywhere: one copy
// of an editor per data folder (a second one says so and ends without writing anything, a lock
// left by a killed copy does not stand in the way, the two editors do not stand in each other's
// way), and the Basic Editor's seed presets found beside the program from any working folder,
// or the start ended with the path and the system's reason when they are missing. Each program
// runs on an X server of its own, where no MIDI system answers, its tries to reach one held
// back before libjack.
#include "tests/program/programfiles.h"
#include "tests/program/programrun.h"
#include "tests/program/programsession.h"
#include "tests/support/processend.h"
#include "tests/support/xdesktop.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <unistd.h>

namespace {

const QString advancedName = QStringLiteral("Trevalon Advanced Editor");
const QString basicName = QStringLiteral("Trevalon Basic Editor");
const QString alreadyRunning = QStringLiteral("is already running");

struct Editor
{
    QString name;
    QString program;
    const ProgramWindow::Form *form;
};

Editor editor(bool advanced)
{
    if (advanced)
        return {advancedName, QStringLiteral(TREVALON_ADVANCED_EDITOR), &ProgramWindow::advanced};
    return {basicName, QStringLiteral(TREVALON_BASIC_EDITOR), &ProgramWindow::basic};
}

// Every file and folder below `folder`, with its size and last change: what a program wrote.
QStringList everything(const QString &folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        found << QStringLiteral("%1 %2 %3")
                     .arg(info.filePath(), QString::number(info.size()),
                          QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    found.sort();
    return found;
}

} // namespace

class tst_ProgramCopies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondCopyEndsAndWritesNothing_data();
    void secondCopyEndsAndWritesNothing();
    void twoStartsAtOnceLeaveOneCopy();
    void lockOfAKilledCopyIsTakenOver_data();
    void lockOfAKilledCopyIsTakenOver();
    void bothEditorsRunSideBySide();
    void basicStartsFromAnyFolder();
    void basicWithoutItsSeedEndsWithTheReason();
    void basicIgnoresASeedInItsWorkingFolder();
    void basicWithAGarbageSeedEndsWithTheReason();

private:
    // Starts `which` in `home` (its output to `logFile` when given).
    bool start(ProgramRun &run, const Editor &which, const ProgramHome &home, const QString &workingDirectory = QString(),
               const QString &logFile = QString(), const QString &program = QString());
    // The program shows its message dialog, the only window it has, and ends with code 1 once
    // the user closes it, having written `line` in its output.
    bool endsAfterItsMessage(ProgramRun &run, const QString &line, QString *why);

    XvfbServer m_xvfb;
    std::unique_ptr<XDesktop> m_desktop;
};

void tst_ProgramCopies::initTestCase()
{
    QVERIFY2(qEnvironmentVariable("JACK_DEFAULT_SERVER") == QLatin1String("trevalon-no-midi-system"),
             "run this test through CTest, which points JACK at a server that never runs");
    // The programs' tries to reach JACK wait in the JACK probe before they reach libjack: a copy
    // that the test kills then holds none of libjack's locks, which would make every later
    // JACK client on the machine wait for good.
    qputenv("TREVALON_TEST_JACK_OPEN_HOLD", "1");
    QString error;
    QVERIFY2(m_xvfb.start(&error), qPrintable(error));
    m_desktop = std::make_unique<XDesktop>(m_xvfb.display());
    QVERIFY2(m_desktop->isOpen(), "the X display or its XTEST extension is missing");
}

bool tst_ProgramCopies::start(ProgramRun &run, const Editor &which, const ProgramHome &home,
                              const QString &workingDirectory, const QString &logFile, const QString &program)
{
    if (!QFileInfo::exists(home.storeFile(which.name)) && !ProgramSession::writeStore(home.storeFile(which.name)))
        return false;
    QString error;
    ProgramRun::Options options{program.isEmpty() ? which.program : program, {}, workingDirectory, m_xvfb.display()};
    options.logFile = logFile;
    if (!run.start(options, home, &error)) {
        qWarning().noquote() << error;
        return false;
    }
    return true;
}

bool tst_ProgramCopies::endsAfterItsMessage(ProgramRun &run, const QString &line, QString *why)
{
    if (!run.waitForLine(line, 60000)) {
        *why = QStringLiteral("no line \"%1\":\n%2").arg(line, run.tail());
        return false;
    }
    QList<unsigned long> windows;
    if (!QTest::qWaitFor([&] { return !(windows = m_desktop->windowsOf(run.pid())).isEmpty(); }, 30000)) {
        *why = QStringLiteral("the message dialog did not show");
        return false;
    }
    // The dialog stays until the user closes it.
    QTest::qWait(300);
    if (!run.isRunning() || windows.size() != 1) {
        *why = QStringLiteral("%1 windows, %2").arg(windows.size()).arg(run.exitDescription());
        return false;
    }
    m_desktop->requestClose(windows.first());
    if (!run.waitForExit(20000)) {
        *why = QStringLiteral("the program did not end once its message was closed");
        return false;
    }
    if (run.exitDescription() != QLatin1String("exited with code 1")) {
        *why = run.exitDescription() + QLatin1Char('\n') + run.tail();
        return false;
    }
    if (!run.sanitizerReports().isEmpty()) {
        *why = run.sanitizerReports().join(QLatin1Char('\n'));
        return false;
    }
    return true;
}

void tst_ProgramCopies::secondCopyEndsAndWritesNothing_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::newRow("Advanced Editor") << true;
    QTest::newRow("Basic Editor") << false;
}

void tst_ProgramCopies::secondCopyEndsAndWritesNothing()
{
    QFETCH(bool, advanced);
    const Editor which = editor(advanced);
    ProgramHome home;
    QVERIFY(home.isValid());
    ProgramRun first;
    QVERIFY(start(first, which, home, QStringLiteral(TREVALON_BASIC_WORKDIR)));
    ProgramWindow window(*m_desktop, first, *which.form);
    QVERIFY2(window.find(), qPrintable(first.tail()));
    // The first copy says when it has written what its start writes.
    QVERIFY2(first.waitForLine(QStringLiteral("start done"), 60000), qPrintable(first.tail()));
    const QStringList before = everything(home.path());

    ProgramRun second;
    QVERIFY(start(second, which, home, QStringLiteral(TREVALON_BASIC_WORKDIR), home.logFile() + QStringLiteral("-2")));
    QString why;
    QVERIFY2(endsAfterItsMessage(second, alreadyRunning, &why), qPrintable(why));
    QVERIFY(second.wrote(which.name + QLatin1Char(' ') + alreadyRunning));
    QVERIFY(second.wrote(home.dataFolder(which.name)));
    QCOMPARE(everything(home.path()), before);

    // The first copy runs on, and ends as ever; its lock goes with it.
    QVERIFY2(window.ping(10000) >= 0, qPrintable(first.tail()));
    QVERIFY2(ProgramSession::closedCleanly(window, first, &why), qPrintable(why));
    QVERIFY(!QFile::exists(home.dataFolder(which.name) + QStringLiteral("/editor.lock")));
}

void tst_ProgramCopies::twoStartsAtOnceLeaveOneCopy()
{
    const Editor which = editor(true);
    ProgramHome home;
    QVERIFY(home.isValid());
    ProgramRun a;
    ProgramRun b;
    QVERIFY(start(a, which, home, QString(), home.logFile() + QStringLiteral("-a")));
    QVERIFY(start(b, which, home, QString(), home.logFile() + QStringLiteral("-b")));
    // One of them tells the user and ends; the other shows its window.
    ProgramRun *loser = nullptr;
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (ProgramRun *run : {&a, &b}) {
                if (!run->linesContaining(alreadyRunning).isEmpty())
                    loser = run;
            }
            return loser != nullptr;
        },
        120000));
    ProgramRun &winner = loser == &a ? b : a;
    QString why;
    QVERIFY2(endsAfterItsMessage(*loser, alreadyRunning, &why), qPrintable(why));
    ProgramWindow window(*m_desktop, winner, *which.form);
    QVERIFY2(window.find(), qPrintable(winner.tail()));
    QVERIFY(winner.linesContaining(alreadyRunning).isEmpty());
    QVERIFY2(ProgramSession::closedCleanly(window, winner, &why), qPrintable(why));
}

void tst_ProgramCopies::lockOfAKilledCopyIsTakenOver_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::newRow("Advanced Editor") << true;
    QTest::newRow("Basic Editor") << false;
}

void tst_ProgramCopies::lockOfAKilledCopyIsTakenOver()
{
    QFETCH(bool, advanced);
    const Editor which = editor(advanced);
    ProgramHome home;
    QVERIFY(home.isValid());
    const QString lock = home.dataFolder(which.name) + QStringLiteral("/editor.lock");
    {
        ProgramRun killed;
        QVERIFY(start(killed, which, home, QStringLiteral(TREVALON_BASIC_WORKDIR)));
        ProgramWindow window(*m_desktop, killed, *which.form);
        QVERIFY2(window.find(), qPrintable(killed.tail()));
        QVERIFY(signalOutsideJackOpen(killed.pid(), SIGKILL));
        QVERIFY(killed.waitForExit(20000));
    }
    // The lock names a process that is gone.
    QVERIFY(QFile::exists(lock));

    ProgramRun next;
    QVERIFY(start(next, which, home, QStringLiteral(TREVALON_BASIC_WORKDIR), home.logFile() + QStringLiteral("-next")));
    ProgramWindow window(*m_desktop, next, *which.form);
    QVERIFY2(window.find(), qPrintable(next.tail()));
    QVERIFY(next.linesContaining(alreadyRunning).isEmpty());
    QString why;
    QVERIFY2(ProgramSession::closedCleanly(window, next, &why), qPrintable(why));
}

void tst_ProgramCopies::bothEditorsRunSideBySide()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    ProgramRun advanced;
    ProgramRun basic;
    QVERIFY(start(advanced, editor(true), home, QString(), home.logFile() + QStringLiteral("-advanced")));
    QVERIFY(start(basic, editor(false), home, QStringLiteral(TREVALON_BASIC_WORKDIR),
                  home.logFile() + QStringLiteral("-basic")));
    ProgramWindow advancedWindow(*m_desktop, advanced, ProgramWindow::advanced);
    ProgramWindow basicWindow(*m_desktop, basic, ProgramWindow::basic);
    QVERIFY2(advancedWindow.find(), qPrintable(advanced.tail()));
    QVERIFY2(basicWindow.find(), qPrintable(basic.tail()));
    QString why;
    QVERIFY2(ProgramSession::closedCleanly(basicWindow, basic, &why), qPrintable(why));
    QVERIFY2(ProgramSession::closedCleanly(advancedWindow, advanced, &why), qPrintable(why));
}

void tst_ProgramCopies::basicStartsFromAnyFolder()
{
    // A folder without presets: the seed beside the program serves.
    QTemporaryDir elsewhere;
    QVERIFY(!QFileInfo::exists(elsewhere.path() + QStringLiteral("/presets")));
    ProgramHome home;
    QVERIFY(home.isValid());
    ProgramRun basic;
    QVERIFY(start(basic, editor(false), home, elsewhere.path()));
    ProgramWindow window(*m_desktop, basic, ProgramWindow::basic);
    QVERIFY2(window.find(), qPrintable(basic.tail()));
    QFile seed(QFileInfo(QStringLiteral(TREVALON_BASIC_EDITOR)).path() + QStringLiteral("/presets/trevalonezpz.json"));
    QVERIFY(seed.open(QIODevice::ReadOnly));
    QFile presets(home.dataFolder(basicName) + QStringLiteral("/presets.json"));
    QVERIFY(presets.open(QIODevice::ReadOnly));
    QCOMPARE(presets.readAll(), seed.readAll());
    QString why;
    QVERIFY2(ProgramSession::closedCleanly(window, basic, &why), qPrintable(why));
}

void tst_ProgramCopies::basicWithoutItsSeedEndsWithTheReason()
{
    // The program alone in a folder of its own (a second name of the same file), started from a
    // folder without presets either.
    QTemporaryDir installed(QCoreApplication::applicationDirPath() + QStringLiteral("/installed-XXXXXX"));
    QVERIFY(installed.isValid());
    const QString program = installed.path() + QStringLiteral("/trevalon-basic-editor");
    if (::link(QFile::encodeName(QStringLiteral(TREVALON_BASIC_EDITOR)).constData(),
               QFile::encodeName(program).constData())
        != 0)
        QVERIFY(QFile::copy(QStringLiteral(TREVALON_BASIC_EDITOR), program));
    QTemporaryDir elsewhere;
    ProgramHome home;
    QVERIFY(home.isValid());
    ProgramRun basic;
    QVERIFY(start(basic, editor(false), home, elsewhere.path(), QString(), program));
    const QString seed = installed.path() + QStringLiteral("/presets/trevalonezpz.json");
    QString why;
    QVERIFY2(endsAfterItsMessage(basic, QStringLiteral("The seed presets"), &why), qPrintable(why));
    const QStringList told = basic.linesContaining(QStringLiteral("The seed presets"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(seed) && told.first().contains(QStringLiteral("No such file or directory")),
             qPrintable(told.first()));
    QVERIFY(!QFileInfo::exists(home.dataFolder(basicName) + QStringLiteral("/presets.json")));
}

void tst_ProgramCopies::basicIgnoresASeedInItsWorkingFolder()
{
    // A working folder that holds a presets/trevalonezpz.json of its own: 500 random bytes.
    QTemporaryDir elsewhere;
    QVERIFY(QDir().mkpath(elsewhere.path() + QStringLiteral("/presets")));
    QByteArray garbage(500, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char(QRandomGenerator::global()->bounded(256));
    QFile stray(elsewhere.path() + QStringLiteral("/presets/trevalonezpz.json"));
    QVERIFY(stray.open(QIODevice::WriteOnly) && stray.write(garbage) == garbage.size());
    stray.close();
    ProgramHome home;
    QVERIFY(home.isValid());
    ProgramRun basic;
    QVERIFY(start(basic, editor(false), home, elsewhere.path()));
    ProgramWindow window(*m_desktop, basic, ProgramWindow::basic);
    QVERIFY2(window.find(), qPrintable(basic.tail()));
    // The seed beside the program made the preset file, and nothing was said about presets.
    QFile seed(QFileInfo(QStringLiteral(TREVALON_BASIC_EDITOR)).path()
               + QStringLiteral("/presets/trevalonezpz.json"));
    QVERIFY(seed.open(QIODevice::ReadOnly));
    QFile presets(home.dataFolder(basicName) + QStringLiteral("/presets.json"));
    QVERIFY(presets.open(QIODevice::ReadOnly));
    QCOMPARE(presets.readAll(), seed.readAll());
    QVERIFY2(basic.linesContaining(QStringLiteral("cannot be read")).isEmpty(),
             qPrintable(basic.tail()));
    QVERIFY2(basic.linesContaining(QStringLiteral("could not be read")).isEmpty(),
             qPrintable(basic.tail()));
    QVERIFY(stray.open(QIODevice::ReadOnly));
    QCOMPARE(stray.readAll(), garbage);
    QString why;
    QVERIFY2(ProgramSession::closedCleanly(window, basic, &why), qPrintable(why));
}

void tst_ProgramCopies::basicWithAGarbageSeedEndsWithTheReason()
{
    // The program in a folder of its own (a second name of the same file) whose seed is
    // garbage, started from a folder without presets.
    QTemporaryDir installed(QCoreApplication::applicationDirPath()
                            + QStringLiteral("/installed-XXXXXX"));
    QVERIFY(installed.isValid());
    const QString program = installed.path() + QStringLiteral("/trevalon-basic-editor");
    if (::link(QFile::encodeName(QStringLiteral(TREVALON_BASIC_EDITOR)).constData(),
               QFile::encodeName(program).constData())
        != 0)
        QVERIFY(QFile::copy(QStringLiteral(TREVALON_BASIC_EDITOR), program));
    QVERIFY(QDir().mkpath(installed.path() + QStringLiteral("/presets")));
    const QString seed = installed.path() + QStringLiteral("/presets/trevalonezpz.json");
    QFile garbage(seed);
    QVERIFY(garbage.open(QIODevice::WriteOnly) && garbage.write("\x01\xffnot presets") > 0);
    garbage.close();
    QTemporaryDir elsewhere;
    ProgramHome home;
    QVERIFY(home.isValid());
    ProgramRun basic;
    QVERIFY(start(basic, editor(false), home, elsewhere.path(), QString(), program));
    QString why;
    QVERIFY2(endsAfterItsMessage(basic, QStringLiteral("The seed presets"), &why), qPrintable(why));
    const QStringList told = basic.linesContaining(QStringLiteral("The seed presets"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().contains(seed)
                 && told.first().contains(QStringLiteral("(illegal value at offset 1)")),
             qPrintable(told.first()));
    // Nothing was copied into the user's folder.
    QVERIFY(!QFileInfo::exists(home.dataFolder(basicName) + QStringLiteral("/presets.json")));
}

QTEST_MAIN(tst_ProgramCopies)
#include "tst_programcopies.moc"

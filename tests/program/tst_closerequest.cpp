// A window manager's close request (WM_DELETE_WINDOW) to a program's main window in the first
// seconds after its start, while the simulated controller connects: every request runs the
// window's close steps and ends the program. Each program is started many times on an X server
// of its own beside the simulated controller on the JACK bench, and asked to close at a moment
// drawn from the first three seconds after its window first answered; the seed is printed
// ("close request seed: N") and TREVALON_CLOSE_SEED=N replays a run, TREVALON_CLOSE_STARTS=N sets
// the number of starts of each program. A failure the close meets is told in a dialog and the
// program ends once the user has closed it; a close while the controller takes a firmware image
// ends the program too, the image's last message whole or ended.
#include "tests/program/programrun.h"
#include "tests/program/programsession.h"
#include "tools/simcontroller/simcontroller.h"
#include "tools/simcontroller/zelmessage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

namespace {

const QString advancedName = QStringLiteral("Trevalon Advanced Editor");
const QString basicName = QStringLiteral("Trevalon Basic Editor");

// Starts of each program; each costs a few seconds under the sanitizers.
constexpr int defaultStarts = 10;
// The request comes within this long after the window first answered a ping.
constexpr int latestRequestMs = 3000;
// The program ends within this long of the request; under the sanitizers on a busy machine its
// close steps (the switch to standalone mode rereads and rewrites files) take about a second.
constexpr int endWithinMs = 15000;

} // namespace

class tst_CloseRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void closeRequestsEndTheProgram_data();
    void closeRequestsEndTheProgram();
    void aFailureAtTheCloseIsToldAndTheProgramEnds();
    void aCloseDuringAFirmwareImageEndsTheProgram();

private:
    ProgramBench m_bench;
    std::unique_ptr<SimController> m_controller;
    quint32 m_seed = 0;
};

void tst_CloseRequest::initTestCase()
{
    QString why;
    QVERIFY2(m_bench.start(&why), qPrintable(why));
    bool given = false;
    m_seed = qEnvironmentVariable("TREVALON_CLOSE_SEED").toUInt(&given);
    if (!given)
        m_seed = QRandomGenerator::global()->generate();
    qInfo("close request seed: %u", m_seed);
}

void tst_CloseRequest::closeRequestsEndTheProgram_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::newRow("Advanced Editor") << true;
    QTest::newRow("Basic Editor") << false;
}

void tst_CloseRequest::closeRequestsEndTheProgram()
{
    QFETCH(bool, advanced);
    bool given = false;
    int starts = qEnvironmentVariable("TREVALON_CLOSE_STARTS").toInt(&given);
    if (!given || starts <= 0)
        starts = defaultStarts;
    QRandomGenerator random(m_seed + (advanced ? 0 : 1));

    // The controller, plugged in before each start, with the firmware the program expects.
    m_controller = std::make_unique<SimController>();
    SimController::Identity identity;
    identity.pid = SimController::thirdRevisionPid;
    identity.firmwareVersion =
        advanced ? std::array<unsigned char, 3>{2, 0, 4} : std::array<unsigned char, 3>{2, 0, 3};
    m_controller->setIdentity(identity);
    QString error;
    QVERIFY2(m_controller->start(&error), qPrintable(error));

    QStringList lost;
    for (int start = 0; start < starts; ++start) {
        ProgramHome home;
        QVERIFY(home.isValid());
        QVERIFY(ProgramSession::writeStore(home.storeFile(advanced ? advancedName : basicName)));
        ProgramRun program;
        const ProgramRun::Options options =
            advanced ? ProgramRun::Options{QStringLiteral(TREVALON_ADVANCED_EDITOR),
                                           {},
                                           {},
                                           m_bench.display()}
                     : ProgramRun::Options{QStringLiteral(TREVALON_BASIC_EDITOR),
                                           {},
                                           QStringLiteral(TREVALON_BASIC_WORKDIR),
                                           m_bench.display()};
        QVERIFY2(program.start(options, home, &error), qPrintable(error));
        ProgramWindow window(m_bench.desktop(), program,
                             advanced ? ProgramWindow::advanced : ProgramWindow::basic);
        QVERIFY2(window.find(), qPrintable(program.tail()));
        const int delayMs = int(random.bounded(latestRequestMs + 1));
        QTest::qWait(delayMs);
        QVERIFY(window.close());
        QElapsedTimer ended;
        ended.start();
        const bool exited = program.waitForExit(endWithinMs);
        if (!exited) {
            lost
                << QStringLiteral(
                       "start %1: asked to close %2 ms after its window answered, still running %3 ms later "
                       "(close steps %4)\n%5")
                       .arg(start)
                       .arg(delayMs)
                       .arg(ended.elapsed())
                       .arg(program.wrote(QStringLiteral("closing..."))
                                ? QStringLiteral("ran")
                                : QStringLiteral("never ran"))
                       .arg(program.tail(30));
            program.stop();
            continue;
        }
        QVERIFY2(program.exitedCleanly(),
                 qPrintable(program.exitDescription() + QLatin1Char('\n') + program.tail()));
        QVERIFY2(program.sanitizerReports().isEmpty(),
                 qPrintable(program.sanitizerReports().join(QLatin1Char('\n'))));
        QVERIFY2(program.wrote(QStringLiteral("closing...")), qPrintable(program.tail()));
    }
    m_controller.reset();
    QVERIFY2(lost.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 close requests lost (seed %3):\n%4")
                            .arg(lost.size())
                            .arg(starts)
                            .arg(m_seed)
                            .arg(lost.join(QLatin1String("\n\n")))));
}

// The setlist file that the close rewrites cannot be opened any more (a folder in its place, as a
// data folder the user changed under the program): the close tells so in a dialog, and once the
// user has closed it the program ends with its usual code, its data folder free again. Qt's own
// rule, that the program ends with its last window, kept it running after the dialog.
void tst_CloseRequest::aFailureAtTheCloseIsToldAndTheProgramEnds()
{
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(ProgramSession::writeStore(home.storeFile(advancedName)));
    ProgramRun program;
    QString error;
    QVERIFY2(program.start({QStringLiteral(TREVALON_ADVANCED_EDITOR), {}, {}, m_bench.display()},
                           home, &error),
             qPrintable(error));
    ProgramWindow window(m_bench.desktop(), program, ProgramWindow::advanced);
    QVERIFY2(window.find(), qPrintable(program.tail()));
    const QList<unsigned long> before = m_bench.desktop().windowsOf(program.pid());
    const QString setlist = home.dataFolder(advancedName) + QStringLiteral("/setlist.json");
    QVERIFY(QFile::remove(setlist));
    QVERIFY(QDir().mkdir(setlist));

    QVERIFY(window.close());
    unsigned long dialog = 0;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
        for (unsigned long shown : m_bench.desktop().windowsOf(program.pid())) {
            if (!before.contains(shown))
                dialog = shown;
        }
        return dialog != 0 || !program.isRunning();
                 },
                 endWithinMs),
             qPrintable(program.tail()));
    QVERIFY2(dialog, qPrintable(program.tail()));
    QVERIFY(program.wrote(QStringLiteral("The setlist file cannot be opened")));
    QVERIFY(m_bench.desktop().requestClose(dialog));
    QVERIFY2(program.waitForExit(endWithinMs), qPrintable(program.tail()));
    QVERIFY2(program.exitedCleanly(),
             qPrintable(program.exitDescription() + QLatin1Char('\n') + program.tail()));
    QVERIFY2(program.sanitizerReports().isEmpty(),
             qPrintable(program.sanitizerReports().join(QLatin1Char('\n'))));
    QVERIFY(program.wrote(QStringLiteral("closing...")));
    QVERIFY(program.linesContaining(QStringLiteral("closing...")).size() <= 1);
}

// The user closes the window while the controller takes a firmware image (its firmware out of
// date, the update confirmed): the program ends within its deadlines, and what the controller
// received ends with a whole SysEx message, never inside one.
void tst_CloseRequest::aCloseDuringAFirmwareImageEndsTheProgram()
{
    SimController controller;
    SimController::Identity identity;
    identity.pid = SimController::thirdRevisionPid;
    identity.firmwareVersion = {1, 0, 4};
    controller.setIdentity(identity);
    QString error;
    QVERIFY2(controller.start(&error), qPrintable(error));
    ProgramHome home;
    QVERIFY(home.isValid());
    QVERIFY(ProgramSession::writeStore(home.storeFile(advancedName)));
    ProgramRun program;
    QVERIFY2(program.start({QStringLiteral(TREVALON_ADVANCED_EDITOR), {}, {}, m_bench.display()},
                           home, &error),
             qPrintable(error));
    ProgramWindow window(m_bench.desktop(), program, ProgramWindow::advanced);
    QVERIFY2(window.find(), qPrintable(program.tail()));
    // The outdated firmware opens the update window, titled with the controller's name; its "Ok"
    // starts the update.
    unsigned long update = 0;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
        update = m_bench.desktop().findWindow(program.pid(), QStringLiteral("Trevalon"));
        return update != 0;
                 },
                 30000),
             qPrintable(program.tail()));
    const double scale = m_bench.desktop().geometry(update).width() / 500.0;
    QVERIFY(m_bench.desktop().click(update, QPoint(int(298 * scale), int(322 * scale))));
    QVERIFY2(program.waitForLine(QStringLiteral("Updating Firmware..."), 60000),
             qPrintable(program.tail()));

    QVERIFY(window.close());
    QVERIFY2(program.waitForExit(endWithinMs), qPrintable(program.tail()));
    QVERIFY2(program.exitedCleanly(),
             qPrintable(program.exitDescription() + QLatin1Char('\n') + program.tail()));
    QVERIFY2(program.sanitizerReports().isEmpty(),
             qPrintable(program.sanitizerReports().join(QLatin1Char('\n'))));
    QVERIFY(program.wrote(QStringLiteral("closing...")));
    QVERIFY(program.linesContaining(QStringLiteral("closing...")).size() <= 1);
    // What left reached the controller whole, the last message ended with its F7.
    QVERIFY(QTest::qWaitFor([&] { return controller.received().endsWith(char(0xF7)); }, 5000));
    QVERIFY(ZelMessage::splitSysEx(controller.received()).size() > 1);
    const QStringList cut = program.linesContaining(QStringLiteral("output not finished"));
    const QStringList drained = program.linesContaining(QStringLiteral("queued bytes leave"));
    qInfo("the controller received %lld bytes; %s; %s",
          static_cast<long long>(controller.received().size()),
          drained.isEmpty() ? "nothing was queued at the close" : qPrintable(drained.first()),
          cut.isEmpty() ? "nothing was cut" : qPrintable(cut.first()));
}

QTEST_MAIN(tst_CloseRequest)
#include "tst_closerequest.moc"

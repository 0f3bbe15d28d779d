// A window manager's close request (WM_DELETE_WINDOW) to a program's main window in the first
// seconds after its start, while the simulated controller connects: every request runs the
// window's close steps and ends the program. Each program is started many times on an X server
// of its own beside the simulated controller on the JACK bench, and asked to close at a moment
// drawn from the first three seconds after its window first answered; the seed is printed
// ("close request seed: N") and TREVALON_CLOSE_SEED=N replays a run, TREVALON_CLOSE_STARTS=N sets
// the number of starts of each program.
#include "tests/program/programrun.h"
#include "tests/program/programsession.h"
#include "tools/simcontroller/simcontroller.h"

#include <QElapsedTimer>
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

QTEST_MAIN(tst_CloseRequest)
#include "tst_closerequest.moc"

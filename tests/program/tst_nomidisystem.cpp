// The built programs started where no MIDI system answers (JACK towards a server that never
// runs): each shows its window, tries to reach the server at most once a second and never from
// its GUI thread; and when libjack holds the first try back, as it does while another process
// keeps its lock, the window still shows and nothing more is tried meanwhile. The tries are
// counted by the JACK probe linked into the test builds of the programs.
#include "tests/program/programfiles.h"
#include "tests/program/programrun.h"
#include "tests/program/programsession.h"
#include "tests/support/xdesktop.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

namespace {

const QString advancedName = QStringLiteral("Trevalon Advanced Editor");
const QString basicName = QStringLiteral("Trevalon Basic Editor");

struct Tries
{
    int all = 0;
    int onGuiThread = 0;
};

// The probe's log: a line "open <ms> main|other" per try.
Tries readTries(const QString &path)
{
    Tries tries;
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly))
        return tries;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (!line.startsWith("open "))
            continue;
        ++tries.all;
        if (line.endsWith(" main"))
            ++tries.onGuiThread;
    }
    return tries;
}

// Sets an environment variable for the programs this test starts while it lives.
class ProgramEnvironment
{
public:
    ProgramEnvironment(const char *name, const QByteArray &value)
        : m_name(name)
    {
        qputenv(name, value);
    }
    ~ProgramEnvironment() { qunsetenv(m_name); }

private:
    const char *m_name;
};

} // namespace

class tst_NoMidiSystem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startsAndTriesAtMostOnceASecond_data();
    void startsAndTriesAtMostOnceASecond();

private:
    XvfbServer m_xvfb;
    std::unique_ptr<XDesktop> m_desktop;
};

void tst_NoMidiSystem::initTestCase()
{
    QVERIFY2(qEnvironmentVariable("JACK_DEFAULT_SERVER")
                 == QLatin1String("trevalon-no-midi-system"),
             "run this test through CTest, which points JACK at a server that never runs");
    QString error;
    QVERIFY2(m_xvfb.start(&error), qPrintable(error));
    m_desktop = std::make_unique<XDesktop>(m_xvfb.display());
    QVERIFY2(m_desktop->isOpen(), "the X display or its XTEST extension is missing");
}

void tst_NoMidiSystem::startsAndTriesAtMostOnceASecond_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<bool>("held");
    // The Advanced Editor starts in hosted mode last time, so its start also wants the share pair.
    QTest::newRow("Advanced Editor, no server") << true << false;
    QTest::newRow("Advanced Editor, libjack holds the try") << true << true;
    QTest::newRow("Basic Editor, no server") << false << false;
    QTest::newRow("Basic Editor, libjack holds the try") << false << true;
}

void tst_NoMidiSystem::startsAndTriesAtMostOnceASecond()
{
    QFETCH(bool, advanced);
    QFETCH(bool, held);
    ProgramHome home;
    QVERIFY(home.isValid());
    if (advanced)
        QVERIFY(ProgramSession::writeStore(home.storeFile(advancedName),
                                           {{"previousMode", QStringLiteral("hosted")}}));
    else
        QVERIFY(ProgramSession::writeStore(home.storeFile(basicName)));
    const QString triesLog = home.path() + QStringLiteral("/jack-tries.log");
    ProgramEnvironment logTries("TREVALON_TEST_JACK_OPEN_LOG", triesLog.toLocal8Bit());
    ProgramEnvironment holdTries("TREVALON_TEST_JACK_OPEN_HOLD", held ? "1" : "0");

    QElapsedTimer lifetime;
    lifetime.start();
    ProgramRun program;
    QString error;
    const ProgramRun::Options options =
        advanced ? ProgramRun::Options{QStringLiteral(TREVALON_ADVANCED_EDITOR),
                                       {},
                                       {},
                                       m_xvfb.display()}
                 : ProgramRun::Options{QStringLiteral(TREVALON_BASIC_EDITOR),
                                       {},
                                       QStringLiteral(TREVALON_BASIC_WORKDIR),
                                       m_xvfb.display()};
    QVERIFY2(program.start(options, home, &error), qPrintable(error));
    ProgramWindow window(*m_desktop, program,
                         advanced ? ProgramWindow::advanced : ProgramWindow::basic);
    QVERIFY2(window.find(), qPrintable(program.tail()));

    // A few seconds of waiting for a MIDI system, the window answering throughout.
    for (int second = 0; second < 4; ++second) {
        QTest::qWait(1000);
        QVERIFY2(window.ping(10000) >= 0, qPrintable(program.tail()));
    }
    const Tries tries = readTries(triesLog);
    const qint64 seconds = lifetime.elapsed() / 1000;
    QVERIFY2(ProgramSession::closedCleanly(window, program, &error), qPrintable(error));

    QCOMPARE(tries.onGuiThread, 0);
    if (held) {
        QCOMPARE(tries.all, 1);
    } else {
        // Tried again, but never twice within a second of the program's life.
        QVERIFY2(tries.all >= 2, qPrintable(QStringLiteral("%1 tries").arg(tries.all)));
        QVERIFY2(tries.all <= seconds + 1,
                 qPrintable(QStringLiteral("%1 tries in %2 s").arg(tries.all).arg(seconds)));
    }
}

QTEST_MAIN(tst_NoMidiSystem)
#include "tst_nomidisystem.moc"

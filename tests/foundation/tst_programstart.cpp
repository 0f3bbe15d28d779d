// What both programs set up before their application exists: the scale a user may choose, and a
// log whose debug lines are off until asked for. The built programs are run as a user runs them
// (this build carries no firmware images) and their console is read, from start to the event
// loop.
#include "foundation/programstart.h"
#include "tests/support/logcapture.h"
#include "tests/support/processend.h"

#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <malloc.h>

Q_LOGGING_CATEGORY(lcSample, "trevalon.sample")

class tst_ProgramStart : public QObject
{
    Q_OBJECT

private slots:
    void scaleFactor_data();
    void scaleFactor();
    void debugLinesOffUntilAsked();
    void debugLineStreamLogsWholeLines();
    void startDoneFollowsTheSettingsStoresWrite();
    void programConsole_data();
    void programConsole();
    void largeHeapStepsDuringTheStart();
};

namespace {

// The flags of the heap's regions in /proc/self/smaps ("hg": huge pages asked for), and whether
// a block just allocated lies in them (not so under the sanitizers, whose allocators map memory
// of their own).
struct HeapRegions
{
    bool holdsBlocks = false;
    bool markedForHugePages = false;
};

HeapRegions heapRegions()
{
    HeapRegions found;
    void *const block = std::malloc(64);
    const auto address = reinterpret_cast<quintptr>(block);
    std::free(block);
    std::FILE *smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps)
        return found;
    char line[512];
    bool inHeap = false;
    while (std::fgets(line, sizeof line, smaps)) {
        unsigned long start = 0;
        unsigned long end = 0;
        if (std::sscanf(line, "%lx-%lx ", &start, &end) == 2) {
            inHeap = std::strstr(line, "[heap]") != nullptr;
            if (inHeap && address >= start && address < end)
                found.holdsBlocks = true;
        } else if (inHeap && std::strncmp(line, "VmFlags:", 8) == 0 && std::strstr(line, " hg")) {
            found.markedForHugePages = true;
        }
    }
    std::fclose(smaps);
    return found;
}

} // namespace

// While the window is built, the heap grows in one large step marked for huge pages where the
// system offers them on request; afterwards the step not used is given back.
void tst_ProgramStart::largeHeapStepsDuringTheStart()
{
    QFile policy(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    const QByteArray offered = policy.open(QIODevice::ReadOnly) ? policy.readAll() : QByteArray();
    const bool onRequest = offered.contains("[always]") || offered.contains("[madvise]");
    const bool glibcHeap = heapRegions().holdsBlocks;
    QVERIFY(!heapRegions().markedForHugePages);

    ProgramStart::largeHeapStepsBegin();
    QCOMPARE(heapRegions().markedForHugePages, glibcHeap && onRequest);
    std::vector<void *> blocks;
    for (int i = 0; i < 100000; ++i)
        blocks.push_back(std::malloc(64 + i % 512));
    for (void *block : blocks)
        std::free(block);
    ProgramStart::largeHeapStepsEnd();
    // What the start did not use is given back: the heap's free top is glibc's usual pad again.
    // (The sanitizers' heap is their own: the step is glibc's alone.)
    if (glibcHeap)
        QVERIFY2(mallinfo2().keepcost < (8u << 20),
                 qPrintable(QString::number(mallinfo2().keepcost)));
}

void tst_ProgramStart::scaleFactor_data()
{
    QTest::addColumn<QByteArray>("chosen");
    QTest::addColumn<QByteArray>("scale");
    QTest::addColumn<int>("warnings");
    QTest::newRow("not set") << QByteArray() << QByteArray("1.500000") << 0;
    QTest::newRow("set empty") << QByteArray("") << QByteArray("1.500000") << 0;
    QTest::newRow("one") << QByteArray("1") << QByteArray("1") << 0;
    QTest::newRow("fraction") << QByteArray("1.25") << QByteArray("1.25") << 0;
    QTest::newRow("large") << QByteArray("3") << QByteArray("3") << 0;
    QTest::newRow("not a number") << QByteArray("big") << QByteArray("1.500000") << 1;
    QTest::newRow("decimal comma") << QByteArray("1,5") << QByteArray("1.500000") << 1;
    QTest::newRow("zero") << QByteArray("0") << QByteArray("1.500000") << 1;
    QTest::newRow("negative") << QByteArray("-2") << QByteArray("1.500000") << 1;
    QTest::newRow("infinite") << QByteArray("inf") << QByteArray("1.500000") << 1;
    QTest::newRow("not a number at all") << QByteArray("nan") << QByteArray("1.500000") << 1;
}

void tst_ProgramStart::scaleFactor()
{
    QFETCH(QByteArray, chosen);
    QFETCH(QByteArray, scale);
    QFETCH(int, warnings);
    if (chosen.isNull())
        qunsetenv("QT_SCALE_FACTOR");
    else
        qputenv("QT_SCALE_FACTOR", chosen);
    qunsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
    {
        LogCapture log;
        // Kept when the user chose it; otherwise the program chooses once it sees the screen.
        QCOMPARE(ProgramStart::setScaleEnvironment(), scale == chosen);
        QCOMPARE(log.matching(QStringLiteral("QT_SCALE_FACTOR")).size(), warnings);
        if (warnings)
            QCOMPARE(
                log.lines().last(),
                QStringLiteral(
                    "QT_SCALE_FACTOR \"%1\" is not a positive number: the forms are scaled to fit the screen")
                    .arg(QString::fromLatin1(chosen)));
    }
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), scale);
    QCOMPARE(qgetenv("QT_SCALE_FACTOR_ROUNDING_POLICY"), QByteArray("Round"));
    // This process keeps its own scale: later tests measure plainly.
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
}

void tst_ProgramStart::debugLinesOffUntilAsked()
{
    ProgramStart::quietDebugLines();
    LogCapture log;
    qDebug() << "plain debug";
    qCDebug(lcSample) << "category debug";
    qCInfo(lcSample) << "category info";
    qWarning() << "plain warning";
    qCWarning(lcSample) << "category warning";
    QCOMPARE(log.lines(), QStringList({"category info", "plain warning", "category warning"}));
    QCOMPARE(ProgramStart::debugLineStream(lcSample()), nullptr);
    QLoggingCategory::setFilterRules(QString());
}

void tst_ProgramStart::debugLineStreamLogsWholeLines()
{
    std::FILE *stream = ProgramStart::debugLineStream(lcSample());
    QVERIFY(stream);
    QCOMPARE(ProgramStart::debugLineStream(lcSample()), stream);
    LogCapture log;
    // Written in pieces, as the image compiler writes its lists; a line is logged once it ends.
    std::fprintf(stream, "Modline");
    std::fprintf(stream, " %d", 12);
    std::fflush(stream);
    QCOMPARE(log.lines(), QStringList());
    std::fprintf(stream, " %s\nsecond line\nthird", "matched");
    std::fflush(stream);
    QCOMPARE(log.lines(), QStringList({"Modline 12 matched", "second line"}));
    std::fprintf(stream, " ends\n");
    std::fflush(stream);
    QCOMPARE(log.lines(), QStringList({"Modline 12 matched", "second line", "third ends"}));
}

// The line that says a start is over comes once the settings store holds what the start set:
// before the call, and in the first pass of the event loop, where the store's own write of a
// change comes only in the next pass.
void tst_ProgramStart::startDoneFollowsTheSettingsStoresWrite()
{
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QCoreApplication::setOrganizationName(QStringLiteral("Start Test"));
    QCoreApplication::setApplicationName(QStringLiteral("start done"));
    static QString storeFile;
    static QByteArray storedAtTheLine;
    static bool lineSeen = false;
    QSettings store;
    storeFile = store.fileName();
    store.setValue(QStringLiteral("before"), 1);
    QMetaObject::invokeMethod(
        this, [&store] { store.setValue(QStringLiteral("during"), 2); }, Qt::QueuedConnection);
    ProgramStart::reportStartDone(lcSample());
    QVERIFY(!QFile::exists(storeFile));

    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &line) {
            if (line != QLatin1String("start done"))
                return;
            QFile file(storeFile);
            storedAtTheLine = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(no file)");
            lineSeen = true;
        });
    const bool seen = QTest::qWaitFor([] { return lineSeen; }, 5000);
    qInstallMessageHandler(previous);
    QVERIFY(seen);
    QVERIFY2(storedAtTheLine.contains("before=1") && storedAtTheLine.contains("during=2"),
             storedAtTheLine.constData());
}

void tst_ProgramStart::programConsole_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("versionLine");
    // The Advanced Editor ends by itself once its event loop runs (TREVALON_QUIT_WHEN_SHOWN); the
    // Basic Editor has started once it has stored the slot it recalls near the end of its start,
    // and its debug lines have reached the About window's, the last of its start.
    QTest::addColumn<QByteArray>("storedAtStart");
    QTest::addColumn<QString>("lastDebugLine");
    QTest::newRow("Advanced Editor")
        << QStringLiteral(TREVALON_ADVANCED_EDITOR) << QStringLiteral("Trevalon Advanced Editor")
        << QStringLiteral(
               "Trevalon Advanced Editor - Application Version: 3.0.3 Firmware Version: 2.0.4")
        << QByteArray() << QString();
    QTest::newRow("Basic Editor")
        << QStringLiteral(TREVALON_BASIC_EDITOR) << QStringLiteral("Trevalon Basic Editor")
        << QStringLiteral(
               "Trevalon Basic Editor - Application Version: 3.0.2 Firmware Version: 2.0.3")
        << QByteArray("lastPreset=") << QStringLiteral("slotUpdateAboutWindow called");
}

void tst_ProgramStart::programConsole()
{
    QFETCH(QString, program);
    QFETCH(QString, application);
    QFETCH(QString, versionLine);
    QFETCH(QByteArray, storedAtStart);
    QFETCH(QString, lastDebugLine);
    const QString noFirmware = QStringLiteral("This build carries no controller firmware");
    // Starts the program in a fresh home and lets it run through its start (to `until` in its
    // console, when given). Returns its whole console, standard output and error together.
    const auto run = [&](const QStringList &environment, const QString &until) {
        QTemporaryDir home;
        const QString store =
            home.path() + QStringLiteral("/config/Orvanta Instruments/%1.conf").arg(application);
        {
            // The Advanced Editor's update check finds a closed port on this machine at once.
            QSettings settings(store, QSettings::IniFormat);
            settings.setValue(QStringLiteral("softwareUpdateCheckUrl"),
                              QStringLiteral("http://127.0.0.1:9/softwareVersionCheck.json"));
        }
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("TREVALON_QUIT_WHEN_SHOWN"), QStringLiteral("1"));
        for (const QString &setting : environment)
            env.insert(setting.section(QLatin1Char('='), 0, 0),
                       setting.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The Basic Editor seeds its presets from ./presets of its working folder.
        process.setWorkingDirectory(QStringLiteral(TREVALON_BASIC_WORKDIR));
        process.start(program, {});
        QByteArray console;
        const auto started = [&] {
            QFile file(store);
            return !storedAtStart.isEmpty() && file.open(QIODevice::ReadOnly)
                   && file.readAll().contains(storedAtStart) && console.contains(until.toUtf8());
        };
        if (process.waitForStarted(30000)) {
            QDeadlineTimer deadline(60000);
            while (!deadline.hasExpired() && !started() && process.state() == QProcess::Running) {
                process.waitForReadyRead(100);
                console += process.readAll();
            }
        }
        signalOutsideJackOpen(process.processId(), SIGTERM);
        if (!process.waitForFinished(10000)) {
            signalOutsideJackOpen(process.processId(), SIGKILL);
            process.waitForFinished(10000);
        }
        console += process.readAll();
        if (!started() && !console.contains("event loop running"))
            qWarning().noquote() << program << "did not finish its start:\n" << console;
        return QString::fromLocal8Bit(console).split(QLatin1Char('\n'));
    };

    // As a user starts it: no debug line; the one line on the missing firmware.
    const QStringList quiet = run({}, QString());
    QCOMPARE(quiet.filter(noFirmware).size(), 1);
    QCOMPARE(quiet.filter(versionLine).size(), 0);
    QCOMPARE(quiet.filter(QStringLiteral("SETUP]")).size(), 0);
    QCOMPARE(quiet.filter(QStringLiteral("QT_SCALE_FACTOR")).size(), 0);

    // Asked for, every debug line, the versions as people read them.
    const QStringList chatty =
        run({QStringLiteral("QT_LOGGING_RULES=default.debug=true;trevalon.*.debug=true")},
            lastDebugLine);
    QCOMPARE(chatty.filter(versionLine).size(), 1);
    QCOMPARE(chatty.filter(noFirmware).size(), 1);
    QVERIFY(!chatty.filter(QStringLiteral("[FONTS SETUP]")).isEmpty());
    QVERIFY2(chatty.size() > quiet.size() + 20, qPrintable(chatty.join(QLatin1Char('\n'))));

    // A scale that is no number: one warning, and the program starts at its own scale.
    const QStringList badScale = run({QStringLiteral("QT_SCALE_FACTOR=big")}, QString());
    QCOMPARE(badScale.filter(QStringLiteral("QT_SCALE_FACTOR")),
             QStringList(
                 {QStringLiteral("QT_SCALE_FACTOR \"big\" is not a positive number: the forms are "
                                 "scaled to fit the screen")}));
    QCOMPARE(badScale.filter(noFirmware).size(), 1);
}

QTEST_GUILESS_MAIN(tst_ProgramStart)
#include "tst_programstart.moc"

// The Advanced Editor's end through its real window, each test on a window of its own (the run
// ends once): closing it, quitting the program (twice) or the relaunch after a firmware update
// writes a settings edit whose save a second after the edit is still to come, and an end with
// nothing pending writes nothing; the relaunch does it and syncs the stores before the new copy
// starts. The end runs once and ends the event loop itself: a save that fails at the close is
// told while the window still shows and the program ends all the same; the update window still
// showing "Done", or any other window, closed after the main one starts nothing and sends
// nothing. (What the outputs carry at the end is in tst_mainwindowendtoend and
// tst_mainwindowrouting.)
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "device/fwupdate.h"
#include "device/runend.h"
#include "device/troubleshoot.h"
#include "editors/key.h"
#include "editors/navkey.h"
#include "settings/setlist.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/launchrecorder.h"
#include "tests/support/logcapture.h"
#include "tests/support/manualclock.h"
#include "tests/support/modalcloser.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

class tst_MainWindowClose : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void endWithNothingPendingWritesNothing();
    void closeSavesTheLastEdit();
    void quitTwiceSavesTheLastEditsOnce();
    void aSaveThatFailsAtTheCloseIsToldAndTheProgramEnds_data();
    void aSaveThatFailsAtTheCloseIsToldAndTheProgramEnds();
    void theUpdateWindowClosedAfterTheEndStartsNothing();
    void quitWithTheUpdateWindowShowingDoneStartsNothing();
    void windowsClosedAfterTheEndSendNothing();
    void relaunchEndsTheRunBeforeTheNewCopyStarts();
    void aStoreThatCannotBeWrittenIsTold();

private:
    QByteArray settingsBytes() const;
    QJsonObject settingsGlobal() const;
    // Puts `bytes` in the settings file's place: a marker shows that nothing wrote it since.
    bool writeSettingsFile(const QByteArray &bytes) const;
    // The spin box of a setting in the settings window, which is opened.
    QSpinBox *settingBox(const char *key) const;
    // Runs the event loop as the program does, with `start` as its first step: the loop's exit
    // code, or -1 when it still ran after 30 s (and the test fails).
    static int runEventLoop(const std::function<void()> &start);

    // The window's save timer and send delay run on a clock the test moves.
    ManualClock m_clock;
    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<ModalCloser> m_closer;
    std::unique_ptr<MainWindow> m_window;
    LaunchRecorder *m_launcher = nullptr;
};

void tst_MainWindowClose::init()
{
    m_home = std::make_unique<AppTest::FreshHome>();
    m_closer = std::make_unique<ModalCloser>();
    {
        const Clock::Scope scope(&m_clock);
        m_window = AppTest::buildWindow();
    }
    auto launcher = std::make_unique<LaunchRecorder>();
    m_launcher = launcher.get();
    m_window->launcher = std::move(launcher);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Whatever the start left to do is done.
    m_clock.advance(5000);
    QCOMPARE(m_closer->closed(), 0);
}

void tst_MainWindowClose::cleanup()
{
    m_window.reset();
    m_closer.reset();
    m_home.reset();
}

QByteArray tst_MainWindowClose::settingsBytes() const
{
    QFile file(m_window->settings->settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject tst_MainWindowClose::settingsGlobal() const
{
    return QJsonDocument::fromJson(settingsBytes())
        .object()
        .value(QStringLiteral("Global"))
        .toObject();
}

bool tst_MainWindowClose::writeSettingsFile(const QByteArray &bytes) const
{
    QFile file(m_window->settings->settingsFilePath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

QSpinBox *tst_MainWindowClose::settingBox(const char *key) const
{
    m_window->settings->slotOpenSettings();
    return m_window->settings->settingsWindow()->findChild<QSpinBox *>(QLatin1String(key));
}

int tst_MainWindowClose::runEventLoop(const std::function<void()> &start)
{
    QTimer::singleShot(0, qApp, start);
    // Should the end not end the event loop, this does, and the test fails.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(-1); });
    deadline.start(30000);
    return QCoreApplication::exec();
}

void tst_MainWindowClose::endWithNothingPendingWritesNothing()
{
    MainWindow *w = m_window.get();
    const QByteArray before = settingsBytes();
    QVERIFY(!before.isEmpty());
    QVERIFY(writeSettingsFile("marker"));

    LogCapture log;
    QVERIFY(w->close());
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);
    QCOMPARE(settingsBytes(), QByteArray("marker"));
    QCOMPARE(m_closer->closed(), 0);
    // The end asks for the event loop's end itself.
    QCOMPARE(m_launcher->quits, 1);
    QVERIFY(m_launcher->starts.isEmpty());
}

void tst_MainWindowClose::closeSavesTheLastEdit()
{
    MainWindow *w = m_window.get();
    QSpinBox *yaccel = settingBox("key2_settings_yaccel");
    QCOMPARE(yaccel->value(), 0);

    // A key's Y increment from 0 to 1, and the window closed 150 ms later.
    yaccel->setValue(1);
    m_clock.advance(150);
    QCOMPARE(settingsGlobal().value(QStringLiteral("key2_settings_yaccel")), QJsonValue(0));
    LogCapture log;
    QVERIFY(w->close());
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);
    QVERIFY(!w->isVisible());
    QCOMPARE(settingsGlobal().value(QStringLiteral("key2_settings_yaccel")), QJsonValue(1));
    // The settings window the user left open went with the main one.
    QVERIFY(!w->settings->settingsWindow()->isVisible());

    // The save that was to come is not made again later, nor by a second close.
    const QByteArray saved = settingsBytes();
    QVERIFY(writeSettingsFile("marker"));
    m_clock.advance(5000);
    QVERIFY(w->close());
    QCOMPARE(settingsBytes(), QByteArray("marker"));
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);
    QCOMPARE(m_closer->closed(), 0);
    QCOMPARE(m_launcher->quits, 1);
}

// Quit as the desktop asks for it, twice: the end runs once, within the event loop, and the
// loop ends with the program's usual code.
void tst_MainWindowClose::quitTwiceSavesTheLastEditsOnce()
{
    MainWindow *w = m_window.get();
    w->launcher = std::make_unique<AppLauncher>();
    w->settings->slotOpenSettings();
    QWidget *settingsWindow = w->settings->settingsWindow();
    auto *yaccel = settingsWindow->findChild<QSpinBox *>(QStringLiteral("key1_settings_yaccel"));
    auto *onThresh =
        settingsWindow->findChild<QSpinBox *>(QStringLiteral("key3_settings_onthresh"));
    QCOMPARE(yaccel->value(), 0);
    QCOMPARE(onThresh->value(), 50);

    // A key's Y increment from 0 to 1, a second edit 150 ms later, and 150 ms after that the
    // program is asked to quit, and at once once more.
    yaccel->setValue(1);
    m_clock.advance(150);
    onThresh->setValue(60);
    m_clock.advance(150);
    QCOMPARE(settingsGlobal().value(QStringLiteral("key1_settings_yaccel")), QJsonValue(0));

    LogCapture log;
    QCOMPARE(runEventLoop([] {
                 QCoreApplication::quit();
                 QCoreApplication::quit();
             }),
             0);
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);
    QVERIFY(!w->isVisible());
    QVERIFY(!settingsWindow->isVisible());
    QCOMPARE(settingsGlobal().value(QStringLiteral("key1_settings_yaccel")), QJsonValue(1));
    QCOMPARE(settingsGlobal().value(QStringLiteral("key3_settings_onthresh")), QJsonValue(60));

    // The save that was to come is not made again later.
    QVERIFY(writeSettingsFile("marker"));
    m_clock.advance(5000);
    QCOMPARE(settingsBytes(), QByteArray("marker"));
    QCOMPARE(m_closer->closed(), 0);
}

// The data folder no longer takes the settings file (a folder in its place, or the data folder
// gone) when the user closes the window with the settings window open, an edit's save still to
// come: the failed save is told while the window still shows (and so is what else the close
// meets), the user's Ok goes on with the end, and the event loop ends, whatever windows still
// stood.
void tst_MainWindowClose::aSaveThatFailsAtTheCloseIsToldAndTheProgramEnds_data()
{
    QTest::addColumn<bool>("folderGone");
    QTest::newRow("a folder in the file's place") << false;
    QTest::newRow("the data folder gone") << true;
}

void tst_MainWindowClose::aSaveThatFailsAtTheCloseIsToldAndTheProgramEnds()
{
    QFETCH(bool, folderGone);
    MainWindow *w = m_window.get();
    w->launcher = std::make_unique<AppLauncher>();
    QSpinBox *offThresh = settingBox("key5_settings_offthresh");
    QVERIFY(w->settings->settingsWindow()->isVisible());
    offThresh->setValue(40);
    m_clock.advance(150);
    const QString file = w->settings->settingsFilePath();
    if (folderGone) {
        QVERIFY(QDir(QFileInfo(file).path()).removeRecursively());
    } else {
        QVERIFY(QFile::remove(file));
        QVERIFY(QDir().mkdir(file));
    }

    // Whether the main window still showed as each box came.
    QList<bool> windowShown;
    m_closer->setOnEach([&](QWidget *) { windowShown << w->isVisible(); });
    LogCapture log;
    QCOMPARE(runEventLoop([w] { w->close(); }), 0);
    QVERIFY(m_closer->closed() >= 1);
    QVERIFY2(
        m_closer->texts().first().startsWith(QLatin1String("The settings could not be saved:")),
        qPrintable(m_closer->texts().first()));
    QCOMPARE(windowShown, QList<bool>(m_closer->closed(), true));
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);
    QVERIFY(!w->isVisible());
    QVERIFY(!w->settings->settingsWindow()->isVisible());
}

// The firmware update went well and its window still shows "Done" when the user closes the main
// window. Qt closes the windows the main one left (here the test does): the user asked to quit,
// so no new copy starts and the run ends once.
void tst_MainWindowClose::theUpdateWindowClosedAfterTheEndStartsNothing()
{
    MainWindow *w = m_window.get();
    w->fwUpdateWindow->show();
    w->fwUpdateWindow->slotFwUpdateComplete(true);
    QVERIFY(w->fwUpdateWindow->isVisible());

    LogCapture log;
    QVERIFY(w->close());
    QVERIFY(w->fwUpdateWindow->close());
    QVERIFY(m_launcher->starts.isEmpty());
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);
    QCOMPARE(m_launcher->quits, 1);
    QVERIFY(!w->fwUpdateWindow->isVisible());
    QCOMPARE(m_closer->closed(), 0);
}

// The firmware update went well and its window still shows "Done" when the program is asked to
// quit (Quit twice): Qt closes every window that shows, in an order of its own, a modal one first
// (the update window here, so that the order is known). The user asked to quit: no new copy
// starts, and the run ends once.
void tst_MainWindowClose::quitWithTheUpdateWindowShowingDoneStartsNothing()
{
    MainWindow *w = m_window.get();
    // Records the starts, and ends the event loop as the program's launcher does.
    struct EndingRecorder : AppLauncher
    {
        QStringList starts;
        void startDetached(const QString &program, const QStringList &, const QString &) override
        {
            starts << program;
        }
    };
    auto launcher = std::make_unique<EndingRecorder>();
    const EndingRecorder *recorder = launcher.get();
    w->launcher = std::move(launcher);
    w->fwUpdateWindow->setWindowModality(Qt::ApplicationModal);
    w->fwUpdateWindow->show();
    w->fwUpdateWindow->slotFwUpdateComplete(true);
    QVERIFY(w->fwUpdateWindow->isVisible());

    LogCapture log;
    QCOMPARE(runEventLoop([] {
                 QCoreApplication::quit();
                 QCoreApplication::quit();
             }),
             0);
    QVERIFY(recorder->starts.isEmpty());
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);
    QVERIFY(!w->isVisible());
    QVERIFY(!w->fwUpdateWindow->isVisible());
    QCOMPARE(m_closer->closed(), 0);
}

// Every tool window open at the close: the end hides them all with the main window, and closing
// them afterwards (as Qt does at a quit) sends nothing into the controller's closed ports (the
// pedal dialog's close would switch the tether off) and starts nothing.
void tst_MainWindowClose::windowsClosedAfterTheEndSendNothing()
{
    MainWindow *w = m_window.get();
    w->settings->slotOpenSettings();
    w->setlist->slotShowSetlist();
    w->keys.first()->slotOpenWindow();
    w->navKey->slotOpenWindow();
    w->calibratePedalAction->trigger();
    w->calibrateCVAction->trigger();
    w->slotOpenTroubleshooting();
    w->fwUpdateWindow->show();
    const QList<QWidget *> tools{w->settings->settingsWindow(), w->setlist->setlistWindow(),
                                 w->keys.first()->keyWindow(),  w->navKey->navWindow(),
                                 w->pedalCalDialog.data(),      w->cvCalDialog.data(),
                                 w->troubleshootWindow.data(),  w->fwUpdateWindow.data()};
    for (QWidget *tool : tools)
        QVERIFY2(tool->isVisible(), qPrintable(tool->objectName()));

    LogCapture log;
    QVERIFY(w->close());
    for (QWidget *tool : tools)
        QVERIFY2(!tool->isVisible(), qPrintable(tool->objectName()));
    log.clear();
    for (QWidget *tool : tools)
        tool->close();
    QCOMPARE(log.matching(QStringLiteral("is not open")), QStringList());
    QCOMPARE(log.count(QStringLiteral("closing...")), 0);
    QVERIFY(m_launcher->starts.isEmpty());
    QCOMPARE(m_launcher->quits, 1);
    QCOMPARE(m_closer->closed(), 0);
}

void tst_MainWindowClose::relaunchEndsTheRunBeforeTheNewCopyStarts()
{
    MainWindow *w = m_window.get();
    QSpinBox *offThresh = settingBox("key4_settings_offthresh");
    QCOMPARE(offThresh->value(), 45);
    // The store as another run left it: the relaunch stores this run's end in it.
    w->settingsStore->setValue(QStringLiteral("previousMode"), QStringLiteral("hosted"));
    w->settingsStore->sync();

    // The user picks the third preset, and makes an edit 150 ms before the firmware update's
    // relaunch.
    w->ui->presetmenu->setCurrentIndex(2);
    offThresh->setValue(30);
    m_clock.advance(150);
    QJsonValue fileAtStart;
    QByteArray storeAtStart;
    m_launcher->atStart = [&] {
        fileAtStart = settingsGlobal().value(QStringLiteral("key4_settings_offthresh"));
        QFile store(w->settingsStore->fileName());
        if (store.open(QIODevice::ReadOnly))
            storeAtStart = store.readAll();
        QCOMPARE(m_launcher->quits, 0);
        // Nothing of this run stands on screen beside the new copy.
        QVERIFY(!w->isVisible());
        QVERIFY(!w->settings->settingsWindow()->isVisible());
    };
    LogCapture log;
    w->relaunchApplication();
    QCOMPARE(m_launcher->starts.size(), 1);
    QCOMPARE(m_launcher->quits, 1);
    QCOMPARE(fileAtStart, QJsonValue(30));
    QVERIFY2(storeAtStart.contains("previousMode=standalone"), storeAtStart.constData());
    QVERIFY2(storeAtStart.contains("LAST_STANDALONE_PRESET_SELECTED=2"), storeAtStart.constData());
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);

    // The close that the quit brings has nothing left to do, nor does a second relaunch.
    QVERIFY(writeSettingsFile("marker"));
    QVERIFY(w->close());
    w->relaunchApplication();
    m_clock.advance(5000);
    QCOMPARE(settingsBytes(), QByteArray("marker"));
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);
    QCOMPARE(m_launcher->starts.size(), 1);
    QCOMPARE(m_launcher->quits, 1);
    QCOMPARE(m_closer->closed(), 0);
}

// The settings store's file cannot be written at the end (a folder in its place): the mode and
// the preset chosen last are not kept, and the user is told so before the window goes.
void tst_MainWindowClose::aStoreThatCannotBeWrittenIsTold()
{
    MainWindow *w = m_window.get();
    w->ui->presetmenu->setCurrentIndex(1);
    const QString store = w->settingsStore->fileName();
    QFile::remove(store);
    QVERIFY(QDir().mkdir(store));
    bool shownOverWindow = false;
    m_closer->setOnEach([&](QWidget *) { shownOverWindow = w->isVisible(); });

    QVERIFY(w->close());
    QCOMPARE(
        m_closer->texts(),
        QStringList{
            QString::fromLatin1(RunEndTexts::storeNotSaved).arg(QDir::toNativeSeparators(store))});
    QVERIFY(shownOverWindow);
    QCOMPARE(m_launcher->quits, 1);
    QVERIFY(QDir().rmdir(store));
}

QTEST_MAIN(tst_MainWindowClose)
#include "tst_mainwindowclose.moc"

// The Advanced Editor's end through its real window: closing it, quitting the program, or the
// relaunch after a firmware update writes a settings edit whose save a second after the edit is
// still to come, and an end with nothing pending writes nothing. The relaunch does it before the
// new copy starts. (The send to a connected controller at close is in tst_mainwindowendtoend.)
#include "app/Mainwindow.h"
#include "app/applauncher.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/manualclock.h"
#include "tests/support/modalcloser.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

class tst_MainWindowClose : public QObject
{
    Q_OBJECT

private slots:
    void endWithNothingPendingWritesNothing();
    void closeSavesTheLastEdit();
    void quitSavesTheLastEdits();
    // Last: the window's run is over for good.
    void relaunchEndsTheRunBeforeTheNewCopyStarts();
    void cleanupTestCase();

private:
    QByteArray settingsBytes() const;
    QJsonObject settingsGlobal() const;
    // Puts `bytes` in the settings file's place: a marker shows that nothing wrote it since.
    bool writeSettingsFile(const QByteArray &bytes) const;
    // The spin box of a setting in the settings window, which is opened.
    QSpinBox *settingBox(const char *key) const;

    // The window's save timer and send delay run on a clock the test moves.
    ManualClock m_clock;
    AppTest::SharedWindow m_shared{&m_clock};
};

QByteArray tst_MainWindowClose::settingsBytes() const
{
    QFile file(const_cast<AppTest::SharedWindow &>(m_shared).get()->settings->settingsFilePath());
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
    QFile file(const_cast<AppTest::SharedWindow &>(m_shared).get()->settings->settingsFilePath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

QSpinBox *tst_MainWindowClose::settingBox(const char *key) const
{
    MainWindow *w = const_cast<AppTest::SharedWindow &>(m_shared).get();
    w->settings->slotOpenSettings();
    return w->settings->settingsWindow()->findChild<QSpinBox *>(QLatin1String(key));
}

void tst_MainWindowClose::cleanupTestCase()
{
    m_shared.reset();
}

void tst_MainWindowClose::endWithNothingPendingWritesNothing()
{
    ModalCloser closer;
    MainWindow *w = m_shared.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Whatever the start left to do is done.
    m_clock.advance(5000);
    const QByteArray before = settingsBytes();
    QVERIFY(!before.isEmpty());
    QVERIFY(writeSettingsFile("marker"));

    LogCapture log;
    QVERIFY(w->close());
    QVERIFY(log.contains(QStringLiteral("closing...")));
    QCOMPARE(settingsBytes(), QByteArray("marker"));
    QCOMPARE(closer.closed(), 0);
    QVERIFY(writeSettingsFile(before));
}

void tst_MainWindowClose::closeSavesTheLastEdit()
{
    ModalCloser closer;
    MainWindow *w = m_shared.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QSpinBox *yaccel = settingBox("key2_settings_yaccel");
    QCOMPARE(yaccel->value(), 0);

    // A key's Y increment from 0 to 1, and the window closed 150 ms later.
    yaccel->setValue(1);
    m_clock.advance(150);
    QCOMPARE(settingsGlobal().value(QStringLiteral("key2_settings_yaccel")), QJsonValue(0));
    LogCapture log;
    QVERIFY(w->close());
    QVERIFY(log.contains(QStringLiteral("closing...")));
    QVERIFY(!w->isVisible());
    QCOMPARE(settingsGlobal().value(QStringLiteral("key2_settings_yaccel")), QJsonValue(1));

    // The save that was to come is not made again later.
    const QByteArray saved = settingsBytes();
    QVERIFY(writeSettingsFile("marker"));
    m_clock.advance(5000);
    QCOMPARE(settingsBytes(), QByteArray("marker"));
    QVERIFY(writeSettingsFile(saved));
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowClose::quitSavesTheLastEdits()
{
    ModalCloser closer;
    MainWindow *w = m_shared.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->settings->slotOpenSettings();
    QWidget *settingsWindow = w->settings->settingsWindow();
    auto *yaccel = settingsWindow->findChild<QSpinBox *>(QStringLiteral("key1_settings_yaccel"));
    auto *onThresh =
        settingsWindow->findChild<QSpinBox *>(QStringLiteral("key3_settings_onthresh"));
    QCOMPARE(yaccel->value(), 0);
    QCOMPARE(onThresh->value(), 50);

    // A key's Y increment from 0 to 1, a second edit 150 ms later, and 150 ms after that the
    // program is asked to quit.
    yaccel->setValue(1);
    m_clock.advance(150);
    onThresh->setValue(60);
    m_clock.advance(150);
    QCOMPARE(settingsGlobal().value(QStringLiteral("key1_settings_yaccel")), QJsonValue(0));

    LogCapture log;
    QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    // Should the quit not end the event loop, this does, and the test fails.
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(1); });
    deadline.start(30000);
    QCOMPARE(QCoreApplication::exec(), 0);
    deadline.stop();
    QVERIFY(log.contains(QStringLiteral("closing...")));
    QVERIFY(!w->isVisible());
    QCOMPARE(settingsGlobal().value(QStringLiteral("key1_settings_yaccel")), QJsonValue(1));
    QCOMPARE(settingsGlobal().value(QStringLiteral("key3_settings_onthresh")), QJsonValue(60));

    // The save that was to come is not made again later.
    {
        QFile file(w->settings->settingsFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write("marker"), qint64(6));
    }
    m_clock.advance(5000);
    QCOMPARE(settingsBytes(), QByteArray("marker"));
    QCOMPARE(closer.closed(), 0);
}

namespace {

// Records the relaunch instead of starting anything, and looks at the files as the new copy would
// find them when it starts.
class StartRecorder : public AppLauncher
{
public:
    void startDetached(const QString &, const QStringList &, const QString &) override
    {
        ++starts;
        if (atStart)
            atStart();
    }
    void quit() override { ++quits; }

    std::function<void()> atStart;
    int starts = 0;
    int quits = 0;
};

} // namespace

void tst_MainWindowClose::relaunchEndsTheRunBeforeTheNewCopyStarts()
{
    ModalCloser closer;
    MainWindow *w = m_shared.get();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QSpinBox *offThresh = settingBox("key4_settings_offthresh");
    QCOMPARE(offThresh->value(), 45);
    // The store as another run left it: the relaunch stores this run's end in it.
    w->settingsStore->setValue(QStringLiteral("previousMode"), QStringLiteral("hosted"));
    w->settingsStore->sync();

    // An edit 150 ms before the firmware update's relaunch.
    offThresh->setValue(30);
    m_clock.advance(150);
    auto recorder = std::make_unique<StartRecorder>();
    StartRecorder *launcher = recorder.get();
    QJsonValue fileAtStart;
    QByteArray storeAtStart;
    launcher->atStart = [&] {
        fileAtStart = settingsGlobal().value(QStringLiteral("key4_settings_offthresh"));
        QFile store(w->settingsStore->fileName());
        if (store.open(QIODevice::ReadOnly))
            storeAtStart = store.readAll();
        QCOMPARE(launcher->quits, 0);
    };
    w->launcher = std::move(recorder);
    LogCapture log;
    w->relaunchApplication();
    QCOMPARE(launcher->starts, 1);
    QCOMPARE(launcher->quits, 1);
    QCOMPARE(fileAtStart, QJsonValue(30));
    QVERIFY2(storeAtStart.contains("previousMode=standalone"), storeAtStart.constData());
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);

    // The close that the quit brings has nothing left to do: it writes nothing.
    QVERIFY(writeSettingsFile("marker"));
    QVERIFY(w->close());
    m_clock.advance(5000);
    QCOMPARE(settingsBytes(), QByteArray("marker"));
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);
    QCOMPARE(closer.closed(), 0);
}

QTEST_MAIN(tst_MainWindowClose)
#include "tst_mainwindowclose.moc"

// The Advanced Editor's end through its real window: closing it, or quitting the program, writes
// a settings edit whose save a second after the edit is still to come, and an end with nothing
// pending writes nothing. (The send to a connected controller at close is in
// tst_mainwindowendtoend.)
#include "app/Mainwindow.h"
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

class tst_MainWindowClose : public QObject
{
    Q_OBJECT

private slots:
    void endWithNothingPendingWritesNothing();
    // Last: it ends the window's run.
    void quitSavesTheLastEdits();
    void cleanupTestCase();

private:
    QByteArray settingsBytes() const;
    QJsonObject settingsGlobal() const;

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
    const QString path = w->settings->settingsFilePath();
    const QByteArray before = settingsBytes();
    const QDateTime modified = QFileInfo(path).lastModified();
    QVERIFY(!before.isEmpty());

    LogCapture log;
    QVERIFY(w->close());
    QVERIFY(log.contains(QStringLiteral("closing...")));
    QCOMPARE(settingsBytes(), before);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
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

QTEST_MAIN(tst_MainWindowClose)
#include "tst_mainwindowclose.moc"

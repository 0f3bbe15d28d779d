// The start mode: hosted only when the store says exactly "hosted"; closing the window always
// leaves "standalone" behind. Here no client offers the share port, so hosted mode opens the
// program's own pair of that name; tst_mainwindowstartshare starts beside a real JACK port that
// another client offers, as a virtual-port driver would.
#include "app/Mainwindow.h"
#include "device/mididevicemanager.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/modalcloser.h"
#include "tests/support/testenv.h"

#include <QSettings>
#include <QtTest>

class tst_MainWindowStartMode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startMode_data();
    void startMode();
    void closeInHostedMode();
};

void tst_MainWindowStartMode::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
}

void tst_MainWindowStartMode::startMode_data()
{
    AppTest::addStartModeRows(false);
}

void tst_MainWindowStartMode::startMode()
{
    AppTest::checkStartMode();
}

void tst_MainWindowStartMode::closeInHostedMode()
{
    AppTest::FreshHome home;
    AppTest::store()->setValue("previousMode", "hosted");
    AppTest::SharePort share;
    QString error;
    QVERIFY2(share.open(&error), qPrintable(error));
    ModalCloser closer;
    auto window = AppTest::buildWindow();
    QCOMPARE(window->editorMode, EditorMode::Hosted);
    window->show();
    QVERIFY(window->close());
    QCOMPARE(window->editorMode, EditorMode::Standalone);
    QCOMPARE(AppTest::store()->value("previousMode").toString(), QStringLiteral("standalone"));
    QVERIFY(!window->shareManager->isOutputOpen());
    QVERIFY(!window->shareManager->isInputOpen());
    QCOMPARE(closer.closed(), 0);
}

QTEST_MAIN(tst_MainWindowStartMode)
#include "tst_mainwindowstartmode.moc"

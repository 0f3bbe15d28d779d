// The start mode beside a "Trevalon Share" port that another client offers, as a virtual-port
// driver would: hosted only when the store says exactly "hosted", and then on that port rather
// than a pair of the program's own. Without the port: tst_mainwindowstartmode.
#include "tests/app/apptestsupport.h"
#include "tests/support/testenv.h"

#include <QtTest>

class tst_MainWindowStartShare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startModeBesideSharePort_data();
    void startModeBesideSharePort();
};

void tst_MainWindowStartShare::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
}

void tst_MainWindowStartShare::startModeBesideSharePort_data()
{
    AppTest::addStartModeRows(true);
}

void tst_MainWindowStartShare::startModeBesideSharePort()
{
    AppTest::checkStartMode();
}

QTEST_MAIN(tst_MainWindowStartShare)
#include "tst_mainwindowstartshare.moc"

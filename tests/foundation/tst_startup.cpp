// The Advanced Editor starts: the scale environment, its title, the fonts and the test screen.
#include "app/Mainwindow.h"
#include "app/startup.h"
#include "resources/fontloader.h"
#include "tests/support/modalcloser.h"

#include <QMessageBox>
#include <QScreen>
#include <QtTest>

class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scaleEnvironment();
    void advancedWindow();
    void builtInFontsRegister();
    void screenIsDesktopSized();
    void modalBoxesDoNotBlock();
};

void tst_Startup::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_Startup::scaleEnvironment()
{
    qunsetenv("QT_SCALE_FACTOR");
    Startup::setScaleEnvironment();
    QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("1.500000"));
    QCOMPARE(qgetenv("QT_SCALE_FACTOR_ROUNDING_POLICY"), QByteArray("Round"));
    // The test process itself keeps scale 1: unset again so later windows measure plainly.
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCALE_FACTOR_ROUNDING_POLICY");
}

void tst_Startup::advancedWindow()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Trevalon Advanced Editor"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Trevalon Advanced Editor"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Orvanta Instruments"));
}

void tst_Startup::builtInFontsRegister()
{
    QCOMPARE(FontLoader::registerBuiltInFonts(), QStringList());
}

void tst_Startup::screenIsDesktopSized()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
}

void tst_Startup::modalBoxesDoNotBlock()
{
    ModalCloser closer;
    QMessageBox::warning(nullptr, QStringLiteral("Title"), QStringLiteral("Something to say"));
    QCOMPARE(closer.texts(), QStringList{QStringLiteral("Something to say")});
}

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"

// The Advanced Editor starts: its title, the graphics API, the fonts and the test screen.
#include "app/Mainwindow.h"
#include "app/startup.h"
#include "resources/fontloader.h"
#include "tests/support/modalcloser.h"

#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QScreen>
#include <QtTest>

// Checks what the editor needs at launch, partly through a real MainWindow and partly through the
// startup helpers alone. The window test points the settings at a temporary home before it builds
// the window, and a ModalCloser stands by to count message boxes. The graphics choice is tested as
// a plain function of platform and backend names, one table row per case.
class tst_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void advancedWindow();
    void graphicsApi_data();
    void graphicsApi();
    void builtInFontsRegister();
    void screenIsDesktopSized();
    void modalBoxesDoNotBlock();
};

void tst_Startup::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
}

void tst_Startup::advancedWindow()
{
    // A private home for the settings store; this program carries no firmware images, as a
    // build configured without them, and starts without a box.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
    // setPath() does not affect QSettings objects that already exist, so it has to come before the
    // window is built.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path() + QStringLiteral("/config"));
    // Declared before the window, so that a box raised by the window's constructor would be
    // counted too.
    ModalCloser closer;
    MainWindow window;
    QCOMPARE(closer.closed(), 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Trevalon Advanced Editor"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Trevalon Advanced Editor"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Orvanta Instruments"));
}

void tst_Startup::graphicsApi_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("api");
    QTest::newRow("desktop") << "xcb" << "" << int(QSGRendererInterface::OpenGL);
    QTest::newRow("wayland") << "wayland" << "" << int(QSGRendererInterface::OpenGL);
    QTest::newRow("offscreen") << "offscreen" << "" << int(QSGRendererInterface::Software);
    // Qt allows options after a colon in a platform name; they must not change the choice made for
    // plain "offscreen".
    QTest::newRow("offscreen with options") << "offscreen:configfile=x.json" << "" << int(QSGRendererInterface::Software);
    QTest::newRow("minimal") << "minimal" << "" << int(QSGRendererInterface::Software);
    QTest::newRow("software asked for") << "xcb" << "software" << int(QSGRendererInterface::Software);
    // Naming a backend is not enough to leave OpenGL: on the same platform "software" does, "rhi"
    // does not.
    QTest::newRow("another backend named") << "xcb" << "rhi" << int(QSGRendererInterface::OpenGL);
}

void tst_Startup::graphicsApi()
{
    QFETCH(QString, platform);
    QFETCH(QString, backend);
    QFETCH(int, api);
    QCOMPARE(int(Startup::chooseGraphicsApi(platform, backend)), api);
}

void tst_Startup::builtInFontsRegister()
{
    QCOMPARE(FontLoader::registerBuiltInFonts(), QStringList());
}

void tst_Startup::screenIsDesktopSized()
{
    // Depends on the platform the test runs on, whose primary screen must be exactly this size.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
}

void tst_Startup::modalBoxesDoNotBlock()
{
    // The closer has to exist first: warning() runs its own event loop and returns only when the
    // box is closed, so without it the test would wait here.
    ModalCloser closer;
    QMessageBox::warning(nullptr, QStringLiteral("Title"), QStringLiteral("Something to say"));
    QCOMPARE(closer.texts(), QStringList{QStringLiteral("Something to say")});
}

QTEST_MAIN(tst_Startup)
#include "tst_startup.moc"

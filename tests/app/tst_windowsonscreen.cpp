// Each program's windows on the screen it starts on, started as the program starts (the scale it
// chooses for the screen, the keeping of its windows on it): the scale and the one log line that
// says why (with the screen's own pixels), the place each main window asks for before it is shown,
// and every window it shows inside the screen's available area: the main window and
// the loading splash, the key and nav pad windows with their LED and display settings hidden and
// shown, every settings page, the setlist, the calibration dialogs, the firmware update window,
// the troubleshooter and the message dialogs, in both of the Advanced Editor's modes (hosted
// mode on its own "Trevalon Share" pair: the Advanced Editor's runs are MIDI tests).
//
// TREVALON_WINDOWS_PROGRAM names the program ("advanced" or "basic"); CTest runs each on
// offscreen screens of 1920 x 1080, 1366 x 768 and 800 x 600.
#include "app/Mainwindow.h"
#include "app/startup.h"
#include "basic/Mainwindow.h"
#include "basic/basicconstants.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "device/fwupdate.h"
#include "device/troubleshoot.h"
#include "device/zel_ports.h"
#include "editors/key.h"
#include "editors/keyforms.h"
#include "editors/navkey.h"
#include "editors/navkeyforms.h"
#include "forms/screenfit.h"
#include "foundation/programstart.h"
#include "settings/setlist.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/basic/basictestenv.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalcloser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QScreen>
#include <QtTest>

#include <memory>

namespace {

// The offscreen platform's screens give no room to panels: the available area is the screen.
struct Expected
{
    QSize screen;
    double advancedScale;
    double basicScale;
};
const Expected expectations[] = {
    {QSize(1920, 1080), 1.5, 1.5},
    // The Advanced Editor's key window with its LED view (1150 wide) fits at 1.15, the Basic
    // Editor's troubleshooter (1000 wide) at 1.35.
    {QSize(1366, 768), 1.15, 1.35},
    // Too small even at scale 1: scale 1, and windows that do not fit at the top left.
    {QSize(800, 600), 1.0, 1.0},
};

// What is wrong with where `window` lies, or nothing: inside its screen's available area, or,
// along a side where it is longer than the area, starting where the area starts; no larger than
// the program's largest window.
QString misplaced(QWidget *window, QSize largest)
{
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const bool xFine = frame.width() > area.width()
                           ? frame.left() == area.left()
                           : frame.left() >= area.left() && frame.right() <= area.right();
    const bool yFine = frame.height() > area.height()
                           ? frame.top() == area.top()
                           : frame.top() >= area.top() && frame.bottom() <= area.bottom();
    QString fault;
    if (!xFine || !yFine)
        fault = QStringLiteral("lies at %1,%2 %3 x %4, outside the available area %5,%6 %7 x %8")
                    .arg(frame.x())
                    .arg(frame.y())
                    .arg(frame.width())
                    .arg(frame.height())
                    .arg(area.x())
                    .arg(area.y())
                    .arg(area.width())
                    .arg(area.height());
    else if (window->width() > largest.width() || window->height() > largest.height())
        fault = QStringLiteral("is %1 x %2, larger than the largest window the scale is chosen for")
                    .arg(window->width())
                    .arg(window->height());
    return fault.isEmpty()
               ? fault
               : QStringLiteral("\"%1\" (%2) %3")
                     .arg(window->windowTitle(),
                          QString::fromLatin1(window->metaObject()->className()), fault);
}

// What is wrong with the place a main window asked for before it was shown, or nothing: it must
// have asked for one (so that a window manager that honours it keeps the window on screen), where
// the window with the frame room a window manager adds lies inside the available area, or, along
// a side where it is longer than the area, starts where the area starts.
QString askedOutside(QWidget *window)
{
    if (!window->testAttribute(Qt::WA_Moved))
        return QStringLiteral("\"%1\" asked for no position").arg(window->windowTitle());
    const QRect area = window->screen()->availableGeometry();
    const QRect asked = window->geometry();
    const QRect framed = asked.marginsAdded(ScreenFit::frameMargins(ScreenFit::applicationScale()));
    const bool xFine = framed.width() > area.width()
                           ? framed.left() == area.left()
                           : framed.left() >= area.left() && framed.right() <= area.right();
    const bool yFine = framed.height() > area.height()
                           ? framed.top() == area.top()
                           : framed.top() >= area.top() && framed.bottom() <= area.bottom();
    if (xFine && yFine)
        return QString();
    return QStringLiteral(
               "\"%1\" asked for %2,%3 %4 x %5, which with its frame leaves the available "
               "area %6,%7 %8 x %9")
        .arg(window->windowTitle(), QString::number(asked.x()), QString::number(asked.y()),
             QString::number(asked.width()), QString::number(asked.height()),
             QString::number(area.x()), QString::number(area.y()), QString::number(area.width()),
             QString::number(area.height()));
}

// Sees every window the application shows, and every change of its size while shown, and checks
// it once the program has placed it: installed before the program's keeper, it hears each event
// after the keeper, and it looks once the event and what the keeper put off for it are done (a
// dialog is centred over its parent by its own show handling).
class WindowWatcher : public QObject
{
public:
    explicit WindowWatcher(QSize largest, QObject *parent)
        : QObject(parent)
        , m_largest(largest)
    {
    }

    QStringList faults;
    QStringList checked; // every window checked while shown

    void check(QWidget *window)
    {
        const QString title = window->windowTitle().isEmpty()
                                  ? QString::fromLatin1(window->metaObject()->className())
                                  : window->windowTitle();
        if (!checked.contains(title))
            checked << title;
        const QString fault = misplaced(window, m_largest);
        if (!fault.isEmpty() && !faults.contains(fault))
            faults << fault;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (QWidget *widget = ScreenFit::placedWindow(watched, event)) {
            QMetaObject::invokeMethod(
                this,
                [this, window = QPointer<QWidget>(widget)] {
                if (window && window->isVisible())
                    check(window);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QSize m_largest;
};

} // namespace

class tst_WindowsOnScreen : public QObject
{
    Q_OBJECT

public:
    tst_WindowsOnScreen(bool basicEditor, QSize largest, QStringList startLines,
                        WindowWatcher *watcher)
        : m_basicEditor(basicEditor)
        , m_largest(largest)
        , m_startLines(std::move(startLines))
        , m_watcher(watcher)
    {
    }

private slots:
    void initTestCase();
    void scaleForTheScreen();
    void advancedEditorWindows_data();
    void advancedEditorWindows();
    void basicEditorWindows();
    void cleanupTestCase();

private:
    // Every window the program shows now lies where it should.
    void allVisibleWindowsPlaced();
    void setMode(EditorMode wanted);

    const bool m_basicEditor;
    const QSize m_largest;
    const QStringList m_startLines;
    WindowWatcher *const m_watcher;
    Expected m_expected{};
    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<MainWindow> m_advanced;
    std::unique_ptr<basic::MainWindow> m_basic;
    bool m_keyDisplaySettings[10] = {};
    bool m_navDisplaySettings = false;
};

void tst_WindowsOnScreen::initTestCase()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    const QSize pixels = screen->geometry().size() * screen->devicePixelRatio();
    bool known = false;
    for (const Expected &expected : expectations) {
        // The logical size is rounded: within a pixel of the screen's.
        if (qAbs(pixels.width() - expected.screen.width()) <= 1
            && qAbs(pixels.height() - expected.screen.height()) <= 1) {
            m_expected = expected;
            known = true;
        }
    }
    QVERIFY2(known, qPrintable(QStringLiteral("no expectations for a screen of %1 x %2")
                                   .arg(pixels.width())
                                   .arg(pixels.height())));
}

void tst_WindowsOnScreen::cleanupTestCase()
{
    m_advanced.reset();
    m_basic.reset();
    m_home.reset();
}

// The scale the program chose, and the one line of its start that says which and why: a debug
// line where the preferred scale fits, information where a smaller one does, a warning where
// none does.
void tst_WindowsOnScreen::scaleForTheScreen()
{
    const double scale = m_basicEditor ? m_expected.basicScale : m_expected.advancedScale;
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), scale);
    const QStringList lines = m_startLines.filter(QRegularExpression(QStringLiteral("^Scale ")));
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(QStringLiteral("Scale %1").arg(scale)),
             qPrintable(lines.first()));
    // The screen's own pixels, not those the application's rounded ones give back.
    QVERIFY2(lines.first().contains(QStringLiteral("available area (%1 x %2)")
                                        .arg(m_expected.screen.width())
                                        .arg(m_expected.screen.height())),
             qPrintable(lines.first()));
    const QStringList warnings =
        m_startLines.filter(QStringLiteral("smaller than the largest window"));
    QCOMPARE(warnings.size(), m_expected.screen == QSize(800, 600) ? 1 : 0);
    QCOMPARE(qgetenv("QT_SCALE_FACTOR").toDouble(), scale);
}

void tst_WindowsOnScreen::advancedEditorWindows_data()
{
    QTest::addColumn<EditorMode>("mode");
    QTest::newRow("standalone") << EditorMode::Standalone;
    QTest::newRow("hosted") << EditorMode::Hosted;
}

void tst_WindowsOnScreen::setMode(EditorMode wanted)
{
    if (m_advanced->editorMode != wanted)
        m_advanced->slotSetMode();
    QCOMPARE(m_advanced->editorMode, wanted);
}

void tst_WindowsOnScreen::advancedEditorWindows()
{
    if (m_basicEditor)
        QSKIP("this run is the Basic Editor's");
    QFETCH(EditorMode, mode);
    ModalCloser closer;
    if (!m_advanced) {
        m_home = std::make_unique<AppTest::FreshHome>();
        m_advanced = AppTest::buildWindow();
        const QString asked = askedOutside(m_advanced.get());
        QVERIFY2(asked.isEmpty(), qPrintable(asked));
        m_advanced->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_advanced.get()));
        // The splash came and went while the window was built.
        QVERIFY2(m_watcher->checked.contains(QStringLiteral("Loading Trevalon")),
                 qPrintable(m_watcher->checked.join(", ")));
        // Where the main window fits where it is placed (a quarter of the screen's width from
        // its left edge, 50 from the top), it stays there.
        const QRect area = m_advanced->screen()->availableGeometry();
        const QPoint placed(m_advanced->screen()->geometry().width() / 4, 50);
        if (m_advanced->frameGeometry().translated(placed - m_advanced->pos()).right()
            <= area.right())
            QCOMPARE(m_advanced->geometry().topLeft(), placed);
    }
    m_home->activate();
    MainWindow *w = m_advanced.get();
    setMode(mode);
    if (QTest::currentTestFailed())
        return;

    w->settings->slotOpenSettings();
    QWidget *settingsWindow = w->settings->settingsWindow();
    for (const char *page : {"settingsglobalbutton", "settingskeybutton", "settingsinputbutton"}) {
        settingsWindow->findChild<QAbstractButton *>(QLatin1String(page))->click();
        allVisibleWindowsPlaced();
    }
    w->setlist->slotShowSetlist();
    w->pedalCalDialog->show();
    w->cvCalDialog->show();
    w->troubleshootWindow->show();
    w->fwUpdateWindow->show();
    allVisibleWindowsPlaced();
    for (QWidget *window :
         {settingsWindow, w->setlist->setlistWindow(), static_cast<QWidget *>(w->pedalCalDialog),
          static_cast<QWidget *>(w->cvCalDialog), static_cast<QWidget *>(w->troubleshootWindow),
          static_cast<QWidget *>(w->fwUpdateWindow)})
        window->hide();

    // Each key window and the nav pad window, with the LED and display settings hidden and shown;
    // all of them open at once, as a user may leave them.
    for (bool settingsShown : {false, true}) {
        for (int k = 0; k < w->keys.size(); ++k) {
            Key *key = w->keys.at(k);
            key->slotOpenWindow();
            AppTest::showDisplaySettings(key->keyWindowForm().ledDisplayCheckBox, settingsShown,
                                         &m_keyDisplaySettings[k]);
        }
        NavKey *nav = w->navKey;
        nav->slotOpenWindow();
        AppTest::showDisplaySettings(nav->windowForm().showLEDSettings, settingsShown,
                                     &m_navDisplaySettings);
        allVisibleWindowsPlaced();
        if (settingsShown && m_expected.screen == QSize(1920, 1080)) {
            // At x 170 the nav pad window's LED view ran past the screen's right edge: it moved
            // the least needed, to the edge.
            const QRect area = nav->navWindow()->screen()->availableGeometry();
            QCOMPARE(nav->navWindow()->frameGeometry().right(), area.right());
        }
        for (Key *key : w->keys)
            key->keyWindow()->hide();
        nav->navWindow()->hide();
    }

    // The message dialog, and a message box of the connection flow.
    w->slotCreateDialog(QStringLiteral("Something to tell"));
    if (mode == EditorMode::Standalone)
        w->slotBootloaderMode(false);
    QVERIFY(closer.closed() >= 1);

    for (const QString &title :
         {QStringLiteral("Trevalon Advanced Editor"), QStringLiteral("Settings"),
          QStringLiteral("Nav Pad Modulation"), QStringLiteral("Key 1 Modulation"),
          QStringLiteral("Key 0 Modulation"), QStringLiteral("Trevalon"),
          QStringLiteral("QDialog")})
        QVERIFY2(
            m_watcher->checked.contains(title),
            qPrintable(title + QStringLiteral(" not checked: ") + m_watcher->checked.join(", ")));
    QVERIFY2(m_watcher->faults.isEmpty(), qPrintable(m_watcher->faults.join(QLatin1Char('\n'))));
}

void tst_WindowsOnScreen::basicEditorWindows()
{
    if (!m_basicEditor)
        QSKIP("this run is the Advanced Editor's");
    BasicTestEnv::setUp();
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Basic Editor"));
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    ModalCloser closer;
    // As the program's own start makes it.
    m_basic = std::make_unique<basic::MainWindow>();
    m_basic->setWindowTitle(QStringLiteral("Trevalon Basic Editor"));
    m_basic->setFixedSize(m_basic->size());
    ScreenFit::askForCentre(m_basic.get());
    const QString asked = askedOutside(m_basic.get());
    QVERIFY2(asked.isEmpty(), qPrintable(asked));
    m_basic->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_basic.get()));
    m_basic->ports->pollTimer()->stop();
    m_basic->troubleshootWindow->show();
    m_basic->fwUpdateWindow->show();
    allVisibleWindowsPlaced();
    m_basic->troubleshootWindow->hide();
    m_basic->fwUpdateWindow->hide();
    m_basic->slotCreateDialog(QStringLiteral("Something to tell"));
    QVERIFY(m_basic->confirm(QStringLiteral("Something to ask")));
    QCOMPARE(closer.closed(), 2);
    for (const QString &title : {QStringLiteral("Trevalon Basic Editor"),
                                 QStringLiteral("Trevalon"), QStringLiteral("QDialog")})
        QVERIFY2(
            m_watcher->checked.contains(title),
            qPrintable(title + QStringLiteral(" not checked: ") + m_watcher->checked.join(", ")));
    QVERIFY2(m_watcher->faults.isEmpty(), qPrintable(m_watcher->faults.join(QLatin1Char('\n'))));
}

void tst_WindowsOnScreen::allVisibleWindowsPlaced()
{
    QCoreApplication::processEvents();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        const Qt::WindowType kind = window->windowType();
        if (window->isVisible() && kind != Qt::Popup && kind != Qt::ToolTip)
            m_watcher->check(window);
    }
}

// Starts as the program named by TREVALON_WINDOWS_PROGRAM starts, then runs the tests.
int main(int argc, char *argv[])
{
    const bool basicEditor = qgetenv("TREVALON_WINDOWS_PROGRAM") == "basic";
    const QSize largest = basicEditor ? QSize(basic::BasicApp::largestWindowWidth,
                                              basic::BasicApp::largestWindowHeight)
                                      : Startup::largestWindow();
    QStringList startLines;
    std::unique_ptr<QApplication> app;
    {
        LogCapture log;
        const bool scaleChosen = ProgramStart::setScaleEnvironment();
        app = ScreenFit::createApplication(argc, argv, largest, scaleChosen);
        startLines = log.lines();
    }
    auto *watcher = new WindowWatcher(largest, app.get());
    app->installEventFilter(watcher);
    ScreenFit::keepWindowsOnScreen();
    tst_WindowsOnScreen test(basicEditor, largest, startLines, watcher);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsonscreen.moc"

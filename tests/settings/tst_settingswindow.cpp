// The settings window itself on an 800 x 600 screen: its shape, its pages, what the input page
// shows in each mode and where it opens.
#include "tests/settings/settingsrig.h"

#include <QFrame>
#include <QImage>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QtTest>

class tst_SettingsWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowAndPages();
    void inputPageShowsOneFrame_data();
    void inputPageShowsOneFrame();
    void placement_data();
    void placement();
};

void tst_SettingsWindow::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->size(), QSize(800, 600));
}

void tst_SettingsWindow::windowAndPages()
{
    SettingsRig rig;
    Settings *settings = rig.startUp();
    QWidget *window = settings->settingsWindow();
    QVERIFY(settings->isHidden());
    QVERIFY(window->isHidden());
    QVERIFY(window->isWindow());
    QCOMPARE(window->parentWidget(), settings);
    // Qt adds the title and system-menu hints a close button needs; no other button is asked for.
    QVERIFY(window->windowFlags().testFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint));
    QVERIFY(!(window->windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));
    QCOMPARE(window->windowTitle(), QStringLiteral("Settings"));
    QCOMPARE(window->objectName(), QStringLiteral("settingsForm"));
    QCOMPARE(window->minimumSize(), QSize(320, 492));
    QCOMPARE(window->maximumSize(), QSize(320, 492));
    QCOMPARE(settings->midiThruMenu()->objectName(), QStringLiteral("midi_thru"));

    auto *pages = rig.widget<QStackedWidget>("settingsViews");
    QCOMPARE(pages->count(), 4);
    QCOMPARE(pages->currentIndex(), 0);
    settings->slotOpenSettings();
    QVERIFY(window->isVisible());
    const struct
    {
        const char *tab;
        int page;
        int height;
    } tabs[] = {{"settingskeybutton", 1, 480}, {"settingsinputbutton", 2, 495}, {"settingsglobalbutton", 0, 492}};
    for (const auto &tab : tabs) {
        rig.widget<QRadioButton>(tab.tab)->click();
        QCOMPARE(pages->currentIndex(), tab.page);
        QCOMPARE(window->size(), QSize(320, tab.height));
    }
    // Closing only hides it; the page stays.
    rig.widget<QRadioButton>("settingskeybutton")->click();
    window->close();
    QVERIFY(window->isHidden());
    settings->slotOpenSettings();
    QCOMPARE(pages->currentIndex(), 1);
    settings->slotCloseSettings();
    QVERIFY(window->isHidden());
}

void tst_SettingsWindow::inputPageShowsOneFrame_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("unseen");
    QTest::newRow("standalone") << "standalone"
                                << "midithruframe"
                                << "midiinputframe";
    QTest::newRow("hosted") << "hosted"
                            << "midiinputframe"
                            << "midithruframe";
}

void tst_SettingsWindow::inputPageShowsOneFrame()
{
    // The thru frame lies exactly over the input rows: the page as drawn must be the page
    // without the frame of the other mode, and not the page without this mode's frame.
    QFETCH(QString, mode);
    QFETCH(QString, shown);
    QFETCH(QString, unseen);
    SettingsRig rig;
    Settings *settings = rig.startUp(mode);
    settings->slotOpenSettings();
    rig.widget<QRadioButton>("settingsinputbutton")->click();
    QVERIFY(QTest::qWaitForWindowExposed(settings->settingsWindow()));
    auto *page = rig.widget<QWidget>("settingsinputpage");
    auto *shownFrame = rig.widget<QFrame>(shown);
    auto *unseenFrame = rig.widget<QFrame>(unseen);
    QCOMPARE(shownFrame->geometry(), unseenFrame->geometry());
    const QRect area = shownFrame->geometry();
    const auto without = [&](QWidget *frame) {
        const bool hidden = frame->isHidden();
        frame->hide();
        const QImage image = page->grab(area).toImage();
        frame->setHidden(hidden);
        return image;
    };
    const QImage drawn = page->grab(area).toImage();
    QVERIFY(without(unseenFrame) == drawn);
    QVERIFY(without(shownFrame) != drawn);
    // The input rows take no input in standalone mode either.
    QCOMPARE(rig.widget<QFrame>("midiinputframe")->isEnabled(), mode == QLatin1String("hosted"));
}

void tst_SettingsWindow::placement_data()
{
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");

    // The window is 320 x 492 on an 800 x 600 screen.
    QTest::newRow("fits") << QPoint(10, 20) << QPoint(10, 20);
    QTest::newRow("right edge past the screen") << QPoint(700, 50) << QPoint(240, 50);
    QTest::newRow("left of the screen") << QPoint(-5, 50) << QPoint(240, 50);
    QTest::newRow("bottom past the screen") << QPoint(100, 200) << QPoint(100, 54);
    QTest::newRow("above the screen") << QPoint(100, -1) << QPoint(100, 54);
    QTest::newRow("both") << QPoint(700, 300) << QPoint(240, 54);
}

void tst_SettingsWindow::placement()
{
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);

    SettingsRig rig;
    Settings *settings = rig.startUp();
    QWidget *window = settings->settingsWindow();
    window->move(from);
    settings->slotOpenSettings();
    QVERIFY(window->isVisible());
    QCOMPARE(window->pos(), to);
}

QTEST_MAIN(tst_SettingsWindow)
#include "tst_settingswindow.moc"

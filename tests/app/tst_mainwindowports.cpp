// The main window's port bookkeeping, hardware revision and key lockout without MIDI ports:
// port reports played to slotMIDIPortChange by hand, the displayed revision pushed into every
// receiver, and the lockout lists of the ten key cookers.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/navkey.h"
#include "editors/navmodline.h"
#include "device/zel_ports.h"
#include "engine/datacooker.h"
#include "library/presetinterface.h"
#include "settings/settings.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/modalcloser.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

namespace {

QStringList itemsOf(const QComboBox *menu)
{
    QStringList items;
    for (int i = 0; i < menu->count(); ++i)
        items << menu->itemText(i);
    return items;
}

// Every row's output-device menu of the window, key rows then nav rows, as one list each.
QList<QStringList> deviceMenus(MainWindow *w)
{
    QList<QStringList> menus;
    for (Key *key : std::as_const(w->keys)) {
        for (int i = 0; i < 6; ++i)
            menus << itemsOf(key->modline(i)->form().dest_device);
    }
    for (int i = 0; i < 6; ++i)
        menus << itemsOf(w->navKey->modline(i)->form().dest_device);
    return menus;
}

// The window's mode as far as the device menus care: its own text and every row's mode.
void setRowsMode(MainWindow *w, EditorMode mode)
{
    w->editorMode = mode;
    for (Key *key : std::as_const(w->keys)) {
        for (int i = 0; i < 6; ++i)
            key->modline(i)->slotSetMode(mode);
    }
    for (int i = 0; i < 6; ++i)
        w->navKey->modline(i)->slotSetMode(mode);
}

const QString thirtyCharacters = QStringLiteral("A port with thirty characters!");

} // namespace

class tst_MainWindowPorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void otherPortsFollowTheirReports();
    void controllerOutputsInTheThruMenu();
    void hardwareRevision_data();
    void hardwareRevision();
    void keyLockout_data();
    void keyLockout();

private:
    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<MainWindow> m_window;
};

void tst_MainWindowPorts::initTestCase()
{
    m_home = std::make_unique<AppTest::FreshHome>();
    ModalCloser closer;
    m_window = AppTest::buildWindow();
    QCOMPARE(closer.closed(), 0);
}

void tst_MainWindowPorts::cleanupTestCase()
{
    m_window.reset();
    m_home.reset();
}

void tst_MainWindowPorts::init()
{
    m_home->activate();
}

void tst_MainWindowPorts::otherPortsFollowTheirReports()
{
    MainWindow *w = m_window.get();
    QComboBox *thru = w->settingsThruMenu;
    setRowsMode(w, EditorMode::Hosted);
    AppTest::store()->setValue(QStringLiteral("midi_thru_port"), QStringLiteral("P"));

    w->slotMIDIPortChange(QStringLiteral("P"), 1, 0, 3);
    w->slotMIDIPortChange(thirtyCharacters, 1, 0, 2);
    w->slotMIDIPortChange(QStringLiteral("Q"), 0, 0, 1);
    w->slotMIDIPortChange(QStringLiteral("Trevalon Hosted Virtual Port 2"), 0, 0, 4);
    QCOMPARE(itemsOf(thru), QStringList({"None", "P", thirtyCharacters}));
    QCOMPARE(w->thruPortName, QStringLiteral("P"));
    QCOMPARE(w->externalDevices, (QMap<QString, int>{{"P", 3}, {thirtyCharacters, 2}}));
    QCOMPARE(w->midiSources, (QMap<QString, int>{{"Q", 1}}));
    QCOMPARE(itemsOf(w->settings->deviceCombo(0)), QStringList({"None", "Q"}));
    QCOMPARE(itemsOf(w->settings->deviceCombo(7)), QStringList({"None", "Q"}));
    // Hosted menus: the outputs by index, names cut to 25 characters; the key rows put the share
    // port first, the nav rows list only what they are given.
    const QStringList outputs{thirtyCharacters.left(25), "P"};
    const QList<QStringList> menus = deviceMenus(w);
    for (int m = 0; m < menus.size(); ++m)
        QCOMPARE(menus.at(m), m < 60 ? QStringList{"Trevalon Share"} + outputs : outputs);

    // A port that moves keeps its place by its new index.
    w->slotMIDIPortChange(QStringLiteral("P"), 1, 2, 1);
    QCOMPARE(w->externalDevices.value(QStringLiteral("P")), 1);
    QCOMPARE(deviceMenus(w).first(), QStringList({"Trevalon Share", "P", thirtyCharacters.left(25)}));

    // The chosen thru port goes away: the menu falls back to "None" and every list forgets it.
    thru->setCurrentText(QStringLiteral("P"));
    w->slotMIDIPortChange(QStringLiteral("P"), 1, 1, 1);
    QCOMPARE(thru->currentText(), QStringLiteral("None"));
    QCOMPARE(itemsOf(thru), QStringList({"None", thirtyCharacters}));
    QCOMPARE(w->externalDevices, (QMap<QString, int>{{thirtyCharacters, 2}}));
    QCOMPARE(deviceMenus(w).last(), QStringList({thirtyCharacters.left(25)}));
    // A vanished input stays listed.
    w->slotMIDIPortChange(QStringLiteral("Q"), 0, 1, 1);
    QCOMPARE(w->midiSources, (QMap<QString, int>{{"Q", 1}}));
    // Unknown events change nothing.
    w->slotMIDIPortChange(QStringLiteral("R"), 1, 7, 5);
    QCOMPARE(w->externalDevices.size(), 1);

    setRowsMode(w, EditorMode::Standalone);
    w->slotMIDIPortChange(thirtyCharacters, 1, 1, 2);
    QVERIFY(w->externalDevices.isEmpty());
    for (const QStringList &menu : deviceMenus(w))
        QCOMPARE(menu, QStringList({"Trevalon USB MIDI", "Trevalon TRS MIDI Out", "Trevalon CV Out"}));
}

void tst_MainWindowPorts::controllerOutputsInTheThruMenu()
{
    // Without a MIDI system the controller's ports are not there: each attempt is reported once,
    // as JACK's ports are never held by another program, and empties the port lists (so the
    // next scan reports every port again).
    MainWindow *w = m_window.get();
    QComboBox *thru = w->settingsThruMenu;
    ModalCloser closer;
    w->slotMIDIPortChange(QStringLiteral("Trevalon Control Surface"), 1, 0, 0);
    QCOMPARE(closer.texts(),
             QStringList({"ERROR: MIDI output port \"Trevalon Control Surface\"\ncould not be opened:\n"
                          "the port is not there"}));
    QCOMPARE(itemsOf(thru), QStringList({"None"}));
    QVERIFY(w->externalDevices.isEmpty());

    // "TVCOM" and the bootloader are offered as thru ports until the failed open empties the menu.
    QSignalSpy cleared(w->ports, &ZEL_Ports::signalClearPortMaps);
    w->slotMIDIPortChange(QStringLiteral("TVCOM"), 1, 0, 0);
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(closer.closed(), 2);
    w->slotMIDIPortChange(QStringLiteral("Trevalon Bootloader"), 0, 0, 0);
    QCOMPARE(closer.texts().last(),
             QStringLiteral("ERROR: MIDI input port \"Trevalon Bootloader\"\ncould not be opened:\n"
                            "the port is not there"));
    QCOMPARE(w->ui->connectedLabel->text(), QStringLiteral("TREVALON DETECTED"));
    QVERIFY(!w->midiSources.contains(QStringLiteral("Trevalon Bootloader")));
    // The controller's output vanishing while it was never open: only the indicator changes.
    w->slotMIDIPortChange(QStringLiteral("Trevalon Control Surface"), 1, 1, 0);
    QCOMPARE(w->ui->connectedLabel->text(), QStringLiteral("TREVALON NOT CONNECTED"));
    QCOMPARE(w->ui->connectedLabel->styleSheet(),
             QStringLiteral("font: 8pt \"Futura-Normal\";color: rgba(200,200,200,255);padding-top: 2px; "
                            "padding-bottom: 2px;background: rgba(40, 40, 40, 255);"));
}

void tst_MainWindowPorts::hardwareRevision_data()
{
    QTest::addColumn<QVariant>("display");
    QTest::addColumn<uint>("lastConnected");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QStringList>("standaloneMenu");

    const QStringList third{"Trevalon USB MIDI", "Trevalon TRS MIDI Out", "Trevalon CV Out"};
    const QStringList earlier{"Trevalon USB MIDI", "Trevalon Expander"};
    QTest::newRow("absent, last 3") << QVariant() << 3u << 3 << third;
    QTest::newRow("absent, last 1") << QVariant() << 1u << 1 << earlier;
    QTest::newRow("Auto Detect, last 2") << QVariant("Auto Detect") << 2u << 2 << earlier;
    QTest::newRow("Auto Detect, last 259: low byte") << QVariant("Auto Detect") << 259u << 3 << third;
    QTest::newRow("Trevalon 1/2, last 3") << QVariant("Trevalon 1/2") << 3u << 2 << earlier;
    QTest::newRow("Trevalon 3, last 1") << QVariant("Trevalon 3") << 1u << 3 << third;
    QTest::newRow("other text, last 1") << QVariant("trevalon 1/2") << 1u << 3 << third;
}

void tst_MainWindowPorts::hardwareRevision()
{
    QFETCH(QVariant, display);
    QFETCH(uint, lastConnected);
    QFETCH(int, revision);
    QFETCH(QStringList, standaloneMenu);
    MainWindow *w = m_window.get();
    const QString key = QStringLiteral("HW_PORT_DISPLAY");
    if (display.isValid())
        w->settingsStore->setValue(key, display);
    else
        w->settingsStore->remove(key);
    w->lastConnectedRevision = lastConnected;
    setRowsMode(w, EditorMode::Standalone);

    QCOMPARE(int(w->slotTVHardwareToDisplay()), revision);
    w->slotUpdateTVHardwareRevStrings();
    QCOMPARE(w->presets->hardwareRevision, revision);
    for (Key *k : std::as_const(w->keys)) {
        QCOMPARE(k->cooker()->hardwareRevision(), revision);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(k->modline(i)->hardwareRevision(), revision);
    }
    for (int i = 0; i < 6; ++i)
        QCOMPARE(w->navKey->modline(i)->hardwareRevision(), revision);
    QCOMPARE(w->size(), QSize(revision == 3 ? 880 : 690, 299));
    QCOMPARE(w->calibrateCVAction->isEnabled(), revision == 3);

    w->slotPopulateDeviceMenus(w->externalDevices);
    for (const QStringList &menu : deviceMenus(w))
        QCOMPARE(menu, standaloneMenu);
    // The menu's choice goes through the same push.
    w->slotPortOptionSelected(QStringLiteral("Trevalon 3"));
    QCOMPARE(w->settingsStore->value(key).toString(), QStringLiteral("Trevalon 3"));
    QCOMPARE(w->width(), 880);
    QCOMPARE(deviceMenus(w).first().size(), 3);
}

void tst_MainWindowPorts::keyLockout_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::newRow("empty") << QList<int>{};
    QTest::newRow("key 7 held") << QList<int>{7};
    QTest::newRow("keys 7 and 1 held") << QList<int>{7, 1};
}

void tst_MainWindowPorts::keyLockout()
{
    QFETCH(QList<int>, before);
    MainWindow *w = m_window.get();
    for (int k : before)
        w->slotLockoutKeyPressedReleased(k, true);
    w->slotLockoutKeyPressedReleased(3, true);
    w->slotLockoutKeyPressedReleased(3, true);
    for (Key *key : std::as_const(w->keys))
        QCOMPARE(key->cooker()->pressedKeys(), before + QList<int>{3});
    w->slotLockoutKeyPressedReleased(3, false);
    for (Key *key : std::as_const(w->keys))
        QCOMPARE(key->cooker()->pressedKeys(), before);
    for (int k : before)
        w->slotLockoutKeyPressedReleased(k, false);
    // A release of a key nobody holds changes nothing.
    w->slotLockoutKeyPressedReleased(5, false);
    for (Key *key : std::as_const(w->keys))
        QVERIFY(key->cooker()->pressedKeys().isEmpty());
}

QTEST_MAIN(tst_MainWindowPorts)
#include "tst_mainwindowports.moc"

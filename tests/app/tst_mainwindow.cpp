// The Advanced Editor's main window: construction, the stored state it starts from, the
// interface other parts connect to by name and the lists it hands the editors. The window at
// work is tst_mainwindowinteraction.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "forms/popupcombobox.h"
#include "library/presetinterface.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/metamethods.h"
#include "tests/support/modalcloser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using AppTest::FreshHome;

// Checks a newly built main window by constructing it in a temporary home and comparing its public
// state, stored settings and child widgets with literal expectations. One window, built in
// initTestCase(), is shared by firstStart() and vocabularyLists(), while
// splashDuringConstruction() reads the snapshot taken during that same build. userEditedStore()
// builds a window of its own from a prepared store. The two rule tests build no window and call
// static functions of MainWindow on a store. Qt Test runs initTestCase() before the other tests,
// and they rely on the window and the snapshot it leaves behind.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void interfaceForNamedConnections();
    void firstStart();
    void splashDuringConstruction();
    void userEditedStore();
    void startModeRule_data();
    void startModeRule();
    void defaultFolderRule_data();
    void defaultFolderRule();
    void vocabularyLists();

private:
    // The first start in an empty home, watched while it is built; the tests that read what a
    // first start leaves share it.
    AppTest::SharedWindow m_firstStart;
    // The loading splash as the constructor showed it while it built the keys.
    struct Splash
    {
        QString title;
        QString status;
        // Starts at -1 because 0 is the value expected later: if the timer never found the splash,
        // the comparison fails instead of passing on a default.
        int progress = -1;
        QRect geometry;
        // Both flags start false and are expected true, so a splash or window that was never seen
        // also fails the test.
        bool frameless = false;
        bool windowStartingUp = false;
    } m_splash;
};

// Queues the observer first and builds the window second. The order matters: the zero timer fires
// only when events are processed, so it must already be waiting when the constructor lets events
// run. Queued after the build, it would find no splash and m_splash would keep its defaults.
void tst_MainWindow::initTestCase()
{
    // The constructor lets pending events run before it builds each key: look then.
    QTimer::singleShot(0, this, [this] {
        // The half-built window and the splash are both top-level widgets, so one pass looks for
        // both. The cast to MainWindow works although its constructor is still running, because
        // the MainWindow constructor body has been reached and the object already reports that
        // type.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (auto *building = qobject_cast<MainWindow *>(top))
                m_splash.windowStartingUp = building->startingUp;
            // Requires visibility as well as the title, so a splash that exists but is hidden is
            // not recorded.
            if (top->windowTitle() != QLatin1String("Loading Trevalon") || !top->isVisible())
                continue;
            m_splash.title = top->windowTitle();
            m_splash.frameless = top->windowFlags().testFlag(Qt::FramelessWindowHint);
            m_splash.geometry = top->geometry();
            m_splash.status = top->findChild<QLabel *>(QStringLiteral("Text"))->text();
            m_splash.progress =
                top->findChild<QProgressBar *>(QStringLiteral("progressBar"))->value();
        }
    });
    // A failure here makes Qt Test skip the remaining test functions, which is why they use the
    // shared window without testing the pointer again.
    QVERIFY(m_firstStart.get());
}

// Runs after the last test function, so the tests that read the shared window have finished before
// it is released.
void tst_MainWindow::cleanupTestCase()
{
    m_firstStart.reset();
}

// Compares the whole list of declared methods, so an added, removed, renamed or reordered entry
// fails. Connections made by name are resolved at run time: a changed signature would still
// compile and the connection would simply not be made. Whoever changes a signal or slot of
// MainWindow must change this list and the callers that name it.
void tst_MainWindow::interfaceForNamedConnections()
{
    const QStringList expected{
        "signal signalSaveAs(QString)",
        "signal signalSetMode(QString)",
        "signal signalStoreValue(QString,QVariant,int)",
        "signal signalCheckSavedState()",
        "signal signalSelectedKeyOutline(int,bool)",
        "signal signalSetPresetNameInKeys(QString)",
        "signal signalUpdateSensor(uchar,uchar)",
        "slotMIDIPortChange(QString,uchar,uchar,int)",
        "slotRefreshConnection()",
        "slotBootloaderMode(bool)",
        "relaunchApplication()",
        "slotFwUpdateSuccessCloseDialog(bool)",
        "slotForceFirmwareUpdate()",
        "slotFirmwareDetected(MidiDeviceManager*,bool)",
        "slotUpdateMIDIThru()",
        "slotCreateDialog(QString)",
        "slotParseMidiAuxIn_A(uchar,uchar,uchar,uchar)",
        "slotParseMidiAuxIn_B(uchar,uchar,uchar,uchar)",
        "slotParseMidiAuxIn_C(uchar,uchar,uchar,uchar)",
        "slotParseMidiAuxIn_D(uchar,uchar,uchar,uchar)",
        "slotParseMidiAuxIn_E(uchar,uchar,uchar,uchar)",
        "slotParseMidiAuxIn_F(uchar,uchar,uchar,uchar)",
        "slotParseMidiAuxIn_G(uchar,uchar,uchar,uchar)",
        "slotParseMidiAuxIn_H(uchar,uchar,uchar,uchar)",
        "slotParseMidiAuxIn_TrevalonShare(uchar,uchar,uchar,uchar)",
        "slotParseMidiAuxInputs(QString,int,uchar,uchar,uchar,uchar)",
        "slotRestoreAllAuxDropdowns()",
        "slotUserUpdatedMIDIAuxInputPort(QString,QString)",
        "slotUpdateMIDIAuxInputPorts(QString,QString)",
        "slotRecallMIDIThru()",
        "slotClearMIDIThruDropdown()",
        "slotTether(bool,bool)",
        "slotEnableTether()",
        "slotDisableTether()",
        "slotProcessNRPN(uchar,int,int)",
        "slotProcessInputToHostedMode(uchar,uchar,uchar)",
        "slotConnectInterfaces()",
        "slotConnectElements()",
        "slotDisconnectElements()",
        "slotInitMenuBar()",
        "slotPortOptionSelected(QString)",
        "slotOpenDoc()",
        "slotOpenTroubleshooting()",
        "slotOpenPresetDirectory()",
        "slotEnableDisableToolTips()",
        "slotResetSettings()",
        "slotUpdatePasteAvailability()",
        "slotSelectedKey(int)",
        "slotValueChanged()",
        "slotRecallPreset(QVariantMap,QVariantMap)",
        "slotUpdateAboutWindow()",
        "slotTVHardwareToDisplay()",
        "slotUpdateTVHardwareRevStrings()",
        "slotConnected(bool)",
        "slotSaveAs()",
        "slotPopulatePresetMenu()",
        "slotRecallLastSelectedPreset()",
        "slotStoreLastSelectedPreset(int)",
        "slotSetPresetMenu(int)",
        "slotDisplaySaveState(bool)",
        "slotModlineWarning(QString)",
        "slotSetMode()",
        "slotPopulateSourceDestLists()",
        "slotPopulateDeviceMenus(QMap<QString,int>)",
        "slotRecallPresetFromSetlist(QString)",
        "slotLockoutKeyPressedReleased(int,bool)",
        "slotUpdatePresets()",
        "slotUpdateSettings()",
        "slotDisconnectUpdate()",
        "slotConnectUpdate()",
        "slotSetModeMIDI(QString)",
        "hosted_slotSendPacket(QString,uchar,uchar,uchar,uchar)",
        "hosted_slotSendPacketOrArray(QString,QByteArray,uchar,uchar,uchar,uchar)",
        "hosted_slotSendPacketArray(QString,QByteArray)",
        "hosted_slotReceiveMIDI(uchar,uchar,uchar,uchar)",
        "slotProcessZELPacket(uint8_t,uint8_t,uint8_t,uint8_t*,uint16_t)",
        "slotFixDropDownWidth(QComboBox*)",
        "slotNoSharePortDialog()",
        "slotDownloadLoopMIDI()",
    };
    QCOMPARE(ownMethods(MainWindow::staticMetaObject), expected);
    const QMetaObject &meta = MainWindow::staticMetaObject;
    // A signature leaves out the return type, so the list above cannot notice a change of it. This
    // one slot has its return type checked separately. The lookup by name is sure to succeed here
    // because the list comparison has already found the slot.
    const QMetaMethod typed = meta.method(meta.indexOfSlot("slotTVHardwareToDisplay()"));
    QCOMPARE(QByteArray(typed.typeName()), QByteArray("uchar"));
    // Starting at methodOffset() leaves out what is inherited from the base classes, so only slots
    // declared by MainWindow itself have to be public.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        if (meta.method(i).methodType() == QMetaMethod::Slot)
            QCOMPARE(meta.method(i).access(), QMetaMethod::Public);
    }
}

// Reads what the shared window left behind: the log lines of its construction, the store, then the
// visible state. It expects an untouched first start, so nothing here may change the window in a
// way that vocabularyLists() would notice.
void tst_MainWindow::firstStart()
{
    MainWindow *window = m_firstStart.get();
    const QStringList lines = m_firstStart.constructionLines();
    // A connection by name that cannot be resolved only produces a warning at run time, so an
    // empty list here shows that the named connections attempted during construction found their
    // ends.
    QCOMPARE(m_firstStart.connectWarnings(), QStringList());
    QCOMPARE(m_firstStart.constructionDialogs(), QStringList());

    // The phases of construction and wiring, in order, each opened by its banner (the preset
    // library and the nav pad editor announce their own).
    QStringList banners;
    // Exactly twelve dashes, a space and an opening bracket count as a banner. A line with a
    // longer run of dashes before the bracket does not match and is left out of the comparison.
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("------------ [")))
            banners << line;
    }
    // Rebuilds each banner as twelve dashes, the phase in brackets with a space on either side,
    // then 51 dashes. The trailing run is compared too, so a change in its length fails just as a
    // changed phase name or order does.
    QStringList expectedBanners;
    for (const char *phase : {"Appload Widget SETUP", "FIRMWARE SETUP", "EXPRESSION PEDAL AND CV CALIBRATION",
                              "MainWindow UI SETUP", "FONTS SETUP", "LOAD STYLESHEETS", "SETUP CONNECTION INDICATOR",
                              "PRESETS SETUP", "Copy/Paste SETUP", "midiParse SETUP", "Legacy Preset Import SETUP", "OSC SETUP",
                              "KEYS SETUP", "NAVKEY SETUP", "DIALOGS AND WINDOWS SETUP", "CONNECT INTERFACES", "CONNECT MIDI",
                              "CONNECT SAVE/DELETE/ETC", "CONNECT SETLIST", "CONNECT SYSEXCOMPOSER TO SETTINGS WINDOW",
                              "SET MODE", "LOAD PRESET", "LOAD TABLE", "DISABLE CONTEXT MENUS"})
        expectedBanners << QString(12, QLatin1Char('-')) + QStringLiteral(" [%1] ").arg(QLatin1String(phase))
                               + QString(51, QLatin1Char('-'));
    QCOMPARE(banners, expectedBanners);
    const QStringList updateLines = lines.filter(QStringLiteral("ZEL Updates Module initialized, application version:"));
    // The count is checked before first() is used, because first() on an empty list is not
    // allowed.
    QCOMPARE(updateLines.size(), 1);
    QVERIFY(updateLines.first().endsWith(QStringLiteral(" 3.0.3")));

    const auto store = AppTest::store();
    // The start mode rule on its own stores "Hosted" when the key is absent, as the first row of
    // startModeRule_data() shows. By the end of construction the store must hold the mode actually
    // entered, which is standalone.
    QCOMPARE(store->value("previousMode").toString(), QStringLiteral("standalone"));
    QCOMPARE(store->value("default_dir").toString(), m_firstStart.home()->desktop());
    // The revision of 3 below is a default held in memory: the first start must not write it to
    // the store, since no device has been connected.
    QVERIFY(!store->contains("LAST_TV_REV_CONNECTED"));
    QCOMPARE(window->lastConnectedRevision, 3u);
    QCOMPARE(window->editorMode, EditorMode::Standalone);
    QVERIFY(!window->startingUp);
    // The length is given because the middle byte is zero. Without it the array would end at that
    // byte and hold one byte instead of three. The bytes 3, 0, 3 match the "v3.0.3" expected in
    // the about panel, and 2, 0, 4 match its "2.0.4".
    QCOMPARE(window->appVersion, QByteArray("\x03\x00\x03", 3));
    QCOMPARE(window->expectedFirmwareVersion, QByteArray("\x02\x00\x04", 3));
    QCOMPARE(window->appVersionSuffix, QString());

    QCOMPARE(window->windowTitle(), QStringLiteral("Trevalon Advanced Editor"));
    // The left edge is a quarter of a screen width of 1920, so x is 480. The expected position
    // therefore depends on the screen the test runs on. The equal minimum and maximum sizes below
    // keep the window at 880 by 299.
    QCOMPARE(window->geometry(), QRect(1920 / 4, 50, 880, 299));
    QCOMPARE(window->minimumSize(), QSize(880, 299));
    QCOMPARE(window->maximumSize(), QSize(880, 299));
    QVERIFY(window->ui->statusBar->isHidden());
    QCOMPARE(window->ui->mode->text(), QStringLiteral("Standalone"));
    QCOMPARE(window->ui->connectedLabel->text(), QStringLiteral("TREVALON NOT CONNECTED"));
    QVERIFY(window->ui->connectedLabel->styleSheet().contains(QStringLiteral("font: 7pt \"Futura\"")));
    QVERIFY(window->ui->update->isEnabled());
    QVERIFY(!window->ui->cv1_sources->isHidden());

    QVERIFY(window->dialogOverlay->isHidden());
    // The overlay covers the entire fixed window area, so its size has to change together with the
    // window's.
    QCOMPARE(window->dialogOverlay->geometry(), QRect(0, 0, 880, 299));
    QCOMPARE(window->dialogOverlay->styleSheet(), QStringLiteral("background: rgba(0,0,0,200);"));
    // The about, import and modline warning panels sit in the middle of the 880 by 299 window,
    // rounded down: the about panel is 360 by 200, so x is (880 - 360) / 2 = 260 and y is (299 -
    // 200) / 2 = 49. The save and delete panels are not centred and have fixed positions.
    const QList<QPair<QWidget *, QRect>> panels{
        {window->saveAsPanel, QRect(390, 119, 150, 113)},
        {window->deletePanel, QRect(340, 119, 264, 94)},
        {window->aboutPanel, QRect(260, 49, 360, 200)},
        {window->importProgressPanel, QRect(321, 110, 238, 78)},
        {window->importNotFoundPanel, QRect(321, 85, 238, 128)},
        {window->modlineWarningPanel, QRect(311, 70, 258, 158)},
    };
    for (const auto &[panel, geometry] : panels) {
        QVERIFY(panel->isHidden());
        QCOMPARE(panel->geometry(), geometry);
    }
    QCOMPARE(window->aboutUi->aboutTitle->text(), QStringLiteral("Trevalon Advanced Editor\nv3.0.3"));
    QCOMPARE(window->aboutUi->fwInfo->text(), QStringLiteral("Application Firmware Version: 2.0.4\n\nDevice Not Connected"));

    QVERIFY(window->fwUpdateStyleSheet.contains(QLatin1Char('{')));
    QVERIFY(window->appDialogStyleSheet.contains(QStringLiteral("QDialog")));
    QCOMPARE(window->fwUpdateWindow->styleSheet(), window->fwUpdateStyleSheet);
    QVERIFY(window->troubleshootWindow->isHidden());
    QCOMPARE(window->thruPortKey, QStringLiteral("midi_thru_port"));
    QCOMPARE(window->auxPortKeys,
             QStringList({"midia_settings_device", "midib_settings_device", "midic_settings_device",
                          "midid_settings_device", "midie_settings_device", "midif_settings_device",
                          "midig_settings_device", "midih_settings_device"}));

    // The selector shows the standalone presets, as the standalone file holds them.
    QCOMPARE(window->presets->presetFilePath.section(QLatin1Char('/'), -1), QStringLiteral("presets.json"));
    // The menu must have exactly one entry per preset in the file. The check for more than zero
    // keeps two empty counts from passing as equal and makes reading entry 0 meaningful.
    QCOMPARE(window->ui->presetmenu->count(), window->presets->slotGetNumPresetsInJson());
    QVERIFY(window->ui->presetmenu->count() > 0);
    QCOMPARE(window->ui->presetmenu->itemText(0), window->presets->presetMap(0).value("preset_name").toString());

    // Every widget of the window refuses a context menu, those of a popup list built when it is
    // first wanted too.
    for (QWidget *widget : window->findChildren<QWidget *>())
        QCOMPARE(widget->contextMenuPolicy(), Qt::NoContextMenu);
    // Counts the lists that were still unbuilt, so the loop cannot pass by finding nothing to
    // check.
    int unbuilt = 0;
    for (QComboBox *combo : window->findChildren<QComboBox *>()) {
        auto *lazy = dynamic_cast<PopupComboBox *>(combo);
        // Plain combo boxes and lists already built are skipped. builtView() has to be asked
        // before list() is called, because asking for the list is what brings it into being.
        if (!lazy || lazy->builtView())
            continue;
        ++unbuilt;
        // The top-level widget around the list is the popup's own container. It and the widgets
        // inside it did not exist during the pass above, so they are checked here.
        const QWidget *container = lazy->list()->window();
        QCOMPARE(container->contextMenuPolicy(), Qt::NoContextMenu);
        for (QWidget *widget : container->findChildren<QWidget *>())
            QCOMPARE(widget->contextMenuPolicy(), Qt::NoContextMenu);
    }
    QVERIFY(unbuilt > 0);
}

// Reads only the snapshot taken in initTestCase(), since the splash itself is no longer shown by
// now. Title, status and progress describe the moment before the first key was built.
void tst_MainWindow::splashDuringConstruction()
{
    QCOMPARE(m_splash.title, QStringLiteral("Loading Trevalon"));
    QVERIFY(m_splash.frameless);
    // Centred on a 1920 by 1080 screen: x is 960 - 119 = 841 and y is 540 - 39 = 501 for a splash
    // of 238 by 78.
    QCOMPARE(m_splash.geometry, QRect(1920 / 2 - 238 / 2, 1080 / 2 - 78 / 2, 238, 78));
    QCOMPARE(m_splash.status, QStringLiteral("Loading Keys..."));
    QCOMPARE(m_splash.progress, 0);
    QVERIFY(m_splash.windowStartingUp);
    // Gone once the window stands.
    for (QWidget *top : QApplication::topLevelWidgets())
        QVERIFY(top->windowTitle() != QLatin1String("Loading Trevalon") || !top->isVisible());
}

// Starts a window from a store holding values the editor cannot use and expects it to fall back
// quietly, with no dialog.
void tst_MainWindow::userEditedStore()
{
    // Must come before the store is opened, so that the settings written here go to this home and
    // not to the one of the shared window.
    FreshHome home;
    {
        auto store = AppTest::store();
        // Text that is no number reads as 0, which differs from the default of 3 used when the key
        // is absent.
        store->setValue("LAST_TV_REV_CONNECTED", "three");
        store->setValue("LAST_STANDALONE_PRESET_SELECTED", "first");
        store->setValue("previousMode", "HOSTED!");
        // The path names a file, created below before the window is built, so it exists but is no
        // folder. The window must replace it with the desktop folder.
        store->setValue("default_dir", home.path() + "/home/notes.txt");
    }
    QFile file(home.path() + "/home/notes.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Must exist before the window is built, because a modal dialog opened by the constructor
    // would otherwise hold up the test.
    ModalCloser closer;
    auto window = AppTest::buildWindow();
    QCOMPARE(window->lastConnectedRevision, 0u);
    QCOMPARE(window->editorMode, EditorMode::Standalone);
    QCOMPARE(AppTest::store()->value("default_dir").toString(), home.desktop());
    QCOMPARE(closer.texts(), QStringList());
}

// Each row gives the stored mode, the mode handed to the switch and the text left in the store.
// The switch then toggles, so the window opens in the opposite of the second column: "hosted"
// hands over standalone and opens hosted, while "standalone" hands over hosted and opens
// standalone. The match is case-sensitive, so "Hosted" opens standalone.
void tst_MainWindow::startModeRule_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("handedToSwitch");
    QTest::addColumn<QString>("storedAfter");
    QTest::newRow("absent: first start") << QVariant() << "hosted" << "Hosted";
    QTest::newRow("Hosted") << QVariant("Hosted") << "hosted" << "Hosted";
    QTest::newRow("hosted") << QVariant("hosted") << "standalone" << "hosted";
    QTest::newRow("standalone") << QVariant("standalone") << "hosted" << "standalone";
    QTest::newRow("other text") << QVariant("xyz") << "hosted" << "xyz";
}

void tst_MainWindow::startModeRule()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, handedToSwitch);
    QFETCH(QString, storedAfter);
    FreshHome home;
    auto store = AppTest::store();
    // An invalid variant stands for a missing key. Nothing is written then, so the rule meets an
    // absent entry and not an empty one.
    if (stored.isValid())
        store->setValue("previousMode", stored);
    // The switch toggles what it is handed: only a stored "hosted" asks for hosted mode.
    QCOMPARE(editorModeText(MainWindow::modeBeforeStartSwitch(*store)), handedToSwitch);
    // Only the absent key gets a value, "Hosted". Text already stored stays as it was, even "xyz",
    // which the rule does not recognise.
    QCOMPARE(store->value("previousMode").toString(), storedAfter);
}

// Names are relative to the temporary home and are made absolute in the test. The only kept value
// is an existing folder outside an application bundle; the others are replaced by the desktop
// folder.
void tst_MainWindow::defaultFolderRule_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");
    QTest::newRow("absent") << QString() << false;
    QTest::newRow("existing folder") << "work" << true;
    QTest::newRow("deleted folder") << "gone" << false;
    QTest::newRow("a file") << "notes.txt" << false;
    QTest::newRow("inside an application bundle") << "Editor.app/Contents/MacOS" << false;
}

void tst_MainWindow::defaultFolderRule()
{
    QFETCH(QString, stored);
    QFETCH(bool, kept);
    FreshHome home;
    QDir root(home.path());
    QVERIFY(root.mkpath("work"));
    // Creating the folder and removing it again makes sure the path is valid but no longer there.
    QVERIFY(root.mkpath("gone"));
    QVERIFY(root.rmdir("gone"));
    QVERIFY(root.mkpath("Editor.app/Contents/MacOS"));
    QFile file(root.filePath("notes.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    auto store = AppTest::store();
    // An empty name must stay empty: joined to the root it would give the home folder itself,
    // which exists, and the "absent" row would test the wrong case.
    const QString path = stored.isEmpty() ? QString() : root.filePath(stored);
    if (!path.isEmpty())
        store->setValue("default_dir", path);
    MainWindow::checkDefaultDir(*store);
    QCOMPARE(store->value("default_dir").toString(), kept ? path : home.desktop());
}

// Compares each list in full, order included, then checks that a real editor offers the same
// entries. The shared parts are written once and joined, so a change to one of them reaches each
// list built from it.
void tst_MainWindow::vocabularyLists()
{
    MainWindow *window = m_firstStart.get();
    const QStringList keyCommon{"None", "Pressure Live", "X Live", "Y Live", "Pressure Latch", "X Latch", "Y Latch",
                                "X Increment", "Y Increment", "Foot On", "Foot Off", "Random", "Random Single"};
    const QStringList keysPressed{"Key 1 Pressed", "Key 2 Pressed", "Key 3 Pressed", "Key 4 Pressed",
                                  "Key 5 Pressed", "Key 6 Pressed", "Key 7 Pressed", "Key 8 Pressed",
                                  "Key 9 Pressed", "Key 0 Pressed", "Other Key Pressed"};
    const QStringList modlineOutputs{"Modline 1 Output", "Modline 2 Output", "Modline 3 Output",
                                     "Modline 4 Output", "Modline 5 Output", "Modline 6 Output"};
    const QStringList midi{"MIDI A", "MIDI B", "MIDI C", "MIDI D", "MIDI E", "MIDI F", "MIDI G", "MIDI H"};
    const QStringList oscInputs{"OSC A", "OSC B", "OSC C", "OSC D", "OSC E", "OSC F", "OSC G", "OSC H"};
    const QStringList hostedSources = keyCommon
        + QStringList{"Top", "Bottom", "Fast Trig", "Dbl Trig", "Long Trig", "Off Trig", "Fast Trig Latch",
                      "Dbl Trig Latch", "Long Trig Latch", "Pedal", "Nav Yx10 & Key"}
        + keysPressed + modlineOutputs + midi + oscInputs;
    // Standalone leaves out the top, bottom, fast, off and latch triggers and the MIDI and OSC
    // inputs, and adds "Init", which the hosted list does not have.
    const QStringList standaloneSources = keyCommon
        + QStringList{"Dbl Trig", "Long Trig", "Pedal", "Init", "Nav Yx10 & Key"} + keysPressed + modlineOutputs;
    const QStringList destinations{"None", "Note Set", "Note Live", "CC", "Bank", "Program", "Pitch Bend", "MMC",
                                   "OSC", "Aftertouch", "Poly Aftertouch", "Y Inc Set", "X Inc Set"};
    const QStringList curves{"Linear", "Sine", "Cosine", "Exponential", "Logarithmic", "Toggle"};
    const QStringList scales{"Random", "Major", "Natural Minor", "Harmonic Minor", "Dorian", "Phrygian", "Lydian",
                             "Mixolydian", "Locrian"};
    const QStringList hostedNavSources{"None", "Nav Y", "Nav Y Decade", "Nav Y Inc-Dec", "Nav N Foot On",
                                       "Nav S Foot On", "Nav N Foot Off", "Nav S Foot Off", "Nav N Trig",
                                       "Nav N Trig Fast", "Nav N Trig Dbl", "Nav N Trig Long", "Nav S Trig",
                                       "Nav S Trig Fast", "Nav S Trig Dbl", "Nav S Trig Long", "Pedal"};

    QCOMPARE(window->hostedSourceList, hostedSources);
    QCOMPARE(window->standaloneSourceList, standaloneSources);
    QCOMPARE(window->hostedNavSourceList, hostedNavSources + midi);
    const QStringList standaloneNavSources{"None", "Nav Y Inc-Dec", "Pedal", "Init"};
    QCOMPARE(window->standaloneNavSourceList, standaloneNavSources);
    QCOMPARE(window->hostedDestinationList, destinations);
    // Standalone keeps the first eight destinations, "None" to "MMC". This works only while the
    // hosted-only ones stay at the end of the list.
    QCOMPARE(window->standaloneDestinationList, destinations.mid(0, 8));
    const QStringList counters{"Counter Inc", "Counter Dec", "Counter Set"};
    QCOMPARE(window->hostedTableList, curves + counters + scales);
    QCOMPARE(window->standaloneTableList, curves + scales);
    QCOMPARE(window->hostedNavTableList, curves);
    const QStringList hostedDisplayModes{"None", "Always", "Once", "Initial/Return", "Immed Param"};
    QCOMPARE(window->hostedDisplayModeList, hostedDisplayModes);
    const QStringList standaloneDisplayModes{"None", "Always", "Initial/Return", "Immed Param"};
    QCOMPARE(window->standaloneDisplayModeList, standaloneDisplayModes);
    const QList<int> counts{int(window->hostedSourceList.size()), int(window->standaloneSourceList.size()),
                            int(window->hostedNavSourceList.size()), int(window->standaloneNavSourceList.size()),
                            int(window->hostedDestinationList.size()), int(window->standaloneDestinationList.size()),
                            int(window->hostedTableList.size()), int(window->standaloneTableList.size()),
                            int(window->hostedNavTableList.size()), int(window->hostedDisplayModeList.size()),
                            int(window->standaloneDisplayModeList.size())};
    // Literal sizes, to be updated whenever an entry is added or removed. The hosted sources add
    // up as 13 + 11 + 11 + 6 + 8 + 8 = 57, the standalone ones as 13 + 5 + 11 + 6 = 35, and the
    // hosted tables as 6 + 3 + 9 = 18.
    QCOMPARE(counts, QList<int>({57, 35, 25, 4, 13, 8, 18, 15, 6, 5, 4}));
    // The editors of the start mode offer the standalone lists.
    QComboBox *source = window->keys.at(0)->modline(0)->findChild<QComboBox *>(QStringLiteral("source"));
    // Ends the test if the box is not found by its object name, before the loop uses the pointer.
    QVERIFY(source);
    QStringList offered;
    for (int i = 0; i < source->count(); ++i)
        offered << source->itemText(i);
    QCOMPARE(offered, standaloneSources);
}

// Supplies main() with the application object that widgets need. The generated file is included
// below because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"

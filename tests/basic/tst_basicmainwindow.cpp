// The Basic Editor's main window: start-up, the form's global fields, the factory overlay, the
// window's keys, the message dialog and the whole edit-and-save path a user takes.
#include "basic/Mainwindow.h"
#include "basic/basicpreset.h"
#include "basic/key.h"
#include "basic/presetinterface.h"
#include "basic/sendbuttonstyles.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/basic/basictestenv.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalcloser.h"
#include "tests/support/scratchmount.h"
#include "ui_Mainwindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

using namespace basic;

// Runs the real main window against a scratch preset file and settings store. A test first shapes
// the file with writePresetFile(), if it needs to, and then builds the window, which reads the
// file and fills itself in its constructor. Edits go to the window's preset store, whose clean or
// dirty state shows in the style sheet of the save button; SAVE writes the file and REVERT returns
// to the saved state. init() and cleanup() put a ModalCloser around each test, because a message
// box would otherwise hold it up.
class tst_BasicMainWindow : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN looks for a static function of exactly this name and runs it before it creates
    // the application object, so the namespace is entered before Qt starts.
    // readOnlyHomeStartsWithTheSeedPresets() mounts its disk later in the run.
    static void initMain() { ScratchMount::enterOwnNamespace(); }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void startUpState();
    void firmwareAtStart_data();
    void firmwareAtStart();
    void versionLiteral_data();
    void versionLiteral();
    void defaultDir_data();
    void defaultDir();
    void recallFillsGlobalFields();
    void missingSensitivityIsStoredBack();
    void factoryOverlay_data();
    void factoryOverlay();
    void factoryThenCustomGivesStrongFocus();
    void returnOnBacklight();
    void escapeAndTabEndEdits();
    void sendButtonFollowsDirtyState();
    void messageDialog();
    void badValuesClampAndWriteBack();
    void unreadableFileIsReported();
    void readOnlyHomeStartsWithTheSeedPresets();
    void noContextMenus();
    void wheelAndToolTipFilter();
    void closeSendsNothing();
    void managersEndBeforePortList();
    void editAndSaveAsAUser();

private:
    // Closes the dialogs a test meets.
    std::unique_ptr<ModalCloser> m_closer;
    // Writes a preset file made from the seed after `change` has edited it. Call it before the
    // window is built, because a running window does not take up the new file by itself.
    void writePresetFile(const std::function<void(QVariantMap &)> &change);
};

void tst_BasicMainWindow::initTestCase()
{
    BasicTestEnv::setUp();
    // Like a release build without images, but for the one test that carries some.
    Q_CLEANUP_RESOURCE(other_firmware);
}

// QTest calls this before each test and before each row of a data-driven one, so neither files nor
// settings carry over. The closer is in place before the test builds its window, since the
// constructor itself may show a message.
void tst_BasicMainWindow::init()
{
    BasicTestEnv::reset();
    m_closer = std::make_unique<ModalCloser>();
}

// The test's window is a local variable and is gone by now, so the closer has covered its
// destruction too.
void tst_BasicMainWindow::cleanup()
{
    m_closer.reset();
}

void tst_BasicMainWindow::writePresetFile(const std::function<void(QVariantMap &)> &change)
{
    QVariantMap master;
    // Starting from the seed keeps the rest of the file valid, so a test sees the effect of its
    // own change alone. A failed QVERIFY leaves this helper, not the test that called it, though
    // the test is still marked as failed.
    QVERIFY(BasicPreset::fromJson(BasicTestEnv::readFile(BasicTestEnv::seedFilePath()), &master, nullptr));
    change(master);
    // The data folder may not exist yet, as no window has run since the reset.
    QDir().mkpath(BasicTestEnv::dataFolder());
    QVERIFY(BasicTestEnv::writeFile(BasicTestEnv::presetFilePath(), BasicPreset::toJson(master)));
}

// Pins the state of a first start with no stored presets: sizes, names, versions, hidden overlays
// and focus. Building the window is also what creates the preset file.
void tst_BasicMainWindow::startUpState()
{
    MainWindow window;
    window.setWindowTitle(QStringLiteral("Trevalon Basic Editor"));
    window.setFixedSize(window.size());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(995, 364));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Trevalon Basic Editor"));
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Orvanta Instruments"));
    // One byte for each part of the version: 3.0.2 becomes 03 00 02.
    QCOMPARE(window.appVersion, QByteArray::fromHex("030002"));
    QCOMPARE(window.appVersionSuffix, QString());
    QCOMPARE(window.appFirmwareVersion, QByteArray::fromHex("020003"));
    QCOMPARE(window.ui->update->text(), QStringLiteral("SAVE"));
    QCOMPARE(window.ui->connectedLabel->text(), QStringLiteral("NOT CONNECTED"));
    QCOMPARE(window.presetInterface->currentSlot, 0);
    QCOMPARE(window.keys.size(), 10);
    QCOMPARE(window.keys.at(9)->objectName(), QStringLiteral("10_Key"));
    // The key overlay and the factory label share one size, 855 of the window's 995 pixels in
    // width, while the window overlay covers the whole form.
    QCOMPARE(window.keyOverlay->size(), QSize(855, 354));
    QCOMPARE(window.factoryPresetLabel->size(), QSize(855, 354));
    QCOMPARE(window.windowOverlay->size(), QSize(995, 364));
    QCOMPARE(window.aboutPanel->pos(), QPoint(317, 82));
    QVERIFY(window.keyOverlay->isHidden());
    QVERIFY(window.windowOverlay->isHidden());
    QVERIFY(window.aboutPanel->isHidden());
    QVERIFY(!window.controllerConnected);
    QVERIFY(window.ui->noFocus->hasFocus());
    QCOMPARE(QFile::exists(BasicTestEnv::presetFilePath()), true);
    // A missing key would read as 0, so -1 shows that the window really stored it. The settings
    // object finds the right store through the two application names checked above.
    QCOMPARE(QSettings().value("lastPreset").toInt(), -1);
    // No message box came up during a normal first start.
    QCOMPARE(m_closer->closed(), 0);
}

// Each row gives the message boxes expected, in order, and how often the log line about a missing
// firmware is written. A build without images logs one line and shows no box; a folder with the
// wrong content shows two boxes and logs none.
void tst_BasicMainWindow::firmwareAtStart_data()
{
    QTest::addColumn<bool>("imageFolder");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("noFirmwareLines");
    QTest::newRow("a build without images") << false << QStringList() << 1;
    QTest::newRow("a build whose folder lacks the expected images")
        << true
        << QStringList(
               {"Error: Bootloader file not found!\n\nPlease re-install the Trevalon editor.",
                "Error: Firmware file not found!\n\nPlease re-install the Trevalon editor."})
        << 0;
}

void tst_BasicMainWindow::firmwareAtStart()
{
    QFETCH(bool, imageFolder);
    QFETCH(QStringList, boxes);
    QFETCH(int, noFirmwareLines);
    // Has to happen before the window is built, because the constructor looks for the images.
    if (imageFolder)
        Q_INIT_RESOURCE(other_firmware);
    // Declared outside the block so that the count outlives the log capture and the window.
    int lines = 0;
    {
        LogCapture log;
        MainWindow window;
        lines = log.matching(QStringLiteral("This build carries no controller firmware")).size();
        // This answers whether the folder is present, not whether its files are usable: it is true
        // in the second row although both images are reported as not found.
        QCOMPARE(window.deviceManager->firmwareCarried(), imageFolder);
    }
    // Taken out again ahead of the comparisons below, because a failed one returns at once and the
    // resource would stay for the later tests.
    Q_CLEANUP_RESOURCE(other_firmware);
    QCOMPARE(m_closer->texts(), boxes);
    QCOMPARE(lines, noFirmwareLines);
}

// The first three parts become bytes and a fourth becomes the suffix as text. Missing parts are
// not padded: "3.0" gives two bytes, not three.
void tst_BasicMainWindow::versionLiteral_data()
{
    QTest::addColumn<QString>("literal");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("three parts") << "3.0.2" << QByteArray::fromHex("030002") << QString();
    QTest::newRow("four parts") << "3.0.2.7" << QByteArray::fromHex("030002") << "7";
    QTest::newRow("two parts") << "3.0" << QByteArray::fromHex("0300") << QString();
}

void tst_BasicMainWindow::versionLiteral()
{
    QFETCH(QString, literal);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, suffix);
    QByteArray version;
    QString gotSuffix;
    MainWindow::parseVersion(literal, &version, &gotSuffix);
    QCOMPARE(version, bytes);
    QCOMPARE(gotSuffix, suffix);
}

// QTest runs this function before init(), so the folders made here have to outlive the reset
// there; the "ordinary folder" row depends on it.
void tst_BasicMainWindow::defaultDir_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("kept");
    const QString root = BasicTestEnv::root();
    QDir().mkpath(root + "/ordinary");
    QDir().mkpath(root + "/App.app/Contents/MacOS");
    BasicTestEnv::writeFile(root + "/afile", "x");
    QTest::newRow("absent") << QString() << false;
    QTest::newRow("deleted folder") << root + "/gone" << false;
    QTest::newRow("a file") << root + "/afile" << false;
    // This folder exists, so it is refused for lying inside an .app bundle and not for being
    // absent.
    QTest::newRow("inside a bundle") << root + "/App.app/Contents/MacOS" << false;
    QTest::newRow("ordinary folder") << root + "/ordinary" << true;
    // The store is a file the user may change: its text is logged short and on one line.
    QTest::newRow("100 KB of lines") << root + QStringLiteral("/line\n").repeated(20000) << false;
}

// Puts a value into the settings, lets checkDefaultDir() judge it and reads it back. A folder that
// passes is left as it was; the rest is replaced by the desktop folder.
void tst_BasicMainWindow::defaultDir()
{
    QFETCH(QString, stored);
    QFETCH(bool, kept);
    QSettings store;
    if (stored.isEmpty())
        store.remove("default_dir");
    else
        store.setValue("default_dir", stored);
    LogCapture log;
    MainWindow::checkDefaultDir(store);
    QCOMPARE(store.value("default_dir").toString(),
             kept ? stored : QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    QVERIFY(log.contains(QStringLiteral("Default file save location - pre: ")));
    // The longest stored value has over 120,000 characters and 20,000 line breaks, yet a logged
    // line must stay below 300 characters and hold no break.
    for (const QString &line : log.lines())
        QVERIFY2(line.size() < 300 && !line.contains(QLatin1Char('\n')),
                 qPrintable(line.left(300)));
}

// Channel, controller numbers and display name belong to a slot, while sensitivity and backlight
// sit beside the slots in the master map. The test changes both kinds and then picks the slot.
void tst_BasicMainWindow::recallFillsGlobalFields()
{
    writePresetFile([](QVariantMap &master) {
        QVariantMap slot = master.value("Preset_004").toMap();
        slot.insert("midiChannel", 7);
        slot.insert("navPadCC", 33);
        slot.insert("pedalCC", -1);
        slot.insert("displayName", "ROCK");
        master.insert("Preset_004", slot);
        master.insert("sensitivity", 2.55);
        master.insert("backlight", false);
    });
    MainWindow window;
    // The index of the box is the slot number, counted from 0, so index 4 recalls "Preset_004".
    window.ui->currentPreset->setCurrentIndex(4);
    QCOMPARE(window.presetInterface->currentSlot, 4);
    QCOMPARE(window.ui->midiChannel->value(), 7);
    QCOMPARE(window.ui->navPadCC->value(), 33);
    // The pedal field shows its lowest value, -1, as a word, so the text is compared and not the
    // number.
    QCOMPARE(window.ui->pedalCC->text(), QStringLiteral("off"));
    QCOMPARE(window.ui->displayName->text(), QStringLiteral("ROCK"));
    QCOMPARE(window.ui->sensitivity->value(), 2.55);
    QVERIFY(!window.ui->backlight->isChecked());
    // Recalled values written back unchanged keep the slot clean.
    QCOMPARE(window.ui->update->styleSheet(), window.sendButtonStyles->cleanStyleSheetWindows);
}

// Unlike recallFillsGlobalFields(), where the values come from the file, a default filled in for a
// missing one counts as an edit: it reaches the working map and the window starts with unsaved
// changes.
void tst_BasicMainWindow::missingSensitivityIsStoredBack()
{
    writePresetFile([](QVariantMap &master) { master.remove("sensitivity"); });
    MainWindow window; // the field showed 1.0 and now shows 0.5: the value is stored back
    QCOMPARE(window.ui->sensitivity->value(), 0.5);
    QCOMPARE(window.presetInterface->workingMasterMap.value("sensitivity").toDouble(), 0.5);
    QCOMPARE(window.ui->update->styleSheet(), window.sendButtonStyles->dirtyStyleSheetWindows);
}

// Whether a slot is a factory one hangs on the useFactory text. An empty or missing entry counts
// as factory and leaves nothing after the colon of the label; "No" and "None" both make the slot a
// custom one.
void tst_BasicMainWindow::factoryOverlay_data()
{
    QTest::addColumn<QVariant>("useFactory");
    QTest::addColumn<bool>("factory");
    QTest::addColumn<QString>("label");
    QTest::newRow("factory name") << QVariant("ElevenRack Control") << true << "Using Factory Preset: ElevenRack Control";
    QTest::newRow("empty") << QVariant(QString()) << true << "Using Factory Preset: ";
    QTest::newRow("absent") << QVariant() << true << "Using Factory Preset: ";
    QTest::newRow("No") << QVariant("No") << false << QString();
    QTest::newRow("None contains No") << QVariant("None") << false << QString();
}

// Recalls slot 1 with the given entry, checks overlay, label, fields and focus, and then returns
// to slot 0, which has to undo it.
void tst_BasicMainWindow::factoryOverlay()
{
    QFETCH(QVariant, useFactory);
    QFETCH(bool, factory);
    QFETCH(QString, label);
    writePresetFile([&](QVariantMap &master) {
        QVariantMap slot = master.value("Preset_001").toMap();
        // An invalid QVariant stands for the absent row and removes the entry, which is not the
        // same file as one with an empty string.
        if (useFactory.isValid())
            slot.insert("useFactory", useFactory);
        else
            slot.remove("useFactory");
        master.insert("Preset_001", slot);
    });
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.ui->currentPreset->setCurrentIndex(1);
    QCOMPARE(window.keyOverlay->isVisible(), factory);
    QCOMPARE(window.factoryPresetLabel->isVisible(), factory);
    // This flag follows the overlay: it is true while a factory slot is shown and false on a
    // custom one.
    QCOMPARE(window.customPresetAvailable, factory);
    // The casts give the list a common element type, since the fields are of different widget
    // classes. These five belong to the slot and are locked with it; sensitivity and the save
    // button below serve the whole file and stay usable.
    for (QWidget *w : {static_cast<QWidget *>(window.ui->midiChannel), static_cast<QWidget *>(window.ui->navPadCC),
                       static_cast<QWidget *>(window.ui->pedalCC), static_cast<QWidget *>(window.ui->displayName),
                       static_cast<QWidget *>(window.ui->displayNameLabel)})
        QCOMPARE(w->isEnabled(), !factory);
    QVERIFY(window.ui->sensitivity->isEnabled());
    QVERIFY(window.ui->update->isEnabled());
    if (factory) {
        QCOMPARE(window.factoryPresetLabel->text(), label);
        QVERIFY(window.ui->currentPreset->hasFocus());
        QCOMPARE(window.keys.at(0)->keyForm.noteNum->focusPolicy(), Qt::NoFocus);
    }
    // Slot 0 keeps the seed's custom setting, so the overlay has to go and the fields have to open
    // again.
    window.ui->currentPreset->setCurrentIndex(0);
    QVERIFY(!window.keyOverlay->isVisible());
    QVERIFY(window.ui->midiChannel->isEnabled());
}

void tst_BasicMainWindow::factoryThenCustomGivesStrongFocus()
{
    writePresetFile([](QVariantMap &master) {
        QVariantMap slot = master.value("Preset_002").toMap();
        slot.insert("useFactory", "Program Change");
        master.insert("Preset_002", slot);
    });
    MainWindow window;
    // Set to something unusual on purpose. The field ends with StrongFocus, which shows that
    // leaving a factory slot sets a fixed policy and does not bring back the one found before.
    window.keys.at(3)->keyForm.noteToggle->setFocusPolicy(Qt::TabFocus);
    window.ui->currentPreset->setCurrentIndex(2);
    window.ui->currentPreset->setCurrentIndex(0);
    Key *key = window.keys.at(3);
    for (QWidget *w : {static_cast<QWidget *>(key->keyForm.noteToggle), static_cast<QWidget *>(key->keyForm.noteNum),
                       static_cast<QWidget *>(key->keyForm.name)})
        QCOMPARE(w->focusPolicy(), Qt::StrongFocus);
    // The label is no input field, so the loop that opens the fields must leave it without focus.
    QCOMPARE(key->keyForm.instanceLabel->focusPolicy(), Qt::NoFocus);
}

// Return toggles the focused backlight box and the change goes to the working map at once. With
// the window overlay up, the same key must change nothing and merely move the focus away.
void tst_BasicMainWindow::returnOnBacklight()
{
    MainWindow window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    const bool before = window.ui->backlight->isChecked();
    window.ui->backlight->setFocus();
    QTest::keyClick(window.ui->backlight, Qt::Key_Return);
    QCOMPARE(window.ui->backlight->isChecked(), !before);
    QCOMPARE(window.presetInterface->workingMasterMap.value("backlight").toBool(), !before);
    QCOMPARE(window.ui->update->styleSheet(), window.sendButtonStyles->dirtyStyleSheetWindows);

    window.windowOverlay->show();
    window.ui->backlight->setFocus();
    QTest::keyClick(window.ui->backlight, Qt::Key_Return);
    // Still the value from the first press: a second toggle would have brought back `before`.
    QCOMPARE(window.ui->backlight->isChecked(), !before);
    QVERIFY(window.ui->noFocus->hasFocus());
}

void tst_BasicMainWindow::escapeAndTabEndEdits()
{
    // The key handler is protected in the window class; the using-declaration makes it callable
    // from the test without changing its behaviour.
    struct Handler : MainWindow
    {
        using MainWindow::keyPressEvent;
    };
    Handler window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        window.ui->midiChannel->setFocus();
        QTest::keyClick(window.ui->midiChannel, key);
        QVERIFY2(window.ui->noFocus->hasFocus(), qPrintable(QKeySequence(key).toString()));
    }
    // Qt moves the focus on Tab before a key handler sees it; when a Tab does reach the
    // window's handler, it ends the edit like the other keys.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    window.ui->displayName->setFocus();
    // Called directly, because a Tab sent as an event would be used up by Qt's focus handling
    // first.
    window.keyPressEvent(&tab);
    QVERIFY(window.ui->noFocus->hasFocus());
}

void tst_BasicMainWindow::sendButtonFollowsDirtyState()
{
    MainWindow window;
    // Two empty style sheets would make the comparisons below pass without showing anything, so
    // both are checked first.
    QVERIFY(!window.sendButtonStyles->dirtyStyleSheetWindows.isEmpty());
    QVERIFY(!window.sendButtonStyles->cleanStyleSheetWindows.isEmpty());
    QVERIFY(window.sendButtonStyles->dirtyStyleSheet != window.sendButtonStyles->dirtyStyleSheetWindows);
    window.ui->midiChannel->setValue(4);
    QCOMPARE(window.ui->update->styleSheet(), window.sendButtonStyles->dirtyStyleSheetWindows);
    QCOMPARE(window.ui->update->text(), QStringLiteral("SAVE"));
    // Going back to the saved channel makes the button clean again, so the state comes from
    // comparing with the saved values and not from a flag that an edit sets for good.
    window.ui->midiChannel->setValue(1);
    QCOMPARE(window.ui->update->styleSheet(), window.sendButtonStyles->cleanStyleSheetWindows);
}

// slotCreateDialog() does not return until the dialog is closed, so the dialog is examined from a
// timer that fires inside its event loop. The findings go into local variables and are compared
// after the call.
void tst_BasicMainWindow::messageDialog()
{
    MainWindow window;
    m_closer.reset(); // this test looks at the dialog itself
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QRect geometry;
    Qt::WindowFlags flags;
    QString text;
    QString button;
    bool modal = false;
    // Must be queued before the dialog opens. A QVERIFY that fails in here leaves just the lambda,
    // and nothing would then press the button.
    QTimer::singleShot(0, &window, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Read before the click, since the dialog may be gone once its button has been pressed.
        geometry = dialog->geometry();
        flags = dialog->windowFlags();
        modal = dialog->isModal();
        text = dialog->findChild<QLabel *>()->text();
        auto *ok = dialog->findChild<QPushButton *>();
        button = ok->text();
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    window.slotCreateDialog(QStringLiteral("Something went wrong"));
    QCOMPARE(text, QStringLiteral("Something went wrong"));
    QCOMPARE(button, QStringLiteral("Ok"));
    QVERIFY(modal);
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QCOMPARE(geometry.size(), QSize(400, 125));
    // The dialog sits in the middle of the window to within a pixel: (995 - 400) / 2 = 297.5 and
    // (364 - 125) / 2 = 119.5. The point is in window coordinates, hence the mapping to the
    // screen.
    QCOMPARE(geometry.topLeft(), window.mapToGlobal(QPoint(297, 120)));
}

// Follows values the fields cannot take from the file to the screen and back to the store. Channel
// 99 shows as 16 and channel 0 as 1, a note of -5 shows as 0, and text that holds a number is read
// as that number.
void tst_BasicMainWindow::badValuesClampAndWriteBack()
{
    writePresetFile([](QVariantMap &master) {
        QVariantMap slot = master.value("Preset_000").toMap();
        slot.insert("midiChannel", 99);
        slot.insert("displayName", "TOOLONG");
        slot.insert("1_key_noteNum", -5);
        slot.insert("2_key_noteNum", "40");
        slot.insert("navPadCC", "x");
        master.insert("Preset_000", slot);
        QVariantMap slot1 = master.value("Preset_001").toMap();
        slot1.insert("midiChannel", 0);
        master.insert("Preset_001", slot1);
    });
    MainWindow window;
    QCOMPARE(window.ui->midiChannel->value(), 16);
    QCOMPARE(window.ui->displayName->text(), QStringLiteral("TOOL"));
    QCOMPARE(window.keys.at(0)->keyForm.noteNum->value(), 0);
    QCOMPARE(window.keys.at(1)->keyForm.noteNum->value(), 40);
    // The first fill stores the global fields that changed; the tiles are connected only after it.
    const BasicPresetMap slot = window.presetInterface->workingCurrentPreset();
    QCOMPARE(slot.value("midiChannel").toInt(), 16);
    // The field shows "TOOL", but the store keeps the longer name: cutting the text on display is
    // not written back here.
    QCOMPARE(slot.value("displayName").toString(), QStringLiteral("TOOLONG"));
    QCOMPARE(slot.value("1_key_noteNum").toInt(), -5);
    QCOMPARE(slot.value("navPadCC").toInt(), 0);

    // What a recall writes back counts as unsaved, whether a global field or a tile limited it;
    // the send button is styled once per recall, after the last field is filled.
    QSignalSpy dirty(window.presetInterface, &PresetInterface::signalPresetDirty);
    // Switches to a slot and demands exactly one dirty signal, with the given state and the
    // matching button style. Clearing the spy first keeps earlier signals out of the count.
    const auto recall = [&](int slot, bool unsaved) {
        dirty.clear();
        window.ui->currentPreset->setCurrentIndex(slot);
        QCOMPARE(dirty.count(), 1);
        QCOMPARE(dirty.first().at(0).toBool(), unsaved);
        QCOMPARE(window.ui->update->styleSheet(),
                 unsaved ? window.sendButtonStyles->dirtyStyleSheetWindows
                         : window.sendButtonStyles->cleanStyleSheetWindows);
    };
    // Channel 0 in the file becomes 1 in the field and is stored, so the slot counts as unsaved
    // though nobody typed a thing.
    recall(1, true);
    QCOMPARE(window.ui->midiChannel->value(), 1);
    QCOMPARE(window.presetInterface->workingCurrentPreset().value("midiChannel").toInt(), 1);
    // Slots 0 and 1 hold unsaved values by now, yet slot 2 reads as saved: the state reported is
    // that of the slot on show.
    recall(2, false);
    recall(0, true); // now the tiles write their limited values back
    // Was still -5 after start-up, when the tiles were not yet connected; this second recall of
    // slot 0 stores the limited value.
    QCOMPARE(window.presetInterface->workingCurrentPreset().value("1_key_noteNum").toInt(), 0);
}

// A file that breaks off in the middle is reported once, with its path, and is left byte for byte
// as it was: neither the seed nor a default takes its place on disk.
void tst_BasicMainWindow::unreadableFileIsReported()
{
    QDir().mkpath(BasicTestEnv::dataFolder());
    QVERIFY(BasicTestEnv::writeFile(BasicTestEnv::presetFilePath(), "{\"Preset_000\": {"));
    MainWindow window;
    QCOMPARE(m_closer->closed(), 1);
    QVERIFY(m_closer->texts().last().contains(BasicTestEnv::presetFilePath()));
    QCOMPARE(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()), QByteArray("{\"Preset_000\": {"));
}

// Takes a picture of the scratch tree, makes the tree read-only, starts a window, edits and saves,
// and then shows that the tree is unchanged. It is skipped where no such mount can be made.
void tst_BasicMainWindow::readOnlyHomeStartsWithTheSeedPresets()
{
    QString why;
    if (!ScratchMount::available(&why))
        QSKIP(qPrintable(QStringLiteral("no read-only disk can be mounted here: ") + why));
    // A new user whose home cannot be written: no data folder yet.
    const QString organisation = QFileInfo(BasicTestEnv::dataFolder()).absolutePath();
    // This is the parent of the data folder, so the window finds neither of the two and would have
    // to create both.
    QVERIFY(QDir(organisation).removeRecursively());
    // Lists path and size of each entry, hidden ones included. The list is sorted because a
    // directory iterator promises no order, and the two lists are compared as they stand.
    const auto everyFile = [] {
        QStringList files;
        QDirIterator it(BasicTestEnv::root(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files << path + QLatin1Char(' ') + QString::number(QFileInfo(path).size());
        }
        files.sort();
        return files;
    };
    const QStringList before = everyFile();
    // Declared outside the inner block so that the window is built, used and destroyed while the
    // disk is still read-only, and the mount is released afterwards.
    ScratchMount mount;
    QVERIFY2(mount.readOnly(BasicTestEnv::root(), &why), qPrintable(why));
    {
        MainWindow window;
        // Told once, with the folder and the system's reason.
        QCOMPARE(m_closer->closed(), 1);
        QVERIFY2(m_closer->texts().first().contains(BasicTestEnv::dataFolder()), qPrintable(m_closer->texts().first()));
        QVERIFY2(m_closer->texts().first().contains(QStringLiteral("Read-only file system")),
                 qPrintable(m_closer->texts().first()));
        // The seed's presets are shown.
        QVariantMap seed;
        QVERIFY(BasicPreset::fromJson(BasicTestEnv::readFile(BasicTestEnv::seedFilePath()), &seed, nullptr));
        // The saved state equals the seed although no file could be written, so the window has
        // something to compare edits with.
        QCOMPARE(window.presetInterface->savedMasterMap, seed);
        QCOMPARE(window.ui->displayName->text(),
                 seed.value(QStringLiteral("Preset_000")).toMap().value(QStringLiteral("displayName")).toString());
        // A save says nothing more and writes nothing.
        window.ui->midiChannel->setValue(window.ui->midiChannel->value() % 16 + 1);
        // The channel has just moved to another valid one, for example 3 to 4 or 16 to 1, so there
        // is something to save. The count stays at 1, because the trouble was already reported at
        // the start.
        QTest::mouseClick(window.ui->update, Qt::LeftButton);
        QCOMPARE(m_closer->closed(), 1);
    }
    QVERIFY2(mount.release(&why), qPrintable(why));
    QCOMPARE(everyFile(), before);
    // Puts back the folder removed above, so the tests that follow find the layout they expect.
    QVERIFY(QDir().mkpath(BasicTestEnv::dataFolder()));
}

// Covers children at each depth. Qt's default policy is another one, so a widget added to the form
// fails here until it gets NoContextMenu.
void tst_BasicMainWindow::noContextMenus()
{
    MainWindow window;
    for (QWidget *w : window.findChildren<QWidget *>())
        QVERIFY2(w->contextMenuPolicy() == Qt::NoContextMenu, qPrintable(w->objectName()));
}

void tst_BasicMainWindow::wheelAndToolTipFilter()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSpinBox *channel = window.ui->midiChannel;
    const int before = channel->value();
    // An angle of 120 is one notch of a common mouse wheel, enough to step a spin box that accepts
    // the event.
    QWheelEvent wheel(QPointF(5, 5), channel->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QVERIFY(!channel->underMouse());
    // Sent through the application so that the event filters see it before the spin box does; the
    // pointer is not over the box, and the value must not move.
    QCoreApplication::sendEvent(channel, &wheel);
    QCOMPARE(channel->value(), before);

    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), window.ui->sensitivity->mapToGlobal(QPoint(2, 2)));
    window.scrollFilter.showToolTips = false;
    // True from an event filter means the event stops there, so the tip is not shown; false lets
    // it through to the widget.
    QVERIFY(window.scrollFilter.eventFilter(window.ui->sensitivity, &tip));
    window.scrollFilter.showToolTips = true;
    QVERIFY(!window.scrollFilter.eventFilter(window.ui->sensitivity, &tip));
}

void tst_BasicMainWindow::closeSendsNothing()
{
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QByteArray before = BasicTestEnv::readFile(BasicTestEnv::presetFilePath());
    window.ui->midiChannel->setValue(3); // unsaved
    // Has to be announced before the close. QTest also fails the test if the message never comes,
    // so this line checks the log as well as silencing it.
    QTest::ignoreMessage(QtDebugMsg, "closing...");
    // close() gives true when the window accepts it, so unsaved edits do not hold it back; the
    // file comparison below shows that they are not saved behind the user's back either.
    QVERIFY(window.close());
    QCOMPARE(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()), before);
}

// The MIDI managers hold the port list: they must be gone before it is, and it before the
// window's other children.
void tst_BasicMainWindow::managersEndBeforePortList()
{
    // Held by a pointer so that the test can end the window itself and look at the result
    // afterwards.
    auto window = std::make_unique<MainWindow>();
    QStringList ended;
    const auto record = [&](QObject *object, const QString &name) {
        // The test object is the context, so the connection outlives the window. The name is
        // copied into the lambda, while the list is shared by reference to collect the order.
        connect(object, &QObject::destroyed, this, [&ended, name] { ended << name; });
    };
    record(window->deviceManager, QStringLiteral("device manager"));
    record(window->thruManager, QStringLiteral("THRU manager"));
    record(window->ports, QStringLiteral("port list"));
    record(window->presetInterface, QStringLiteral("preset store"));
    window.reset();
    QCOMPARE(ended, QStringList({"device manager", "THRU manager", "port list", "preset store"}));
}

// Goes the whole way with mouse and keys: choose a slot, edit a tile, save, read the file back,
// edit again and revert. It ties together the tile's translation, the store, the file and the
// button state, which the other tests look at one by one.
void tst_BasicMainWindow::editAndSaveAsAUser()
{
    MainWindow window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // Choose "Slot 3".
    window.ui->currentPreset->setFocus();
    QTest::keyClick(window.ui->currentPreset, Qt::Key_Down);
    QTest::keyClick(window.ui->currentPreset, Qt::Key_Down);
    QCOMPARE(window.ui->currentPreset->currentText(), QStringLiteral("Slot 3"));
    // The names count from 1 and the slots from 0, so "Slot 3" is slot 2 and "Preset_002" in the
    // file.
    QCOMPARE(window.presetInterface->currentSlot, 2);

    // On key 2: click " X/Y", set X CC to "off", type a name.
    Key *key = window.keys.at(1);
    QCheckBox *xy = key->keyForm.sourceXY;
    // Clicked near the left edge, because a check box reacts on its indicator and label and not
    // over its whole width; the middle could miss.
    QTest::mouseClick(xy, Qt::LeftButton, Qt::NoModifier, QPoint(6, xy->height() / 2));
    QVERIFY(xy->isChecked());
    QCOMPARE(key->keyForm.sourcesParams->currentIndex(), 3);
    QSpinBox *xCC = key->keyForm.xyXCC;
    xCC->setFocus();
    // Selects the old number so that the typed text replaces it and does not join it.
    QTest::keyClick(xCC, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(xCC, "-1");
    QCOMPARE(xCC->text(), QStringLiteral("off"));
    // Reaching "off" ends the edit by itself: no Return was pressed, yet the focus has left the
    // box.
    QVERIFY(key->keyForm.noFocus->hasFocus());
    QTest::keyClicks(key->keyForm.name, "LEAD");
    QCOMPARE(window.ui->update->styleSheet(), window.sendButtonStyles->dirtyStyleSheetWindows);

    // Press SAVE.
    QTest::mouseClick(window.ui->update, Qt::LeftButton);
    QCOMPARE(window.ui->update->styleSheet(), window.sendButtonStyles->cleanStyleSheetWindows);
    QVariantMap onDisk;
    QVERIFY(BasicPreset::fromJson(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()), &onDisk, nullptr));
    const QVariantMap slot = onDisk.value("Preset_002").toMap();
    QCOMPARE(slot.value("2_key_source").toString(), QStringLiteral("sourceXY"));
    // The X axis is off, so its source is "None", but the destination CC and the number -1 are
    // still written, as in the "xy, x off" row of the tile's own test.
    QCOMPARE(slot.value("2_key_modline_source").toString(), QStringLiteral("None"));
    QCOMPARE(slot.value("2_key_modline2_source").toString(), QStringLiteral("Y_Live"));
    QCOMPARE(slot.value("2_key_modline_destination").toString(), QStringLiteral("CC"));
    QCOMPARE(slot.value("2_key_modline2_destination").toString(), QStringLiteral("CC"));
    QCOMPARE(slot.value("2_key_modline_cc").toInt(), -1);
    QCOMPARE(slot.value("2_key_name").toString(), QStringLiteral("LEAD"));
    // Saving one slot must leave the others alone: slot 0 still equals the built-in default.
    QCOMPARE(onDisk.value("Preset_000"), QVariant(BasicPreset::defaultPreset()));

    // Another edit, then REVERT brings the saved state back.
    QTest::mouseClick(key->keyForm.sourcePressure, Qt::LeftButton, Qt::NoModifier, QPoint(6, 8));
    QVERIFY(key->keyForm.sourcePressure->isChecked());
    QCOMPARE(window.ui->update->styleSheet(), window.sendButtonStyles->dirtyStyleSheetWindows);
    // Revert goes back to the state of the last save, not to the state at start-up, so the X/Y
    // source chosen in this test returns.
    QTest::mouseClick(window.ui->revert, Qt::LeftButton);
    QVERIFY(xy->isChecked());
    QVERIFY(!key->keyForm.sourcePressure->isChecked());
    QCOMPARE(xCC->value(), -1);
    QCOMPARE(window.ui->update->styleSheet(), window.sendButtonStyles->cleanStyleSheetWindows);
    // The derived row has to return with the fields; otherwise the tile would show X/Y while the
    // store still held the pressure row.
    QCOMPARE(window.presetInterface->workingCurrentPreset().value("2_key_modline2_source").toString(),
             QStringLiteral("Y_Live"));
}

QTEST_MAIN(tst_BasicMainWindow)
#include "tst_basicmainwindow.moc"

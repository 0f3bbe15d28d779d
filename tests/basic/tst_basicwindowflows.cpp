// The Basic Editor window's flows that come from its menus and from the controller connection,
// driven through the window's own slots: indicator, send button, firmware answers, MIDI THRU
// lists, About panel, menus and overlay, tool tips, factory choice, copy and paste, export and
// import of single presets.
#include "basic/Mainwindow.h"
#include "basic/basicpreset.h"
#include "basic/copypastehandler.h"
#include "basic/key.h"
#include "basic/presetinterface.h"
#include "basic/sysexcomposer.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"
#include "device/zel_ports.h"
#include "tests/device/managerstate.h"
#include "tests/basic/basictestenv.h"
#include "tests/support/launchrecorder.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalcloser.h"
#include "ui_Mainwindow.h"
#include "ui_aboutform.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using namespace basic;

// Drives a real MainWindow through its own slots and widgets, then checks labels, stored settings,
// files and recorded dialogs. init() gives a test function, and each of its data rows, a new
// window whose launcher, address opener and confirm question are replaced by recorders held here.
// A test therefore sees what the window asked for without a program starting or a browser opening.
class tst_BasicWindowFlows : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs the private slots as tests in the order they are declared. initTestCase(),
    // init() and cleanup() are called around them by name, and a slot ending in _data supplies the
    // rows for its namesake, so a helper must stay out of this section.
    void initTestCase();
    void init();
    void cleanup();
    void connectionState();
    void firmwareMismatchOpensUpdate();
    void bootloaderAnswer();
    void updateDialogClosed_data();
    void updateDialogClosed();
    void quitWithTheUpdateWindowShowingDoneStartsNothing();
    void busyPortReportedOnce();
    void returningControllerCompletesUpdate();
    void thruList();
    void thruChoiceWaitsForConnection();
    void sendButtonBusyWhileDownloading();
    void aboutPanelTexts();
    void menuBar();
    void overlayDisablesAndRestores();
    void forceUpdateWithoutController();
    void toolTipsSwitch();
    void factoryChoiceFromMenu();
    void copyAndPaste();
    void pasteReconcilesClipboard();
    void exportAndImport();
    void importReconciles_data();
    void importReconciles();
    void importOfBadFileKeepsSlot();
    void exportFailureIsReported();
    void documentationOpensAddress();

private:
    // Deals with the message dialogs the window opens. Tests read closed() as a running count and
    // texts().last() as the newest message, so they compare against a count taken earlier or a
    // known total.
    std::unique_ptr<ModalCloser> m_closer;
    std::unique_ptr<MainWindow> m_window;
    // Not owned: startWindow() moves the recorder into the window, which destroys it. The pointer
    // is good only while that window lives.
    LaunchRecorder *m_launcher = nullptr;
    // Grows for as long as the test object lives, as startWindow() does not empty it. The count of
    // 1 in documentationOpensAddress() holds only while no earlier test opens an address.
    QList<QUrl> m_urls;
    // Also kept from one test to the next. bootloaderAnswer() begins by expecting it empty, so a
    // test that raises a confirm question has to come after it or clear the list.
    QStringList m_questions;
    // The reply to the window's confirm question; true stands for OK.
    bool m_answer = true;
    bool m_urlOpens = true; // whether the desktop opens what it is handed
    QAction *action(const QString &text) const;
    void startWindow();
};

void tst_BasicWindowFlows::initTestCase()
{
    BasicTestEnv::setUp();
}

void tst_BasicWindowFlows::init()
{
    BasicTestEnv::reset();
    startWindow();
}

// Builds the window and its recorders without resetting the environment. That is why it is
// separate from init(): toolTipsSwitch() calls it a second time to see what a new window reads
// from the stored settings.
void tst_BasicWindowFlows::startWindow()
{
    // The closer exists before the window, so it is already in place for a dialog that opens while
    // the window is being built.
    m_closer = std::make_unique<ModalCloser>();
    m_window = std::make_unique<MainWindow>();
    auto launcher = std::make_unique<LaunchRecorder>();
    // The plain pointer has to be taken before the move below, which leaves the local unique_ptr
    // empty.
    m_launcher = launcher.get();
    m_window->launcher = std::move(launcher);
    // Both lambdas keep a pointer to the test object, which outlives the window. They read
    // m_urlOpens and m_answer at call time, so a test can change the outcome halfway through.
    m_window->openUrl = [this](const QUrl &url) {
        m_urls << url;
        return m_urlOpens;
    };
    m_window->confirm = [this](const QString &text) {
        m_questions << text;
        return m_answer;
    };
    // documentationOpensAddress() turns this off, and the member outlives that test's window.
    m_urlOpens = true;
    m_window->show();
    m_window->activateWindow();
    // Simulated shortcuts such as Ctrl+Shift+C only reach the actions of an active window, so
    // tests must not begin before the window has become active.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The ports of this machine are not this test's business.
    m_window->ports->pollTimer()->stop();
}

// Reverse order of startWindow(): the window goes first, while the closer can still deal with a
// dialog opened during its destruction.
void tst_BasicWindowFlows::cleanup()
{
    m_window.reset();
    m_closer.reset();
}

// Finds a menu entry by its text in the current window. After the window has been rebuilt, an
// action fetched earlier must be looked up again.
QAction *tst_BasicWindowFlows::action(const QString &text) const
{
    return BasicTestEnv::menuAction(m_window->menuBar, text);
}

void tst_BasicWindowFlows::connectionState()
{
    MainWindow &w = *m_window;
    QSignalSpy packets(w.composer, &SysExComposer::signalSendSysEx);
    // A port with a foreign name is no controller: the label stays as it was and no dialog
    // appears, so no failed opening is reported for it.
    w.slotMIDIPortChange("Some Synth", ZEL_Ports::In, ZEL_Ports::Connect, 3);
    QCOMPARE(w.ui->connectedLabel->text(), QStringLiteral("NOT CONNECTED"));
    QCOMPARE(m_closer->closed(), 0);
    w.slotConnected(true);
    // The spy counts from its creation on and is not cleared, so the second connection at the end
    // brings the total to 5 + 5 = 10.
    QCOMPARE(packets.count(), 5);
    QCOMPARE(w.ui->connectedLabel->text(), QStringLiteral("CONNECTED"));
    QVERIFY(w.ui->connectedLabel->styleSheet().contains("rgba(0,200,0,255)"));
    QCOMPARE(w.ui->update->text(), QStringLiteral("SAVE + SEND"));
    QVERIFY(w.presetInterface->deviceConnected);
    QVERIFY(w.controllerConnected);
    QVERIFY(w.aboutUi->fwInfo->text().startsWith("Device Bootloader Version: "));
    w.slotConnected(false);
    QCOMPARE(w.ui->connectedLabel->text(), QStringLiteral("NOT CONNECTED"));
    QVERIFY(w.ui->connectedLabel->styleSheet().contains("rgba(200,0,0,255)"));
    QCOMPARE(w.ui->update->text(), QStringLiteral("SAVE"));
    QVERIFY(!w.presetInterface->deviceConnected);
    w.slotConnected(true); // every connection sends the packets again
    QCOMPARE(packets.count(), 10);
}

void tst_BasicWindowFlows::firmwareMismatchOpensUpdate()
{
    MainWindow &w = *m_window;
    // The flag says whether the firmware matches. With true the update window stays shut; only the
    // call with false changes the label and opens it.
    w.slotFirmwareDetected(w.deviceManager, true);
    QVERIFY(!w.fwUpdateWindow->isVisible());
    w.slotFirmwareDetected(w.deviceManager, false);
    QCOMPARE(w.ui->connectedLabel->text(), QStringLiteral("FIRMWARE OUT OF DATE"));
    QVERIFY(w.ui->connectedLabel->styleSheet().contains("6pt"));
    QVERIFY(w.fwUpdateWindow->isVisible());
    // The console text is taken from whichever kind of text widget the update window holds. If it
    // holds neither, the string stays empty and the check below fails.
    QString console;
    if (auto *plain = w.fwUpdateWindow->findChild<QPlainTextEdit *>())
        console = plain->toPlainText();
    else if (auto *rich = w.fwUpdateWindow->findChild<QTextEdit *>())
        console = rich->toPlainText();
    // Both versions read 0.0.0 because no controller has reported its own in this test.
    QVERIFY2(console.contains("Device Bootloader Version: 0.0.0") && console.contains("Device Firmware Version: 0.0.0"),
             qPrintable(console));
    QCOMPARE(w.ui->update->text(), QStringLiteral("SAVE")); // the connection state is unchanged
}

void tst_BasicWindowFlows::bootloaderAnswer()
{
    MainWindow &w = *m_window;
    // The two calls split the flow: true only changes the label, while false raises the question.
    // Comparing the whole list afterwards proves that it was asked exactly once.
    w.slotBootloaderMode(true);
    QCOMPARE(w.ui->connectedLabel->text(), QStringLiteral("BOOTLOADER"));
    QVERIFY(m_questions.isEmpty());
    w.slotBootloaderMode(false);
    QCOMPARE(m_questions, QStringList{"Your device is in bootloader mode. Click OK to attempt a firmware update."});
    // OK with the controller's output closed: nothing more happens.
    QVERIFY(!w.fwUpdateWindow->isVisible());
    QVERIFY(!w.forcedUpdatePending);
    QCOMPARE(w.ui->connectedLabel->text(), QStringLiteral("BOOTLOADER"));
}

void tst_BasicWindowFlows::updateDialogClosed_data()
{
    QTest::addColumn<bool>("success");
    QTest::newRow("success") << true;
    QTest::newRow("failure") << false;
}

void tst_BasicWindowFlows::updateDialogClosed()
{
    QFETCH(bool, success);
    MainWindow &w = *m_window;
    // Puts the window into its covered state, with the overlay up and the menu actions off, so
    // that the checks below prove that closing the update dialog undoes both, after a success and
    // after a failure.
    w.windowOverlay->show();
    w.slotEnableDisableMenu();
    // Polling is switched on by hand; otherwise the failure row's check that it is off would pass
    // without the slot doing anything.
    MidiDeviceManagerState::setPollingStatus(*w.deviceManager, true);
    // A success relaunches the program: this run ends first, its window gone, and only then does
    // the new copy start and the event loop end.
    LogCapture log;
    bool endedBeforeStart = false;
    // Runs at the moment the launcher is told to start the new copy. It requires one "closing..."
    // line, a hidden window and no quit yet, which fixes the order: close, start, quit. It holds
    // locals by reference, so it must not be called after this function returns.
    m_launcher->atStart = [&] {
        endedBeforeStart = log.count(QStringLiteral("closing...")) == 1 && !w.isVisible()
                           && m_launcher->quits == 0;
    };
    w.slotFwUpdateSuccessCloseDialog(success);
    QCOMPARE(m_launcher->starts.size(), success ? 1 : 0);
    QCOMPARE(m_launcher->quits, success ? 1 : 0);
    // In the failure row nothing is started, so the flag keeps its initial false and equals
    // success there too.
    QCOMPARE(endedBeforeStart, success);
    // After a success the button has its connected text even though slotConnected() was not called
    // here.
    QCOMPARE(w.ui->update->text(), success ? QStringLiteral("SAVE + SEND") : QStringLiteral("SAVE"));
    QVERIFY(!w.windowOverlay->isVisible());
    QVERIFY(w.copyPresetAction->isEnabled());
    if (!success) {
        QVERIFY(!w.deviceManager->pollingStatus());
        QVERIFY(w.ui->connectedLabel->styleSheet().contains("rgba(200,0,0,255)"));
        return;
    }
    // The window's close that the end of the event loop brings, and a second close of the update
    // window, find nothing left to do.
    QVERIFY(w.close());
    w.slotFwUpdateSuccessCloseDialog(true);
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);
    QCOMPARE(m_launcher->starts.size(), 1);
    QCOMPARE(m_launcher->quits, 1);
}

// The update went well and its window still shows "Done" when the program is asked to quit: Qt
// closes every window that shows, a modal one first (the update window here, so that the order
// is known). The user asked to quit: the run ends once and no new copy starts.
void tst_BasicWindowFlows::quitWithTheUpdateWindowShowingDoneStartsNothing()
{
    MainWindow &w = *m_window;
    w.fwUpdateWindow->setWindowModality(Qt::ApplicationModal);
    w.fwUpdateWindow->show();
    // Reports a finished update but leaves the window open, which is the state the quit has to
    // deal with.
    w.fwUpdateWindow->slotFwUpdateComplete(true);
    QVERIFY(w.fwUpdateWindow->isVisible());

    LogCapture log;
    // A quit() before exec() has no effect, so the zero timer delays it until the loop runs. The
    // second call checks that asking twice still ends the run once.
    QTimer::singleShot(0, qApp, [] {
        QCoreApplication::quit();
        QCoreApplication::quit();
    });
    // Should the quit not end the event loop, this does, and the test fails.
    QTimer deadline;
    // exit(-1) makes exec() return -1 instead of 0, so a quit that gets stuck shows up as a failed
    // comparison after 30 seconds rather than as a hanging test.
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, qApp, [] { QCoreApplication::exit(-1); });
    deadline.start(30000);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(m_launcher->starts.isEmpty());
    // One quit with no start tells this apart from the relaunch in updateDialogClosed(), where a
    // success gives one of each.
    QCOMPARE(m_launcher->quits, 1);
    QCOMPARE(log.count(QStringLiteral("closing...")), 1);
    QVERIFY(!w.isVisible());
    QVERIFY(!w.fwUpdateWindow->isVisible());
}

void tst_BasicWindowFlows::busyPortReportedOnce()
{
    MainWindow &w = *m_window;
    // Index 999 cannot be opened: the dialog names the port, once, until the port goes away.
    w.slotMIDIPortChange("Trevalon Control Surface", ZEL_Ports::In, ZEL_Ports::Connect, 999);
    // The label shows that the port was recognised by its name, even though opening it then fails.
    QCOMPARE(w.ui->connectedLabel->text(), QStringLiteral("DETECTED"));
    // One byte per part of the version: 02 00 03 is the 2.0.3 that the About panel shows.
    QCOMPARE(w.deviceManager->expectedFirmwareVersion(), QByteArray::fromHex("020003"));
    QCOMPARE(m_closer->closed(), 1);
    // With the reason (here no server runs, so the port list finds no port of that name to open),
    // never that another program holds the port.
    QCOMPARE(m_closer->texts().last(),
             QStringLiteral("ERROR: MIDI input port \"Trevalon Control Surface\"\ncould not be opened:\n"
                            "the port is not there"));
    // Five rounds of two events make ten more failures for the same input port, and the dialog
    // count must stay at 1.
    for (int i = 0; i < 5; ++i) {
        w.slotMIDIPortChange("Trevalon Control Surface", ZEL_Ports::In, ZEL_Ports::Connect, 999);
        w.slotMIDIPortChange("Trevalon Control Surface", ZEL_Ports::In, ZEL_Ports::Changed, 999);
    }
    QCOMPARE(m_closer->closed(), 1);
    // Input and output are remembered separately, so the first failure of the output port gets its
    // own dialog although the input of the same name was already reported.
    w.slotMIDIPortChange("Trevalon Control Surface", ZEL_Ports::Out, ZEL_Ports::Connect, 999);
    QCOMPARE(m_closer->closed(), 2);
    QVERIFY(m_closer->texts().last().startsWith("ERROR: MIDI output port \"Trevalon Control Surface\""));
    // The disconnect makes the window forget the reported failure, so the next failed opening
    // counts as new and brings the third dialog.
    w.slotMIDIPortChange("Trevalon Control Surface", ZEL_Ports::In, ZEL_Ports::Disconnect, 999);
    w.slotMIDIPortChange("Trevalon Control Surface", ZEL_Ports::In, ZEL_Ports::Connect, 999);
    QCOMPARE(m_closer->closed(), 3);
}

void tst_BasicWindowFlows::returningControllerCompletesUpdate()
{
    MainWindow &w = *m_window;
    // Waiting for the restart after the firmware image: only the current firmware's port
    // completes the update, before its opening is tried.
    MidiDeviceManagerState::setFirmwareUpdateState(*w.deviceManager,
                                                   MidiDeviceManager::FwWaitReboot);
    // The bootloader's port carries another name and must leave the state waiting; taking it for
    // the restarted controller would end the update too early.
    w.slotMIDIPortChange("Trevalon Bootloader", ZEL_Ports::In, ZEL_Ports::Connect, 998);
    QCOMPARE(w.deviceManager->firmwareUpdateState(), int(MidiDeviceManager::FwWaitReboot));
    w.slotMIDIPortChange("Trevalon Control Surface", ZEL_Ports::In, ZEL_Ports::Connect, 999);
    QCOMPARE(w.deviceManager->firmwareUpdateState(), int(MidiDeviceManager::FwComplete));
    QCOMPARE(w.ui->connectedLabel->text(), QStringLiteral("DETECTED"));
    // The state was forced by hand, so it is put back before cleanup() destroys the window.
    MidiDeviceManagerState::setFirmwareUpdateState(*w.deviceManager, MidiDeviceManager::FwIdle);
}

void tst_BasicWindowFlows::thruList()
{
    MainWindow &w = *m_window;
    QComboBox *thru = w.ui->midi_thru;
    w.slotMIDIPortChange("Trevalon Expander", ZEL_Ports::Out, ZEL_Ports::Connect, 1);
    w.slotMIDIPortChange("Some Synth", ZEL_Ports::Out, ZEL_Ports::Connect, 2);
    // An input port of the same name adds no entry, as the list offers outputs only. The count is
    // "None" plus two outputs, which makes 3.
    w.slotMIDIPortChange("Some Synth", ZEL_Ports::In, ZEL_Ports::Connect, 2);
    QCOMPARE(thru->count(), 3);
    QCOMPARE(thru->itemText(1), QStringLiteral("Trevalon Expander"));
    // Selects "Some Synth" before its port goes away, so the removal is tested on the current
    // entry and not just on an idle one.
    thru->setCurrentIndex(2);
    w.slotMIDIPortChange("Some Synth", ZEL_Ports::Out, ZEL_Ports::Disconnect, 2);
    QCOMPARE(thru->count(), 2);
    QCOMPARE(thru->findText("Some Synth"), -1);
    // Clearing keeps the fixed first entry: the list goes from 2 entries to 1, and "None" stays at
    // index 0.
    w.slotClearMIDIThruDropdown();
    QCOMPARE(thru->count(), 1);
    QCOMPARE(thru->itemText(0), QStringLiteral("None"));
}

void tst_BasicWindowFlows::thruChoiceWaitsForConnection()
{
    MainWindow &w = *m_window;
    QSettings().setValue("midi_thru_port", "Some Synth");
    w.slotMIDIPortChange("Some Synth", ZEL_Ports::Out, ZEL_Ports::Connect, 2);
    // The stored port is selected half a second later; nothing opens while not connected.
    QTRY_COMPARE_WITH_TIMEOUT(w.ui->midi_thru->currentText(), QStringLiteral("Some Synth"), 5000);
    QVERIFY(!w.thruManager->isOutputOpen());
    // Going back to "None" while not connected must not overwrite the stored choice, or the user's
    // port would be lost before a controller is there to use it.
    w.ui->midi_thru->setCurrentIndex(0);
    w.slotUpdateMIDIThru();
    QCOMPARE(QSettings().value("midi_thru_port").toString(), QStringLiteral("Some Synth"));
}

void tst_BasicWindowFlows::sendButtonBusyWhileDownloading()
{
    MainWindow &w = *m_window;
    QSignalSpy dirty(w.presetInterface, &PresetInterface::signalPresetDirty);
    // Takes the button's click away, as during a download. The click that follows must be
    // swallowed, not saved later: the count after reconnecting is 1, not 2.
    w.slotDisconnectUpdate();
    QTest::mouseClick(w.ui->update, Qt::LeftButton);
    QCOMPARE(dirty.count(), 0);
    w.slotConnectUpdate();
    w.slotConnectUpdate(); // reconnecting twice still saves once per click
    QTest::mouseClick(w.ui->update, Qt::LeftButton);
    QCOMPARE(dirty.count(), 1);
}

void tst_BasicWindowFlows::aboutPanelTexts()
{
    MainWindow &w = *m_window;
    QCOMPARE(w.aboutUi->aboutTitle->text(), QStringLiteral("Trevalon Basic Editor v3.0.2"));
    // The text is appFirmwareVersionString(), which ends in two line breaks, followed by the
    // device part. connectionState() sees that second part replaced once a controller is there.
    QCOMPARE(w.aboutUi->fwInfo->text(), QStringLiteral("Application Firmware Version: 2.0.3\n\nDevice Not Connected"));
    QCOMPARE(w.appFirmwareVersionString(), QStringLiteral("Application Firmware Version: 2.0.3\n\n"));
    action("About Trevalon Editor")->trigger();
    QVERIFY(w.windowOverlay->isVisible());
    QVERIFY(w.aboutPanel->isVisible());
    QTest::mouseClick(w.aboutUi->ok, Qt::LeftButton);
    QVERIFY(!w.aboutPanel->isVisible());
    QVERIFY(!w.windowOverlay->isVisible());
    w.slotOpenTroubleshooting();
    QVERIFY(w.troubleshootWindow->isVisible());
    // Hidden again first, so the last check proves that the click on the label opened the window
    // and not the slot call above.
    w.troubleshootWindow->hide();
    QTest::mouseClick(w.ui->connectedLabel, Qt::LeftButton);
    QVERIFY(w.troubleshootWindow->isVisible());
}

void tst_BasicWindowFlows::menuBar()
{
    MainWindow &w = *m_window;
    QCOMPARE(w.menuBar->geometry(), QRect(0, 0, 995, 24));
    QStringList titles;
    for (QAction *top : w.menuBar->actions())
        titles << top->text();
    // The blank at the end of "Edit " belongs to the title, and the comparison is exact.
    QCOMPARE(titles, QStringList({"File", "Edit ", "Hardware", "Help"}));
    QStringList listed;
    for (QAction *a : std::as_const(w.menuActions))
        listed << a->text();
    // These ten are the actions that the overlay switches off. Export Preset is not among them,
    // and overlayDisablesAndRestores() relies on its staying enabled, so adding an action to
    // menuActions changes its behaviour under the overlay too.
    QCOMPARE(listed, QStringList({"Copy Preset", "Paste Preset", "Use Custom Preset", "Program Change",
                                  "ElevenRack Control", "Line6 Pod Control", "Ableton Live Control",
                                  "Force Firmware Update...", "About Trevalon Editor", "Documentation..."}));
    QCOMPARE(w.copyPresetAction->shortcut(), QKeySequence("Ctrl+Shift+C"));
    QCOMPARE(w.pastePresetAction->shortcut(), QKeySequence("Ctrl+Shift+V"));
    QVERIFY(!w.pastePresetAction->isEnabled());
    QVERIFY(!w.useCustomPresetAction->isEnabled()); // slot 1 is custom
    QVERIFY(action("Export Preset") && action("Import Preset") && action("Troubleshoot Connection"));
    QCOMPARE(w.toolTipsAction->text(), QStringLiteral("Hide Tool Tips"));
    QCOMPARE(QSettings().value("toolTipsEnabled").toInt(), 1);
}

void tst_BasicWindowFlows::overlayDisablesAndRestores()
{
    MainWindow &w = *m_window;
    action("About Trevalon Editor")->trigger();
    for (QAction *a : std::as_const(w.menuActions))
        QVERIFY2(!a->isEnabled(), qPrintable(a->text()));
    QVERIFY(action("Export Preset")->isEnabled());
    QCOMPARE(w.ui->midiChannel->focusPolicy(), Qt::NoFocus);
    QVERIFY(w.keys.at(0)->keyEventsDisabled);
    // The disabled actions' shortcuts do nothing.
    QSignalSpy availability(w.copyPasteHandler, &CopyPasteHandler::signalUpdatePasteAvailability);
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(availability.count(), 0);

    QTest::mouseClick(w.aboutUi->ok, Qt::LeftButton);
    QVERIFY(w.copyPresetAction->isEnabled());
    // Closing the panel does not simply enable everything: paste needs a copied preset, and the
    // custom choice needs a slot that uses a factory preset.
    QVERIFY(!w.pastePresetAction->isEnabled()); // nothing was copied
    QVERIFY(!w.useCustomPresetAction->isEnabled());
    QCOMPARE(w.ui->midiChannel->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(w.ui->backlight->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(w.ui->displayName->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(w.keys.at(4)->keyForm.noteNum->focusPolicy(), Qt::StrongFocus);
    // A spin box's own line edit passes its policy on to the spin box (Qt does that), so
    // `sensitivity` takes the focus again too; the two combo boxes keep none.
    QCOMPARE(w.ui->midi_thru->focusPolicy(), Qt::NoFocus);
    QCOMPARE(w.ui->currentPreset->focusPolicy(), Qt::NoFocus);
    QVERIFY(!w.keys.at(0)->keyEventsDisabled);

    // The same keys as before, now with an effect. This shows that the earlier zero came from the
    // disabled action and not from a key press that never arrived.
    QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(availability.count(), 1);
    QVERIFY(w.pastePresetAction->isEnabled());
}

void tst_BasicWindowFlows::forceUpdateWithoutController()
{
    // Nothing to update while no controller is connected: the action is off, and stays off when
    // the overlay comes and goes.
    MainWindow &w = *m_window;
    QVERIFY(!w.controllerConnected);
    QVERIFY(!w.forceFirmwareUpdateAction->isEnabled());
    action("About Trevalon Editor")->trigger();
    QTest::mouseClick(w.aboutUi->ok, Qt::LeftButton);
    QVERIFY(!w.windowOverlay->isVisible());
    QVERIFY(w.copyPresetAction->isEnabled());
    QVERIFY(!w.forceFirmwareUpdateAction->isEnabled());
    // Qt ignores trigger() on a disabled action, so neither the update window nor the overlay may
    // appear.
    w.forceFirmwareUpdateAction->trigger();
    QVERIFY(!w.fwUpdateWindow->isVisible());
    QVERIFY(!w.windowOverlay->isVisible());
    QVERIFY(w.copyPresetAction->isEnabled());
}

void tst_BasicWindowFlows::toolTipsSwitch()
{
    m_window->toolTipsAction->trigger();
    QCOMPARE(m_window->toolTipsAction->text(), QStringLiteral("Show Tool Tips"));
    QCOMPARE(QSettings().value("toolTipsEnabled").toInt(), 0);
    QVERIFY(!m_window->scrollFilter.showToolTips);
    // The old window must be gone first, because startWindow() builds the new one before the
    // assignment drops the old. Without init() in between, the stored setting survives, and the
    // new window has to start with tool tips hidden.
    m_window.reset();
    startWindow();
    QCOMPARE(m_window->toolTipsAction->text(), QStringLiteral("Show Tool Tips"));
    QVERIFY(!m_window->scrollFilter.showToolTips);
    m_window->toolTipsAction->trigger();
    QCOMPARE(m_window->toolTipsAction->text(), QStringLiteral("Hide Tool Tips"));
    QCOMPARE(QSettings().value("toolTipsEnabled").toInt(), 1);
}

void tst_BasicWindowFlows::factoryChoiceFromMenu()
{
    MainWindow &w = *m_window;
    w.ui->currentPreset->setCurrentIndex(1);
    // The text of the menu entry is also the value stored under useFactory; going back to the
    // custom preset stores "No".
    action("Line6 Pod Control")->trigger();
    QCOMPARE(w.presetInterface->workingCurrentPreset().value("useFactory").toString(), QStringLiteral("Line6 Pod Control"));
    QVERIFY(w.keyOverlay->isVisible());
    QCOMPARE(w.factoryPresetLabel->text(), QStringLiteral("Using Factory Preset: Line6 Pod Control"));
    QVERIFY(w.useCustomPresetAction->isEnabled());
    // Red marks changes that are not saved yet; copyAndPaste() looks for the same colour after a
    // paste.
    QCOMPARE(w.ui->update->styleSheet().contains("rgba(200,0,0,255)"), true);
    w.useCustomPresetAction->trigger();
    QCOMPARE(w.presetInterface->workingCurrentPreset().value("useFactory").toString(), QStringLiteral("No"));
    QVERIFY(!w.keyOverlay->isVisible());
    QVERIFY(!w.useCustomPresetAction->isEnabled());
}

void tst_BasicWindowFlows::copyAndPaste()
{
    MainWindow &w = *m_window;
    w.ui->currentPreset->setCurrentIndex(1);
    w.keys.at(2)->keyForm.sourceToggle->click();
    w.ui->displayName->setText("TWO");
    // setText() sends no textEdited signal, so a real key press follows, as if the user had typed.
    // It appends a small s, which is why the name reads "TWOs" later.
    QTest::keyClick(w.ui->displayName, Qt::Key_S);
    // A separate copy taken before the paste. It serves to check that the target slot received the
    // whole preset and that the source slot kept its own.
    const BasicPresetMap copied = w.presetInterface->workingCurrentPreset();
    w.copyPresetAction->trigger();
    QVERIFY(w.pastePresetAction->isEnabled());
    w.ui->currentPreset->setCurrentIndex(4);
    w.pastePresetAction->trigger();
    QCOMPARE(w.presetInterface->currentSlot, 4);
    QCOMPARE(w.ui->currentPreset->currentIndex(), 4);
    QCOMPARE(w.presetInterface->workingCurrentPreset(), copied);
    QVERIFY(w.keys.at(2)->keyForm.sourceToggle->isChecked());
    QCOMPARE(w.ui->displayName->text(), QStringLiteral("TWOs"));
    QVERIFY(w.ui->update->styleSheet().contains("rgba(200,0,0,255)"));
    // Index 1 of the preset box is the key "Preset_001". By the same pattern a slot after index 9
    // would be "Preset_0010", the key whose absence is checked below.
    QCOMPARE(w.presetInterface->workingMasterMap.value("Preset_001").toMap(), copied);
    w.ui->currentPreset->setCurrentIndex(9);
    w.pastePresetAction->trigger(); // the last slot: no further slot is made
    QCOMPARE(w.presetInterface->workingCurrentPreset(), copied);
    QVERIFY(!w.presetInterface->workingMasterMap.contains("Preset_0010"));
}

void tst_BasicWindowFlows::pasteReconcilesClipboard()
{
    MainWindow &w = *m_window;
    // One known key and one unknown key. The paste drops preset_name and fills in the 334 missing
    // keys: 2 - 1 + 334 = 335.
    w.copyPasteHandler->presetClipboard = {{"displayName", "CLIP"}, {"preset_name", "old"}};
    // Also an expectation: QtTest fails the test if this message does not appear.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("From slotPastePreset - this was EXTRA: .*preset_name.*"));
    // Nothing was copied, so the action is still off, and a disabled action would ignore the
    // trigger.
    w.pastePresetAction->setEnabled(true);
    w.pastePresetAction->trigger();
    QCOMPARE(w.copyPasteHandler->presetClipboard.size(), 335);
    QCOMPARE(w.presetInterface->workingCurrentPreset().value("displayName").toString(), QStringLiteral("CLIP"));
    QVERIFY(!w.presetInterface->workingCurrentPreset().contains("preset_name"));
}

void tst_BasicWindowFlows::exportAndImport()
{
    MainWindow &w = *m_window;
    const QString folder = BasicTestEnv::root() + "/exports";
    QDir().mkpath(folder);
    QSettings().setValue("default_dir", folder);
    QString offered;
    QString caption;
    QString filter;
    // Takes the place of the file dialog: it notes what the dialog would have been given and
    // answers with a fixed path. It refers to locals of this test, so it may only be called while
    // the test runs.
    w.presetInterface->setSaveFilePrompt([&](QWidget *, const QString &c, const QString &start, const QString &f) {
        caption = c;
        offered = start;
        filter = f;
        return folder + "/mine.trevalonbasicpreset";
    });
    w.ui->currentPreset->setCurrentIndex(1);
    action("Line6 Pod Control")->trigger();
    // Leaving the slot and coming back shows that the unsaved choice is kept in the working
    // presets, as the export is then compared with them.
    w.ui->currentPreset->setCurrentIndex(0);
    w.ui->currentPreset->setCurrentIndex(1);
    const QByteArray before = BasicTestEnv::readFile(BasicTestEnv::presetFilePath());
    action("Export Preset")->trigger();
    QCOMPARE(caption, QStringLiteral("Save Preset"));
    QCOMPARE(offered, folder + "/");
    QCOMPARE(filter, QStringLiteral("Trevalon Basic Editor Preset Files (*.trevalonbasicpreset)"));
    const QByteArray file = BasicTestEnv::readFile(folder + "/mine.trevalonbasicpreset");
    QCOMPARE(file, BasicPreset::toJson(w.presetInterface->workingCurrentPreset()));
    QVERIFY(!file.contains("\r\n"));
    QVERIFY(!file.contains("sensitivity"));
    QCOMPARE(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()), before); // unsaved edits stay out of presets.json

    // Set to another folder than the file's, so that the later check proves that the import stored
    // the folder of the chosen file.
    QSettings().setValue("default_dir", BasicTestEnv::root());
    w.presetInterface->setOpenFilePrompt([&](QWidget *, const QString &c, const QString &start, const QString &) {
        caption = c;
        offered = start;
        return folder + "/mine.trevalonbasicpreset";
    });
    // Imports into a slot other than the exported one, so the factory choice found there can only
    // have come from the file.
    w.ui->currentPreset->setCurrentIndex(4);
    action("Import Preset")->trigger();
    QCOMPARE(caption, QStringLiteral("Import Preset"));
    QCOMPARE(offered, BasicTestEnv::root());
    QCOMPARE(QSettings().value("default_dir").toString(), folder);
    QCOMPARE(w.presetInterface->workingCurrentPreset().value("useFactory").toString(), QStringLiteral("Line6 Pod Control"));
    QVERIFY(w.keyOverlay->isVisible());

    // A cancelled dialog changes nothing.
    w.presetInterface->setOpenFilePrompt([](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
    // The import above left the exports folder here. With a different value in place, a cancelled
    // dialog that still wrote the setting would be noticed.
    QSettings().setValue("default_dir", BasicTestEnv::root());
    action("Import Preset")->trigger();
    QCOMPARE(QSettings().value("default_dir").toString(), BasicTestEnv::root());
}

void tst_BasicWindowFlows::importReconciles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("missing");
    QTest::addColumn<int>("extra");
    // A full preset has 335 keys. This one brings a single key, so 334 are reported missing. The
    // next row has all 335 plus preset_name: none missing, one extra.
    QTest::newRow("only the display name") << QByteArray("{\"displayName\": \"ONLY\"}") << 334 << 0;
    QTest::newRow("an extra key") << BasicPreset::toJson([] {
        QVariantMap m = BasicPreset::defaultPreset();
        m.insert("preset_name", "x");
        return m;
    }()) << 0 << 1;
    QTest::newRow("complete") << BasicPreset::toJson(BasicPreset::defaultPreset()) << 0 << 0;
}

void tst_BasicWindowFlows::importReconciles()
{
    QFETCH(QByteArray, content);
    QFETCH(int, missing);
    QFETCH(int, extra);
    const QString path = BasicTestEnv::root() + "/in.trevalonbasicpreset";
    QVERIFY(BasicTestEnv::writeFile(path, content));
    m_window->presetInterface->setOpenFilePrompt([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
    // Starts listening before the import, since the counts of missing and extra keys are read from
    // its log lines.
    LogCapture log;
    m_window->presetInterface->slotImportPreset();
    const QStringList lines = log.matching("slotImportPreset - this was");
    // The two messages differ in their first letter, "from" for missing and "From" for extra, and
    // filter() is case-sensitive by default, so both texts must match the log exactly.
    QCOMPARE(int(lines.filter("from slotImportPreset - this was MISSING:").size()), missing);
    QCOMPARE(int(lines.filter("From slotImportPreset - this was EXTRA:").size()), extra);
    const BasicPresetMap slot = m_window->presetInterface->workingCurrentPreset();
    // Whatever the file held, the slot ends with exactly the known set of keys.
    QCOMPARE(slot.size(), 335);
    QVERIFY(!slot.contains("preset_name"));
}

void tst_BasicWindowFlows::importOfBadFileKeepsSlot()
{
    MainWindow &w = *m_window;
    w.ui->midiChannel->setValue(5); // an unsaved edit that must survive
    // Two ways to be unusable: JSON that breaks off in the middle, and valid JSON that is an array
    // instead of an object. Both must bring one dialog naming the file and leave the edited
    // channel at 5.
    for (const QByteArray &content : {QByteArray("{\"displayName\": "), QByteArray("[1, 2, 3]")}) {
        const QString path = BasicTestEnv::root() + "/bad.trevalonbasicpreset";
        QVERIFY(BasicTestEnv::writeFile(path, content));
        w.presetInterface->setOpenFilePrompt([&](QWidget *, const QString &, const QString &, const QString &) { return path; });
        // Taken anew in each round, so the check means exactly one dialog per bad file.
        const int dialogs = m_closer->closed();
        w.presetInterface->slotImportPreset();
        QCOMPARE(m_closer->closed(), dialogs + 1);
        QVERIFY(m_closer->texts().last().contains(path));
        QCOMPARE(w.presetInterface->workingCurrentPreset().value("midiChannel").toInt(), 5);
    }
    w.presetInterface->setOpenFilePrompt([](QWidget *, const QString &, const QString &, const QString &) {
        return BasicTestEnv::root() + "/does-not-exist.trevalonbasicpreset";
    });
    w.presetInterface->slotImportPreset();
    QVERIFY(m_closer->texts().last().contains("does-not-exist"));
    QCOMPARE(w.presetInterface->workingCurrentPreset().value("midiChannel").toInt(), 5);
}

void tst_BasicWindowFlows::exportFailureIsReported()
{
    MainWindow &w = *m_window;
    // The parent folder does not exist, so writing must fail. The export is expected to name the
    // path in a dialog and not to create the folder itself.
    const QString target = BasicTestEnv::root() + "/missing-folder/x.trevalonbasicpreset";
    w.presetInterface->setSaveFilePrompt([&](QWidget *, const QString &, const QString &, const QString &) { return target; });
    w.presetInterface->slotExportPreset();
    QVERIFY(m_closer->texts().last().contains(target));
    QVERIFY(!QFile::exists(target));
}

void tst_BasicWindowFlows::documentationOpensAddress()
{
    const int dialogs = m_closer->closed();
    action("Documentation...")->trigger();
    QCOMPARE(m_urls.size(), 1);
    QCOMPARE(m_urls.first().scheme(), QStringLiteral("https"));
    QCOMPARE(m_closer->closed(), dialogs);

    // A system that cannot open it (no browser, no desktop launcher): the message dialog says
    // so once, with the address, whole on its lines.
    m_urlOpens = false;
    action("Documentation...")->trigger();
    QCOMPARE(m_urls.size(), 2);
    QCOMPARE(m_closer->closed(), dialogs + 1);
    const QString text = m_closer->texts().last();
    QVERIFY2(text.startsWith(QStringLiteral("The system could not open the documentation:\n")),
             qPrintable(text));
    // Drops the first line and joins the rest, because a long address may be spread over several
    // lines. For example "heading\nabc\ndef" becomes "abcdef", which must equal the address handed
    // to the opener.
    QCOMPARE(text.section(QLatin1Char('\n'), 1).remove(QLatin1Char('\n')),
             m_urls.last().toString());
}

// Supplies main() with the application object that widgets need. The class is declared in this
// .cpp file, so its moc output has to be included below for the Q_OBJECT parts to be defined.
QTEST_MAIN(tst_BasicWindowFlows)
#include "tst_basicwindowflows.moc"

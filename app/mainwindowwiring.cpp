/*
 * Joins the window's long-lived objects by Qt connections, so that they work together without
 * calling each other directly. Sensor, auxiliary MIDI and OSC input is led to the cookers, while
 * the output of the editor rows goes to the MIDI formatter and from there back to the window's
 * hosted send slots. Preset, settings and panel traffic is linked in the same way. Nothing is
 * stored here: each function reads the object pointers from the window it is given, so they must
 * be set beforehand. Directly connected slots of one signal run in the order they were connected,
 * so moving a line or a call can change behaviour, and running a function twice doubles its
 * connections.
 */
#include "app/mainwindowwiring.h"

#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "calibration/calibrationlink.h"
#include "calibration/pedalcal.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"
#include "device/zel_ports.h"
#include "editors/editorwiring.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/navkey.h"
#include "editors/navmodline.h"
#include "engine/cookerwiring.h"
#include "engine/datacooker.h"
#include "engine/midiinput.h"
#include "engine/navdatacooker.h"
#include "engine/oscinterface.h"
#include "image/sysexcomposer.h"
#include "library/copypastehandler.h"
#include "library/importoldpresethandler.h"
#include "library/presetinterface.h"
#include "settings/setlist.h"
#include "settings/settings.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace MainWindowWiring {

namespace {

// Bound for modline(i) on the key editors and the nav pad alike, so row indexes run from 0 to 5.
constexpr int rowsPerEditor = 6;
// Rows 0 to 7 of the settings window, the same number as the eight keys 'a' to 'h' that
// slotConnectInterfaces builds for the auxiliary ports.
constexpr int auxInputRows = 8;

// Raises and shows each widget in turn when the button is clicked.
void raiseAndShowOnClick(QToolButton *button, std::initializer_list<QWidget *> widgets)
{
    // List order becomes stacking order: each later widget is raised after the earlier ones, so
    // callers name the overlay first and the panel second. The pointers are copied into the
    // connections, so the list itself may end with the call.
    for (QWidget *widget : widgets) {
        QObject::connect(button, &QToolButton::clicked, widget, &QWidget::raise);
        QObject::connect(button, &QToolButton::clicked, widget, &QWidget::show);
    }
}

} // namespace

// Needs the troubleshooter to have been created; with a null receiver, connect prints a warning
// and makes no connection.
void portListToTroubleshooter(MainWindow &w)
{
    troubleshoot *t = w.troubleshootWindow;
    QObject::connect(w.ports, &ZEL_Ports::signalInputCount, t, &troubleshoot::slotInputCount);
    QObject::connect(w.ports, &ZEL_Ports::signalOutputCount, t, &troubleshoot::slotOutputCount);
    QObject::connect(w.ports, &ZEL_Ports::signalInputPort, t, &troubleshoot::slotInputPort);
    QObject::connect(w.ports, &ZEL_Ports::signalOutputPort, t, &troubleshoot::slotOutputPort);
}

// A firmware update makes a round trip here. The update window sends the request, the device
// manager answers with console text, progress and completion, and the update window then reports
// success back to the manager, which resets, and to the main window, which closes the dialog.
void deviceAndFirmwareWindows(MainWindow &w)
{
    MidiDeviceManager *dm = w.deviceManager;
    fwUpdate *fw = w.fwUpdateWindow;
    troubleshoot *t = w.troubleshootWindow;
    QObject::connect(dm, &MidiDeviceManager::signalFirmwareDetected, &w, &MainWindow::slotFirmwareDetected);
    // Connected ahead of the troubleshooter's link to the same signal below, so with direct
    // connections the manager's slot has already returned when the troubleshooter hears of the
    // request.
    QObject::connect(fw, &fwUpdate::signalRequestFwUpdate, dm, &MidiDeviceManager::slotRequestFirmwareUpdate);
    QObject::connect(dm, &MidiDeviceManager::signalFwConsoleMessage, fw, &fwUpdate::slotAppendTextToConsole);
    QObject::connect(dm, &MidiDeviceManager::signalFwProgress, fw, &fwUpdate::slotUpdateProgressBar);
    QObject::connect(dm, &MidiDeviceManager::signalFirmwareUpdateComplete, fw, &fwUpdate::slotFwUpdateComplete);
    QObject::connect(fw, &fwUpdate::signalFwUpdateSuccess, dm, &MidiDeviceManager::slotFirmwareUpdateReset);
    QObject::connect(fw, &fwUpdate::signalFwUpdateSuccessCloseDialog, &w, &MainWindow::slotFwUpdateSuccessCloseDialog);
    // Second receiver of the console text: the update window's console gets each message first,
    // then the troubleshooter's log.
    QObject::connect(dm, &MidiDeviceManager::signalFwConsoleMessage, t, &troubleshoot::slotAppendToStatusLog);
    QObject::connect(fw, &fwUpdate::signalRequestFwUpdate, t, &troubleshoot::slotRequestFwUpdate);
    QObject::connect(dm, &MidiDeviceManager::signalFirmwareUpdateComplete, t, &troubleshoot::slotFirmwareUpdated);
    QObject::connect(dm, &MidiDeviceManager::signalBootloaderMode, &w, &MainWindow::slotBootloaderMode);
    CalibrationLink::toController(dm, w.cvCalDialog, w.packetEncoder, w.packetDecoder, &w);
    // slotConnectInterfaces has already tied this signal to slotUpdateMIDIThru, so the thru is
    // brought up to date before slotConnected runs.
    QObject::connect(dm, &MidiDeviceManager::signalConnected, &w, &MainWindow::slotConnected);
    QObject::connect(w.ui->mode, &QPushButton::clicked, &w, &MainWindow::slotSetMode);
    QObject::connect(dm, &MidiDeviceManager::signalRxMidi_controlChange, &w,
                     &MainWindow::slotProcessInputToHostedMode);
}

void composerAndFormatter(MainWindow &w)
{
    SysExComposer::connectSendSysEx(w.composer, w.deviceManager, &MidiDeviceManager::slotSendSysEx);
    QObject::connect(w.composer, &SysExComposer::signalUpdateComplete, &w, &MainWindow::slotConnectUpdate);
    // Each auxiliary input reaches the key cookers 0 to 9, then the nav cooker.
    const QList<DataCooker *> cookers = EditorWiring::cookersOf(w.keys);
    // Every input is fanned out to every cooker. With ten key cookers and the nav cooker, 8 inputs
    // times 11 receivers make 88 connections.
    for (int row = 0; row < auxInputRows; ++row) {
        MidiInput *input = w.settings->midiInput(row);
        for (DataCooker *cooker : cookers)
            QObject::connect(input, &MidiInput::signalSendInputToModlines, cooker, &DataCooker::slotReceiveMidiInput);
        // The nav pad returns its cooker by reference, so its address is taken, whereas a key
        // hands out a pointer.
        QObject::connect(input, &MidiInput::signalSendInputToModlines, &w.navKey->cooker(),
                         &NavDataCooker::slotReceiveMidiInput);
    }
    // The formatter is a member object of the window, hence the address. Packet lists and packet
    // arrays are separate signals and end in separate window slots.
    QObject::connect(&w.midiFormatter, &MidiFormatOutput::signalSendMidiPacketList, &w,
                     &MainWindow::hosted_slotSendPacket);
    QObject::connect(&w.midiFormatter, &MidiFormatOutput::signalSendMidiPacketArray, &w,
                     &MainWindow::hosted_slotSendPacketArray);
}

void keys(MainWindow &w)
{
    for (Key *q : std::as_const(w.keys)) {
        CookerWiring::sensorStreamToCooker(&w, q->cooker());
        QObject::connect(q, &Key::signalFixDropDownWidth, &w, &MainWindow::slotFixDropDownWidth);
        // The connection above does nothing until the key emits, so the slot is called once by
        // hand to fit the combo box as it stands now.
        w.slotFixDropDownWidth(q->displayModeComboBox());
        for (int i = 0; i < rowsPerEditor; ++i) {
            Modline *row = q->modline(i);
            EditorWiring::rowOutputToFormatter(row, &w.midiFormatter);
            QObject::connect(row, &Modline::signalFixDropDownWidth, &w, &MainWindow::slotFixDropDownWidth);
        }
    }
    // Takes the whole key list at once, because a press on one key also concerns the nav pad's
    // display. It runs after the loop, when the sensor streams of all keys are connected.
    EditorWiring::keyPressesToDisplays(w.keys, &w.navKey->displayManager());
}

// Follows the same pattern as keys(), with the links that need both the nav cooker and the key
// cookers added at the end.
void navPad(MainWindow &w)
{
    NavKey *nav = w.navKey;
    NavDataCooker *navCooker = &nav->cooker();
    QObject::connect(nav, &NavKey::signalFixDropDownWidth, &w, &MainWindow::slotFixDropDownWidth);
    w.slotFixDropDownWidth(nav->displayModeComboBox());
    // The release link is made before the sensor stream, while the press link waits until the rows
    // are connected. Joining the two would change the connection order, and with it the order in
    // which receivers of a shared signal run.
    EditorWiring::navReleaseToDisplay(nav);
    CookerWiring::sensorStreamToCooker(&w, navCooker);
    for (int i = 0; i < rowsPerEditor; ++i) {
        NavModline *row = nav->modline(i);
        EditorWiring::rowOutputToFormatter(row, &w.midiFormatter);
        QObject::connect(row, &NavModline::signalFixDropDownWidth, &w, &MainWindow::slotFixDropDownWidth);
    }
    EditorWiring::navPressToDisplay(nav);
    const QList<DataCooker *> cookers = EditorWiring::cookersOf(w.keys);
    CookerWiring::navCountersToCookers(navCooker, cookers);
    // Made here and not in keys(), so that the links from key presses to the displays already
    // exist, and the nav counters are connected as well.
    CookerWiring::keyPressesToCookers(cookers);
}

void display(MainWindow &w)
{
    using SendThree = void (MidiDeviceManager::*)(uchar, uchar, uchar);
    // The typed pointer selects the slotSendMIDI that takes three uchar values; a bare address
    // would be ambiguous if the slot has overloads.
    const SendThree sendMidi = &MidiDeviceManager::slotSendMIDI;
    EditorWiring::displaysToController(w.keys, &w.navKey->displayManager(), &w.displaySink,
                                       w.deviceManager, sendMidi);
}

// Recall runs outward from the preset library to the window and the editors, and edits run back
// from the editors and the window to the library. The library then reports through
// signalPresetDirty whether the save state shown has to change.
void presets(MainWindow &w)
{
    PresetInterface *p = w.presets;
    // currentIndexChanged also fires when code moves the index, unlike the activated signal used
    // for the thru menu, so filling or setting the preset menu can run this slot too.
    QObject::connect(w.ui->presetmenu, &QComboBox::currentIndexChanged, &w, &MainWindow::slotStoreLastSelectedPreset);
    // Three senders share this slot: the library, copy and paste, and the old-preset import can
    // each ask for a menu entry to be selected.
    QObject::connect(p, &PresetInterface::signalPresetMenu, &w, &MainWindow::slotSetPresetMenu);
    QObject::connect(w.copyPaste, &CopyPasteHandler::signalPresetMenu, &w, &MainWindow::slotSetPresetMenu);
    QObject::connect(w.importOldPresets, &ImportOldPresetHandler::signalPresetMenu, &w, &MainWindow::slotSetPresetMenu);
    // The pedal calibration reloads its values from the recalled settings; the way back is
    // connected in pedalCalibrationToSettings.
    QObject::connect(w.settings, &Settings::signalRecallSettings, w.pedalCalDialog,
                     &pedalCal::slotLoadJSONCalibrationValues);
    // The window's own recall slot is connected first, then the key editors, and the nav editor
    // last.
    QObject::connect(p, &PresetInterface::signalRecallPreset, &w, &MainWindow::slotRecallPreset);
    for (Key *key : std::as_const(w.keys))
        EditorWiring::recallToEditor(p, key);
    // A separate loop on purpose of order: all keys get their recall links before the first key
    // gets its delete links. For the nav pad the deletes come first.
    for (Key *key : std::as_const(w.keys))
        EditorWiring::deletesToRows(key);
    NavKey *nav = w.navKey;
    EditorWiring::deletesToRows(nav);
    EditorWiring::recallToEditor(p, nav);
    // A preset step travels in two hops: the nav cooker tells the setlist, the setlist works out
    // its step, and the next connection carries the result to the window for the recall.
    QObject::connect(&nav->cooker(), &NavDataCooker::signalPresetChange, w.setlist, &Setlist::slotChangePreset);
    QObject::connect(w.setlist, &Setlist::signalRecallPresetFromSetlist, &w, &MainWindow::slotRecallPresetFromSetlist);
    QObject::connect(w.setlist, &Setlist::signalFixDropDownWidth, &w, &MainWindow::slotFixDropDownWidth);
    QObject::connect(&w, &MainWindow::signalStoreValue, p, &PresetInterface::slotStoreValue);
    QObject::connect(&w, &MainWindow::signalCheckSavedState, p, &PresetInterface::slotCheckSaveState);
    for (Key *key : std::as_const(w.keys))
        EditorWiring::editorToPresetLibrary(key, p);
    EditorWiring::editorToPresetLibrary(nav, p);
    QObject::connect(w.ui->save, &QToolButton::clicked, p, &PresetInterface::slotSavePreset);
    QObject::connect(w.ui->revert, &QToolButton::clicked, p, &PresetInterface::slotRevertPreset);
    QObject::connect(p, &PresetInterface::signalPresetDirty, &w, &MainWindow::slotDisplaySaveState);
    QObject::connect(w.copyPaste, &CopyPasteHandler::signalUpdatePasteAvailability, &w,
                     &MainWindow::slotUpdatePasteAvailability);
    for (Key *key : std::as_const(w.keys)) {
        // The window hears of a selected key before the copy and paste handler records it as the
        // current one.
        QObject::connect(key, &Key::signalKeySelected, &w, &MainWindow::slotSelectedKey);
        QObject::connect(key, &Key::signalKeySelected, w.copyPaste, &CopyPasteHandler::slotSetCurrentKey);
    }
    // The reverse direction: a selection made by the handler goes straight to the window's slot,
    // without passing through the key's own signal.
    QObject::connect(w.copyPaste, &CopyPasteHandler::signalSetSelectedKey, &w, &MainWindow::slotSelectedKey);
}

void presetButtonsAndPanels(MainWindow &w)
{
    // One click raises and shows the overlay, then raises and shows the panel above it.
    raiseAndShowOnClick(w.ui->saveas, {w.dialogOverlay, w.saveAsPanel});
    // Connected after the panel's show, so the name field is visible when it takes the focus. The
    // empty qOverload picks setFocus without arguments, since QWidget has another one that takes a
    // focus reason.
    QObject::connect(w.ui->saveas, &QToolButton::clicked, w.saveAsUi->name, qOverload<>(&QWidget::setFocus));
    QObject::connect(w.saveAsUi->cancel, &QToolButton::clicked, w.saveAsPanel, &QWidget::close);
    QObject::connect(w.saveAsUi->cancel, &QToolButton::clicked, w.dialogOverlay, &QWidget::close);
    // The click goes to the window first; the library hears only the window's signalSaveAs, which
    // is connected next.
    QObject::connect(w.saveAsUi->save, &QToolButton::clicked, &w, &MainWindow::slotSaveAs);
    QObject::connect(&w, &MainWindow::signalSaveAs, w.presets, &PresetInterface::slotSavePresetAs);
    // Saving, pasting and importing can each change the set of presets, so all three senders lead
    // to the same menu refill.
    QObject::connect(w.presets, &PresetInterface::signalAddRemovePreset, &w, &MainWindow::slotPopulatePresetMenu);
    QObject::connect(w.copyPaste, &CopyPasteHandler::signalAddRemovePreset, &w, &MainWindow::slotPopulatePresetMenu);
    QObject::connect(w.importOldPresets, &ImportOldPresetHandler::signalAddRemovePreset, &w,
                     &MainWindow::slotPopulatePresetMenu);
    raiseAndShowOnClick(w.ui->deletepreset, {w.dialogOverlay, w.deletePanel});
    QObject::connect(w.deleteUi->cancel, &QToolButton::clicked, w.dialogOverlay, &QWidget::close);
    QObject::connect(w.deleteUi->cancel, &QToolButton::clicked, w.deletePanel, &QWidget::close);
    // The four slots on this button run in the order written: the preset is deleted, the overlay
    // and the panel close, and the menu is refilled last. Refilling it before the deletion would
    // still list the old preset.
    QObject::connect(w.deleteUi->delete_2, &QToolButton::clicked, w.presets, &PresetInterface::slotDeletePreset);
    QObject::connect(w.deleteUi->delete_2, &QToolButton::clicked, w.dialogOverlay, &QWidget::close);
    QObject::connect(w.deleteUi->delete_2, &QToolButton::clicked, w.deletePanel, &QWidget::close);
    QObject::connect(w.deleteUi->delete_2, &QToolButton::clicked, &w, &MainWindow::slotPopulatePresetMenu);
}

void setlistAndSettingsButtons(MainWindow &w)
{
    QObject::connect(w.ui->opensetlist, &QPushButton::clicked, w.setlist, &Setlist::slotShowSetlist);
    // The library triggers the refill, so the setlist's menus can follow its presets without the
    // setlist watching the library itself.
    QObject::connect(w.presets, &PresetInterface::signalPopulateSetlistMenus, w.setlist,
                     &Setlist::slotPopulateSetlistMenus);
    QObject::connect(w.ui->opensettings, &QPushButton::clicked, w.settings, &Settings::slotOpenSettings);
}

void keySettingsToCookers(MainWindow &w)
{
    CookerWiring::keySettingsToCookers(w.settings, EditorWiring::cookersOf(w.keys));
}

void settingsWindow(MainWindow &w)
{
    Settings *s = w.settings;
    SysExComposer *composer = w.composer;
    NavDataCooker *nav = &w.navKey->cooker();
    OscInterface *osc = w.osc;
    QObject::connect(composer, &SysExComposer::signalStartStandaloneCalibration, s,
                     &Settings::slotStartCalibrationStandAlone);
    QObject::connect(s, &Settings::signalUpdateSettings, &w, &MainWindow::slotUpdateSettings);
    QObject::connect(s, &Settings::signalTetherOnOffInStandalone, composer, &SysExComposer::slotTetherOnOffInStandalone);
    // After the ten key cookers.
    CookerWiring::navSettingsToCooker(s, nav);
    QObject::connect(s, &Settings::signalSetSceneChanging, composer, &SysExComposer::slotSceneChangeOnOff);
    QObject::connect(s, &Settings::signalSetBacklight, composer, &SysExComposer::slotBackLightOnOff);
    QObject::connect(s, &Settings::signalUpdateMIDIAuxDropdowns, &w, &MainWindow::slotUpdateMIDIAuxInputPorts);
    QObject::connect(s, &Settings::signalUserChangedMIDIaux, &w, &MainWindow::slotUserUpdatedMIDIAuxInputPort);
    // Each OSC setting has its own signal and slot, so a change to one of them leaves the others
    // alone. The last connection of this function runs the other way and brings received values to
    // the settings window for display.
    QObject::connect(s, &Settings::signalSetOscAddress, osc, &OscInterface::slotSetOSCAddressTags);
    QObject::connect(s, &Settings::signalSetOscEnable, osc, &OscInterface::slotSetInputEnable);
    QObject::connect(s, &Settings::signalSetOscInPort, osc, &OscInterface::slotSetInputPort);
    QObject::connect(s, &Settings::signalSetOscIP, osc, &OscInterface::slotSetOutputIPAddress);
    QObject::connect(s, &Settings::signalSetOscOutPort, osc, &OscInterface::slotSetOutputPort);
    QObject::connect(osc, &OscInterface::signalSetOSCDisplayValue, s, &Settings::slotSetOSCDisplayValue);
}

// The dialog keeps no path of its own to storage or to the controller. Values are stored and
// written through the settings, and sending uses the same window slot as the settings window's
// signalUpdateSettings.
void pedalCalibrationToSettings(MainWindow &w)
{
    pedalCal *pedal = w.pedalCalDialog;
    QObject::connect(pedal, &pedalCal::signalStoreValue, w.settings, &Settings::slotStoreSettings);
    QObject::connect(pedal, &pedalCal::signalSendCalibration, &w, &MainWindow::slotUpdateSettings);
    QObject::connect(pedal, &pedalCal::signalSaveCalibration, w.settings, &Settings::slotWriteSettings);
}

void oscToCookers(MainWindow &w)
{
    for (Key *key : std::as_const(w.keys)) {
        // A message is offered to every cooker, the keys in list order and the nav pad last.
        QObject::connect(w.osc, &OscInterface::signalSendOscMessageToSource, key->cooker(),
                         &DataCooker::slotReceiveOscInput);
        // Outgoing OSC comes from the key rows: with ten keys of 6 rows, 60 senders share the one
        // datagram slot.
        for (int i = 0; i < rowsPerEditor; ++i)
            QObject::connect(key->modline(i), &Modline::hosted_signalOSC, w.osc, &OscInterface::slotWriteDatagram);
    }
    QObject::connect(w.osc, &OscInterface::signalSendOscMessageToSource, &w.navKey->cooker(),
                     &NavDataCooker::slotReceiveOscInput);
}

void infoPanelsAndSend(MainWindow &w)
{
    QObject::connect(w.aboutUi->ok, &QPushButton::clicked, w.aboutPanel, &QWidget::close);
    QObject::connect(w.aboutUi->ok, &QPushButton::clicked, w.dialogOverlay, &QWidget::hide);
    ImportOldPresetHandler *import = w.importOldPresets;
    // An import ends up in one of two panels. A found path shows the progress panel until
    // signalImportingComplete hides it, and a path not found shows the other panel until its OK
    // button is clicked.
    QObject::connect(import, &ImportOldPresetHandler::signalPathFound, w.importProgressPanel, &QWidget::show);
    QObject::connect(import, &ImportOldPresetHandler::signalPathFound, w.importProgressPanel, &QWidget::raise);
    QObject::connect(import, &ImportOldPresetHandler::signalImportingComplete, w.importProgressPanel, &QWidget::hide);
    QObject::connect(import, &ImportOldPresetHandler::signalPathNotFound, w.importNotFoundPanel, &QWidget::show);
    QObject::connect(import, &ImportOldPresetHandler::signalPathNotFound, w.importNotFoundPanel, &QWidget::raise);
    QObject::connect(w.importNotFoundUi->ok, &QPushButton::clicked, w.importNotFoundPanel, &QWidget::hide);
    // Feeds the label directly, so the signal has to carry ready text and not a bare number.
    QObject::connect(import, &ImportOldPresetHandler::signalImportingPresetNum, w.importProgressUi->importMessage,
                     &QLabel::setText);
    QObject::connect(w.presets, &PresetInterface::signalModlineWarning, &w, &MainWindow::slotModlineWarning);
    QObject::connect(w.copyPaste, &CopyPasteHandler::signalModlineWarning, &w, &MainWindow::slotModlineWarning);
    QObject::connect(w.modlineWarningUi->ok, &QPushButton::clicked, w.modlineWarningPanel, &QWidget::hide);
    // Belongs with the composer's signalUpdateComplete in composerAndFormatter: the click enters
    // slotDisconnectUpdate, and the finished download enters slotConnectUpdate.
    QObject::connect(w.ui->update, &QToolButton::clicked, &w, &MainWindow::slotDisconnectUpdate);
}

} // namespace MainWindowWiring

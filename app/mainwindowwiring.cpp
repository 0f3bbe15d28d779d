#include "app/mainwindowwiring.h"

#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"
#include "device/zel_decode.h"
#include "device/zel_encode.h"
#include "device/zel_ports.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/navkey.h"
#include "editors/navmodline.h"
#include "engine/datacooker.h"
#include "engine/navdatacooker.h"
#include "engine/oscinterface.h"
#include "image/sysexcomposer.h"
#include "library/copypastehandler.h"
#include "library/importoldpresethandler.h"
#include "library/presetinterface.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace MainWindowWiring {

namespace {

constexpr int rowsPerEditor = 6;

// A row's hosted output to the MIDI formatter (key and nav rows alike).
template<typename Row>
void rowToFormatter(Row *row, MidiFormatOutput *f)
{
    QObject::connect(row, &Row::hosted_signalNoteLive, f, &MidiFormatOutput::slotNoteLive);
    QObject::connect(row, &Row::hosted_signalNoteSet, f, &MidiFormatOutput::slotNoteSet);
    QObject::connect(row, &Row::hosted_signalCC, f, &MidiFormatOutput::slotCC);
    QObject::connect(row, &Row::hosted_signalBank, f, &MidiFormatOutput::slotBank);
    QObject::connect(row, &Row::hosted_signalProgram, f, &MidiFormatOutput::slotProgram);
    QObject::connect(row, &Row::hosted_signalPitchBend, f, &MidiFormatOutput::slotPitchBend);
    QObject::connect(row, &Row::hosted_signalMMC, f, &MidiFormatOutput::slotMMC);
    QObject::connect(row, &Row::hosted_signalAftertouch, f, &MidiFormatOutput::slotAftertouch);
    QObject::connect(row, &Row::hosted_signalPolyAftertouch, f, &MidiFormatOutput::slotPolyAftertouch);
}

// A row's edits to the preset library, and the library's modline switch-off back to the row.
template<typename Row>
void rowToPresets(Row *row, PresetInterface *presets)
{
    QObject::connect(row, &Row::signalStoreValue, presets, &PresetInterface::slotStoreValue);
    QObject::connect(row, &Row::signalCheckSavedState, presets, &PresetInterface::slotCheckSaveState);
    QObject::connect(row, &Row::signalModlineEnabled, presets, &PresetInterface::slotModlineWarning);
    QObject::connect(presets, &PresetInterface::signalDisableModline, row, &Row::slotDisableModline);
}

// Raises and shows each widget in turn when the button is clicked.
void raiseAndShowOnClick(QToolButton *button, std::initializer_list<QWidget *> widgets)
{
    for (QWidget *widget : widgets) {
        QObject::connect(button, &QToolButton::clicked, widget, &QWidget::raise);
        QObject::connect(button, &QToolButton::clicked, widget, &QWidget::show);
    }
}

} // namespace

void portListToTroubleshooter(MainWindow &w)
{
    troubleshoot *t = w.troubleshootWindow;
    QObject::connect(w.ports, &ZEL_Ports::signalInputCount, t, &troubleshoot::slotInputCount);
    QObject::connect(w.ports, &ZEL_Ports::signalOutputCount, t, &troubleshoot::slotOutputCount);
    QObject::connect(w.ports, &ZEL_Ports::signalInputPort, t, &troubleshoot::slotInputPort);
    QObject::connect(w.ports, &ZEL_Ports::signalOutputPort, t, &troubleshoot::slotOutputPort);
}

void deviceAndFirmwareWindows(MainWindow &w)
{
    MidiDeviceManager *dm = w.deviceManager;
    fwUpdate *fw = w.fwUpdateWindow;
    troubleshoot *t = w.troubleshootWindow;
    QObject::connect(dm, &MidiDeviceManager::signalFirmwareDetected, &w, &MainWindow::slotFirmwareDetected);
    QObject::connect(fw, &fwUpdate::signalRequestFwUpdate, dm, &MidiDeviceManager::slotRequestFirmwareUpdate);
    QObject::connect(dm, &MidiDeviceManager::signalFwConsoleMessage, fw, &fwUpdate::slotAppendTextToConsole);
    QObject::connect(dm, &MidiDeviceManager::signalFwProgress, fw, &fwUpdate::slotUpdateProgressBar);
    QObject::connect(dm, &MidiDeviceManager::signalFirmwareUpdateComplete, fw, &fwUpdate::slotFwUpdateComplete);
    QObject::connect(fw, &fwUpdate::signalFwUpdateSuccess, dm, &MidiDeviceManager::slotFirmwareUpdateReset);
    QObject::connect(fw, &fwUpdate::signalFwUpdateSuccessCloseDialog, &w, &MainWindow::slotFwUpdateSuccessCloseDialog);
    QObject::connect(dm, &MidiDeviceManager::signalFwConsoleMessage, t, &troubleshoot::slotAppendToStatusLog);
    QObject::connect(fw, &fwUpdate::signalRequestFwUpdate, t, &troubleshoot::slotRequestFwUpdate);
    QObject::connect(dm, &MidiDeviceManager::signalFirmwareUpdateComplete, t, &troubleshoot::slotFirmwareUpdated);
    QObject::connect(dm, &MidiDeviceManager::signalBootloaderMode, &w, &MainWindow::slotBootloaderMode);
    QObject::connect(dm, &MidiDeviceManager::signalRxMidi_NRPN, &w, &MainWindow::slotProcessNRPN);
    // Integration: the CV calibration dialog's NRPN and packet requests to the device.
    QObject::connect(dm, &MidiDeviceManager::signalRxSysExBA, w.packetDecoder, &ZEL_Decode::slotDecodePacket);
    QObject::connect(w.packetDecoder, &ZEL_Decode::signalRxZELPacket, &w, &MainWindow::slotProcessZELPacket);
    QObject::connect(w.packetEncoder, &ZEL_Encode::signalSendSysEx, dm, &MidiDeviceManager::slotSendSysEx);
    QObject::connect(dm, &MidiDeviceManager::signalConnected, &w, &MainWindow::slotConnected);
    QObject::connect(w.ui->mode, &QPushButton::clicked, &w, &MainWindow::slotSetMode);
    QObject::connect(dm, &MidiDeviceManager::signalRxMidi_controlChange, &w,
                     &MainWindow::slotProcessInputToHostedMode);
}

void composerAndFormatter(MainWindow &w)
{
    SysExComposer::connectSendSysEx(w.composer, w.deviceManager, &MidiDeviceManager::slotSendSysEx);
    QObject::connect(w.composer, &SysExComposer::signalUpdateComplete, &w, &MainWindow::slotConnectUpdate);
    // Integration: the eight auxiliary input filters of the settings window to every cooker.
    QObject::connect(&w.midiFormatter, &MidiFormatOutput::signalSendMidiPacketList, &w,
                     &MainWindow::hosted_slotSendPacket);
    QObject::connect(&w.midiFormatter, &MidiFormatOutput::signalSendMidiPacketArray, &w,
                     &MainWindow::hosted_slotSendPacketArray);
}

void keys(MainWindow &w)
{
    AlphaNumManager *navDisplay = &w.navKey->displayManager();
    for (Key *q : std::as_const(w.keys)) {
        QObject::connect(&w, &MainWindow::signalUpdateSensor, q->cooker(), &DataCooker::slotUpdateVals);
        QObject::connect(q, &Key::signalFixDropDownWidth, &w, &MainWindow::slotFixDropDownWidth);
        w.slotFixDropDownWidth(q->displayModeComboBox());
        for (int i = 0; i < rowsPerEditor; ++i) {
            Modline *row = q->modline(i);
            rowToFormatter(row, &w.midiFormatter);
            QObject::connect(row, &Modline::signalFixDropDownWidth, &w, &MainWindow::slotFixDropDownWidth);
        }
        for (Key *j : std::as_const(w.keys)) {
            QObject::connect(q->cooker(), &DataCooker::signalThisKeyPressed, &j->displayManager(),
                             &AlphaNumManager::slotDisplayKeyName);
            QObject::connect(q->cooker(), &DataCooker::signalThisKeyOff, &j->displayManager(),
                             &AlphaNumManager::slotKeyOff);
        }
        QObject::connect(q->cooker(), &DataCooker::signalThisKeyOff, q, &Key::slotResetModlinesLastVal);
        QObject::connect(q->cooker(), &DataCooker::signalThisKeyOff, navDisplay, &AlphaNumManager::slotCloseParamDisplay);
    }
}

void navPad(MainWindow &w)
{
    NavKey *nav = w.navKey;
    NavDataCooker *navCooker = &nav->cooker();
    AlphaNumManager *navDisplay = &nav->displayManager();
    QObject::connect(nav, &NavKey::signalFixDropDownWidth, &w, &MainWindow::slotFixDropDownWidth);
    w.slotFixDropDownWidth(nav->displayModeComboBox());
    QObject::connect(navCooker, &NavDataCooker::signalThisKeyOff, navDisplay, &AlphaNumManager::slotKeyOff);
    QObject::connect(&w, &MainWindow::signalUpdateSensor, navCooker, &NavDataCooker::slotUpdateVals);
    for (int i = 0; i < rowsPerEditor; ++i) {
        NavModline *row = nav->modline(i);
        rowToFormatter(row, &w.midiFormatter);
        QObject::connect(row, &NavModline::signalFixDropDownWidth, &w, &MainWindow::slotFixDropDownWidth);
    }
    QObject::connect(navCooker, &NavDataCooker::signalThisKeyPressed, navDisplay, &AlphaNumManager::slotDisplayKeyName);
    for (Key *j : std::as_const(w.keys)) {
        QObject::connect(navCooker, &NavDataCooker::signalNavDecade, j->cooker(), &DataCooker::slotReceiveNavDecade);
        QObject::connect(navCooker, &NavDataCooker::signalNavY, j->cooker(), &DataCooker::slotReceiveNavY);
        for (Key *k : std::as_const(w.keys))
            QObject::connect(j->cooker(), &DataCooker::signalThisKeyPressed, k->cooker(),
                             &DataCooker::slotReceiveKeyPressed);
    }
}

void display(MainWindow &w)
{
    using SendThree = void (MidiDeviceManager::*)(uchar, uchar, uchar);
    const SendThree sendMidi = &MidiDeviceManager::slotSendMIDI;
    for (Key *q : std::as_const(w.keys)) {
        QObject::connect(&q->displayManager(), &AlphaNumManager::signalSendPacket, w.deviceManager, sendMidi);
        QObject::connect(&q->ledManager(), &LEDManager::signalSendLEDControl, &w.displaySink,
                         &DisplaySink::slotAddLEDPacket);
    }
    AlphaNumManager *navDisplay = &w.navKey->displayManager();
    QObject::connect(navDisplay, &AlphaNumManager::signalSendDisplayVals, &w.displaySink,
                     &DisplaySink::slotAddAlphaPacket, Qt::DirectConnection);
    QObject::connect(navDisplay, &AlphaNumManager::signalSendPacket, w.deviceManager, sendMidi);
    QObject::connect(&w.displaySink, &DisplaySink::signalSendPacket, w.deviceManager, sendMidi);
}

void presets(MainWindow &w)
{
    PresetInterface *p = w.presets;
    QObject::connect(w.ui->presetmenu, &QComboBox::currentIndexChanged, &w, &MainWindow::slotStoreLastSelectedPreset);
    QObject::connect(p, &PresetInterface::signalPresetMenu, &w, &MainWindow::slotSetPresetMenu);
    QObject::connect(w.copyPaste, &CopyPasteHandler::signalPresetMenu, &w, &MainWindow::slotSetPresetMenu);
    QObject::connect(w.importOldPresets, &ImportOldPresetHandler::signalPresetMenu, &w, &MainWindow::slotSetPresetMenu);
    // Integration: the settings window's recalled settings to the pedal calibration dialog.
    QObject::connect(p, &PresetInterface::signalRecallPreset, &w, &MainWindow::slotRecallPreset);
    for (Key *key : std::as_const(w.keys)) {
        QObject::connect(p, &PresetInterface::signalRecallPreset, key, &Key::slotRecallPreset);
        QObject::connect(p, &PresetInterface::signalRecallPreset, key, &Key::slotRecallShowModlines);
        for (int i = 0; i < rowsPerEditor; ++i)
            QObject::connect(p, &PresetInterface::signalRecallPreset, key->modline(i), &Modline::slotRecallPreset);
    }
    for (Key *key : std::as_const(w.keys)) {
        for (int i = 0; i < rowsPerEditor; ++i)
            QObject::connect(key, &Key::signalDeleteModline, key->modline(i), &Modline::slotDeleteModline);
    }
    NavKey *nav = w.navKey;
    for (int i = 0; i < rowsPerEditor; ++i)
        QObject::connect(nav, &NavKey::signalDeleteModline, nav->modline(i), &NavModline::slotDeleteModline);
    QObject::connect(p, &PresetInterface::signalRecallPreset, nav, &NavKey::slotRecallPreset);
    QObject::connect(p, &PresetInterface::signalRecallPreset, nav, &NavKey::slotRecallShowModlines);
    for (int i = 0; i < rowsPerEditor; ++i)
        QObject::connect(p, &PresetInterface::signalRecallPreset, nav->modline(i), &NavModline::slotRecallPreset);
    // Integration: the nav pad's preset steps and the setlist window's recall and drop-down widths.
    QObject::connect(&w, &MainWindow::signalStoreValue, p, &PresetInterface::slotStoreValue);
    QObject::connect(&w, &MainWindow::signalCheckSavedState, p, &PresetInterface::slotCheckSaveState);
    for (Key *key : std::as_const(w.keys)) {
        QObject::connect(key, &Key::signalStoreValue, p, &PresetInterface::slotStoreValue);
        QObject::connect(key, &Key::signalCheckSavedState, p, &PresetInterface::slotCheckSaveState);
        for (int i = 0; i < rowsPerEditor; ++i)
            rowToPresets(key->modline(i), p);
    }
    QObject::connect(nav, &NavKey::signalStoreValue, p, &PresetInterface::slotStoreValue);
    QObject::connect(nav, &NavKey::signalCheckSavedState, p, &PresetInterface::slotCheckSaveState);
    for (int i = 0; i < rowsPerEditor; ++i)
        rowToPresets(nav->modline(i), p);
    QObject::connect(w.ui->save, &QToolButton::clicked, p, &PresetInterface::slotSavePreset);
    QObject::connect(w.ui->revert, &QToolButton::clicked, p, &PresetInterface::slotRevertPreset);
    QObject::connect(p, &PresetInterface::signalPresetDirty, &w, &MainWindow::slotDisplaySaveState);
    QObject::connect(w.copyPaste, &CopyPasteHandler::signalUpdatePasteAvailability, &w,
                     &MainWindow::slotUpdatePasteAvailability);
    for (Key *key : std::as_const(w.keys)) {
        QObject::connect(key, &Key::signalKeySelected, &w, &MainWindow::slotSelectedKey);
        QObject::connect(key, &Key::signalKeySelected, w.copyPaste, &CopyPasteHandler::slotSetCurrentKey);
    }
    QObject::connect(w.copyPaste, &CopyPasteHandler::signalSetSelectedKey, &w, &MainWindow::slotSelectedKey);
}

void presetButtonsAndPanels(MainWindow &w)
{
    raiseAndShowOnClick(w.ui->saveas, {w.dialogOverlay, w.saveAsPanel});
    QObject::connect(w.ui->saveas, &QToolButton::clicked, w.saveAsUi->name, qOverload<>(&QWidget::setFocus));
    QObject::connect(w.saveAsUi->cancel, &QToolButton::clicked, w.saveAsPanel, &QWidget::close);
    QObject::connect(w.saveAsUi->cancel, &QToolButton::clicked, w.dialogOverlay, &QWidget::close);
    QObject::connect(w.saveAsUi->save, &QToolButton::clicked, &w, &MainWindow::slotSaveAs);
    QObject::connect(&w, &MainWindow::signalSaveAs, w.presets, &PresetInterface::slotSavePresetAs);
    QObject::connect(w.presets, &PresetInterface::signalAddRemovePreset, &w, &MainWindow::slotPopulatePresetMenu);
    QObject::connect(w.copyPaste, &CopyPasteHandler::signalAddRemovePreset, &w, &MainWindow::slotPopulatePresetMenu);
    QObject::connect(w.importOldPresets, &ImportOldPresetHandler::signalAddRemovePreset, &w,
                     &MainWindow::slotPopulatePresetMenu);
    raiseAndShowOnClick(w.ui->deletepreset, {w.dialogOverlay, w.deletePanel});
    QObject::connect(w.deleteUi->cancel, &QToolButton::clicked, w.dialogOverlay, &QWidget::close);
    QObject::connect(w.deleteUi->cancel, &QToolButton::clicked, w.deletePanel, &QWidget::close);
    QObject::connect(w.deleteUi->delete_2, &QToolButton::clicked, w.presets, &PresetInterface::slotDeletePreset);
    QObject::connect(w.deleteUi->delete_2, &QToolButton::clicked, w.dialogOverlay, &QWidget::close);
    QObject::connect(w.deleteUi->delete_2, &QToolButton::clicked, w.deletePanel, &QWidget::close);
    QObject::connect(w.deleteUi->delete_2, &QToolButton::clicked, &w, &MainWindow::slotPopulatePresetMenu);
}

void oscToCookers(MainWindow &w)
{
    for (Key *key : std::as_const(w.keys)) {
        QObject::connect(w.osc, &OscInterface::signalSendOscMessageToSource, key->cooker(),
                         &DataCooker::slotReceiveOscInput);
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
    QObject::connect(import, &ImportOldPresetHandler::signalPathFound, w.importProgressPanel, &QWidget::show);
    QObject::connect(import, &ImportOldPresetHandler::signalPathFound, w.importProgressPanel, &QWidget::raise);
    QObject::connect(import, &ImportOldPresetHandler::signalImportingComplete, w.importProgressPanel, &QWidget::hide);
    QObject::connect(import, &ImportOldPresetHandler::signalPathNotFound, w.importNotFoundPanel, &QWidget::show);
    QObject::connect(import, &ImportOldPresetHandler::signalPathNotFound, w.importNotFoundPanel, &QWidget::raise);
    QObject::connect(w.importNotFoundUi->ok, &QPushButton::clicked, w.importNotFoundPanel, &QWidget::hide);
    QObject::connect(import, &ImportOldPresetHandler::signalImportingPresetNum, w.importProgressUi->importMessage,
                     &QLabel::setText);
    QObject::connect(w.presets, &PresetInterface::signalModlineWarning, &w, &MainWindow::slotModlineWarning);
    QObject::connect(w.copyPaste, &CopyPasteHandler::signalModlineWarning, &w, &MainWindow::slotModlineWarning);
    QObject::connect(w.modlineWarningUi->ok, &QPushButton::clicked, w.modlineWarningPanel, &QWidget::hide);
    QObject::connect(w.ui->update, &QToolButton::clicked, &w, &MainWindow::slotDisconnectUpdate);
}

} // namespace MainWindowWiring

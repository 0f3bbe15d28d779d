// The wiring of every long-lived object, made once at construction.
#include "app/Mainwindow.h"

#include "app/appconstants.h"
#include "app/applog.h"
#include "app/mainform.h"
#include "app/mainwindowwiring.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"
#include "editors/key.h"
#include "editors/navkey.h"

#include <QComboBox>
#include <QDebug>
#include <QLineEdit>

void MainWindow::slotConnectInterfaces()
{
    // A choice in the settings window's MIDI thru menu, and every connection change of the
    // controller, re-evaluate the thru before anything else hears of it.
    connect(settingsThruMenu, &QComboBox::activated, this, &MainWindow::slotUpdateMIDIThru);
    connect(deviceManager, &MidiDeviceManager::signalConnected, this, &MainWindow::slotUpdateMIDIThru);
    thruPortKey = QLatin1String(AppSettingsKey::midiThruPort);
    auxPortKeys.clear();
    // Builds one settings key per auxiliary row, in row order: 'a' gives "midia_settings_device"
    // at index 0 and 'h' gives "midih_settings_device" at index 7.
    for (const char row : {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'})
        auxPortKeys << QStringLiteral("midi%1_settings_device").arg(QLatin1Char(row));
    appDebug() << "connected midi thru port";

    const QString firmwareText = appFirmwareVersionString();
    // This window and the troubleshooter must exist before the MainWindowWiring calls below, which
    // read both pointers as senders and receivers.
    fwUpdateWindow = new fwUpdate(this, QStringLiteral("Trevalon"), firmwareText);
    fwUpdateWindow->setStyleSheet(fwUpdateStyleSheet);
    troubleshootWindow = new troubleshoot(this, QStringLiteral("Trevalon"), firmwareText);
    troubleshootWindow->hide();

    MainWindowWiring::portListToTroubleshooter(*this);
    banner("[CONNECT MIDI]");
    MainWindowWiring::deviceAndFirmwareWindows(*this);
    MainWindowWiring::composerAndFormatter(*this);
    MainWindowWiring::keys(*this);
    MainWindowWiring::navPad(*this);
    MainWindowWiring::display(*this);
    MainWindowWiring::presets(*this);
    banner("[CONNECT SAVE/DELETE/ETC]");
    MainWindowWiring::presetButtonsAndPanels(*this);
    banner("[CONNECT SETLIST]");
    MainWindowWiring::setlistAndSettingsButtons(*this);
    // Runs before settingsWindow, which connects the nav cooker to the same settings object, so
    // the key cookers are connected first.
    MainWindowWiring::keySettingsToCookers(*this);
    banner("[CONNECT SYSEXCOMPOSER TO SETTINGS WINDOW]");
    MainWindowWiring::settingsWindow(*this);
    MainWindowWiring::oscToCookers(*this);
    MainWindowWiring::pedalCalibrationToSettings(*this);
    MainWindowWiring::infoPanelsAndSend(*this);
}

// Qt does not merge repeated connections: calling this twice without slotDisconnectElements in
// between would run each slot twice per signal.
void MainWindow::slotConnectElements()
{
    // textEdited reports typing by the user but not setText, so a name set by code does not count
    // as a changed value.
    connect(ui->displayName, &QLineEdit::textEdited, this, &MainWindow::slotValueChanged);
    for (Key *key : std::as_const(keys))
        connect(this, &MainWindow::signalSetPresetNameInKeys, key, &Key::slotSetPresetName);
    connect(this, &MainWindow::signalSetPresetNameInKeys, navKey, &NavKey::slotSetPresetName);
}

// Undoes slotConnectElements pair by pair, naming sender, signal, receiver and slot so that other
// connections of these objects stay. A connection added there needs its counterpart here.
void MainWindow::slotDisconnectElements()
{
    disconnect(ui->displayName, &QLineEdit::textEdited, this, &MainWindow::slotValueChanged);
    for (Key *key : std::as_const(keys))
        disconnect(this, &MainWindow::signalSetPresetNameInKeys, key, &Key::slotSetPresetName);
    disconnect(this, &MainWindow::signalSetPresetNameInKeys, navKey, &NavKey::slotSetPresetName);
}

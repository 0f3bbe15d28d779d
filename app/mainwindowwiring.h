#pragma once

class MainWindow;

// The main window's wiring, one function per seam between subsystems. slotConnectInterfaces
// runs them once, in this order; within each, every signal reaches its receivers in the
// order the program relies on. Each takes a window whose objects all exist.
namespace MainWindowWiring {

// The port list's reports to the troubleshooter.
void portListToTroubleshooter(MainWindow &w);
// The controller's manager, the firmware update window, the troubleshooter, the packet codec and
// the CV calibration's requests.
void deviceAndFirmwareWindows(MainWindow &w);
// The composer's downloads, the auxiliary MIDI inputs to every cooker, and the MIDI formatter's
// output to the hosted router.
void composerAndFormatter(MainWindow &w);
// The sensor stream to the key cookers, each key's rows to the formatter, and the press and
// release of every key to the display managers, its own editor and the nav pad's display.
void keys(MainWindow &w);
// The nav pad: sensor stream, rows, display, and its counters to the key cookers; then every
// key press to every key cooker.
void navPad(MainWindow &w);
// The display and LED managers and the display sink towards the controller.
void display(MainWindow &w);
// The preset selector, recall (and the settings' recall to the pedal calibration), stores and
// dirty checks, copy and paste, old-preset import, key selection, and the setlist's steps and
// recalls.
void presets(MainWindow &w);
// The preset bar's buttons and the save-as and delete panels.
void presetButtonsAndPanels(MainWindow &w);
// The buttons that open the setlist and settings windows, and the setlist menus' refill.
void setlistAndSettingsButtons(MainWindow &w);
// The settings window's key settings to every key cooker.
void keySettingsToCookers(MainWindow &w);
// The settings window to the composer, the main window, the nav cooker and the OSC interface,
// and the OSC inputs' values back to the window.
void settingsWindow(MainWindow &w);
// OSC input to the cookers and the key rows' OSC output.
void oscToCookers(MainWindow &w);
// The pedal calibration's store, send and write through the settings.
void pedalCalibrationToSettings(MainWindow &w);
// The About, import and modline-warning panels and the "Send To Trevalon" button.
void infoPanelsAndSend(MainWindow &w);

} // namespace MainWindowWiring

// The menu bar and the help actions.
#include "app/Mainwindow.h"

#include "app/appconstants.h"
#include "app/applog.h"
#include "app/mainform.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "device/deviceresources.h"
#include "forms/desktopopening.h"
#include "library/copypastehandler.h"
#include "library/importoldpresethandler.h"
#include "library/presetinterface.h"
#include "settings/settings.h"

#include <QAction>
#include <QActionGroup>
#include <QDebug>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

namespace {

// Adds an item to `menu` and to the window's action list.
QAction *addItem(QMenu *menu, QList<QAction *> &all, const char *text, const QKeySequence &shortcut = {},
                 bool enabled = true)
{
    // The menu owns the action and the list only keeps the pointer. The text is read as Latin-1,
    // so other characters cannot be passed this way.
    QAction *action = menu->addAction(QString::fromLatin1(text));
    // The default, an empty key sequence, means the item has no shortcut.
    action->setShortcut(shortcut);
    action->setEnabled(enabled);
    all << action;
    return action;
}

// Raises and shows each widget in turn when the item is chosen.
void raiseAndShowOnTrigger(QAction *action, std::initializer_list<QWidget *> widgets)
{
    // Qt calls slots in the order they were connected, so the order of the widgets matters: with
    // {dialogOverlay, aboutPanel} the panel is raised after the overlay and ends up above it.
    for (QWidget *widget : widgets) {
        QObject::connect(action, &QAction::triggered, widget, &QWidget::raise);
        QObject::connect(action, &QAction::triggered, widget, &QWidget::show);
    }
}

} // namespace

// Builds the menus, connects their items and restores the checkable ones from the settings. The
// handlers, dialogs, settings store and panels used as receivers must exist already, because
// connect needs the objects themselves.
void MainWindow::slotInitMenuBar()
{
    appDebug() << "slotInitMenuBar called";
    // A child of the window, not its own menu bar, so the form keeps its fixed layout.
    mainMenuBar = new QMenuBar(this);
    // Tells a missing resource from an empty one. Without the style sheet the bar keeps the
    // default look and the set-up goes on.
    bool found = false;
    const QString style = DeviceResources::readLatin1(QLatin1String(AppResources::menuBarStyleSheet), &found);
    if (found)
        mainMenuBar->setStyleSheet(style);
    else
        appDebug() << "ERROR - Could not find menubar stylesheet: " << style;
    // No layout places the bar, so it is set by hand, using the window's width at the time of this
    // call.
    mainMenuBar->setGeometry(0, 0, width(), AppConstants::menuBarHeight);

    fileMenu = new QMenu(QStringLiteral("File"), mainMenuBar);
    fileMenu->setObjectName(QStringLiteral("FileMenu"));
    QAction *exportPreset = addItem(fileMenu, menuActions, "Export Preset");
    exportPreset->setObjectName(QStringLiteral("exportPreset"));
    connect(exportPreset, &QAction::triggered, presets, &PresetInterface::slotExportPreset);
    QAction *importPreset = addItem(fileMenu, menuActions, "Import Preset");
    importPreset->setObjectName(QStringLiteral("importPreset"));
    connect(importPreset, &QAction::triggered, presets, &PresetInterface::slotImportPreset);
    importOldPresetsAction = addItem(fileMenu, menuActions, "Import All Presets from V1.21");
    importOldPresetsAction->setObjectName(QStringLiteral("importOldPresets"));
    connect(importOldPresetsAction, &QAction::triggered, importOldPresets, &ImportOldPresetHandler::slotImportOldPreset);
    openPresetDirectoryAction = addItem(fileMenu, menuActions, "Open Editor Preset Directory");
    openPresetDirectoryAction->setObjectName(QStringLiteral("openAppDataDir"));
    connect(openPresetDirectoryAction, &QAction::triggered, this, &MainWindow::slotOpenPresetDirectory);

    editMenu = new QMenu(QStringLiteral("Edit "), mainMenuBar);
    editMenu->setObjectName(QStringLiteral("EditMenu"));
    clearPresetAction = addItem(editMenu, menuActions, "Clear Preset");
    connect(clearPresetAction, &QAction::triggered, copyPaste, &CopyPasteHandler::slotClearPreset);
    // Preset copy and paste use Ctrl+Shift, leaving plain Ctrl+C and Ctrl+V to the key items
    // below. On macOS Qt maps Qt::CTRL to the Command key.
    copyPresetAction = addItem(editMenu, menuActions, "Copy Preset", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(copyPresetAction, &QAction::triggered, copyPaste, &CopyPasteHandler::slotCopyPreset);
    // Created disabled, like the other paste items and "Copy Key"; nothing in this method enables
    // them.
    pastePresetAction =
        addItem(editMenu, menuActions, "Paste Preset", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), false);
    connect(pastePresetAction, &QAction::triggered, copyPaste, &CopyPasteHandler::slotPastePreset);
    pastePresetToNewAction = addItem(editMenu, menuActions, "Paste Preset to New", {}, false);
    connect(pastePresetToNewAction, &QAction::triggered, copyPaste, &CopyPasteHandler::slotPasteNewPreset);
    copyKeyAction = addItem(editMenu, menuActions, "Copy Key", QKeySequence(Qt::CTRL | Qt::Key_C), false);
    connect(copyKeyAction, &QAction::triggered, copyPaste, &CopyPasteHandler::slotCopyKey);
    pasteKeyAction = addItem(editMenu, menuActions, "Paste Key", QKeySequence(Qt::CTRL | Qt::Key_V), false);
    connect(pasteKeyAction, &QAction::triggered, copyPaste, &CopyPasteHandler::slotPasteKey);

    hardwareMenu = new QMenu(QStringLiteral("Hardware"), mainMenuBar);
    hardwareMenu->setObjectName(QStringLiteral("HardwareMenu"));
    resetSettingsAction = addItem(hardwareMenu, menuActions, "Reset Settings to Default");
    connect(resetSettingsAction, &QAction::triggered, this, &MainWindow::slotResetSettings);
    // The window stays darkened while a calibration dialog is open.
    pedalCalOverlay = newOverlay();
    calibratePedalAction = addItem(hardwareMenu, menuActions, "Calibrate Expression Pedal");
    // Connected ahead of the dialog's show, so the overlay is up before the dialog opens. Closing
    // the dialog undoes both effects: signalWindowClosed hides the overlay and turns the tether
    // off.
    raiseAndShowOnTrigger(calibratePedalAction, {pedalCalOverlay});
    connect(calibratePedalAction, &QAction::triggered, pedalCalDialog, &QWidget::show);
    connect(calibratePedalAction, &QAction::triggered, this, &MainWindow::slotEnableTether);
    connect(pedalCalDialog, &pedalCal::signalWindowClosed, pedalCalOverlay, &QWidget::hide);
    connect(pedalCalDialog, &pedalCal::signalWindowClosed, this, &MainWindow::slotDisableTether);
    cvCalOverlay = newOverlay();
    calibrateCVAction =
        addItem(hardwareMenu, menuActions, "Calibrate CV Outs", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    raiseAndShowOnTrigger(calibrateCVAction, {cvCalOverlay});
    connect(calibrateCVAction, &QAction::triggered, cvCalDialog, &QWidget::show);
    // Requests the device's calibration each time the dialog is opened from here, in addition to
    // the request slotConnected makes.
    connect(calibrateCVAction, &QAction::triggered, cvCalDialog, &cvCal::slotGetDeviceCVCalibration);
    connect(cvCalDialog, &cvCal::signalWindowClosed, cvCalOverlay, &QWidget::hide);
    // Disabled until slotConnected(true) enables it; a lost connection disables it again.
    forceFirmwareUpdateAction = addItem(hardwareMenu, menuActions, "Force Firmware Update...", {}, false);
    // The overlay is shown before slotForceFirmwareUpdate opens the update window.
    // slotFwUpdateSuccessCloseDialog hides it again.
    raiseAndShowOnTrigger(forceFirmwareUpdateAction, {dialogOverlay});
    connect(forceFirmwareUpdateAction, &QAction::triggered, this, &MainWindow::slotForceFirmwareUpdate);

    QMenu *revisionMenu = hardwareMenu->addMenu(QStringLiteral("Display Hardware Revision"));
    hardwareRevisionGroup = new QActionGroup(this);
    hardwareRevisionGroup->setExclusive(true);
    // These texts are also the stored values, and slotTVHardwareToDisplay compares them literally.
    // Changing one here without changing it there would make the choice fall through to revision
    // 3.
    for (const char *text : {"Trevalon 1/2", "Trevalon 3", "Auto Detect"}) {
        QAction *action = addItem(revisionMenu, menuActions, text);
        action->setCheckable(true);
        action->setData(action->text());
        hardwareRevisionGroup->addAction(action);
    }
    // The group emits triggered when the user picks an item, not on setChecked, so restoring the
    // check mark below neither writes the setting nor refills the menus.
    connect(hardwareRevisionGroup, &QActionGroup::triggered, this, &MainWindow::hardwareRevisionActionTriggered);
    const QString shownRevision =
        settingsStore->value(QLatin1String(AppSettingsKey::hardwareRevisionDisplay), QStringLiteral("Auto Detect")).toString();
    // Checks the item whose data equals the stored text. A stored text that matches none of them
    // leaves all items unchecked.
    for (QAction *action : hardwareRevisionGroup->actions()) {
        if (action->data().toString() == shownRevision) {
            action->setChecked(true);
            break;
        }
    }

    QMenu *advancedMenu = hardwareMenu->addMenu(QStringLiteral("Advanced"));
    ignoreFirmwareChecksAction = addItem(advancedMenu, menuActions, "Ignore Firmware Version Checks");
    ignoreFirmwareChecksAction->setCheckable(true);
    // setChecked does not emit triggered either, so a setting restored as on does not bring up the
    // warning at start.
    ignoreFirmwareChecksAction->setChecked(
        settingsStore->value(QLatin1String(AppSettingsKey::ignoreFirmwareChecks), false).toBool());
    connect(ignoreFirmwareChecksAction, &QAction::triggered, this, &MainWindow::ignoreFirmwareChecksToggled);

    // The recall at start already sends the program-change channel: this exists before it.
    connect(settings, &Settings::signalUpdateNRPNChannel, cvCalDialog, &cvCal::slotUpdateNRPNChannel);

    helpMenu = new QMenu(QStringLiteral("Help"), mainMenuBar);
    helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    QAction *about = addItem(helpMenu, menuActions, "About Trevalon Advanced Editor");
    raiseAndShowOnTrigger(about, {dialogOverlay, aboutPanel});
    QAction *troubleshooting = addItem(helpMenu, menuActions, "Troubleshoot Connection");
    connect(troubleshooting, &QAction::triggered, this, &MainWindow::slotOpenTroubleshooting);
    // The connection indicator is a button in the form: pressing it opens the same window as the
    // menu item.
    connect(ui->connectedLabel, &QPushButton::pressed, this, &MainWindow::slotOpenTroubleshooting);
    QAction *documentation = addItem(helpMenu, menuActions, "Documentation...");
    connect(documentation, &QAction::triggered, this, &MainWindow::slotOpenDoc);
    helpMenu->addSeparator();
    toolTipsAction = addItem(helpMenu, menuActions, "Hide Tool Tips");
    const QString toolTipsKey = QLatin1String(AppSettingsKey::toolTipsEnabled);
    // Testing for the key separates a first start from a stored 0. Without the key, 1 is written
    // and tips are shown; a stored 0 reads as false, and the item says "Show Tool Tips".
    if (!settingsStore->contains(toolTipsKey)) {
        settingsStore->setValue(toolTipsKey, 1);
        showToolTipChoice(true);
    } else {
        const bool shown = settingsStore->value(toolTipsKey).toBool();
        appDebug() << (shown ? "Hide Tool Tips" : "Show Tool Tips");
        showToolTipChoice(shown);
    }
    connect(toolTipsAction, &QAction::triggered, this, &MainWindow::slotEnableDisableToolTips);

    // The order of this list is the order of the menus from left to right.
    for (QMenu *menu : {fileMenu, editMenu, hardwareMenu, helpMenu})
        mainMenuBar->addMenu(menu);
    // Qt does not show a child by itself when it is added to a window that is already visible.
    mainMenuBar->show();
}

// Does for the menu what slotPortOptionSelected does for its option. The choice is stored first,
// because both refresh calls read it from the settings.
void MainWindow::hardwareRevisionActionTriggered(QAction *action)
{
    settingsStore->setValue(QLatin1String(AppSettingsKey::hardwareRevisionDisplay), action->data().toString());
    slotUpdateTVHardwareRevStrings();
    slotPopulateDeviceMenus(externalDevices);
}

void MainWindow::ignoreFirmwareChecksToggled()
{
    // Qt flips a checkable action before it emits triggered, so this is already the new state. It
    // is stored before the warning opens, and turning the option off gives no message.
    const bool ignore = ignoreFirmwareChecksAction->isChecked();
    settingsStore->setValue(QLatin1String(AppSettingsKey::ignoreFirmwareChecks), ignore);
    if (ignore)
        slotCreateDialog(QStringLiteral("WARNING: This feature is experimental and\nmay produce unexpected results!"));
}

// The item names what choosing it will do, so its text is the opposite of the current state. The
// flag in scrollFilter is set together with it to keep the two in step.
void MainWindow::showToolTipChoice(bool shown)
{
    toolTipsAction->setText(shown ? QStringLiteral("Hide Tool Tips") : QStringLiteral("Show Tool Tips"));
    scrollFilter.showToolTips = shown;
}

// The system may have nothing to open a folder or an address with (no file manager, no browser,
// no desktop launcher): the user is told where it is, to find it by hand.
void MainWindow::slotOpenDoc()
{
    const QUrl address(QLatin1String(AppConstants::manualServer)
                           + QLatin1String(AppConstants::manualPath),
                       QUrl::TolerantMode);
    // openUrl is a callable that may be empty; then nothing is opened and no message appears. The
    // message is for a call that returned false.
    if (openUrl && !openUrl(address))
        slotCreateDialog(
            DesktopOpening::cannotOpen(QStringLiteral("the documentation"), address.toString()));
}

void MainWindow::slotOpenPresetDirectory()
{
    // writableLocation only returns a path and does not create the folder. Qt derives it from the
    // application's and organization's names.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // fromLocalFile turns the path into a file URL, while the message shows the plain path, which
    // the user can type into a file manager.
    if (openUrl && !openUrl(QUrl::fromLocalFile(folder)))
        slotCreateDialog(DesktopOpening::cannotOpen(QStringLiteral("the preset folder"), folder));
}

void MainWindow::slotEnableDisableToolTips()
{
    const QString key = QLatin1String(AppSettingsKey::toolTipsEnabled);
    // The stored value decides, not the item's text. A stored 1 reads as shown, so 0 is written
    // and the item changes to "Show Tool Tips"; the next call reverses this.
    const bool shown = settingsStore->value(key, false).toBool();
    appDebug() << (shown ? "slotEnableDisableToolTips called - turn off tool tips"
                         : "slotEnableDisableToolTips called - turn on tool tips");
    settingsStore->setValue(key, shown ? 0 : 1);
    showToolTipChoice(!shown);
}

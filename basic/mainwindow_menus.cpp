// The main window's menu bar, the enabling of its actions while the dark overlay is up, and the
// tool-tip switch.
#include "basic/Mainwindow.h"

#include "basic/basicconstants.h"
#include "basic/basiclog.h"
#include "basic/copypastehandler.h"
#include "basic/key.h"
#include "basic/presetinterface.h"
#include "device/deviceresources.h"
#include "ui_Mainwindow.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>

namespace basic {

// Builds the menu bar and keeps its actions in step with the window's state. slotInitMenuBar must
// run first, once the preset interface, copy/paste handler, overlay and about panel exist, because
// it connects to them and creates the actions the other slots dereference. It collects actions in
// menuActions; slotEnableDisableMenu then switches that list by the overlay's visibility and
// re-applies the conditions of individual actions. The tool-tip choice lives in QSettings and is
// mirrored in the action's label and in scrollFilter.
void MainWindow::slotInitMenuBar()
{
    menuBar = new QMenuBar(this);
    const QString styleFile = QStringLiteral(":/resources/menuBarWin.qss");
    bool found = false;
    const QString style = DeviceResources::readLatin1(styleFile, &found);
    // A missing stylesheet is only logged; the menu bar is still built, with its default look.
    if (found)
        menuBar->setStyleSheet(style);
    else
        qCDebug(lcBasic) << "ERROR - Could not find menubar stylesheet: " << styleFile;
    menuBar->setGeometry(0, 0, width(), 24);

    // Puts an action under the control of slotEnableDisableMenu and returns it, so that creation
    // and listing fit in one expression. Actions added without it, such as Export Preset, keep
    // their enabled state while the overlay is up.
    const auto listed = [this](QAction *action) {
        menuActions << action;
        return action;
    };

    m_fileMenu = std::make_unique<QMenu>(QStringLiteral("File"));
    m_fileMenu->setObjectName(QStringLiteral("FileMenu"));
    QAction *exportPreset = m_fileMenu->addAction(QStringLiteral("Export Preset"));
    exportPreset->setObjectName(QStringLiteral("exportPreset"));
    connect(exportPreset, &QAction::triggered, presetInterface, &PresetInterface::slotExportPreset);
    QAction *importPreset = m_fileMenu->addAction(QStringLiteral("Import Preset"));
    importPreset->setObjectName(QStringLiteral("importPreset"));
    connect(importPreset, &QAction::triggered, presetInterface, &PresetInterface::slotImportPreset);
    // addMenu does not take ownership: the unique_ptr member keeps the menu alive.
    menuBar->addMenu(m_fileMenu.get());

    m_editMenu = std::make_unique<QMenu>(QStringLiteral("Edit "));
    m_editMenu->setObjectName(QStringLiteral("EditMenu"));
    menuBar->addMenu(m_editMenu.get());
    copyPresetAction = listed(m_editMenu->addAction(QStringLiteral("Copy Preset")));
    copyPresetAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    connect(copyPresetAction, &QAction::triggered, copyPasteHandler, &CopyPasteHandler::slotCopyPreset);
    pastePresetAction = listed(m_editMenu->addAction(QStringLiteral("Paste Preset")));
    pastePresetAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    connect(pastePresetAction, &QAction::triggered, copyPasteHandler, &CopyPasteHandler::slotPastePreset);
    // Nothing has been copied yet; slotUpdatePasteAvailability or slotEnableDisableMenu enables
    // this once the clipboard holds a preset.
    pastePresetAction->setEnabled(false);
    useCustomPresetAction = listed(m_editMenu->addAction(QStringLiteral("Use Custom Preset")));
    // The receiving slot reads the sender's text: a label containing "Use Custom Preset" stores
    // BasicKey::customPreset. Rewording the label here without changing that check would store the
    // label itself.
    connect(useCustomPresetAction, &QAction::triggered, presetInterface, &PresetInterface::slotSetCurrentPresetToFactory);
    connect(useCustomPresetAction, &QAction::triggered, this, &MainWindow::slotEnableDisableMenu);
    m_factoryMenu = std::make_unique<QMenu>(QStringLiteral("Use Factory Preset"));
    for (const char *name : {FactoryPresetName::programChange, FactoryPresetName::elevenRackControl,
                             FactoryPresetName::line6PodControl, FactoryPresetName::abletonLiveControl}) {
        // The label is also data: slotSetCurrentPresetToFactory stores this text unchanged as the
        // slot's useFactory value.
        QAction *factory = listed(m_factoryMenu->addAction(QLatin1String(name)));
        connect(factory, &QAction::triggered, presetInterface, &PresetInterface::slotSetCurrentPresetToFactory);
    }
    m_editMenu->addMenu(m_factoryMenu.get());

    m_hardwareMenu = std::make_unique<QMenu>(QStringLiteral("Hardware"));
    m_hardwareMenu->setObjectName(QStringLiteral("HardwareMenu"));
    forceFirmwareUpdateAction = listed(m_hardwareMenu->addAction(QStringLiteral("Force Firmware Update...")));
    // Directly connected slots run in the order of connection. The overlay has to be shown before
    // slotEnableDisableMenu runs, or that slot would find it hidden and leave the menu enabled.
    // The About action relies on the same order.
    connect(forceFirmwareUpdateAction, &QAction::triggered, windowOverlay, &QWidget::show);
    connect(forceFirmwareUpdateAction, &QAction::triggered, this, &MainWindow::slotForceFirmwareUpdate);
    connect(forceFirmwareUpdateAction, &QAction::triggered, this, &MainWindow::slotEnableDisableMenu);
    // Only a connected controller can be updated; the connection enables it.
    forceFirmwareUpdateAction->setEnabled(false);
    menuBar->addMenu(m_hardwareMenu.get());

    m_helpMenu = std::make_unique<QMenu>(QStringLiteral("Help"));
    m_helpMenu->setObjectName(QStringLiteral("HelpMenu"));
    QAction *about = listed(m_helpMenu->addAction(QStringLiteral("About Trevalon Editor")));
    connect(about, &QAction::triggered, windowOverlay, &QWidget::show);
    connect(about, &QAction::triggered, aboutPanel, &QWidget::show);
    connect(about, &QAction::triggered, this, &MainWindow::slotEnableDisableMenu);
    QAction *troubleshooting = m_helpMenu->addAction(QStringLiteral("Troubleshoot Connection"));
    connect(troubleshooting, &QAction::triggered, this, &MainWindow::slotOpenTroubleshooting);
    connect(ui->connectedLabel, &QPushButton::pressed, this, &MainWindow::slotOpenTroubleshooting);
    QAction *documentation = listed(m_helpMenu->addAction(QStringLiteral("Documentation...")));
    connect(documentation, &QAction::triggered, this, &MainWindow::slotOpenDocumentation);

    QSettings store;
    const QString key = QLatin1String(BasicSettingsKey::toolTipsEnabled);
    bool showTips = true;
    if (store.contains(key)) {
        showTips = store.value(key).toBool();
        qCDebug(lcBasic) << (showTips ? "Hide Tool Tips" : "Show Tool Tips");
    } else {
        // Writes the default on the first run. Without it the toggle slot would read the missing
        // value as false, and the first click would turn on tips that are already on.
        store.setValue(key, 1);
    }
    // The label names what a click will do, not the present state: tips showing gives "Hide Tool
    // Tips".
    toolTipsAction = new QAction(showTips ? QStringLiteral("Hide Tool Tips") : QStringLiteral("Show Tool Tips"), this);
    scrollFilter.showToolTips = showTips;
    connect(toolTipsAction, &QAction::triggered, this, &MainWindow::slotEnableDisableToolTips);
    m_helpMenu->addAction(toolTipsAction);
    menuBar->addMenu(m_helpMenu.get());
}

void MainWindow::slotEnableDisableToolTips()
{
    QSettings store;
    const QString key = QLatin1String(BasicSettingsKey::toolTipsEnabled);
    // The stored setting decides the direction, so label, setting and filter flag must change
    // together. With 1 stored, a click stores 0, clears the flag and offers "Show Tool Tips".
    if (store.value(key).toBool()) {
        qCDebug(lcBasic) << "slotEnableDisableToolTips called - turn off tool tips";
        toolTipsAction->setText(QStringLiteral("Show Tool Tips"));
        store.setValue(key, 0);
        scrollFilter.showToolTips = false;
    } else {
        qCDebug(lcBasic) << "slotEnableDisableToolTips called - turn on tool tips";
        toolTipsAction->setText(QStringLiteral("Hide Tool Tips"));
        store.setValue(key, 1);
        scrollFilter.showToolTips = true;
    }
}

void MainWindow::slotEnableDisableMenu()
{
    const bool overlayUp = windowOverlay->isVisible();
    for (QAction *action : std::as_const(menuActions))
        action->setEnabled(!overlayUp);
    // The loop has just enabled every listed action, so those with a condition of their own are
    // corrected afterwards. With the overlay closed and no controller connected, the firmware
    // action goes on in the loop and off again here.
    if (!overlayUp) {
        useCustomPresetAction->setEnabled(customPresetAvailable);
        forceFirmwareUpdateAction->setEnabled(controllerConnected);
        // Paste only what was copied: an empty clipboard would wipe the slot to defaults.
        pastePresetAction->setEnabled(!copyPasteHandler->presetClipboard.isEmpty());
    }
    applyFocusRule(this, overlayUp);
    for (Key *key : std::as_const(keys)) {
        // Takes overlayUp as it is, whereas setEnabled above takes its negation.
        key->slotEnableDisableKeyEvents(overlayUp);
        applyFocusRule(key, overlayUp);
    }
}

// Only ever enables: an empty clipboard leaves the action as it was, and disabling is left to
// slotEnableDisableMenu.
void MainWindow::slotUpdatePasteAvailability()
{
    if (!copyPasteHandler->presetClipboard.isEmpty())
        pastePresetAction->setEnabled(true);
}

} // namespace basic

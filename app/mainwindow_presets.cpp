// The preset selector, the preset flows and the standalone download.
#include "app/Mainwindow.h"

#include "image/sysexcomposer.h"
#include "library/copypastehandler.h"
#include "settings/settings.h"

#include <QAction>

void MainWindow::slotResetSettings()
{
}

void MainWindow::slotUpdatePasteAvailability()
{
    // Enables only: nothing disables the preset paste items again, and a mode switch the key one.
    if (!copyPaste->presetClipboard.isEmpty()) {
        pastePresetAction->setEnabled(true);
        pastePresetToNewAction->setEnabled(true);
    }
    if (!copyPaste->keyClipboard.isEmpty())
        pasteKeyAction->setEnabled(true);
}

void MainWindow::slotSelectedKey(int)
{
}

void MainWindow::slotValueChanged()
{
}

void MainWindow::slotRecallPreset(QVariantMap, QVariantMap)
{
}

void MainWindow::slotSaveAs()
{
}

void MainWindow::slotPopulatePresetMenu()
{
}

void MainWindow::slotRecallLastSelectedPreset()
{
}

void MainWindow::slotStoreLastSelectedPreset(int)
{
}

void MainWindow::slotSetPresetMenu(int)
{
}

void MainWindow::slotDisplaySaveState(bool)
{
}

void MainWindow::slotModlineWarning(QString)
{
}

void MainWindow::slotRecallPresetFromSetlist(QString)
{
}

void MainWindow::slotUpdatePresets()
{
}

void MainWindow::slotUpdateSettings()
{
    composer->slotComposeSettings(settings->settingsMapGlobal, settings->pedalTable);
}

void MainWindow::slotDisconnectUpdate()
{
}

void MainWindow::slotConnectUpdate()
{
}

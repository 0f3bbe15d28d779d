// The preset selector, the preset flows and the standalone download.
#include "app/Mainwindow.h"

void MainWindow::slotResetSettings()
{
}

void MainWindow::slotUpdatePasteAvailability()
{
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
}

void MainWindow::slotDisconnectUpdate()
{
}

void MainWindow::slotConnectUpdate()
{
}

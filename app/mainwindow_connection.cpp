// The controller's connection, firmware flows, hardware revision and output-device menus.
#include "app/Mainwindow.h"

void MainWindow::slotMIDIPortChange(QString, uchar, uchar, int)
{
}

void MainWindow::slotRefreshConnection()
{
}

void MainWindow::slotBootloaderMode(bool)
{
}

void MainWindow::relaunchApplication()
{
}

void MainWindow::slotFwUpdateSuccessCloseDialog(bool)
{
}

void MainWindow::slotForceFirmwareUpdate()
{
}

void MainWindow::slotFirmwareDetected(MidiDeviceManager *, bool)
{
}

void MainWindow::slotOpenTroubleshooting()
{
}

void MainWindow::slotUpdateAboutWindow()
{
}

void MainWindow::slotConnected(bool)
{
}

void MainWindow::slotPortOptionSelected(QString)
{
}

uchar MainWindow::slotTVHardwareToDisplay()
{
    return uchar(lastConnectedRevision);
}

void MainWindow::slotUpdateTVHardwareRevStrings()
{
}

void MainWindow::slotPopulateDeviceMenus(QMap<QString, int>)
{
}

// The menu bar and the help actions.
#include "app/Mainwindow.h"

void MainWindow::slotInitMenuBar()
{
}

void MainWindow::slotOpenDoc()
{
}

void MainWindow::slotOpenPresetDirectory()
{
}

void MainWindow::slotEnableDisableToolTips()
{
}

// The auxiliary MIDI inputs A to H and the MIDI thru.
#include "app/Mainwindow.h"

void MainWindow::slotUpdateMIDIThru()
{
}

void MainWindow::slotParseMidiAuxIn_A(uchar, uchar, uchar, uchar)
{
}

void MainWindow::slotParseMidiAuxIn_B(uchar, uchar, uchar, uchar)
{
}

void MainWindow::slotParseMidiAuxIn_C(uchar, uchar, uchar, uchar)
{
}

void MainWindow::slotParseMidiAuxIn_D(uchar, uchar, uchar, uchar)
{
}

void MainWindow::slotParseMidiAuxIn_E(uchar, uchar, uchar, uchar)
{
}

void MainWindow::slotParseMidiAuxIn_F(uchar, uchar, uchar, uchar)
{
}

void MainWindow::slotParseMidiAuxIn_G(uchar, uchar, uchar, uchar)
{
}

void MainWindow::slotParseMidiAuxIn_H(uchar, uchar, uchar, uchar)
{
}

void MainWindow::slotParseMidiAuxIn_TrevalonShare(uchar, uchar, uchar, uchar)
{
}

void MainWindow::slotParseMidiAuxInputs(QString, int, uchar, uchar, uchar, uchar)
{
}

void MainWindow::slotRestoreAllAuxDropdowns()
{
}

void MainWindow::slotUserUpdatedMIDIAuxInputPort(QString, QString)
{
}

void MainWindow::slotUpdateMIDIAuxInputPorts(QString, QString)
{
}

void MainWindow::slotRecallMIDIThru()
{
}

void MainWindow::slotClearMIDIThruDropdown()
{
}

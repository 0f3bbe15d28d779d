// Hosted-mode routing, the share port, the tether and the key-safety lockout.
#include "app/Mainwindow.h"

#include "editors/editorwiring.h"

void MainWindow::slotTether(bool, bool)
{
}

void MainWindow::slotEnableTether()
{
}

void MainWindow::slotDisableTether()
{
}

void MainWindow::slotProcessNRPN(uchar, int, int)
{
}

void MainWindow::slotProcessInputToHostedMode(uchar, uchar, uchar)
{
}

void MainWindow::slotLockoutKeyPressedReleased(int keyNumber, bool pressedReleased)
{
    // Every key cooker keeps the same list; the nav pad's cooker has none.
    applyKeyLockout(EditorWiring::cookersOf(keys), keyNumber, pressedReleased);
}

void MainWindow::hosted_slotSendPacket(QString, uchar, uchar, uchar, uchar)
{
}

void MainWindow::hosted_slotSendPacketOrArray(QString, QByteArray, uchar, uchar, uchar, uchar)
{
}

void MainWindow::hosted_slotSendPacketArray(QString, QByteArray)
{
}

void MainWindow::hosted_slotReceiveMIDI(uchar, uchar, uchar, uchar)
{
}

void MainWindow::slotProcessZELPacket(uint8_t, uint8_t, uint8_t, uint8_t *, uint16_t)
{
}

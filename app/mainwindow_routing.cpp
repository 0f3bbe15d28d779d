// Hosted-mode routing, the share port, the tether and the key-safety lockout.
#include "app/Mainwindow.h"

#include "app/appconstants.h"
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "device/zel_encode.h"
#include "editors/editorwiring.h"

#include <QDebug>

void MainWindow::slotTether(bool state, bool flag)
{
    qDebug() << "slotTether called - state: " << state;
    // While tethered the controller streams its raw pedal value as NRPN 86.
    const uint8_t values[4] = {uint8_t(!state), uint8_t(2 * state), uint8_t(!state), uint8_t(!state)};
    for (int i = 0; i < 4; ++i) {
        uint8_t payload[4] = {0, AppConstants::tetherParameterIds[i], values[i], uint8_t(flag)};
        packetEncoder->slotEncodePacket(AppConstants::tetherCategory, AppConstants::tetherType, payload,
                                        sizeof payload);
    }
}

void MainWindow::slotEnableTether()
{
    slotTether(true, false);
}

void MainWindow::slotDisableTether()
{
    slotTether(false, false);
}

void MainWindow::slotProcessNRPN(uchar, int nrpn, int val)
{
    if (nrpn == AppConstants::pedalNrpn && pedalCalDialog)
        pedalCalDialog->slotProcessInput(val);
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

void MainWindow::slotProcessZELPacket(uint8_t PID, uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length)
{
    qDebug() << "slotProcessZELPacket called - PID: " << PID << " category: " << category << "type: " << type
             << "payloadLength: " << length;
    if (category == AppConstants::cvCalibrationCategory && type == AppConstants::cvCalibrationRecordType && cvCalDialog)
        cvCalDialog->slotParseDeviceCVCalibration(ptr, length);
}

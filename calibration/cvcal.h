#pragma once

#include "calibration/cvcalibration.h"

#include <QDialog>
#include <QMap>
#include <QString>

#include <array>
#include <cstdint>

class QSettings;
class zelSpinBoxUpDown;

namespace Ui {
class cvCal;
}

// "CV Calibration": reads, edits and writes the controller's CV calibration table; every field
// the user focuses or changes is sent at once as an NRPN, so the output follows the edit live.
class cvCal : public QDialog
{
    Q_OBJECT

public:
    explicit cvCal(QWidget *parent = nullptr);
    ~cvCal() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    CV_CALIBRATION record;
    // Entry 2k refers to the high byte of word k, entry 2k + 1 to its low byte; wire byte 2 + i
    // is entry i.
    std::array<uint8_t *, 2 * CV_CALIBRATION::wordCount> calBytePtrs{};
    // MIDI channel (0 = channel 1) of the live NRPN messages. The main window also reads it as the
    // receive channel of program changes on the share port.
    uint8_t nrpnChannel = 0;
    QSettings *settings = nullptr;
    QMap<QString, uint8_t> calModeMap;
    QString stylesheet;
    Ui::cvCal *ui = nullptr;

signals:
    void signalWindowClosed();
    // The payload is valid only while the signal is delivered (connect on the same thread).
    void signalSendTrevSXPacket(uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length);
    void signalSendNRPN(int parameter, int value, uchar channel);

public slots:
    void slotConnectElements();
    void slotDisconnectElements();
    void slotUpdateNRPNChannel(int channel);
    void slotValueChanged();
    void slotCalcNotes();
    void slotUpdateUiVals();
    void slotParseDeviceCVCalibration(uint8_t *ptr, uint16_t length);
    void slotGetDeviceCVCalibration();
    void slotResetDeviceCVCalibration();
    void slotUpdateCVcalData();
    void slotSendCalibrationData();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildValueFields();
    void setHelpText();
    void showMode(uint8_t mode);

    // Output c (0 or 1): its six octave fields and its 61 note fields.
    std::array<std::array<zelSpinBoxUpDown *, CV_CALIBRATION::octavePoints>, 2> m_octaveFields{};
    std::array<std::array<zelSpinBoxUpDown *, CV_CALIBRATION::noteValues>, 2> m_noteFields{};
};

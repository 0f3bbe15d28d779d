#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QLabel;
class QSettings;

namespace Ui {
class pedalCal;
}

// "Expression Pedal Calibration": shows the live pedal value, lets the user set the heel and toe
// thresholds and a response curve, previews the calibrated output 0-127, and on Save hands the
// three values to the settings, which send them to the controller and write them to the file.
class pedalCal : public QDialog
{
    Q_OBJECT

public:
    explicit pedalCal(QWidget *parent = nullptr);
    ~pedalCal() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    int inputVal = 0;   // last raw pedal value
    int calMin = 0;     // heel threshold
    int calMax = 0;     // toe threshold
    int outputVal = 0;  // last computed output, 0-127
    QSettings *settings = nullptr;
    Ui::pedalCal *ui = nullptr;

signals:
    void signalWindowClosed();
    void signalStoreValue(QString name, QVariant value);
    void signalSendCalibration();
    void signalSaveCalibration();

public slots:
    void slotConnectElements();
    void slotDisconnectElements();
    void slotSetDefaultValues();
    void slotProcessInput(int val);
    void slotSetInput(int val);
    void slotSetMin(int val);
    void slotSetMax(int val);
    void slotCalculateOutput();
    void slotLoadJSONCalibrationValues(QVariantMap preset);
    void slotSaveAndSendCalibrationValues();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The curve box's index where it names a curve (0-5), else 0: a stored index outside the six
    // curves leaves the box without an item, which previews and saves as "Linear".
    int curveIndex() const;
    // Stores a value a slider gave, shows it in its label and recomputes the output.
    void takeValue(const char *slot, int *member, QLabel *label, int val);
    void disconnectSliders();
    void setHelpText();
};

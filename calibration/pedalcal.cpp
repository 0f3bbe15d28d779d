#include "calibration/pedalcal.h"
#include "ui_pedalcal.h"

#include "calibration/calibrationconstants.h"
#include "calibration/calibrationlog.h"
#include "calibration/calibrationlook.h"
#include "calibration/pedalcurvetables.h"
#include "forms/heldstylesheets.h"
#include "foundation/quotedvalue.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QSettings>

pedalCal::pedalCal(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags())
{
    ui = new Ui::pedalCal;
    settings = new QSettings(this);
    // Hidden until asked for, the dialog takes its style sheets (its own first, as given) when it
    // is first shown.
    HeldStyleSheets::hold(this);
    CalibrationLook::applyStyleSheet(this, Calibration::pedalCalStyleSheet, "pedalCal");
    ui->setupUi(this);
    setFixedSize(Calibration::pedalCalWidth, Calibration::pedalCalHeight);
    setWindowTitle(QStringLiteral("Expression Pedal Calibration"));

    slotConnectElements();
    // The sliders move from the form's 20 and 200, so the output is computed from input 0.
    slotSetDefaultValues();
    installEventFilter(this);
    CalibrationLook::applyPalette(this);
    calibrationDebug() << "set pedalCal palette";
    setHelpText();
}

pedalCal::~pedalCal()
{
    disconnectSliders();
    delete ui;
    ui = nullptr;
}

void pedalCal::setHelpText()
{
    ui->text_instructions->setHtml(QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
        "<html><head><meta name=\"qrichtext\" content=\"1\" /></head>"
        "<body style=\" font-family:'Open Sans'; font-size:10pt; font-weight:400; font-style:normal;\">\n"
        "<p>1. Plug in your expression pedal.</p>\n<p><br /></p>\n"
        "<p>2. Adjust the expression pedal from heel to toe and observe the live values on the left slider. "
        "The middle slider adjusts the min and max thresholds, and the right slider shows the calibrated "
        "output value.</p>\n<p><br /></p>\n"
        "<p>3. Put the expression pedal at the zero (heel) position. Adjust the min threshold (middle slider, "
        "bottom/blue handle) until the output slider value is zero.</p>\n<p><br /></p>\n"
        "<p>4. Put the expression pedal at the max (toe) position. Adjust the max threshold (middle slider, "
        "top/red handle) until the output slider value is 127.</p>\n<p><br /></p>\n"
        "<p>5. When satisfied, click [save] to send the calibration values to the device.</p></body></html>"));
}

void pedalCal::slotConnectElements()
{
    connect(ui->slider_in, &QSlider::valueChanged, this, &pedalCal::slotSetInput);
    connect(ui->slider_min, &QSlider::valueChanged, this, &pedalCal::slotSetMin);
    connect(ui->slider_max, &QSlider::valueChanged, this, &pedalCal::slotSetMax);
    connect(ui->button_restore, &QPushButton::clicked, this, &pedalCal::slotSetDefaultValues);
    connect(ui->button_cancel, &QPushButton::clicked, this, &pedalCal::close);
    connect(ui->button_save, &QPushButton::clicked, this, &pedalCal::slotSaveAndSendCalibrationValues);
}

void pedalCal::slotDisconnectElements()
{
    disconnectSliders();
}

void pedalCal::disconnectSliders()
{
    disconnect(ui->slider_in, &QSlider::valueChanged, this, &pedalCal::slotSetInput);
    disconnect(ui->slider_min, &QSlider::valueChanged, this, &pedalCal::slotSetMin);
    disconnect(ui->slider_max, &QSlider::valueChanged, this, &pedalCal::slotSetMax);
}

// "Restore Defaults" gives 50 / 233 / "Linear" (not the settings' own defaults); nothing is
// stored until Save. The output is recomputed only where a slider moves.
void pedalCal::slotSetDefaultValues()
{
    calibrationDebug() << "PedalCal slotSetDefaultValues called";
    calMin = Calibration::pedalDefaultMin;
    calMax = Calibration::pedalDefaultMax;
    ui->dropdown_table->setCurrentIndex(Calibration::pedalDefaultCurve);
    ui->slider_min->setValue(calMin);
    ui->slider_max->setValue(calMax);
}

// The live pedal value (NRPN 86). The slider shows it clamped; the member and the label keep it,
// whether or not the slider moved.
void pedalCal::slotProcessInput(int val)
{
    calibrationDebug() << "slotProcessInput called - val: " << val;
    ui->slider_in->setValue(val);
    slotSetInput(val);
}

void pedalCal::slotSetInput(int val)
{
    takeValue("slotSetInput", &inputVal, ui->label_in_val, val);
}

void pedalCal::slotSetMin(int val)
{
    takeValue("slotSetMin", &calMin, ui->label_min_val, val);
}

void pedalCal::slotSetMax(int val)
{
    takeValue("slotSetMax", &calMax, ui->label_max_val, val);
}

void pedalCal::takeValue(const char *slot, int *member, QLabel *label, int val)
{
    calibrationDebug() << slot << " called - val: " << val;
    *member = val;
    label->setText(QString::number(val));
    slotCalculateOutput();
}

int pedalCal::curveIndex() const
{
    const int index = ui->dropdown_table->currentIndex();
    return index >= 0 && index < pedalCurveCount ? index : 0;
}

// The controller's own calibration, previewed: the input scaled between the thresholds to
// 0-127, then shaped by the curve. Input and thresholds are taken within 0-255, so a raw value
// above the pedal's range reads as full travel rather than wrapping round to the heel.
void pedalCal::slotCalculateOutput()
{
    const int curve = curveIndex();
    const int x = qBound(0, inputVal, Calibration::pedalInputMaximum);
    const int lo = qBound(0, calMin, Calibration::pedalInputMaximum);
    const int hi = qBound(0, calMax, Calibration::pedalInputMaximum);
    int scaled = 0;
    if (x <= lo)
        scaled = 0;
    else if (x >= hi)
        scaled = Calibration::pedalOutputMaximum;
    else
        scaled = (x - lo) * Calibration::pedalOutputMaximum / (hi - lo);
    outputVal = scaled;
    if (curve != 0) {
        calibrationDebug() << "table index: " << curve;
        outputVal = pedalCurveTables[std::size_t(curve)][std::size_t(scaled)];
    }
    ui->slider_out->setValue(outputVal);
    ui->label_out_val->setText(QString::number(outputVal));
    calibrationDebug() << "slotCalculateOutput called - outputVal: " << outputVal;
}

// The stored calibration from the global settings. A key that is absent, null or not a number
// leaves its value as it is; the sliders clamp what lies outside their ranges.
void pedalCal::slotLoadJSONCalibrationValues(QVariantMap preset)
{
    const QString minKey = QLatin1String(Calibration::pedalMinKey);
    const QString maxKey = QLatin1String(Calibration::pedalMaxKey);
    const QString tableKey = QLatin1String(Calibration::pedalTableKey);
    calibrationDebug() << "pedalCal slotLoadJSONCalibrationValues called - pedal_calibration_min: "
                       << preset.value(minKey).toInt();
    const auto number = [&preset](const QString &key, int *value) {
        const QVariant stored = preset.value(key);
        if (!stored.isValid() || stored.isNull())
            return false;
        bool ok = false;
        *value = stored.toInt(&ok);
        if (!ok)
            calibrationDebug().noquote()
                << "pedalCal: " << key << " is not a number, kept as it was - "
                << QuotedValue::of(stored);
        return ok;
    };
    int value = 0;
    if (number(minKey, &value)) {
        calMin = value;
        ui->slider_min->setValue(calMin);
    }
    if (number(maxKey, &value)) {
        calMax = value;
        ui->slider_max->setValue(calMax);
    }
    if (number(tableKey, &value))
        ui->dropdown_table->setCurrentIndex(value);
}

void pedalCal::slotSaveAndSendCalibrationValues()
{
    const int table = curveIndex();
    calibrationDebug() << "slotSendCalibrationValues called - calMin: " << calMin << " calMax:" << calMax
                       << " tableIndex: " << table;
    emit signalStoreValue(QLatin1String(Calibration::pedalMinKey), QVariant(calMin));
    emit signalStoreValue(QLatin1String(Calibration::pedalMaxKey), QVariant(calMax));
    emit signalStoreValue(QLatin1String(Calibration::pedalTableKey), QVariant(table));
    emit signalSendCalibration();
    emit signalSaveCalibration();
    close();
}

bool pedalCal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip)
        return !CalibrationLook::toolTipsEnabled(settings);
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        calibrationDebug() << "clear focus";
        ui->no_focus->setFocus(Qt::OtherFocusReason);
        if (key->key() != Qt::Key_Escape)
            return true;
        // The base class hides the dialog on Escape without a close event.
        if (key->matches(QKeySequence::Cancel))
            emit signalWindowClosed();
        return false;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void pedalCal::closeEvent(QCloseEvent *event)
{
    calibrationDebug() << "pedalCal closeEvent";
    emit signalWindowClosed();
    event->accept();
}

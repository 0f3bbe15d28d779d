/*
 * Declares a widget that takes raw pedal readings and keeps what is needed to map them: a short
 * sample window, its average, and a table with its bounds and length. Readings enter through the
 * input and calibration slots, and results leave through the signals or the slots' return values.
 * The getters only read the stored state.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;

// The expression pedal input of one cooker: smooths control change 86 over three samples and
// maps it, inverted, onto 0..127 within the bounds of its calibration table. Never shown.
class Pedal : public QWidget
{
    Q_OBJECT

public:
    // Without a key number the pedal holds -1.
    explicit Pedal(QWidget *parent = nullptr, int keyNumber = -1);

    int keyNumber() const { return m_keyNumber; }
    // Returned by value, so a caller changing its array leaves the pedal's table untouched.
    QByteArray table() const { return m_table; }
    int tableMinimum() const { return m_tableMin; }
    int tableMaximum() const { return m_tableMax; }
    int tableLength() const { return m_tableLength; }
    bool isCalibrating() const { return m_calibrating; }
    int average() const { return m_average; }

signals:
    void signalDrawTable(QList<uchar> table);
    void signalLivePedalVal(int val);
    void signalWriteTableToDisk(QByteArray table);
    void signalResetOnZeroInput();

public slots:
    void slotSetLeverPointer(QLabel *lever);
    // −1 means no new value.
    int slotWindowInput(int pedalInput);
    int slotTableInput(int pedalInput);
    void slotStartCalibrate();
    void slotCalibrate(int pedalInput);
    void slotStopCalibrate();
    void slotResetCalibrate();
    void slotSetMinMaxLength();
    void slotWritePedalTableFile();
    void slotSetLivePedalValue(int val);
    void slotInitPedalTable(QByteArray table);

private:
    int mapValue(int pedalInput) const;
    void addToTable(int pedalInput);
    void fillFullTable();
    static QByteArray fullRange();

    int m_keyNumber;
    int m_window[3] = {0, 0, 0};   // newest first
    int m_sampleCounter = 0;
    int m_average = 0;
    QByteArray m_table;
    int m_tableMin = 0;
    int m_tableMax = 0;
    int m_tableLength = 0;
    bool m_calibrating = false;
    // Not owned here: the pointer turns null when the label is deleted, so test it before use.
    QPointer<QLabel> m_lever;
    QPixmap m_leverPixmap;
};

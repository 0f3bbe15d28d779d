#pragma once

#include <QObject>

class QSpinBox;
class QWidget;

// The three live displays of a modline row (raw value, result, output value). Values arrive with
// every sensor update; a display is rewritten only while it is on screen, and catches up with the
// latest value when its row is shown, so a hidden row's chain formats no text.
class LiveDisplays : public QObject
{
public:
    LiveDisplays(QSpinBox *raw, QSpinBox *result, QSpinBox *output, QWidget *row);

    void setRaw(int value) { set(m_raw, m_rawValue, value); }
    void setResult(int value) { set(m_result, m_resultValue, value); }
    void setOutput(int value) { set(m_output, m_outputValue, value); }

    // The values last given, whether shown or not.
    int raw() const { return m_rawValue; }
    int result() const { return m_resultValue; }
    int output() const { return m_outputValue; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static void set(QSpinBox *box, int &stored, int value);
    void showAll();

    QSpinBox *m_raw;
    QSpinBox *m_result;
    QSpinBox *m_output;
    int m_rawValue = 0;
    int m_resultValue = 0;
    int m_outputValue = 0;
};

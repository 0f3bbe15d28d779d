#pragma once

#include <QSpinBox>
#include <QString>

class QPushButton;
class QSettings;

// Integer field of the calibration dialogs: its own pair of arrow buttons, Up/Down keys that step
// by 1, 10 or 100 single steps, the whole text selected on focus and on the first click after it,
// its value announced at every focus-in, and tool tips only while the user wants them.
class zelSpinBoxUpDown : public QSpinBox
{
    Q_OBJECT

public:
    explicit zelSpinBoxUpDown(QWidget *parent = nullptr);
    ~zelSpinBoxUpDown() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    QSettings *settings = nullptr;
    bool selectAllOnNextClick = false;
    QPushButton *upButton = nullptr;
    QPushButton *downButton = nullptr;

protected:
    void focusInEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setupArrowButtons();
    // value + steps single steps, clamped to the range (never wraps).
    void stepValue(int steps);
};

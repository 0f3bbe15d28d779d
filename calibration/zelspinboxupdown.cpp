#include "calibration/zelspinboxupdown.h"

#include "calibration/calibrationconstants.h"
#include "calibration/calibrationlook.h"
#include "forms/heldstylesheets.h"

#include <QEvent>
#include <QFocusEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>

#include <array>
#include <limits>

namespace {

enum Arrow { upAtRest, upHeld, downAtRest, downHeld };

// The four arrow pictures, read once and shared by every field's buttons (a dialog has 134
// fields). Kept for the process's life: nothing of them may outlive the application's end.
const QIcon &arrowIcon(Arrow arrow)
{
    static const auto *icons =
        new std::array<QIcon, 4>{QIcon(QLatin1String(Calibration::arrowUpPressedPath)),
                                 QIcon(QLatin1String(Calibration::arrowUpPath)),
                                 QIcon(QLatin1String(Calibration::arrowDownPressedPath)),
                                 QIcon(QLatin1String(Calibration::arrowDownPath))};
    return (*icons)[arrow];
}

} // namespace

zelSpinBoxUpDown::zelSpinBoxUpDown(QWidget *parent)
    : QSpinBox(parent)
{
    settings = new QSettings(this);
    selectAllOnNextClick = false;
    if (auto *edit = findChild<QLineEdit *>(QStringLiteral("qt_spinbox_lineedit")))
        edit->installEventFilter(this);
    installEventFilter(this);
    HeldStyleSheets::setStyleSheet(
        this,
        QStringLiteral(
            "QSpinBox { font: 10pt \"Open Sans\"; background-color: rgba(1, 1, 1, 100); color: red; }\n"
            "QAbstractSpinBox:focus { background-color: rgba(60, 60, 60, 100); color: white; outline: none; }"));
    setupArrowButtons();
}

zelSpinBoxUpDown::~zelSpinBoxUpDown() = default;

void zelSpinBoxUpDown::setupArrowButtons()
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    // The white arrow at rest, the red one while held down.
    upButton = new QPushButton(this);
    downButton = new QPushButton(this);
    upButton->setIcon(arrowIcon(upAtRest));
    downButton->setIcon(arrowIcon(downAtRest));
    connect(upButton, &QPushButton::pressed, this,
            [this] { upButton->setIcon(arrowIcon(upHeld)); });
    connect(upButton, &QPushButton::released, this,
            [this] { upButton->setIcon(arrowIcon(upAtRest)); });
    connect(downButton, &QPushButton::pressed, this,
            [this] { downButton->setIcon(arrowIcon(downHeld)); });
    connect(downButton, &QPushButton::released, this,
            [this] { downButton->setIcon(arrowIcon(downAtRest)); });

    const QSize iconSize(Calibration::arrowIconSize, Calibration::arrowIconSize);
    const QString buttonStyle = QStringLiteral("border:none; background-color:rgba(0,0,0,0);");
    for (QPushButton *button : {upButton, downButton}) {
        button->setIconSize(iconSize);
        HeldStyleSheets::setStyleSheet(button, buttonStyle);
    }
    connect(upButton, &QPushButton::clicked, this, [this] { stepValue(1); });
    connect(downButton, &QPushButton::clicked, this, [this] { stepValue(-1); });
}

void zelSpinBoxUpDown::stepValue(int steps)
{
    const qint64 target = qint64(value()) + qint64(steps) * singleStep();
    setValue(int(qBound(qint64(std::numeric_limits<int>::min()), target, qint64(std::numeric_limits<int>::max()))));
}

void zelSpinBoxUpDown::resizeEvent(QResizeEvent *event)
{
    QSpinBox::resizeEvent(event);
    const int w = width();
    const int middle = height() / 2;
    upButton->move(w - Calibration::arrowRightInset, middle - Calibration::arrowUpAbove);
    downButton->move(w - Calibration::arrowRightInset, middle + Calibration::arrowDownBelow);
}

// However the field gains focus (Tab, a click, a call), it selects its text and announces its
// value, so the dialog can send the focused field's value at once.
void zelSpinBoxUpDown::focusInEvent(QFocusEvent *event)
{
    QSpinBox::focusInEvent(event);
    selectAll();
    selectAllOnNextClick = true;
    emit valueChanged(value());
}

// Filters the spin box and its line edit alike.
bool zelSpinBoxUpDown::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        // Read at every tool tip, so the menu's switch takes effect at once.
        return !CalibrationLook::toolTipsEnabled(settings);
    case QEvent::MouseButtonPress:
        if (!selectAllOnNextClick)
            return false;
        selectAll();
        selectAllOnNextClick = false;
        return true;
    case QEvent::KeyPress: {
        const auto *key = static_cast<QKeyEvent *>(event);
        int factor = key->modifiers() & Qt::ShiftModifier ? Calibration::shiftStepFactor : 1;
        if (key->modifiers() & Qt::ControlModifier)
            factor *= Calibration::controlStepFactor;
        if (key->key() == Qt::Key_Up) {
            stepValue(factor);
            return true;
        }
        if (key->key() == Qt::Key_Down) {
            stepValue(-factor);
            return true;
        }
        return false;
    }
    default:
        return QSpinBox::eventFilter(watched, event);
    }
}

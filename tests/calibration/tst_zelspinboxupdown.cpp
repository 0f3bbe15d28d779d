// The calibration dialogs' arrow spin box and read-only slider, as real widgets in an active window.
#include "calibration/readonlyslider.h"
#include "calibration/zelspinboxupdown.h"
#include "tests/calibration/calibrationtestenv.h"
#include "tests/support/metamethods.h"

#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

#include <memory>
#include <optional>

// Drives the arrow spin box and the read-only slider with focus, key, mouse and help events, then
// compares value, selection, icon colour and tool tip. init runs before each data row and builds a
// new window, with the spin box at 4095 in a range of 0 to 4095 and the focus on a plain QSpinBox
// beside it, so a test can watch the focus arrive. Functions ending in _data fill the table that
// the function of the same name fetches row by row. The window owns the widgets, so the raw
// pointers are good only between init and cleanup.
class tst_ZelSpinBoxUpDown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void classesAreWhatTheDialogsFindByName();
    void keysStep_data();
    void keysStep();
    void focusInAnnouncesUnchangedValue();
    void firstClickAfterFocusOnlySelectsAll_data();
    void firstClickAfterFocusOnlySelectsAll();
    void arrowButtonsSitAtTheRightEdge_data();
    void arrowButtonsSitAtTheRightEdge();
    void arrowButtonsStepOnceAndTurnRedWhileHeld();
    void toolTipsFollowTheStore_data();
    void toolTipsFollowTheStore();
    void readOnlySliderIgnoresPresses();

private:
    // Looks the editor up by the object name QAbstractSpinBox gives its inner line edit. The
    // result is null if no child bears that name, and the callers use it unchecked.
    QLineEdit *edit() const { return m_spin->findChild<QLineEdit *>(QStringLiteral("qt_spinbox_lineedit")); }

    std::unique_ptr<QWidget> m_window;
    zelSpinBoxUpDown *m_spin = nullptr;
    QSpinBox *m_other = nullptr;
};

namespace {
// Colour at the middle of an icon drawn large: the triangle's fill.
QColor iconFill(const QPushButton *button)
{
    const QImage image = button->icon().pixmap(QSize(90, 90)).toImage();
    // An invalid QColor equals neither white nor red, so a button without an icon fails the
    // comparison instead of reading a pixel from a null image.
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

const QColor white(0xFF, 0xFF, 0xFF);
const QColor red(0xD4, 0x00, 0x00);

// Delivers one mouse event synchronously, and the point may lie outside the widget. A move names
// no button of its own and carries the pressed ones in held; a release names the left button,
// while held tells what is still down afterwards.
void sendMouse(QWidget *widget, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}
} // namespace

void tst_ZelSpinBoxUpDown::initTestCase()
{
    QString why;
    // A failure here makes Qt Test skip the test functions, so none of them runs in a
    // half-prepared environment.
    QVERIFY2(CalibrationTestEnv::setUp(&why), qPrintable(why));
}

void tst_ZelSpinBoxUpDown::init()
{
    m_window = std::make_unique<QWidget>();
    m_window->resize(300, 200);
    m_other = new QSpinBox(m_window.get());
    m_other->setGeometry(10, 100, 70, 29);
    m_spin = new zelSpinBoxUpDown(m_window.get());
    m_spin->setGeometry(10, 10, 70, 29);
    // The range has to come before the value: a new QSpinBox ends at 99 and setValue clamps, so
    // 4095 set first would be stored as 99.
    m_spin->setRange(0, 4095);
    m_spin->setValue(4095);
    m_spin->setToolTip(QStringLiteral("a field's tool tip"));
    // hasFocus is true only in an active window, so activation comes before the focus is placed on
    // m_other.
    QVERIFY(CalibrationTestEnv::activate(m_window.get()));
    m_other->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(m_other->hasFocus(), 2000);
}

void tst_ZelSpinBoxUpDown::cleanup()
{
    // The tip is a window of its own shared by the application, so it is put away before the
    // widget it belongs to is destroyed.
    QToolTip::hideText();
    m_window.reset();
    CalibrationTestEnv::setToolTips(std::nullopt);
}

void tst_ZelSpinBoxUpDown::classesAreWhatTheDialogsFindByName()
{
    QCOMPARE(m_spin->metaObject()->className(), "zelSpinBoxUpDown");
    QCOMPARE(ReadOnlySlider().metaObject()->className(), "ReadOnlySlider");
    QVERIFY(ownMethods(zelSpinBoxUpDown::staticMetaObject).isEmpty());
    QVERIFY(ownMethods(ReadOnlySlider::staticMetaObject).isEmpty());
    // The style's own buttons give way to the two arrow buttons.
    QCOMPARE(m_spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
    // The list comparison minds order and length: the up button must come first among the
    // children, and a third push button anywhere below the spin box would fail it.
    QCOMPARE(m_spin->findChildren<QPushButton *>(), QList<QPushButton *>({m_spin->upButton, m_spin->downButton}));
    QCOMPARE(m_spin->upButton->iconSize(), QSize(9, 9));
}

// Each expected value is the start plus or minus the single step times 1, times 10 with Shift or
// Control, or times 100 with both, held within 0 to 4095. A single step of 5 with Shift moves by
// 50, from 100 to 150.
void tst_ZelSpinBoxUpDown::keysStep_data()
{
    QTest::addColumn<int>("singleStep");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");
    // The columns are declared as int and Qt Test checks the type of each value streamed into
    // them, so flags and keys are converted first.
    const int shift = Qt::ShiftModifier;
    const int control = Qt::ControlModifier;
    QTest::newRow("up") << 1 << 100 << int(Qt::Key_Up) << 0 << 101;
    QTest::newRow("down") << 1 << 100 << int(Qt::Key_Down) << 0 << 99;
    QTest::newRow("shift up") << 1 << 100 << int(Qt::Key_Up) << shift << 110;
    QTest::newRow("control down") << 1 << 100 << int(Qt::Key_Down) << control << 90;
    QTest::newRow("shift control up") << 1 << 100 << int(Qt::Key_Up) << (shift | control) << 200;
    QTest::newRow("shift control down") << 1 << 100 << int(Qt::Key_Down) << (shift | control) << 0;
    // 4050 + 100 would be 4150, so the step stops at the maximum instead of being refused.
    QTest::newRow("shift control up near the maximum") << 1 << 4050 << int(Qt::Key_Up) << (shift | control) << 4095;
    QTest::newRow("shift up near the maximum") << 1 << 4090 << int(Qt::Key_Up) << shift << 4095;
    QTest::newRow("up at the maximum") << 1 << 4095 << int(Qt::Key_Up) << 0 << 4095;
    QTest::newRow("down at the minimum") << 1 << 0 << int(Qt::Key_Down) << 0 << 0;
    QTest::newRow("shift down near the minimum") << 1 << 5 << int(Qt::Key_Down) << shift << 0;
    QTest::newRow("single step 5, shift up") << 5 << 100 << int(Qt::Key_Up) << shift << 150;
    QTest::newRow("single step 5, shift control down") << 5 << 1000 << int(Qt::Key_Down) << (shift | control) << 500;
    // Page Up is ten single steps in QAbstractSpinBox itself, so 110 shows that no further factor
    // is applied to it.
    QTest::newRow("page up keeps the base step") << 1 << 100 << int(Qt::Key_PageUp) << 0 << 110;
}

void tst_ZelSpinBoxUpDown::keysStep()
{
    QFETCH(int, singleStep);
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    m_spin->setSingleStep(singleStep);
    m_spin->setValue(start);
    m_spin->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(m_spin->hasFocus(), 2000);
    QTest::keyClick(m_spin, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(m_spin->value(), expected);
    // An auto-repeated key steps once per repeat.
    m_spin->setValue(start);
    // The last argument marks the event as an auto-repeat. sendEvent leaves ownership with the
    // caller, so the same object can be sent twice.
    QKeyEvent repeat(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QString(), true);
    QApplication::sendEvent(m_spin, &repeat);
    QApplication::sendEvent(m_spin, &repeat);
    // This difference may already be cut short by the range, yet doubling it still gives the right
    // end: from 4090 with Shift it is 5, and 4090 + 10 is clamped to 4095.
    const int once = expected - start;
    QCOMPARE(m_spin->value(), qBound(0, start + 2 * once, 4095));
}

void tst_ZelSpinBoxUpDown::focusInAnnouncesUnchangedValue()
{
    m_spin->setValue(1000);
    // The spy is made after setValue, so it counts only what the focus change emits. A plain
    // QSpinBox emits nothing while its value stays the same.
    QSignalSpy announced(m_spin, &QSpinBox::valueChanged);
    QTest::keyClick(m_window.get(), Qt::Key_Tab);
    QTRY_VERIFY_WITH_TIMEOUT(m_spin->hasFocus(), 2000);
    QCOMPARE(announced.count(), 1);
    QCOMPARE(announced.first().first().toInt(), 1000);
    QCOMPARE(edit()->selectedText(), QStringLiteral("1000"));
    QVERIFY(m_spin->selectAllOnNextClick);
    // Leaving and coming back must announce the value again, not just the first time.
    m_other->setFocus();
    m_spin->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(announced.count(), 2, 2000);
    QCOMPARE(m_spin->value(), 1000);
}

void tst_ZelSpinBoxUpDown::firstClickAfterFocusOnlySelectsAll_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::newRow("focus by Tab") << false;
    QTest::newRow("focus by the click itself") << true;
}

void tst_ZelSpinBoxUpDown::firstClickAfterFocusOnlySelectsAll()
{
    QFETCH(bool, byClick);
    m_spin->setValue(1234);
    QSignalSpy announced(m_spin, &QSpinBox::valueChanged);
    const QPoint inText(10, edit()->height() / 2);
    if (!byClick) {
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QTRY_VERIFY_WITH_TIMEOUT(m_spin->hasFocus(), 2000);
        // Drops the selection made by the Tab focus, so the text found selected below must come
        // from the click.
        edit()->deselect();
    }
    QTest::mouseClick(edit(), Qt::LeftButton, Qt::NoModifier, inText);
    QTRY_VERIFY_WITH_TIMEOUT(m_spin->hasFocus(), 2000);
    // The one signal belongs to the focus change; neither the first click nor the second adds
    // another.
    QCOMPARE(announced.count(), 1);
    QCOMPARE(edit()->selectedText(), QStringLiteral("1234"));
    QVERIFY(!m_spin->selectAllOnNextClick);
    // The second click places the caret.
    QTest::mouseClick(edit(), Qt::LeftButton, Qt::NoModifier, inText);
    QCOMPARE(edit()->selectedText(), QString());
    QCOMPARE(announced.count(), 1);
}

void tst_ZelSpinBoxUpDown::arrowButtonsSitAtTheRightEdge_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("octave field") << QSize(70, 29);
    QTest::newRow("note field") << QSize(55, 30);
    QTest::newRow("tall") << QSize(120, 61);
}

void tst_ZelSpinBoxUpDown::arrowButtonsSitAtTheRightEdge()
{
    QFETCH(QSize, size);
    m_spin->resize(size);
    // The halves are integer divisions: a 70 by 29 field has its up button at (55, 4) and its down
    // button at (55, 15), 11 pixels lower. The first row repeats the size from init, so there
    // resize changes nothing and the existing placement is checked.
    QCOMPARE(m_spin->upButton->pos(), QPoint(size.width() - 15, size.height() / 2 - 10));
    QCOMPARE(m_spin->downButton->pos(), QPoint(size.width() - 15, size.height() / 2 + 1));
}

void tst_ZelSpinBoxUpDown::arrowButtonsStepOnceAndTurnRedWhileHeld()
{
    QPushButton *up = m_spin->upButton;
    QPushButton *down = m_spin->downButton;
    QCOMPARE(iconFill(up), white);
    QCOMPARE(iconFill(down), white);

    // One below the maximum, so a single step lands on 4095. The step belongs to the release: the
    // value is still 4094 while the button is held.
    m_spin->setValue(4094);
    const QPoint centre = up->rect().center();
    QTest::mousePress(up, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(iconFill(up), red);
    QCOMPARE(iconFill(down), white);
    QCOMPARE(m_spin->value(), 4094);
    QTest::mouseRelease(up, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(iconFill(up), white);
    QCOMPARE(m_spin->value(), 4095);
    // At the maximum a click stays there.
    QTest::mouseClick(up, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(m_spin->value(), 4095);

    // Dragged off before the release: white again, no step.
    const QPoint away(-40, -40);
    QTest::mousePress(down, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(iconFill(down), red);
    // QTest::mouseMove takes no buttons, and QAbstractButton follows a move only while the left
    // button is reported as held, so the event is built by hand.
    sendMouse(down, QEvent::MouseMove, away, Qt::LeftButton);
    QCOMPARE(iconFill(down), white);
    sendMouse(down, QEvent::MouseButtonRelease, away, Qt::NoButton);
    QCOMPARE(iconFill(down), white);
    QCOMPARE(m_spin->value(), 4095);

    QTest::mouseClick(down, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(m_spin->value(), 4094);
    m_spin->setValue(0);
    QTest::mouseClick(down, Qt::LeftButton, Qt::NoModifier, centre);
    QCOMPARE(m_spin->value(), 0);
}

void tst_ZelSpinBoxUpDown::toolTipsFollowTheStore_data()
{
    CalibrationTestEnv::addToolTipRows();
}

void tst_ZelSpinBoxUpDown::toolTipsFollowTheStore()
{
    QFETCH(std::optional<bool>, stored);
    QFETCH(bool, shown);
    // Written after the spin box opened its store: it reads the key at each tool tip.
    CalibrationTestEnv::setToolTips(stored);
    // The tip was set on the spin box alone, but the pointer mostly rests on the line edit inside
    // it, so both must lead to the same text.
    for (QWidget *target : {static_cast<QWidget *>(edit()), static_cast<QWidget *>(m_spin)}) {
        QToolTip::hideText();
        // hideText takes the tip away after a short delay; without the wait, the first target's
        // tip could pass for the second's.
        QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 3000);
        const QPoint at(5, 5);
        QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &help);
        QCOMPARE(QToolTip::isVisible(), shown);
        if (shown)
            QCOMPARE(QToolTip::text(), QStringLiteral("a field's tool tip"));
    }
}

void tst_ZelSpinBoxUpDown::readOnlySliderIgnoresPresses()
{
    auto *slider = new ReadOnlySlider(m_window.get());
    slider->setOrientation(Qt::Vertical);
    slider->setRange(0, 127);
    slider->setValue(64);
    slider->setGeometry(200, 10, 60, 150);
    // A child added to a window that is already visible stays hidden until it is shown itself.
    slider->show();
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(30, 5));
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier, QPoint(30, 145));
    // 64 is about the middle of 0 to 127 and y 75 the middle of the 150 pixel height, so the press
    // lands near the handle and the drag to y 10 would move an ordinary slider.
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, QPoint(30, 75));
    QTest::mouseMove(slider, QPoint(30, 10));
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, QPoint(30, 10));
    QCOMPARE(slider->value(), 64);
    // The keyboard still reaches the base slider; its owner sets the value again anyway.
    slider->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(slider->hasFocus(), 2000);
    // One key press adds the default single step of 1, which also proves that the slider was able
    // to move during the mouse part.
    QTest::keyClick(slider, Qt::Key_Up);
    QCOMPARE(slider->value(), 65);
}

// Widgets need a QApplication, which this main creates. The moc output is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_ZelSpinBoxUpDown)
#include "tst_zelspinboxupdown.moc"

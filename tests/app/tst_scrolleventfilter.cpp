// The wheel and tool-tip filter and the drop-down pop-up width.
#include "app/Mainwindow.h"
#include "app/mainform.h"
#include "app/scrolleventfilter.h"
#include "editors/key.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/logcapture.h"
#include "tests/support/modalcloser.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest>

namespace {

// One notch of the wheel, towards the user.
void turnWheel(QWidget *widget)
{
    // The event goes straight to the widget with sendEvent, which returns only after the filters
    // and the widget have handled it, so callers can check the result on the next line. The angle
    // delta of -120 is one step; a combo box answers it by moving to the next entry.
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent wheel(centre, widget->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

QComboBox *threeItems(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    // Starting in the middle leaves room for a step in either direction, so an index still at 1
    // means the wheel had no effect.
    box->setCurrentIndex(1);
    return box;
}

} // namespace

// Qt Test runs the private slots in the order declared, each function with a _data partner once
// per row. The wheel and tool-tip tests install a filter of their own on bare widgets; the other
// two share the window built in initTestCase.
class tst_ScrollEventFilter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void wheel();
    void toolTips_data();
    void toolTips();
    void windowWidgetsAreFiltered();
    void dropDownWidth_data();
    void dropDownWidth();

private:
    std::unique_ptr<AppTest::FreshHome> m_home;
    std::unique_ptr<MainWindow> m_window;
};

void tst_ScrollEventFilter::initTestCase()
{
    m_home = std::make_unique<AppTest::FreshHome>();
    ModalCloser closer;
    m_window = AppTest::buildWindow();
}

void tst_ScrollEventFilter::cleanupTestCase()
{
    // The window goes before the home it was built in, the reverse of initTestCase.
    m_window.reset();
    m_home.reset();
}

void tst_ScrollEventFilter::wheel()
{
    ScrollEventFilter filter;
    QWidget top;
    QComboBox *named = threeItems(&top, QStringLiteral("presetmenu"));
    QComboBox *unnamed = threeItems(&top, QString());
    auto *area = new QScrollArea(&top);
    area->setObjectName(QStringLiteral("area"));
    area->resize(100, 100);
    // The label has no parent here; setWidget hands it to the scroll area. At 2000 high in an area
    // of 100 it gives the vertical scroll bar a range to move in.
    auto *tall = new QLabel(QStringLiteral("tall"));
    tall->setMinimumSize(80, 2000);
    area->setWidget(tall);
    for (QWidget *widget : {static_cast<QWidget *>(named), static_cast<QWidget *>(unnamed), area->viewport()})
        widget->installEventFilter(&filter);
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    // Qt names the viewport itself, so the last check below covers a widget that has a name and
    // must still receive the wheel.
    QCOMPARE(area->viewport()->objectName(), QStringLiteral("qt_scrollarea_viewport"));

    turnWheel(named);
    QCOMPARE(named->currentIndex(), 1);
    turnWheel(unnamed);
    QCOMPARE(unnamed->currentIndex(), 2);
    turnWheel(area->viewport());
    QVERIFY(area->verticalScrollBar()->value() > 0);
}

void tst_ScrollEventFilter::toolTips_data()
{
    QTest::addColumn<bool>("showToolTips");
    QTest::newRow("shown") << true;
    QTest::newRow("switched off") << false;
}

void tst_ScrollEventFilter::toolTips()
{
    QFETCH(bool, showToolTips);
    ScrollEventFilter filter;
    filter.showToolTips = showToolTips;
    QLabel label(QStringLiteral("with a tip"));
    label.setObjectName(QStringLiteral("tipped"));
    label.setToolTip(QStringLiteral("The tip"));
    label.installEventFilter(&filter);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QToolTip::hideText();

    // Capturing starts after the label is shown, so the lines checked come from the help event on.
    LogCapture log;
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&label, &help);
    QCOMPARE(QToolTip::isVisible(), showToolTips);
    // The two outcomes exclude each other: either the tip shows and no line reads "tooltip", or
    // the tip is held back and that line is logged.
    QCOMPARE(log.lines().contains(QStringLiteral("tooltip")), !showToolTips);
    QToolTip::hideText();
}

void tst_ScrollEventFilter::windowWidgetsAreFiltered()
{
    // Every widget below the window takes the filter; the key windows, which have no parent, do not.
    QComboBox *presetMenu = m_window->ui->presetmenu;
    // With a single entry the index would stay at 0 even without a filter, and the check would
    // prove nothing.
    QVERIFY(presetMenu->count() > 1);
    presetMenu->setCurrentIndex(0);
    turnWheel(presetMenu);
    QCOMPARE(presetMenu->currentIndex(), 0);
    m_window->ui->cv1_ch->setCurrentIndex(3);
    turnWheel(m_window->ui->cv1_ch);
    QCOMPARE(m_window->ui->cv1_ch->currentIndex(), 3);

    QComboBox *keyWindowMenu = m_window->keys.at(0)->displayModeComboBox();
    QVERIFY(keyWindowMenu->window() != m_window.get());
    keyWindowMenu->setCurrentIndex(0);
    // The same notch moves this menu from 0 to 1, which also shows that turnWheel does change a
    // menu the filter leaves alone.
    turnWheel(keyWindowMenu);
    QCOMPARE(keyWindowMenu->currentIndex(), 1);
}

void tst_ScrollEventFilter::dropDownWidth_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("scrolls");
    // The box shows at most 10 entries, so 10 need no scroll bar and 11 do.
    QTest::newRow("as many items as shown") << "source" << 10 << false;
    QTest::newRow("one item more") << "source" << 11 << true;
    QTest::newRow("empty") << "source" << 0 << false;
    QTest::newRow("display mode, always 75") << "leddisplaymode" << 3 << false;
}

void tst_ScrollEventFilter::dropDownWidth()
{
    QFETCH(QString, name);
    QFETCH(int, items);
    QFETCH(bool, scrolls);
    QComboBox box;
    box.setObjectName(name);
    box.setMaxVisibleItems(10);
    box.resize(40, 20);
    int longest = 0;
    // Measured in the font of the list, not of the box, since the width under test is the list's.
    const QFontMetrics metrics(box.view()->font());
    for (int i = 0; i < items; ++i) {
        // Entry i ends in i letters W, so each is wider than the one before and the last sets the
        // width.
        const QString text = QStringLiteral("Entry number %1").arg(QString(i, QLatin1Char('W')));
        box.addItem(text);
        longest = qMax(longest, metrics.horizontalAdvance(text));
    }
    m_window->slotFixDropDownWidth(&box);
    const int extent = scrolls ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const int expected = name == QLatin1String("leddisplaymode") ? 75 : longest + extent + box.iconSize().width();
    QCOMPARE(box.view()->minimumWidth(), expected);
    // Only the list may widen; the box keeps the 40 it was given, though its entries are longer.
    QCOMPARE(box.width(), 40);
    // Without entries both the text width and the scroll bar's share are 0, which leaves the icon
    // width alone.
    if (items == 0)
        QCOMPARE(box.view()->minimumWidth(), box.iconSize().width());
}

QTEST_MAIN(tst_ScrollEventFilter)
#include "tst_scrolleventfilter.moc"

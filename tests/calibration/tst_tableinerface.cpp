// The calibration table view on Qt Quick's software renderer: what each slot adds under the QML
// root, what the view then shows, and a document that does not load.
#include "calibration/tableinerface.h"
#include "tests/support/logcapture.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtTest>

#include <functional>

using Bars = QList<QRectF>;
// Lets Qt Test carry the drawing calls in a data column. The macro has to stand outside any
// namespace and before the column is added.
Q_DECLARE_METATYPE(std::function<void(TableInerface *)>)

namespace {
const QColor background(50, 50, 50);
const QColor bar(230, 0, 134);

// Children come back in the order they were added, which lets the tests pick out new bars by
// index. Without a root the list is empty, so a document that failed to load looks here like one
// without bars.
QList<QQuickItem *> items(const TableInerface &view)
{
    auto *root = qobject_cast<QQuickItem *>(view.qmlRoot);
    return root ? root->childItems() : QList<QQuickItem *>();
}

// Positions are relative to the root item, not to the view or the screen.
QRectF geometryOf(const QQuickItem *item)
{
    return QRectF(item->x(), item->y(), item->width(), item->height());
}

// Read by property name because the rectangles' C++ type is private to Qt Quick. An item without a
// colour gives an invalid one, which equals neither constant above.
QColor colourOf(const QQuickItem *item)
{
    return item->property("color").value<QColor>();
}
} // namespace

class tst_TableInerface : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void viewHostsTheDocument();
    void slotsAddBars_data();
    void slotsAddBars();
    void clearHidesEarlierBarsOnly();
    void documentThatDoesNotLoad();
};

// The backend must be chosen before the first Qt Quick window is made, so this belongs here and
// not in a single test.
void tst_TableInerface::initTestCase()
{
    // No OpenGL here: the view renders with Qt Quick's software backend.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
}

void tst_TableInerface::viewHostsTheDocument()
{
    TableInerface view;
    // Created without a parent it is a window of its own, shown at once.
    QVERIFY(view.isWindow());
    QVERIFY(view.isVisible());
    QCOMPARE(view.size(), QSize(114, 114));
    QCOMPARE(view.minimumSize(), view.maximumSize());
    QVERIFY(view.findChild<QWidget *>(QStringLiteral("PedalLiveTableForm")));
    auto *quick = view.viewContainer->findChild<QQuickWidget *>();
    QVERIFY(quick);
    QCOMPARE(quick->source(), QUrl(QStringLiteral("qrc:/CalibrationTable.qml")));
    auto *root = qobject_cast<QQuickItem *>(view.qmlRoot);
    QVERIFY(root);
    QCOMPARE(root, quick->rootObject());
    QCOMPARE(geometryOf(root), QRectF(0, 0, 112, 112));
    QCOMPARE(colourOf(root), background);
    // The border is a grouped property: an object of its own that is fetched first and then asked
    // for width and colour.
    QCOMPARE(root->property("border").value<QObject *>()->property("width").toInt(), 2);
    QCOMPARE(root->property("border").value<QObject *>()->property("color").value<QColor>(), QColor(0, 174, 239));
    // Starting empty means that children found later were put there by the slots.
    QVERIFY(root->childItems().isEmpty());
}

void tst_TableInerface::slotsAddBars_data()
{
    QTest::addColumn<std::function<void(TableInerface *)>>("draw");
    QTest::addColumn<Bars>("added");
    QTest::addColumn<QColor>("colour");
    // Positions run from 0 to 1 with y pointing up, while the item's y points down. The left edge
    // is 2 + 107 * x and the top 109 - 107 * y, so 0, 0 gives 2, 109.
    QTest::newRow("bottom left") << std::function<void(TableInerface *)>([](TableInerface *v) { v->slotDrawTable(0, 0, 1); })
                                 << Bars{QRectF(2, 109, 1, 2)} << bar;
    QTest::newRow("top right") << std::function<void(TableInerface *)>([](TableInerface *v) { v->slotDrawTable(1, 1, 1); })
                               << Bars{QRectF(109, 2, 1, 2)} << bar;
    // 2 + 53.5 is 55.5 and 109 - 26.75 is 82.25. The bar grows to the right from its position and
    // is not centred on it.
    QTest::newRow("middle, three wide") << std::function<void(TableInerface *)>([](TableInerface *v) { v->slotDrawTable(0.5f, 0.25f, 3); })
                                        << Bars{QRectF(55.5, 82.25, 3, 2)} << bar;
    // Clearing adds one square in the background colour, stacked over what is there, and leaves
    // the border's two pixels uncovered.
    QTest::newRow("clear") << std::function<void(TableInerface *)>([](TableInerface *v) { v->slotClearTable(); })
                           << Bars{QRectF(2, 2, 109, 109)} << background;
    Bars diagonal;
    // Steps one pixel right and one up for each bar, from 2, 109 to 110, 1.
    for (int i = 0; i < 109; ++i)
        diagonal << QRectF(i + 2, 109 - i, 1, 2);
    QTest::newRow("linear") << std::function<void(TableInerface *)>([](TableInerface *v) { v->slotDrawLinear(); })
                            << diagonal << bar;
}

void tst_TableInerface::slotsAddBars()
{
    QFETCH(std::function<void(TableInerface *)>, draw);
    QFETCH(Bars, added);
    QFETCH(QColor, colour);
    QWidget parent;
    // The parent owns the view and deletes it at the end of the test.
    auto *view = new TableInerface(&parent);
    QVERIFY(!view->isWindow());
    // Every call adds objects; nothing is removed.
    view->slotDrawTable(0.1f, 0.1f, 1);
    // With one bar already in place, a slot that replaced or removed earlier objects would give a
    // wrong count below.
    const int before = int(items(*view).size());
    QCOMPARE(before, 1);
    draw(view);
    const QList<QQuickItem *> now = items(*view);
    QCOMPARE(now.size(), before + added.size());
    Bars seen;
    // Starts behind the earlier bar, so only what the call under test added is compared, in the
    // order it was added.
    for (int i = before; i < now.size(); ++i) {
        seen << geometryOf(now[i]);
        QCOMPARE(colourOf(now[i]), colour);
    }
    QCOMPARE(seen, added);
}

void tst_TableInerface::clearHidesEarlierBarsOnly()
{
    TableInerface view;
    auto *quick = view.viewContainer->findChild<QQuickWidget *>();
    // Ten wide, this covers x from 2 to 11 at y 109 and 110, which includes both pixels checked
    // after the clearing.
    view.slotDrawTable(0, 0, 10);
    view.slotClearTable();
    view.slotDrawTable(1, 1, 1);
    // Takes a new picture for each call, so that the retrying comparison sees later frames.
    const auto pixel = [quick](int x, int y) { return quick->grabFramebuffer().pixelColor(x, y); };
    // The bar added last is waited for; once it shows, the same picture holds the clearing square
    // added before it, and the other pixels need no wait.
    QTRY_COMPARE_WITH_TIMEOUT(pixel(109, 2), bar, 5000);
    QCOMPARE(pixel(109, 3), bar);
    // The first bar lies under the clearing square.
    QCOMPARE(pixel(2, 109), background);
    QCOMPARE(pixel(8, 110), background);
    // The border stays.
    QCOMPARE(pixel(0, 50), QColor(0, 174, 239));
}

void tst_TableInerface::documentThatDoesNotLoad()
{
    LogCapture log;
    // Without the built-in resources the document is missing, as when the program's resources or
    // Qt Quick's QML module are.
    Q_CLEANUP_RESOURCE(trevalon_data);
    {
        // The inner block ends this view's life before the resources are registered again.
        TableInerface view;
        QVERIFY(!view.qmlRoot);
        QVERIFY2(log.contains(QStringLiteral("TableInerface: qrc:/CalibrationTable.qml did not load")),
                 qPrintable(log.lines().join('\n')));
        // With no root each slot must log its own message and return without touching the missing
        // document.
        view.slotDrawTable(0, 0, 1);
        view.slotClearTable();
        view.slotDrawLinear();
        QVERIFY(log.contains(QStringLiteral("slotDrawTable: no calibration table document, drawBlock not drawn")));
        QVERIFY(log.contains(QStringLiteral("slotClearTable: no calibration table document, clearBlocks not drawn")));
        QVERIFY(log.contains(QStringLiteral("slotDrawLinear: no calibration table document, drawLinear not drawn")));
    }
    Q_INIT_RESOURCE(trevalon_data);
    // A new view loads again, so neither the missing resources nor the failed load leaves a
    // lasting effect.
    TableInerface again;
    QVERIFY(again.qmlRoot);
}

QTEST_MAIN(tst_TableInerface)
#include "tst_tableinerface.moc"

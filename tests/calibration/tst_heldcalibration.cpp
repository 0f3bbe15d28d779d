// The calibration dialogs are children of the main window, which is polished and shown at start
// while they stay hidden. They hold their style sheets, and the main window's polish passes over
// them; when first shown they must look, widget for widget and pixel for pixel, as dialogs built
// under their sheets and polished with the main window.
#include "calibration/cvcal.h"
#include "calibration/pedalcal.h"
#include "forms/heldstylesheets.h"
#include "tests/calibration/calibrationtestenv.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QStackedWidget>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Stands in for the main window: a style sheet of its own that reaches its children's windows.
const char parentSheet[] = "QWidget { font: 9pt \"Open Sans\"; }\n"
                           "QPushButton { padding: 4px; }\n"
                           "QComboBox { padding: 2px 4px; }\n";

using DialogMaker = std::function<QDialog *(QWidget *)>;

struct Built
{
    std::unique_ptr<QWidget> parent;
    QDialog *dialog = nullptr;
};

// A shown, polished parent with the dialog made under it; `held` says whether the dialog may
// hold its sheets.
Built build(const DialogMaker &make, bool held)
{
    Built b;
    b.parent = std::make_unique<QWidget>();
    b.parent->setStyleSheet(QLatin1String(parentSheet));
    b.parent->resize(200, 100);
    HeldStyleSheets::setEnabled(held);
    b.dialog = make(b.parent.get());
    HeldStyleSheets::setEnabled(true);
    b.parent->show();
    return b;
}

// Geometry, font and palette of every widget shown, in a stable order. (A hidden widget's
// parts are laid out when it is first shown.)
QStringList looks(const QWidget *root)
{
    QStringList lines;
    QList<const QWidget *> all{root};
    for (const QWidget *w : root->findChildren<QWidget *>()) {
        if (w->isVisible())
            all << w;
    }
    for (const QWidget *w : all) {
        // The window's own place on the screen is not its look.
        const QPoint at = w == root ? QPoint() : w->pos();
        lines << QStringLiteral("%1 %2 %3,%4 %5x%6 %7 %8 %9")
                     .arg(w->objectName(), QLatin1String(w->metaObject()->className()),
                          QString::number(at.x()), QString::number(at.y()),
                          QString::number(w->width()), QString::number(w->height()),
                          w->font().toString(),
                          w->palette().color(QPalette::WindowText).name(QColor::HexArgb),
                          w->palette().color(QPalette::Base).name(QColor::HexArgb));
    }
    lines.sort();
    return lines;
}

} // namespace

class tst_HeldCalibration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void looksAsBuiltUnderItsSheets_data();
    void looksAsBuiltUnderItsSheets();
};

void tst_HeldCalibration::initTestCase()
{
    QString why;
    QVERIFY2(CalibrationTestEnv::setUp(&why), qPrintable(why));
}

void tst_HeldCalibration::looksAsBuiltUnderItsSheets_data()
{
    QTest::addColumn<DialogMaker>("make");
    QTest::addColumn<QString>("list");
    QTest::newRow("CV calibration")
        << DialogMaker([](QWidget *p) -> QDialog * { return new cvCal(p); })
        << QStringLiteral("cv_cal_mode");
    QTest::newRow("pedal calibration")
        << DialogMaker([](QWidget *p) -> QDialog * { return new pedalCal(p); }) << QString();
}

void tst_HeldCalibration::looksAsBuiltUnderItsSheets()
{
    QFETCH(DialogMaker, make);
    QFETCH(QString, list);
    // Qt draws a text slightly differently the first time it meets it in a process: a dialog
    // shown before the two draws it first.
    Built first = build(make, false);
    Built atOnce = build(make, false);
    Built held = build(make, true);
    QVERIFY(QTest::qWaitForWindowExposed(held.parent.get()));
    QVERIFY(QTest::qWaitForWindowExposed(atOnce.parent.get()));
    // The parents' polish has passed over both dialogs; only the held one is still unstyled.
    QTRY_VERIFY_WITH_TIMEOUT(atOnce.dialog->testAttribute(Qt::WA_WState_Polished), 10000);
    QVERIFY(!HeldStyleSheets::isHeld(atOnce.dialog));
    QVERIFY(HeldStyleSheets::isHeld(held.dialog));
    QVERIFY(held.dialog->styleSheet().isEmpty());
    QVERIFY(!held.dialog->testAttribute(Qt::WA_WState_Polished));

    for (Built *b : {&first, &atOnce, &held}) {
        b->dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(b->dialog));
    }
    QVERIFY(!HeldStyleSheets::isHeld(held.dialog));
    QCOMPARE(held.dialog->styleSheet(), atOnce.dialog->styleSheet());
    // Each page of each stacked form in turn.
    const auto heldPages = held.dialog->findChildren<QStackedWidget *>();
    const auto atOncePages = atOnce.dialog->findChildren<QStackedWidget *>();
    QCOMPARE(heldPages.size(), atOncePages.size());
    for (int stack = -1; stack < heldPages.size(); ++stack) {
        for (int page = 0; page < (stack < 0 ? 1 : heldPages.at(stack)->count()); ++page) {
            if (stack >= 0) {
                heldPages.at(stack)->setCurrentIndex(page);
                atOncePages.at(stack)->setCurrentIndex(page);
            }
            QCoreApplication::processEvents();
            QCOMPARE(looks(held.dialog), looks(atOnce.dialog));
            QCOMPARE(held.dialog->grab().toImage(), atOnce.dialog->grab().toImage());
        }
    }

    if (list.isEmpty())
        return;
    // The list menu opens as the one of a dialog built under its sheets.
    QImage lists[2];
    QStringList listLooks[2];
    int i = 0;
    for (Built *b : {&atOnce, &held}) {
        auto *combo = b->dialog->findChild<QComboBox *>(list);
        QVERIFY(combo);
        combo->showPopup();
        QWidget *popup = combo->view()->window();
        QVERIFY(QTest::qWaitForWindowExposed(popup));
        listLooks[i] = looks(popup);
        lists[i++] = popup->grab().toImage();
        combo->hidePopup();
    }
    QCOMPARE(listLooks[1], listLooks[0]);
    QCOMPARE(lists[1], lists[0]);
}

QTEST_MAIN(tst_HeldCalibration)
#include "tst_heldcalibration.moc"

// The key box and key window forms: widgets, geometry, limits, texts, stacking and tab order.
#include "editors/keyforms.h"
#include "focusorder.h"
#include "inspection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

// Builds each form with setupUi on a fresh QWidget and reads the widgets back, so the tests share
// no state and can run in any order. QTest finds the private slots through the meta object and
// runs keyWindowGeometry once for each row that the slot ending in _data adds.
class tst_KeyForms : public QObject
{
    Q_OBJECT

private slots:
    void keyBox();
    void keyWindowGeometry_data();
    void keyWindowGeometry();
    void keyWindowLimitsAndTexts();
    void keyWindowStackingAndTabOrder();
};

void tst_KeyForms::keyBox()
{
    QWidget box;
    KeyBoxForm f;
    f.setupUi(&box);
    QCOMPARE(box.size(), QSize(101, 64));
    QCOMPARE(box.objectName(), QStringLiteral("keyBoxForm"));
    QCOMPARE(f.keyBoxFrame->geometry(), QRect(0, 0, 101, 64));
    QCOMPARE(f.keyBackground->parentWidget(), f.keyBoxFrame);
    // Geometry is relative to the parent widget. The background fills the frame from (0, 0), so
    // the positions checked below also hold as positions within the frame.
    QCOMPARE(f.keyBackground->geometry(), QRect(0, 0, 101, 64));
    QCOMPARE(f.openWindow->parentWidget(), f.keyBackground);
    QCOMPARE(f.openWindow->geometry(), QRect(7, 13, 40, 40));
    QCOMPARE(f.keyName->parentWidget(), f.keyBackground);
    QCOMPARE(f.keyName->geometry(), QRect(52, 21, 40, 26));
    QCOMPARE(f.keyName->text(), QStringLiteral("EEE"));
    QCOMPARE(f.keyName->maxLength(), 4);
    QCOMPARE(f.keyName->alignment(), Qt::AlignCenter);
    QCOMPARE(f.keyName->toolTip(), QStringLiteral("Key Name<p>Set the name of this key."));
    QCOMPARE(f.openWindow->toolTip(), QStringLiteral("Open this key's modulation window."));
    QCOMPARE(f.keyBoxFrame->frameShape(), QFrame::StyledPanel);
    QCOMPARE(f.keyBoxFrame->styleSheet(), QString());
    // keyName and openWindow lie above their sibling order.
    const QObjectList children = f.keyBackground->children();
    // Qt keeps sibling widgets in stacking order, bottom first, so the higher index means that
    // openWindow is drawn above keyName.
    QVERIFY(children.indexOf(f.openWindow) > children.indexOf(f.keyName));
    QVERIFY(!box.autoFillBackground());
}

void tst_KeyForms::keyWindowGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    // The name serves twice, as the row's tag and as the object name to look up, so a failing row
    // names its widget. A widget renamed in the form must be renamed here too.
    auto row = [](const char *name, QRect g) { QTest::newRow(name) << QString::fromLatin1(name) << g; };
    row("ledDisplayCheckBox", {760, 19, 160, 24});
    row("keyWindowInstanceLabel", {423, 8, 40, 40});
    row("label", {10, 53, 915, 16});
    row("initsBracketLabel", {38, 82, 53, 11});
    row("dataSourcesBracketLabel", {106, 82, 95, 11});
    row("dataModifiersBracketLabel", {250, 82, 318, 11});
    row("outputSettingsBracketLabel", {614, 82, 304, 11});
    row("leddisplaymode", {1044, 73, 60, 18});
    row("keyname", {976, 73, 60, 18});
    row("displayprefix", {1111, 73, 30, 18});
    row("label_2", {976, 58, 60, 16});
    row("label_5", {1044, 58, 60, 16});
    row("label_6", {1111, 58, 30, 16});
    row("addmodline", {9, 380, 22, 22});
    row("deletemodline", {35, 380, 22, 22});
    row("label_20", {32, 9, 21, 16});
    row("label_21", {64, 9, 21, 16});
    row("counterMax", {60, 25, 30, 18});
    row("label_22", {93, 9, 31, 16});
    row("counterWrap", {96, 25, 23, 20});
    row("counterMin", {27, 25, 30, 18});
    row("frame", {0, 0, 1150, 410});
    row("label_10", {106, 64, 95, 16});
    row("label_12", {38, 64, 53, 16});
    row("label_9", {250, 64, 300, 16});
    row("label_11", {614, 61, 300, 20});
    row("label_3", {15, 4, 7, 50});
}

void tst_KeyForms::keyWindowGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QWidget window;
    KeyWindowForm f;
    f.setupUi(&window);
    // The search is recursive, so it also reaches the labels nested in the frame. A wrong object
    // name gives null, and the QVERIFY ends the test before the pointer is used.
    auto *w = window.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
    const bool inFrame = name == "label_10" || name == "label_12" || name == "label_9" || name == "label_11";
    // Four heading labels are children of the frame, while the other listed widgets, the frame
    // included, sit directly on the window. The cast gives both branches of the conditional the
    // same pointer type.
    QCOMPARE(w->parentWidget(), inFrame ? static_cast<QWidget *>(f.frame) : &window);
}

void tst_KeyForms::keyWindowLimitsAndTexts()
{
    QWidget window;
    KeyWindowForm f;
    f.setupUi(&window);
    QCOMPARE(window.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(f.keyname->maxLength(), 4);
    QCOMPARE(f.displayprefix->maxLength(), 2);
    f.keyname->setFocus();
    // The keys arrive one at a time, so the length limit refuses the fifth: ABCDE leaves ABCD. The
    // exact result also requires the field to start out empty.
    QTest::keyClicks(f.keyname, QStringLiteral("ABCDE"));
    QCOMPARE(f.keyname->text(), QStringLiteral("ABCD"));
    QTest::keyClicks(f.displayprefix, QStringLiteral("XYZ"));
    QCOMPARE(f.displayprefix->text(), QStringLiteral("XY"));
    for (QSpinBox *spin : {f.counterMin, f.counterMax}) {
        QCOMPARE(spin->minimum(), 0);
        QCOMPARE(spin->maximum(), 127);
        QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
        QCOMPARE(spin->alignment(), Qt::AlignCenter);
    }
    // The comparison covers the order as well as the texts, so inserting or moving an entry fails
    // here.
    QCOMPARE(itemTexts(f.leddisplaymode), (QStringList{"None", "Always", "Once", "Initial/Return", "Immed Param"}));
    QVERIFY(!f.ledDisplayCheckBox->isChecked());
    QCOMPARE(f.label_3->text(), QStringLiteral("C O U N T"));
    QVERIFY(f.label_3->wordWrap());
    QCOMPARE(f.label_11->text(), QStringLiteral("Output Settings"));
    QCOMPARE(f.label_5->text(), QStringLiteral("Display Mode"));
    QCOMPARE(f.keyWindowInstanceLabel->minimumSize(), QSize(25, 25));
    QCOMPARE(f.keyWindowInstanceLabel->maximumSize(), QSize(50, 50));
    QCOMPARE(f.addmodline->toolTip(), QStringLiteral("Add a modline (maximum of 6)"));
    QCOMPARE(f.deletemodline->toolTip(), QStringLiteral("Delete the bottom modline (minimum of 2)"));
    QVERIFY(f.leddisplaymode->toolTip().startsWith(QLatin1String("Sets the Trevalon display behavior.")));
    QVERIFY(f.displayprefix->toolTip().contains(QLatin1String("NI34")));
    // A label whose image could not be loaded holds a null pixmap, so this catches a missing image
    // resource.
    QVERIFY(!f.initsBracketLabel->pixmap().isNull());
}

void tst_KeyForms::keyWindowStackingAndTabOrder()
{
    QWidget window;
    KeyWindowForm f;
    f.setupUi(&window);
    // The frame lies beneath every other widget of the form.
    QCOMPARE(window.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).first(), f.frame);
    const QList<QWidget *> order{f.counterMin, f.counterMax, f.counterWrap, f.ledDisplayCheckBox, f.keyname,
                                 f.leddisplaymode, f.displayprefix, f.addmodline, f.deletemodline};
    // The same list is both the set of widgets to walk and the expected result, so a new tab stop
    // has to be entered at its place in the list.
    QCOMPARE(focusSequence(order), order);
}

// The macro supplies a main() with a QApplication, which widgets need before they can be created.
QTEST_MAIN(tst_KeyForms)
#include "tst_keyforms.moc"

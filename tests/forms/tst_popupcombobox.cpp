// The list menus whose popup list is built on first use: polishing leaves the list unbuilt, and
// a list built later is in the state Qt's own, built at once, is in beside it in the same form.
#include "forms/popupcombobox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QtTest>

namespace {

const char styleSheet[] = R"(
QWidget { color: white; font-family: "Tahoma"; font-size: 11px; }
QComboBox { background-color: rgb(20, 20, 20); border: 1px solid rgb(0, 174, 239); padding-left: 2px; }
QComboBox:disabled { color: rgba(255, 255, 255, 90); }
QComboBox QAbstractItemView { background-color: rgb(40, 40, 40); selection-background-color: rgb(0, 174, 239); }
)";

// A form holding a PopupComboBox and a QComboBox with the same items.
struct Form
{
    explicit Form(bool styled)
    {
        if (styled)
            root.setStyleSheet(QString::fromLatin1(styleSheet));
        const QStringList items{"None", "Pressure Live", "X Live", "Y Live", "Pressure Latch"};
        lazy = new PopupComboBox(&root);
        eager = new QComboBox(&root);
        for (QComboBox *box : {static_cast<QComboBox *>(lazy), eager}) {
            box->setGeometry(10, 10, 97, 18);
            box->addItems(items);
        }
    }

    // Delivers the polish every new widget has posted, as the event loop would.
    static void polish() { QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest); }

    QWidget root;
    PopupComboBox *lazy = nullptr;
    QComboBox *eager = nullptr;
};

// What a popup list shows of itself, for comparing two lists.
QStringList look(QComboBox *box, QAbstractItemView *list)
{
    const auto *frame = qobject_cast<QFrame *>(list->window());
    return {list->font().toString(),
            QString::fromLatin1(list->itemDelegate()->metaObject()->className()),
            list->hasMouseTracking() ? QStringLiteral("tracking") : QStringLiteral("not tracking"),
            QString::number(frame ? frame->frameStyle() : -1),
            list->window()->font().toString(),
            list->palette().color(QPalette::Base).name(),
            list->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"),
            QString::number(box->minimumSizeHint().width()),
            QString::number(box->sizeHint().width())};
}

} // namespace

class tst_PopupComboBox : public QObject
{
    Q_OBJECT

private slots:
    void listBuiltOnFirstUse_data();
    void listBuiltOnFirstUse();
    void disabledBeforeBuilt();
    void listOfAPlainComboBox();
    void widthsKeptUntilBuilt_data();
    void widthsKeptUntilBuilt();
    void preparationOnceBuilt_data();
    void preparationOnceBuilt();
};

void tst_PopupComboBox::listBuiltOnFirstUse_data()
{
    QTest::addColumn<bool>("styled");
    QTest::addColumn<bool>("fontChanged");
    QTest::newRow("style sheet") << true << false;
    QTest::newRow("style sheet, font set later") << true << true;
    QTest::newRow("no style sheet") << false << false;
    QTest::newRow("no style sheet, font set later") << false << true;
}

void tst_PopupComboBox::listBuiltOnFirstUse()
{
    QFETCH(bool, styled);
    QFETCH(bool, fontChanged);
    Form form(styled);
    Form::polish();
    if (fontChanged) {
        for (QComboBox *box : {static_cast<QComboBox *>(form.lazy), form.eager})
            box->setFont(QFont(QStringLiteral("Corbel"), 14));
    }
    QVERIFY(!form.lazy->builtView());

    QAbstractItemView *list = form.lazy->list();
    QVERIFY(list);
    QCOMPARE(form.lazy->builtView(), list);
    QCOMPARE(look(form.lazy, list), look(form.eager, form.eager->view()));
    // Opened, both lists take the same place.
    form.root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form.root));
    form.lazy->showPopup();
    form.eager->showPopup();
    QCOMPARE(list->window()->size(), form.eager->view()->window()->size());
    form.lazy->hidePopup();
    form.eager->hidePopup();
}

// A box disabled before its list exists gets a disabled list, which follows the box when it is
// enabled again, as a list that existed before would.
void tst_PopupComboBox::disabledBeforeBuilt()
{
    Form form(true);
    form.eager->view();
    for (QComboBox *box : {static_cast<QComboBox *>(form.lazy), form.eager})
        box->setEnabled(false);
    Form::polish();
    QVERIFY(!form.lazy->builtView());
    QCOMPARE(look(form.lazy, form.lazy->list()), look(form.eager, form.eager->view()));
    QVERIFY(!form.lazy->builtView()->isEnabled());
    for (QComboBox *box : {static_cast<QComboBox *>(form.lazy), form.eager})
        box->setEnabled(true);
    QCOMPARE(look(form.lazy, form.lazy->list()), look(form.eager, form.eager->view()));
    QVERIFY(form.lazy->builtView()->isEnabled());
}

void tst_PopupComboBox::listOfAPlainComboBox()
{
    Form form(true);
    Form::polish();
    QCOMPARE(PopupComboBox::listOf(form.eager), form.eager->view());
    QVERIFY(!form.lazy->builtView());
    QAbstractItemView *list = PopupComboBox::listOf(form.lazy);
    QVERIFY(list);
    QCOMPARE(list, form.lazy->builtView());
}

void tst_PopupComboBox::widthsKeptUntilBuilt_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("widths") << QStringList{"widths 60 150"};
    QTest::newRow("measured") << QStringList{"measured"};
    QTest::newRow("widths, then measured") << QStringList{"widths 60 150", "measured"};
    QTest::newRow("measured, then widths") << QStringList{"measured", "widths 60 150"};
    QTest::newRow("measured, then a maximum") << QStringList{"measured", "maximum 90"};
    QTest::newRow("the last widths hold")
        << QStringList{"widths 60 150", "widths 40 70", "maximum 120"};
    QTest::newRow("an icon size") << QStringList{"icons 8"};
    QTest::newRow("an icon size, then widths") << QStringList{"icons 8", "widths 60 150"};
}

// Widths and an icon size given before the list exists reach it when it is built, as they would
// have reached a list built at once; a measured minimum is worked out in the built list's font.
void tst_PopupComboBox::widthsKeptUntilBuilt()
{
    QFETCH(QStringList, steps);
    Form form(true);
    Form::polish();
    auto measured = [](const QAbstractItemView *list) {
        return QFontMetrics(list->font()).horizontalAdvance(QStringLiteral("Pressure Latch")) + 7;
    };
    for (const QString &step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        QAbstractItemView *eager = form.eager->view();
        if (words.first() == QLatin1String("widths")) {
            form.lazy->setPopupWidths(words.at(1).toInt(), words.at(2).toInt());
            eager->setMinimumWidth(words.at(1).toInt());
            eager->setMaximumWidth(words.at(2).toInt());
        } else if (words.first() == QLatin1String("icons")) {
            form.lazy->setPopupIconSize(QSize(words.at(1).toInt(), words.at(1).toInt()));
            form.eager->setIconSize(QSize(words.at(1).toInt(), words.at(1).toInt()));
        } else if (words.first() == QLatin1String("maximum")) {
            form.lazy->setPopupMaximumWidth(words.at(1).toInt());
            eager->setMaximumWidth(words.at(1).toInt());
        } else {
            form.lazy->setPopupMinimumWidth(measured);
            eager->setMinimumWidth(measured(eager));
        }
    }
    QVERIFY(!form.lazy->builtView());
    QAbstractItemView *list = form.lazy->list();
    QCOMPARE(list->minimumWidth(), form.eager->view()->minimumWidth());
    QCOMPARE(list->maximumWidth(), form.eager->view()->maximumWidth());
    QCOMPARE(list->iconSize(), form.eager->view()->iconSize());
    QCOMPARE(form.lazy->iconSize(), form.eager->iconSize());
    // Given once the list exists, they take effect at once.
    form.lazy->setPopupWidths(33, 44);
    QCOMPARE(list->minimumWidth(), 33);
    QCOMPARE(list->maximumWidth(), 44);
}

void tst_PopupComboBox::preparationOnceBuilt_data()
{
    QTest::addColumn<bool>("builtBefore");
    QTest::addColumn<bool>("throughQt");
    QTest::newRow("built when wanted") << false << false;
    QTest::newRow("built by Qt first, then wanted") << false << true;
    QTest::newRow("built before the preparation was given") << true << false;
}

// The preparation reaches every widget of the list once, when the list is wanted the first time
// (a list Qt built on its own counts as not wanted yet); a list that existed when it was given
// is left as it is.
void tst_PopupComboBox::preparationOnceBuilt()
{
    QFETCH(bool, builtBefore);
    QFETCH(bool, throughQt);
    Form form(true);
    Form::polish();
    if (builtBefore)
        form.lazy->list();
    QList<QWidget *> prepared;
    form.lazy->setListPreparation([&prepared](QWidget *widget) { prepared << widget; });
    if (throughQt)
        form.lazy->view();
    QVERIFY(prepared.isEmpty());

    QAbstractItemView *list = form.lazy->list();
    form.lazy->list();
    if (builtBefore) {
        QVERIFY(prepared.isEmpty());
        return;
    }
    QList<QWidget *> widgets{list->window()};
    widgets += list->window()->findChildren<QWidget *>();
    QVERIFY(widgets.contains(list->viewport()));
    QCOMPARE(prepared, widgets);
}

QTEST_MAIN(tst_PopupComboBox)
#include "tst_popupcombobox.moc"

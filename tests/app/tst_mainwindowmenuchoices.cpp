// The Advanced Editor's choices kept in the settings store and read at start: the tool-tip item
// and the hardware revision, each from what the store holds before the window is built. The two
// choices are independent, so each start checks one value of each.
#include "app/Mainwindow.h"
#include "tests/app/apptestsupport.h"
#include "tests/support/modalcloser.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSettings>
#include <QtTest>

using AppTest::FreshHome;
using AppTest::menu;
using AppTest::menuItem;

// Each data row writes its two settings into a fresh store, builds a window over it and then
// checks the two choices one after the other through separate helpers. The store has to be filled
// before the window is built, because later writes would not show what start reads. Both helpers
// then trigger the items and read the store back, so loading and saving are covered by the same
// window.
class tst_MainWindowMenuChoices : public QObject
{
    Q_OBJECT

private slots:
    void choicesAtStart_data();
    void choicesAtStart();

private:
    void checkToolTipChoice(MainWindow *w, const QVariant &stored, bool shown);
    void checkHardwareRevisionChoice(MainWindow *w, const QString &checked);
};

// An invalid QVariant stands for a key that is left out of the store. An empty "checked" text
// means that no revision item may be checked.
void tst_MainWindowMenuChoices::choicesAtStart_data()
{
    QTest::addColumn<QVariant>("storedToolTips");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("storedRevision");
    QTest::addColumn<QString>("checked");
    QTest::newRow("tool tips absent, revision Trevalon 3") << QVariant() << true << "Trevalon 3"
                                                           << "Trevalon 3";
    // "Trevalon 9" equals none of the three revision items, so none is checked; the window does
    // not fall back to "Auto Detect".
    QTest::newRow("tool tips 0, revision of unknown text") << QVariant(0) << false << "Trevalon 9"
                                                           << "";
    // Read as a boolean, as the settings store reads text.
    QTest::newRow("tool tips abc, revision in other letter case")
        << QVariant("abc") << true << "auto detect"
        << "";
}

void tst_MainWindowMenuChoices::choicesAtStart()
{
    QFETCH(QVariant, storedToolTips);
    QFETCH(bool, shown);
    QFETCH(QString, storedRevision);
    QFETCH(QString, checked);
    FreshHome home;
    // Writing the invalid value would create the key, and the absent case would no longer be
    // tested.
    if (storedToolTips.isValid())
        AppTest::store()->setValue("toolTipsEnabled", storedToolTips);
    AppTest::store()->setValue("HW_PORT_DISPLAY", storedRevision);
    ModalCloser closer;
    auto w = AppTest::buildWindow();
    checkToolTipChoice(w.get(), storedToolTips, shown);
    // A failed QCOMPARE returns only from the helper it stands in, so the row has to be ended
    // here.
    if (QTest::currentTestFailed())
        return;
    checkHardwareRevisionChoice(w.get(), checked);
}

void tst_MainWindowMenuChoices::checkToolTipChoice(MainWindow *w, const QVariant &stored,
                                                   bool shown)
{
    // The stored value, the item's text and the filter's flag.
    auto state = [w] {
        return QStringList{AppTest::store()->value("toolTipsEnabled").toString(), w->toolTipsAction->text(),
                           w->scrollFilter.showToolTips ? QStringLiteral("shown") : QStringLiteral("hidden")};
    };
    auto expected = [](const QString &store, bool on) {
        return QStringList{store, on ? QStringLiteral("Hide Tool Tips") : QStringLiteral("Show Tool Tips"),
                           on ? QStringLiteral("shown") : QStringLiteral("hidden")};
    };
    // A missing key is stored as "1" at start, while a present one stays as it was. The "abc" row
    // thus goes from "abc" and shown to "0" and hidden, then to "1" and shown.
    QCOMPARE(state(), expected(stored.isValid() ? stored.toString() : QStringLiteral("1"), shown));
    QCOMPARE(menu(w, "Help")->actions().last(), w->toolTipsAction);
    w->toolTipsAction->trigger();
    QCOMPARE(state(), expected(shown ? QStringLiteral("0") : QStringLiteral("1"), !shown));
    w->toolTipsAction->trigger();
    QCOMPARE(state(), expected(shown ? QStringLiteral("1") : QStringLiteral("0"), shown));
}

void tst_MainWindowMenuChoices::checkHardwareRevisionChoice(MainWindow *w, const QString &checked)
{
    QStringList texts;
    QString checkedText;
    for (QAction *action : w->hardwareRevisionGroup->actions()) {
        // The item's data is compared, not its text; the loop further down expects these same
        // strings in the store.
        texts << action->data().toString();
        if (action->isChecked())
            checkedText = action->text();
    }
    QCOMPARE(texts, QStringList({"Trevalon 1/2", "Trevalon 3", "Auto Detect"}));
    QCOMPARE(checkedText, checked);
    // A choice is stored, also the one already checked.
    for (const char *choice : {"Auto Detect", "Trevalon 1/2", "Trevalon 1/2"}) {
        // The last pass triggers an item that is already checked, which must not switch it off.
        menuItem(w, "Hardware", choice)->trigger();
        QCOMPARE(AppTest::store()->value("HW_PORT_DISPLAY").toString(), QString::fromLatin1(choice));
        QVERIFY(menuItem(w, "Hardware", choice)->isChecked());
    }
}

QTEST_MAIN(tst_MainWindowMenuChoices)
#include "tst_mainwindowmenuchoices.moc"

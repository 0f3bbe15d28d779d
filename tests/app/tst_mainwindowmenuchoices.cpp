// The Advanced Editor's choices kept in the settings store and read at start: the tool-tip item
// and the hardware revision, each from what the store holds before the window is built.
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

class tst_MainWindowMenuChoices : public QObject
{
    Q_OBJECT

private slots:
    void toolTipChoice_data();
    void toolTipChoice();
    void hardwareRevisionChoice_data();
    void hardwareRevisionChoice();
};

void tst_MainWindowMenuChoices::toolTipChoice_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("shown");
    QTest::newRow("absent") << QVariant() << true;
    QTest::newRow("0") << QVariant(0) << false;
    // Read as a boolean, as the settings store reads text.
    QTest::newRow("abc") << QVariant("abc") << true;
}

void tst_MainWindowMenuChoices::toolTipChoice()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, shown);
    FreshHome home;
    if (stored.isValid())
        AppTest::store()->setValue("toolTipsEnabled", stored);
    ModalCloser closer;
    auto w = AppTest::buildWindow();
    // The stored value, the item's text and the filter's flag.
    auto state = [&w] {
        return QStringList{AppTest::store()->value("toolTipsEnabled").toString(), w->toolTipsAction->text(),
                           w->scrollFilter.showToolTips ? QStringLiteral("shown") : QStringLiteral("hidden")};
    };
    auto expected = [](const QString &store, bool on) {
        return QStringList{store, on ? QStringLiteral("Hide Tool Tips") : QStringLiteral("Show Tool Tips"),
                           on ? QStringLiteral("shown") : QStringLiteral("hidden")};
    };
    QCOMPARE(state(), expected(stored.isValid() ? stored.toString() : QStringLiteral("1"), shown));
    QCOMPARE(menu(w.get(), "Help")->actions().last(), w->toolTipsAction);
    w->toolTipsAction->trigger();
    QCOMPARE(state(), expected(shown ? QStringLiteral("0") : QStringLiteral("1"), !shown));
    w->toolTipsAction->trigger();
    QCOMPARE(state(), expected(shown ? QStringLiteral("1") : QStringLiteral("0"), shown));
}

void tst_MainWindowMenuChoices::hardwareRevisionChoice_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("checked");
    QTest::newRow("Trevalon 3") << "Trevalon 3" << "Trevalon 3";
    QTest::newRow("unknown text") << "Trevalon 9" << "";
    QTest::newRow("other letter case") << "auto detect" << "";
}

void tst_MainWindowMenuChoices::hardwareRevisionChoice()
{
    QFETCH(QString, stored);
    QFETCH(QString, checked);
    FreshHome home;
    AppTest::store()->setValue("HW_PORT_DISPLAY", stored);
    ModalCloser closer;
    auto w = AppTest::buildWindow();
    QStringList texts;
    QString checkedText;
    for (QAction *action : w->hardwareRevisionGroup->actions()) {
        texts << action->data().toString();
        if (action->isChecked())
            checkedText = action->text();
    }
    QCOMPARE(texts, QStringList({"Trevalon 1/2", "Trevalon 3", "Auto Detect"}));
    QCOMPARE(checkedText, checked);
    // A choice is stored, also the one already checked.
    for (const char *choice : {"Auto Detect", "Trevalon 1/2", "Trevalon 1/2"}) {
        menuItem(w.get(), "Hardware", choice)->trigger();
        QCOMPARE(AppTest::store()->value("HW_PORT_DISPLAY").toString(), QString::fromLatin1(choice));
        QVERIFY(menuItem(w.get(), "Hardware", choice)->isChecked());
    }
}

QTEST_MAIN(tst_MainWindowMenuChoices)
#include "tst_mainwindowmenuchoices.moc"

// The nav pad editor: box and window, fields and stores, the nav pad modes with the overlay and
// display behaviour, the rows shown, the decade display, live state per preset, and end to end
// with the nav cooker on the sensor stream.
#include "editorharness.h"
#include "presetmaps.h"
#include "editors/navkey.h"
#include "editors/navmodline.h"
#include "forms/heldstylesheets.h"
#include "focusorder.h"
#include "inspection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

constexpr EditorMode hosted = EditorMode::Hosted;
constexpr EditorMode standalone = EditorMode::Standalone;

// Adds the "nav_" prefix that recalled presets and recorded stores carry, so the tests can use
// short field names. "counter_min" becomes "nav_counter_min", while "preset_name" belongs to the
// whole preset and passes unchanged.
QVariantMap nav(const QVariantMap &fields)
{
    QVariantMap p;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        p.insert(it.key() == "preset_name" ? it.key() : QStringLiteral("nav_") + it.key(), it.value());
    return p;
}

// Builds the keys of one modline row. The argument is a zero-based index but the keys count from
// one, so navRow(3, {}) yields "nav_modline4_enable" and its neighbours. What the caller gives
// replaces the defaults.
QVariantMap navRow(int modline, const QVariantMap &given)
{
    QVariantMap fields{{"enable", true}, {"gain", 1.0}, {"offset", 0}, {"table", "Linear"}, {"min", 0},
                       {"max", 127}, {"slew", 0}, {"delay", 0}, {"initmode", "None"}};
    fields.insert(given);
    QVariantMap p;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        p.insert(QStringLiteral("nav_modline%1_").arg(modline + 1) + it.key(), it.value());
    return p;
}

// A modlineMode of 0 selects modline mode and 1 program change; modesOnRecall also passes 7 to see
// an unknown number ignored. Keys in more are written without the prefix, because nav() adds it at
// the end.
QVariantMap navPreset(const QString &name, int modlineMode, const QVariantMap &more = {})
{
    QVariantMap fields{{"preset_name", name}, {"name", "NAVP"},          {"prefix", "P"},
                       {"displaymode", "Always"}, {"modlinemode", modlineMode}, {"counter_min", 0},
                       {"counter_max", 12}, {"counter_wrap", 1}};
    fields.insert(more);
    return nav(fields);
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds decadeTexts from its _data
// partner. A test that needs an editor builds its own EditorHarness, so no editor state passes
// between tests. Presets go in through h.recall(), edits through the widgets and pad values
// through h.feed(); results are read from the recorded library, midi and device lists and from the
// editor itself.
class tst_NavKey : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void windowForm();
    void interfaceOrder();
    void shownRows();
    void addAndDelete();
    void counterLimitsClamp();
    void modesOnRecall();
    void modeClickStoresAndShowsOverlay();
    void decadeTexts_data();
    void decadeTexts();
    void nameStores();
    void displaySettingsWidth();
    void liveState();
    void recallDisplayLink();
    void standaloneCounterFields();
    void endToEnd();
};

void tst_NavKey::construction()
{
    EditorHarness h(true, 0);
    NavKey *n = h.navKey();
    QCOMPARE(n->geometry(), QRect(579, 224, 101, 64));
    QCOMPARE(n->navBox()->size(), QSize(101, 64));
    QCOMPARE(n->navBox()->pos(), QPoint(0, 0));
    QCOMPARE(n->boxForm().keyName->text(), QStringLiteral("eeep"));
    QCOMPARE(n->boxForm().keyName->maxLength(), 4);
    QCOMPARE(n->boxForm().openNavWindow->geometry(), QRect(7, 13, 38, 38));
    QCOMPARE(n->boxForm().openNavWindow->text(), QString());
    QCOMPARE(n->navWindow()->parent(), n);
    QVERIFY(n->navWindow()->isWindow());
    QCOMPARE(n->navWindow()->windowTitle(), QStringLiteral("Nav Pad Modulation"));
    QCOMPARE(n->navWindow()->size(), QSize(935, 410));
    QCOMPARE(n->navWindow()->pos(), QPoint(170, 600));
    QVERIFY(n->navWindow()->isHidden());
    QVERIFY(n->cooker().isHidden());
    QCOMPARE(n->displayManager().keyNumber(), 99);
    // Before the first recall the editor counts two visible rows, although the loop below finds
    // none of the six hidden. At this point the count cannot be read off the rows.
    QCOMPARE(n->visibleRows(), 2);
    QCOMPARE(n->counter(), 0);
    QVERIFY(!n->windowForm().navpadmode_modline->isChecked());
    QVERIFY(!n->windowForm().navpadmode_programchange->isChecked());
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(n->modline(i)->parentWidget(), n->navWindow());
        QCOMPARE(n->displayLinkGroup().id(n->modline(i)->displayLinkButton()), i);
        QVERIFY(!n->modline(i)->isHidden());
    }
    n->boxForm().openNavWindow->click();
    QVERIFY(n->navWindow()->isVisible());
    QCOMPARE(n->navWindow()->pos(), QPoint(170, 600));
}

void tst_NavKey::windowForm()
{
    EditorHarness h(true, 0);
    const NavKeyWindowForm &f = h.navKey()->windowForm();
    QCOMPARE(f.showLEDSettings->geometry(), QRect(760, 24, 165, 24));
    QCOMPARE(f.navpadmode_programchange->geometry(), QRect(31, 29, 111, 18));
    QCOMPARE(f.navpadmode_modline->text(), QStringLiteral(" modline"));
    QCOMPARE(f.navpadmode_programchange->text(), QStringLiteral(" program change"));
    // The display fields start at x 945, beyond the 935 pixels of the closed window. They come
    // into view when showLEDSettings widens it to 1118, as displaySettingsWidth checks.
    QCOMPARE(f.displayprefix->geometry(), QRect(945, 75, 30, 18));
    QCOMPARE(f.displayprefix->maxLength(), 2);
    QCOMPARE(f.keyname->geometry(), QRect(1046, 75, 60, 18));
    QCOMPARE(f.leddisplaymode->geometry(), QRect(981, 75, 60, 18));
    QCOMPARE(f.counterMax->geometry(), QRect(685, 25, 30, 18));
    QCOMPARE(f.counterMin->geometry(), QRect(652, 25, 30, 18));
    QCOMPARE(f.counterMax->maximum(), 12);
    QCOMPARE(f.counterWrap->geometry(), QRect(723, 25, 18, 18));
    QCOMPARE(f.label_23->text(), QStringLiteral("Counter"));
    QCOMPARE(f.label_15->text(), QStringLiteral("M O D E"));
    QCOMPARE(f.pushButton->geometry(), QRect(427, 7, 40, 40));
    QVERIFY(f.navpadmode_modline->toolTip().startsWith(
        QLatin1String("Sets the Nav Pad mode.<p><b>Modline</b>: Use the Nav Pad with the modlines below like a "
                      "regular Trevalon key.<p><b>Program Change</b>: For use with the Nav Yx10 & Key")));
    QCOMPARE(f.counterMax->toolTip(),
             QStringLiteral("Sets the maximum value for the key counter.<br>No values above this number will be "
                            "output."));
    const QList<QWidget *> order{f.navpadmode_modline, f.navpadmode_programchange, f.pushButton, f.counterMin,
                                 f.counterMax, f.counterWrap, f.showLEDSettings, f.displayprefix,
                                 f.leddisplaymode, f.keyname, f.addmodline, f.deletemodline};
    QCOMPARE(focusSequence(order), order);
}

// Pins the names and the order of the methods the meta-object reports for NavKey. Adding,
// removing, renaming or moving a signal or slot needs the same change here.
void tst_NavKey::interfaceOrder()
{
    const QStringList expected{
        "signalStoreValue", "signalCheckSavedState", "signalDeleteModline", "signalCounterValue",
        "signalFixDropDownWidth", "slotOpenWindow", "slotConnectElements", "slotDisconnectElements",
        "slotValueChanged", "slotRecallPreset", "slotSetMode", "slotPopulateMenus", "slotSetDataCookerSettings",
        "slotSetAlphaNumSettings", "slotCounter", "slotShowDisplaySettings", "slotRecallShowModlines",
        "slotAddSubtractModlines", "slotWindowHeight", "slotSetPresetName", "slotUpdateModlineMode",
        "slotDisplayProgramChangeDecade"};
    QCOMPARE(declaredMethodNames(NavKey::staticMetaObject), expected);
}

// The window height fits the rows shown: 128 plus 47 for each row, which gives 222 for two, 316
// for four and 410 for six. The count stays at two even when the preset names no row, and it goes
// down as well as up between recalls.
void tst_NavKey::shownRows()
{
    EditorHarness h(true, 0);
    h.setMode(standalone);
    NavKey *n = h.navKey();
    // Row 3 is enabled and row 2 is not, yet four rows are shown: the rows below the highest one
    // in use are kept without a gap, and row 2 appears with its enable box unchecked.
    h.recall(merged({navPreset("A", 0), navRow(3, {}), navRow(2, {{"enable", false}})}));
    QCOMPARE(n->visibleRows(), 4);
    QCOMPARE(n->navWindow()->height(), 316);
    QVERIFY(!n->modline(2)->isHidden());
    QVERIFY(!n->modline(2)->form().enable->isChecked());
    QVERIFY(n->modline(4)->isHidden());
    QCOMPARE(n->windowForm().addmodline->geometry(), QRect(9, 286, 22, 22));
    QCOMPARE(n->windowForm().deletemodline->geometry(), QRect(35, 286, 22, 22));

    h.recall(merged({navPreset("A", 0), navRow(0, {}), navRow(1, {})}));
    QCOMPARE(n->visibleRows(), 2);
    QCOMPARE(n->navWindow()->height(), 222);
    h.recall(navPreset("A", 0));
    QCOMPARE(n->visibleRows(), 2);
    h.recall(navRow(5, {}));
    QCOMPARE(n->navWindow()->height(), 410);
}

// Deleting takes away the last visible row and adding uncovers the next, between a floor of two
// rows and a ceiling of six. A deleted row is stored as disabled, and adding it back does not
// enable it again.
void tst_NavKey::addAndDelete()
{
    EditorHarness h(true, 0);
    h.setMode(standalone);
    NavKey *n = h.navKey();
    QSignalSpy deletes(n, &NavKey::signalDeleteModline);
    h.recall(merged({navPreset("A", 1), navRow(3, {})}));
    h.library.clear();
    QTest::mouseClick(n->windowForm().deletemodline, Qt::LeftButton);
    QCOMPARE(deletes.last(), (QVariantList{4, false}));
    QCOMPARE(h.library.events, (QStringList{"store nav_modline4_enable", "check"}));
    QCOMPARE(h.library.stores[0].second, QVariant(false));
    QCOMPARE(n->visibleRows(), 3);
    QTest::mouseClick(n->windowForm().addmodline, Qt::LeftButton);
    QCOMPARE(n->visibleRows(), 4);
    QVERIFY(!n->modline(3)->form().enable->isChecked());

    h.recall(navPreset("A", 1));
    h.library.clear();
    // Hiding the overlay by hand gives the check below its meaning: it shows again because the
    // click refreshed it, even though no row was removed.
    n->overlay()->hide();
    QTest::mouseClick(n->windowForm().deletemodline, Qt::LeftButton);
    QCOMPARE(n->visibleRows(), 2);
    QVERIFY(h.library.stores.isEmpty());
    QVERIFY(!n->overlay()->isHidden());   // the overlay was refreshed for program-change mode
    // The overlay starts at y 55, below the mode controls, and keeps a margin of 4 at the left,
    // right and bottom. With two rows that is 927 by 163, the size modesOnRecall expects after a
    // recall.
    QCOMPARE(n->overlay()->geometry(), QRect(4, 55, 935 - 8, 222 - 59));

    h.recall(navRow(5, {}));
    QTest::mouseClick(n->windowForm().addmodline, Qt::LeftButton);
    QCOMPARE(n->visibleRows(), 6);
}

void tst_NavKey::counterLimitsClamp()
{
    EditorHarness h(true, 0);
    h.setMode(hosted);
    NavKey *n = h.navKey();
    // 127 is beyond the spin box's maximum of 12. The cooker has to receive the clamped 12, or
    // field and counter would disagree, and the clamped value must not be written back, since a
    // recall is not an edit.
    h.recall(navPreset("A", 0, {{"counter_max", 127}, {"counter_min", 2}, {"counter_wrap", 0}}));
    QCOMPARE(n->windowForm().counterMax->value(), 12);
    QCOMPARE(n->cooker().counterMaximum(), 12);
    QCOMPARE(n->cooker().counterMinimum(), 2);
    QVERIFY(!n->cooker().counterWrap());
    QVERIFY(h.library.stores.isEmpty());

    // Hosted edits store the limits as integers and the wrap as a boolean, and reach the cooker.
    const NavKeyWindowForm &f = n->windowForm();
    n->slotOpenWindow();
    f.counterMin->setValue(4);
    f.counterMax->setValue(7);
    QTest::mouseClick(f.counterWrap, Qt::LeftButton, {}, QPoint(5, 5));
    f.displayprefix->setFocus();
    QTest::keyClicks(f.displayprefix, QStringLiteral("Z"));
    QCOMPARE(h.library.stores,
             (QList<QPair<QString, QVariant>>{{"nav_counter_min", 4}, {"nav_counter_max", 7},
                                              {"nav_counter_wrap", true}, {"nav_prefix", "PZ"}}));
    // Comparing the variants is not enough, since QVariant compares int and bool by value and true
    // equals 1. The type ids make sure that the limits stay integers and the wrap a boolean.
    QCOMPARE(h.library.stores[0].second.typeId(), int(QMetaType::Int));
    QCOMPARE(h.library.stores[2].second.typeId(), int(QMetaType::Bool));
    QCOMPARE(h.library.stores[3].second.typeId(), int(QMetaType::QString));
    QCOMPARE(n->cooker().counterMinimum(), 4);
    QCOMPARE(n->cooker().counterMaximum(), 7);
    QVERIFY(n->cooker().counterWrap());
}

void tst_NavKey::modesOnRecall()
{
    EditorHarness h(true, 0);
    h.setMode(hosted);
    NavKey *n = h.navKey();
    h.recall(navPreset("A", 1));
    QVERIFY(n->windowForm().navpadmode_programchange->isChecked());
    QVERIFY(!n->windowForm().navpadmode_modline->isChecked());
    QVERIFY(!n->overlay()->isHidden());
    // The nav window, hidden, takes its style sheets when it is first shown.
    HeldStyleSheets::apply(n->overlay()->window());
    QCOMPARE(n->overlay()->styleSheet(), QStringLiteral("background: rgba(0,0,0,100); border: none;"));
    QCOMPARE(n->overlay()->geometry(), QRect(4, 55, 927, 163));
    QCOMPARE(n->cooker().mode(), QStringLiteral("program"));
    // Program-change mode overrides the display settings: the preset says "Always" and "P", but
    // the manager gets "Immed Param" and an empty prefix. The key name still passes through.
    QCOMPARE(n->displayManager().displayMode(), QStringLiteral("Immed Param"));
    QCOMPARE(n->displayManager().prefix(), QString());
    QCOMPARE(n->displayManager().keyName(), QStringLiteral("NAVP"));
    // The overlay lies above every row.
    const QObjectList children = n->navWindow()->children();
    // Among sibling widgets the order of children() is the stacking order, later ones on top, so a
    // higher index shows that the overlay covers the row.
    for (int i = 0; i < 6; ++i)
        QVERIFY(children.indexOf(n->overlay()) > children.indexOf(n->modline(i)));

    h.recall(navPreset("A", 0));
    QVERIFY(n->windowForm().navpadmode_modline->isChecked());
    QVERIFY(n->overlay()->isHidden());
    QCOMPARE(n->cooker().mode(), QStringLiteral("modline"));
    QCOMPARE(n->displayManager().displayMode(), QStringLiteral("Always"));
    QCOMPARE(n->displayManager().prefix(), QStringLiteral("P"));

    // Any other number leaves the buttons as they are.
    h.recall(navPreset("A", 7));
    QVERIFY(n->windowForm().navpadmode_modline->isChecked());
    QVERIFY(h.library.stores.isEmpty());
}

void tst_NavKey::modeClickStoresAndShowsOverlay()
{
    EditorHarness h(true, 0);
    h.setMode(hosted);
    NavKey *n = h.navKey();
    h.recall(navPreset("A", 0));
    n->slotOpenWindow();
    QTest::mouseClick(n->windowForm().navpadmode_programchange, Qt::LeftButton, {}, QPoint(5, 9));
    // One click gives one store. The same click unchecks the modline button, and that change must
    // not store a value of its own.
    QCOMPARE(h.library.stores, (QList<QPair<QString, QVariant>>{{"nav_modlinemode", 1}}));
    QCOMPARE(h.library.stores.first().second.typeId(), int(QMetaType::Int));
    QCOMPARE(h.library.events.last(), QStringLiteral("check"));
    QVERIFY(n->overlay()->isVisible());
    QCOMPARE(n->cooker().mode(), QStringLiteral("program"));
    // The display manager keeps its settings until the next recall or name, prefix or mode edit.
    QCOMPARE(n->displayManager().displayMode(), QStringLiteral("Always"));
    n->windowForm().displayprefix->setText(QStringLiteral("Q"));
    QCOMPARE(n->displayManager().displayMode(), QStringLiteral("Immed Param"));
    QCOMPARE(n->displayManager().prefix(), QString());
    h.library.clear();
    QTest::mouseClick(n->windowForm().navpadmode_modline, Qt::LeftButton, {}, QPoint(5, 9));
    QCOMPARE(h.library.stores, (QList<QPair<QString, QVariant>>{{"nav_modlinemode", 0}}));
    QVERIFY(!n->overlay()->isVisible());
}

// Each expected string is the first three bytes of a message: the status b0, one of four
// consecutive numbers for the character places, and an ASCII code. Decade 12 gives 31 32 5f 20,
// which is the two digits, an underscore and a space to fill four places.
void tst_NavKey::decadeTexts_data()
{
    QTest::addColumn<int>("decade");
    QTest::addColumn<QStringList>("characters");
    QTest::newRow("0") << 0 << QStringList{"b0 32 30", "b0 33 5f", "b0 34 20", "b0 35 20"};
    QTest::newRow("9") << 9 << QStringList{"b0 32 39", "b0 33 5f", "b0 34 20", "b0 35 20"};
    QTest::newRow("10") << 10 << QStringList{"b0 32 31", "b0 33 30", "b0 34 5f", "b0 35 20"};
    QTest::newRow("12") << 12 << QStringList{"b0 32 31", "b0 33 32", "b0 34 5f", "b0 35 20"};
}

void tst_NavKey::decadeTexts()
{
    QFETCH(int, decade);
    QFETCH(QStringList, characters);
    EditorHarness h(true, 0);
    h.navKey()->slotDisplayProgramChangeDecade(decade);
    QStringList sent;
    for (const QString &m : std::as_const(h.device))
        sent << m.section(' ', 0, 2);
    QCOMPARE(sent, characters);
}

void tst_NavKey::nameStores()
{
    EditorHarness h(true, 0);
    h.setMode(standalone);
    NavKey *n = h.navKey();
    h.recall(navPreset("A", 0, {{"name", ""}}));
    n->boxForm().keyName->setFocus();
    // A key typed into the box is recorded twice with the same value, while one typed into the
    // window's field below is recorded once. Either way both fields must end up with the same
    // text.
    QTest::keyClicks(n->boxForm().keyName, QStringLiteral("N"));
    QCOMPARE(h.library.stores, (QList<QPair<QString, QVariant>>{{"nav_name", "N"}, {"nav_name", "N"}}));
    QCOMPARE(n->windowForm().keyname->text(), QStringLiteral("N"));
    h.library.clear();
    n->windowForm().keyname->setFocus();
    QTest::keyClicks(n->windowForm().keyname, QStringLiteral("X"));
    QCOMPARE(h.library.stores, (QList<QPair<QString, QVariant>>{{"nav_name", "NX"}}));
    QCOMPARE(n->boxForm().keyName->text(), QStringLiteral("NX"));
    h.library.clear();
    n->windowForm().leddisplaymode->setCurrentText(QStringLiteral("Immed Param"));
    QCOMPARE(h.library.stores, (QList<QPair<QString, QVariant>>{{"nav_displaymode", "Immed Param"}}));
    QCOMPARE(n->displayManager().displayMode(), QStringLiteral("Immed Param"));
}

// Opening the display settings widens the window by 183, from 935 to 1118, and the parts tied to
// its width follow: the label stays 20 narrower and the overlay 8 narrower. The second click
// reverses this.
void tst_NavKey::displaySettingsWidth()
{
    EditorHarness h(true, 0);
    NavKey *n = h.navKey();
    h.recall(navPreset("A", 1));
    QTest::mouseClick(n->windowForm().showLEDSettings, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(n->navWindow()->width(), 1118);
    QCOMPARE(n->windowForm().label->width(), 1098);
    QCOMPARE(n->overlay()->width(), 1110);
    QVERIFY(n->overlay()->geometry().contains(n->windowForm().keyname->geometry()));
    QTest::mouseClick(n->windowForm().showLEDSettings, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(n->navWindow()->width(), 935);
    QCOMPARE(n->windowForm().label->width(), 915);
}

// Live state belongs to a preset name. Leaving A must save its count, toggle, init-once flag and
// counter, entering the new B must start from zero, and returning must restore each preset's own
// values.
void tst_NavKey::liveState()
{
    EditorHarness h(true, 0);
    h.setMode(hosted);
    NavKey *n = h.navKey();
    h.recall(navPreset("A", 0));
    n->cooker().setIncDecCount(40);
    n->modline(1)->setToggleState(true);
    n->modline(2)->setInitOnceDone(true);
    n->slotCounter(QStringLiteral("Set"), 5);
    QCOMPARE(n->counter(), 5);

    h.recall(navPreset("B", 0));
    QCOMPARE(n->cooker().incDecCount(), 0);
    QVERIFY(!n->modline(1)->toggleState());
    QVERIFY(!n->modline(2)->initOnceDone());
    QCOMPARE(n->counter(), 0);
    n->cooker().setIncDecCount(7);

    h.recall(navPreset("A", 0));
    QCOMPARE(n->cooker().incDecCount(), 40);
    QVERIFY(n->modline(1)->toggleState());
    QVERIFY(n->modline(2)->initOnceDone());
    QCOMPARE(n->counter(), 5);
    QCOMPARE(n->stateRecall().xIncDecState(QStringLiteral("A")), -1);

    // A second preset of the same name shares the state.
    h.recall(navPreset("A", 1, {{"name", "OTHR"}}));
    // The key name and the mode differ from the first A, so it is preset_name that selects the
    // state.
    QCOMPARE(n->cooker().incDecCount(), 40);
    h.recall(navPreset("B", 0));
    QCOMPARE(n->cooker().incDecCount(), 7);
}

// A recall shows exactly the preset's display link, through the exclusive group, and stores nothing.
void tst_NavKey::recallDisplayLink()
{
    EditorHarness h(true, 0);
    h.setMode(hosted);
    NavKey *n = h.navKey();
    h.recall(merged({navPreset("A", 0), navRow(3, {{"displaylinked", true}})}));
    QCOMPARE(displayLinkedRows(n), QList<int>{3});
    h.library.clear();
    // Row 1 goes on and row 3 off in one recall. In an exclusive group, checking row 1 already
    // unchecks row 3, and neither change may be stored.
    h.recall(merged({navPreset("B", 0), navRow(1, {{"displaylinked", true}}), navRow(3, {{"displaylinked", false}})}));
    QCOMPARE(displayLinkedRows(n), QList<int>{1});
    // An exclusive QButtonGroup refuses to uncheck its checked button, so reaching an empty
    // selection takes more from the recall than setChecked(false) on each row.
    h.recall(navPreset("C", 0));
    QCOMPARE(displayLinkedRows(n), QList<int>{});
    QVERIFY2(h.library.events.isEmpty(), qPrintable(h.library.events.join(", ")));
    // Exclusivity must still be in force after such a recall: the click on row 0 has to release
    // row 4.
    n->modline(4)->displayLinkButton()->click();
    n->modline(0)->displayLinkButton()->click();
    QCOMPARE(displayLinkedRows(n), QList<int>{0});
}

// In standalone mode changes to the counter fields are not stored and a recall leaves them alone:
// the minimum keeps the hosted 3 and the maximum the 4 set here, although preset B says 0 and 12.
void tst_NavKey::standaloneCounterFields()
{
    EditorHarness h(true, 0);
    h.setMode(hosted);
    NavKey *n = h.navKey();
    h.recall(navPreset("A", 0, {{"counter_min", 3}, {"counter_max", 9}}));
    h.setMode(standalone);
    QVERIFY(!n->windowForm().counterMin->isEnabled());
    h.library.clear();
    n->windowForm().counterMax->setValue(4);
    QVERIFY(h.library.stores.isEmpty());
    h.recall(navPreset("B", 0, {{"counter_min", 0}, {"counter_max", 12}}));
    QCOMPARE(n->windowForm().counterMin->value(), 3);
    QCOMPARE(n->windowForm().counterMax->value(), 4);
    QVERIFY(h.library.stores.isEmpty());
    // A standalone recall after hosted mode stores nothing, the rows' init values included.
    h.recall(merged({navPreset("B", 0), navRow(0, {{"initvalue", 66}}), navRow(1, {{"initvalue", 5}})}));
    QVERIFY(h.library.events.isEmpty());
}

// Hosted mode end to end: a north press on the stream makes a "Nav Y" -> CC row send the count; an
// east press asks for exactly one preset change; program-change mode shows the decade.
void tst_NavKey::endToEnd()
{
    EditorHarness h(true, 1);
    h.setMode(hosted);
    NavKey *n = h.navKey();
    QSignalSpy presetChanges(&n->cooker(), &NavDataCooker::signalPresetChange);
    h.recall(merged({navPreset("A", 0), navRow(0, {{"source", "Nav Y"}, {"destination", "CC"}, {"cc", 30},
                                                   {"channel", 2}, {"device", "Synth"}})}));
    h.feed(82, 0);   // the counter arms once the pad has been seen released
    h.midi.clear();
    // A press and its release make one step: the 100 raises the count from 0 to 1, and the 0 sends
    // nothing but readies the pad for the next press. Controller 30 appears in the message as hex
    // 1e.
    h.feed(82, 100);
    h.feed(82, 0);
    QCOMPARE(h.midi, (QStringList{"Synth b0 1e 01 1"}));
    h.feed(82, 100);
    h.feed(82, 0);
    QCOMPARE(h.midi.last(), QStringLiteral("Synth b0 1e 02 1"));

    // The value rises from 100 to 110 while the pad is held. That is still one press, so it must
    // ask for one preset change and not one for each value.
    h.feed(81, 100);
    h.feed(81, 110);
    h.feed(81, 0);
    QCOMPARE(presetChanges.count(), 1);
    QCOMPARE(presetChanges.first().at(0).toBool(), true);

    h.recall(navPreset("A", 1));
    h.device.clear();
    // Recalling A again keeps the count of 2 reached above, because the preset name is the same.
    // This press makes it 3, sent as 33 5f 20 20: the digit, an underscore and two spaces.
    h.feed(82, 100);
    QStringList sent;
    for (const QString &m : std::as_const(h.device))
        sent << m.section(' ', 0, 2);
    QCOMPARE(sent.mid(sent.size() - 4), (QStringList{"b0 32 33", "b0 33 5f", "b0 34 20", "b0 35 20"}));
}

// QTEST_MAIN supplies main() with the QApplication that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(tst_NavKey)
#include "tst_navkey.moc"

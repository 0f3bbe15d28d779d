// The key editor: box and window, fields, stores and recall, rows shown, the counter, selection,
// window placement, and in hosted mode the live state kept per preset.
#include "editorharness.h"
#include "presetmaps.h"
#include "forms/heldstylesheets.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/stylesheetset.h"
#include "engine/datacooker.h"
#include "engine/oscinterface.h"
#include "forms/popupcombobox.h"
#include "forms/resourcetext.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QUdpSocket>

#include <memory>

namespace {

constexpr EditorMode hosted = EditorMode::Hosted;
constexpr EditorMode standalone = EditorMode::Standalone;

// Takes a zero-based key number and writes the one-based form the presets use, so keyFields(2,
// {{"prefix", "XY"}}) yields the entry "3_key_prefix". An empty field map gives an empty preset
// part.
QVariantMap keyFields(int key, const QVariantMap &fields)
{
    QVariantMap p;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        p.insert(QStringLiteral("%1_key_").arg(key + 1) + it.key(), it.value());
    return p;
}

// Builds the entries of one modline. Both numbers are zero-based here and one-based in the names:
// row(0, 3, {{"enable", 1}}) gives "key1_modline4_enable" along with the defaults below.
QVariantMap row(int key, int modline, const QVariantMap &given)
{
    // The defaults go in first and the given fields after them, since inserting a map replaces the
    // values of keys already there. That is how presetA() turns ledgreen from "None" into "True"
    // for its second row.
    QVariantMap fields{{"gain", 1.0}, {"ledgreen", "None"}, {"ledred", "None"}};
    fields.insert(given);
    QVariantMap p;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        p.insert(QStringLiteral("key%1_modline%2_").arg(key + 1).arg(modline + 1) + it.key(), it.value());
    return p;
}

// Preset A for key 0: a counter row, a CC row lighting the green LED, a toggle row and an init row.
QVariantMap presetA()
{
    // The first two rows share the source "Foot On", so one press both steps the counter and sends
    // CC 20. The numbers return as hex in the expected messages: CC 20 as 14, CC 21 as 15, value
    // 127 as 7f and initvalue 50 as 32.
    return merged({{{"preset_name", "A"}},
                   keyFields(0, {{"name", "AAAA"}, {"displaymode", "Always"}, {"prefix", "V"},
                                 {"counter_min", 0}, {"counter_max", 127}, {"counter_wrap", true}}),
                   row(0, 0, {{"enable", 1}, {"source", "Foot On"}, {"table", "Counter Inc"},
                              {"destination", "None"}, {"max", 127}}),
                   row(0, 1, {{"enable", 1}, {"source", "Foot On"}, {"table", "Linear"}, {"max", 127},
                              {"destination", "CC"}, {"cc", 20}, {"channel", 1}, {"device", "Trevalon Share"},
                              {"ledgreen", "True"}, {"ledred", "None"}}),
                   row(0, 2, {{"enable", 1}, {"source", "Pressure Live"}, {"table", "Toggle"}, {"max", 127},
                              {"destination", "None"}}),
                   row(0, 3, {{"enable", 1}, {"source", "None"}, {"table", "Linear"}, {"max", 127},
                              {"initmode", "Once"}, {"initvalue", 50}, {"destination", "CC"}, {"cc", 21},
                              {"channel", 1}, {"device", "Trevalon Share"}})});
}

// Carries no modline entries and no counter_min or counter_wrap. Recalling it after presetA()
// therefore shows whether the rows' toggle, init and LED states are dropped and not left over from
// A.
QVariantMap presetB()
{
    return merged({{{"preset_name", "B"}},
                   keyFields(0, {{"name", "BBBB"}, {"displaymode", "None"}, {"counter_max", 127}})});
}

// The LED commands of one key among everything sent to the controller: whole triples that begin
// with that key's number.
QStringList ledMessagesOf(const QStringList &device, int key)
{
    // Scans for a line starting with the key's two-digit hex number, for example "b0 28 09" for
    // key 9, and takes that line and the two after it. The bound i + 2 < size leaves out a triple
    // cut short at the end of the list.
    QStringList out;
    const QString start = QStringLiteral("b0 28 %1").arg(key, 2, 16, QLatin1Char('0'));
    for (int i = 0; i + 2 < device.size(); ++i) {
        if (device[i].startsWith(start)) {
            out << device.mid(i, 3);
            // Together with the loop's own step this moves past the whole triple, so the search
            // goes on at the line after it.
            i += 2;
        }
    }
    return out;
}

// What every widget of a window shows of its style, one line each, sorted: its place, font and
// palette, and for a list menu its popup list's widths and font (the lists are built for it).
QStringList styleOf(QWidget *window)
{
    // The window itself comes first because findChildren() returns only its descendants. The final
    // sort makes two windows comparable even when their children were created in a different
    // order.
    QList<QWidget *> widgets{window};
    widgets += window->findChildren<QWidget *>();
    QStringList lines;
    for (QWidget *w : std::as_const(widgets)) {
        QStringList path;
        // Walks up to the top and puts each ancestor in front, so the path reads from the window
        // down. The class name stands in for a missing object name, which keeps unnamed widgets
        // apart by their place.
        for (const QWidget *p = w; p; p = p->parentWidget())
            path.prepend(p->objectName().isEmpty() ? QLatin1String(p->metaObject()->className())
                                                   : p->objectName());
        // All values are turned into strings and passed to a single arg() call, which replaces the
        // markers in one pass. A percent sign within an object name can then not be taken for a
        // later marker.
        QString line =
            QStringLiteral("%1 %2 %3,%4 %5x%6 %7 %8")
                .arg(path.join(QLatin1Char('/')), QLatin1String(w->metaObject()->className()),
                     QString::number(w->x()), QString::number(w->y()), QString::number(w->width()),
                     QString::number(w->height()),
                     w->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"),
                     w->font().toString());
        // Colours are written with their alpha, so two that differ only in transparency count as
        // different. The disabled group is included because a widget may be enabled at the moment
        // and still have the wrong disabled colours.
        for (auto group : {QPalette::Active, QPalette::Disabled}) {
            for (auto role :
                 {QPalette::WindowText, QPalette::Window, QPalette::Base, QPalette::Text,
                  QPalette::Button, QPalette::ButtonText, QPalette::Highlight})
                line += QLatin1Char(' ') + w->palette().color(group, role).name(QColor::HexArgb);
        }
        // The cast gives null for anything but a combo box, so other widgets get no list part.
        if (auto *combo = qobject_cast<QComboBox *>(w)) {
            const QAbstractItemView *list = PopupComboBox::listOf(combo);
            line += QStringLiteral(" list %1-%2 %3")
                        .arg(list->minimumWidth())
                        .arg(list->maximumWidth())
                        .arg(list->font().toString());
        }
        lines << line;
    }
    lines.sort();
    return lines;
}

// Style sheets set as they are given, for as long as it lives.
struct SheetsAtOnce
{
    // The switch is static and so applies to every window built meanwhile. The destructor turns
    // holding on and does not bring back an earlier value, so two of these must not overlap: the
    // end of the inner one would also end the outer one's effect.
    SheetsAtOnce() { HeldStyleSheets::setEnabled(false); }
    ~SheetsAtOnce() { HeldStyleSheets::setEnabled(true); }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test of the same name. The class has no fields: tests that need keys build them locally, so none
// relies on what an earlier one left behind.
class tst_Key : public QObject
{
    Q_OBJECT

private slots:
    void placement();
    void construction();
    void shownRows_data();
    void shownRows();
    void addAndDelete();
    void openWindowPlacement();
    void selection();
    void displaySettingsWidth();
    void counter_data();
    void counter();
    void nameStores();
    void fieldStores();
    void recallStoresNothing();
    void recallOfBadValues();
    void recallDisplayLink();
    void displayManagerSettings();
    void styleSheetSet();
    void windowPolishedWhenShown();
    void heldStyleSheets_data();
    void heldStyleSheets();
    void liveStateRoundTrip();
    void initOnceAndToggles();
    void ledListsOnRecall();
    void standaloneRecallKeepsLiveState();
    void releaseResetsLastValues();
    void counterEndToEnd();
    void sensorToMidiAndOsc();
};

// Keys stand five to a row, 111 pixels apart: key 4 is at 10 + 4 * 111 = 454, and key 5 starts the
// next row 74 pixels higher. The key windows cascade by 15 pixels each way, so key 9 lies at 20 +
// 9 * 15 = 155 and 450 + 9 * 15 = 585.
void tst_Key::placement()
{
    EditorHarness h;
    QCOMPARE(h.key(0)->geometry(), QRect(10, 224, 101, 64));
    QCOMPARE(h.key(4)->pos(), QPoint(454, 224));
    QCOMPARE(h.key(5)->pos(), QPoint(10, 150));
    QCOMPARE(h.key(9)->pos(), QPoint(454, 150));
    QCOMPARE(h.key(0)->keyWindow()->pos(), QPoint(20, 450));
    QCOMPARE(h.key(9)->keyWindow()->pos(), QPoint(155, 585));
}

void tst_Key::construction()
{
    EditorHarness h;
    // Key 9 shows all the ways a key is numbered: 0 in the window title and label, 10 in object
    // names and the icon file, and 9 as the index held by the cooker, display manager and LED
    // manager.
    Key *k = h.key(9);
    QCOMPARE(k->keyWindow()->windowTitle(), QStringLiteral("Key 0 Modulation"));
    QCOMPARE(k->keyWindowForm().keyWindowInstanceLabel->text(), QStringLiteral("0"));
    QCOMPARE(k->keyWindow()->size(), QSize(935, 410));
    QCOMPARE(k->keyWindowForm().frame->size(), QSize(935, 410));
    QVERIFY(k->keyWindow()->isWindow());
    // Without a parent the window is not deleted along with the key's box by Qt's parent and child
    // ownership, and its position is in screen coordinates.
    QVERIFY(!k->keyWindow()->parent());
    // Comparing with both flags together requires both to be set; a plain test of the masked value
    // would pass with just one of them.
    QCOMPARE(k->keyWindow()->windowFlags() & (Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
             Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    QVERIFY(!(k->keyWindow()->windowFlags() & Qt::WindowMinimizeButtonHint));
    QCOMPARE(k->keyBox()->size(), QSize(101, 64));
    QCOMPARE(k->keyBoxForm().keyName->text(), QStringLiteral("EEE"));
    QVERIFY(k->keyBoxForm().openWindow->styleSheet().contains(QLatin1String("openkeywindow10_inactive.svg")));
    QVERIFY(k->cooker()->isHidden());
    QCOMPARE(k->cooker()->keyIndex(), 9);
    QCOMPARE(k->displayManager().keyNumber(), 9);
    QCOMPARE(k->ledManager().ledNumber(), 9);
    QCOMPARE(k->counter(), 0);
    QCOMPARE(k->shownModlines(), 6);
    QVERIFY(k->displayLinkGroup().exclusive());
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(k->modline(i)->parentWidget(), k->keyWindow());
        QCOMPARE(k->modline(i)->objectName(), QStringLiteral("10_Key_%1_Modline").arg(i + 1));
        // The button id in the group equals the zero-based row number, so the id of the checked
        // button tells which row is linked.
        QCOMPARE(k->displayLinkGroup().id(k->modline(i)->displayLinkButton()), i);
    }
    // The rows lie above the frame.
    QVERIFY(k->keyWindow()->childAt(100, 120) != k->keyWindowForm().frame);
}

// The window shows the rows up to the last enabled one, and never fewer than two. Modline 5 alone
// gives five rows although 1 to 4 are off, and {1, 6} gives six.
void tst_Key::shownRows_data()
{
    QTest::addColumn<QList<int>>("enabled");
    QTest::addColumn<int>("rows");
    QTest::newRow("none") << QList<int>{} << 2;
    QTest::newRow("only the first two") << QList<int>{1, 2} << 2;
    QTest::newRow("modline 5 alone") << QList<int>{5} << 5;
    QTest::newRow("3 and 4") << QList<int>{3, 4} << 4;
    QTest::newRow("3") << QList<int>{3} << 3;
    QTest::newRow("6") << QList<int>{1, 6} << 6;
}

void tst_Key::shownRows()
{
    QFETCH(QList<int>, enabled);
    QFETCH(int, rows);
    EditorHarness h(false, 1);
    h.setMode(standalone);
    QVariantMap preset;
    // All six enable entries are written, with 0 for the rows that are off, so this covers stored
    // zeros; addAndDelete() covers presets where the entries are absent.
    for (int m = 1; m <= 6; ++m)
        preset.insert(QStringLiteral("key1_modline%1_enable").arg(m), enabled.contains(m) ? 1 : 0);
    h.recall(preset);
    Key *k = h.key(0);
    QCOMPARE(k->shownModlines(), rows);
    // Each row takes 47 pixels and the rest of the window 128: two rows give 222 and six give 410.
    // The add and delete buttons keep their distance of 30 pixels from the bottom edge, so they
    // have to move with every change in rows.
    const int height = 128 + 47 * rows;
    QCOMPARE(k->keyWindow()->height(), height);
    QCOMPARE(k->keyWindowForm().frame->height(), height);
    QCOMPARE(k->keyWindowForm().addmodline->geometry(), QRect(9, height - 30, 22, 22));
    QCOMPARE(k->keyWindowForm().deletemodline->geometry(), QRect(35, height - 30, 22, 22));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(k->modline(i)->isHidden(), i >= rows);
    QCOMPARE(k->keyWindow()->width(), 935);
}

void tst_Key::addAndDelete()
{
    EditorHarness h(false, 1);
    h.setMode(standalone);
    Key *k = h.key(0);
    QSignalSpy deletes(k, &Key::signalDeleteModline);
    h.recall(row(0, 5, {{"enable", 1}}));
    QCOMPARE(k->shownModlines(), 6);
    // Six rows is the upper bound, so adding here changes neither the row count nor the height.
    QTest::mouseClick(k->keyWindowForm().addmodline, Qt::LeftButton);
    QCOMPARE(k->shownModlines(), 6);
    QCOMPARE(k->keyWindow()->height(), 410);

    h.recall(merged({row(0, 2, {{"enable", 1}}), row(0, 3, {{"enable", 1}})}));
    QCOMPARE(k->shownModlines(), 4);
    // Cleared just before the click, so the events compared below are those of the delete alone:
    // one store that switches row 4 off, then one check. The order matters, as the check has to
    // see the stored value.
    h.library.clear();
    QTest::mouseClick(k->keyWindowForm().deletemodline, Qt::LeftButton);
    QCOMPARE(deletes.count(), 1);
    QCOMPARE(deletes.last(), (QVariantList{4, false}));
    QCOMPARE(h.library.events, (QStringList{"store key1_modline4_enable", "check"}));
    QVERIFY(!k->modline(3)->form().enable->isChecked());
    QCOMPARE(k->shownModlines(), 3);
    QCOMPARE(k->keyWindow()->height(), 269);

    // Added again, the row shows but stays off.
    QTest::mouseClick(k->keyWindowForm().addmodline, Qt::LeftButton);
    QVERIFY(!k->modline(3)->isHidden());
    QVERIFY(!k->modline(3)->form().enable->isChecked());

    h.recall({});
    h.library.clear();
    // Two rows is the lower bound. The delete signal still goes out, with the one-based number 2,
    // but nothing is stored and the row stays shown, so a receiver of the signal cannot take it to
    // mean that a row has vanished.
    QTest::mouseClick(k->keyWindowForm().deletemodline, Qt::LeftButton);
    QCOMPARE(deletes.last(), (QVariantList{2, false}));
    QVERIFY(h.library.events.isEmpty());
    QCOMPARE(k->shownModlines(), 2);
    QCOMPARE(k->keyWindow()->height(), 222);
}

void tst_Key::openWindowPlacement()
{
    EditorHarness h(false, 1);
    Key *k = h.key(0);
    QSignalSpy selected(k, &Key::signalKeySelected);
    k->keyWindow()->move(1500, 300);
    // ignoreMessage() does more than silence the line: Qt Test fails the test if the message never
    // comes. It has to be set up before the click that causes the output.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Window moved to Monitor:")));
    QTest::mouseClick(k->keyBoxForm().openWindow, Qt::LeftButton);
    // Only the coordinate that is out of bounds gets corrected. Here y stays at 300 and x becomes
    // 492, which puts the right edge at 492 + 935 = 1427.
    QCOMPARE(k->keyWindow()->pos(), QPoint(492, 300));
    QVERIFY(k->keyWindow()->isVisible());
    QCOMPARE(selected.last().at(0).toInt(), -1);

    k->keyWindow()->hide();
    k->keyWindow()->move(100, 900);   // bottom edge below the screen
    k->slotOpenWindow();
    // Now x stays at 100 and y becomes 335, so the bottom edge lies at 335 + 410 = 745.
    QCOMPARE(k->keyWindow()->pos(), QPoint(100, 335));

    k->keyWindow()->hide();
    k->keyWindow()->move(-50, -50);   // no screen holds the corner: the primary screen is used
    k->slotOpenWindow();
    // Both coordinates go to the same limits as above, 492 and 335, and not to the screen's top
    // left corner.
    QCOMPARE(k->keyWindow()->pos(), QPoint(492, 335));

    k->keyWindow()->hide();
    k->keyWindow()->move(200, 200);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Window located on Monitor:")));
    k->slotOpenWindow();
    // At 200, 200 the edges are at 1135 and 610, within the 1427 and 745 found above, so the
    // window stays where it was.
    QCOMPARE(k->keyWindow()->pos(), QPoint(200, 200));
}

// One signal serves for selecting and deselecting: a click on a key's background sends that key's
// number, and opening any key window sends -1, which clears the highlight even on a different key.
void tst_Key::selection()
{
    EditorHarness h;
    QTest::mouseClick(h.key(3)->keyBoxForm().keyBackground, Qt::LeftButton, {}, QPoint(90, 5));
    QCOMPARE(h.selectedKeys, (QList<int>{3}));
    QCOMPARE(h.key(3)->keyBoxForm().keyBoxFrame->styleSheet(),
             QStringLiteral("background-color: rgba(120,120,120,255);"));
    QCOMPARE(h.key(2)->keyBoxForm().keyBoxFrame->styleSheet(), QStringLiteral("background-color: rgba(0,0,0,0);"));
    h.key(5)->slotOpenWindow();
    QCOMPARE(h.selectedKeys.last(), -1);
    QCOMPARE(h.key(3)->keyBoxForm().keyBoxFrame->styleSheet(),
             QStringLiteral("background-color: rgba(0,0,0,0);"));
}

void tst_Key::displaySettingsWidth()
{
    EditorHarness h(false, 2);
    Key *k = h.key(1);
    QCheckBox *toggle = k->keyWindowForm().ledDisplayCheckBox;
    k->slotOpenWindow();
    // A check box reacts only to clicks on its indicator and text, so the click is aimed near the
    // left edge and not at the centre, which is the default.
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(k->keyWindow()->width(), 1150);
    QCOMPARE(k->keyWindowForm().frame->width(), 1150);
    QCOMPARE(k->keyWindowForm().label->width(), 1130);
    QVERIFY(k->keyWindowForm().keyname->isVisible());
    // isVisible() is true even for a widget that lies wholly outside its window's edge. The
    // visible region is what tells the two widths apart: the name field is never hidden, it is cut
    // off when the window is 935 wide.
    QVERIFY(k->keyWindowForm().keyname->visibleRegion().isEmpty() == false);
    QTest::mouseClick(toggle, Qt::LeftButton, {}, QPoint(10, 10));
    QCOMPARE(k->keyWindow()->width(), 935);
    QCOMPARE(k->keyWindowForm().label->width(), 915);
    QVERIFY(k->keyWindowForm().keyname->visibleRegion().isEmpty());
    QCOMPARE(k->keyWindow()->height(), 410);
}

// Each request is a word, with a number after a space where it needs one, and values holds the
// counter after each request in turn. Starting at 0 with limits 0 to 3 and wrapping on, four "Inc"
// give 1, 2, 3 and 0.
void tst_Key::counter_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<QList<int>>("values");
    const QStringList inc4{"Inc", "Inc", "Inc", "Inc"};
    QTest::newRow("inc wraps") << 0 << 3 << true << 0 << inc4 << QList<int>{1, 2, 3, 0};
    QTest::newRow("dec wraps") << 0 << 3 << true << 0 << QStringList{"Dec"} << QList<int>{3};
    QTest::newRow("inc stops") << 0 << 3 << false << 3 << QStringList{"Inc"} << QList<int>{3};
    QTest::newRow("dec stops") << 0 << 3 << false << 0 << QStringList{"Dec"} << QList<int>{0};
    QTest::newRow("set above max") << 0 << 3 << false << 0 << QStringList{"Set 200"} << QList<int>{3};
    QTest::newRow("set below min") << 0 << 3 << false << 2 << QStringList{"Set -5"} << QList<int>{0};
    // With crossed limits the lower one has the last word: 7 is over the maximum of 5, yet the
    // result is 10 and not 5.
    QTest::newRow("min above max: min wins") << 10 << 5 << false << 0 << QStringList{"Set 7"} << QList<int>{10};
    // A counter already past a limit is not pulled back by a step away from the range: 100 becomes
    // 101 under a maximum of 50. In the next row 3 steps down to 2 under a minimum of 10, and only
    // the "Inc" brings it to 10.
    QTest::newRow("above max keeps counting") << 0 << 50 << false << 100 << QStringList{"Inc"}
                                              << QList<int>{101};
    QTest::newRow("below min: dec steps, inc jumps to min") << 10 << 20 << false << 3
                                                            << QStringList{"Dec", "Inc"} << QList<int>{2, 10};
    QTest::newRow("unknown request") << 0 << 3 << false << 2 << QStringList{"Reset"} << QList<int>{2};
}

void tst_Key::counter()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(bool, wrap);
    QFETCH(int, start);
    QFETCH(QStringList, requests);
    QFETCH(QList<int>, values);
    EditorHarness h(false, 1);
    h.setMode(hosted);
    Key *k = h.key(0);
    const KeyWindowForm &f = k->keyWindowForm();
    f.counterMin->setValue(min);
    f.counterMax->setValue(max);
    f.counterWrap->setChecked(wrap);
    // "Set" keeps to the limits, so it reaches only a start within them. For limits 0 to 50 and
    // start 100 it leaves 50, and the block below has to take over.
    k->slotCounter(QStringLiteral("Set"), start);
    if (k->counter() != start) {   // starts outside the limits: reach it through the state store
        // The name comes first because the store call takes just the value and files it under the
        // current name. Recalling a preset of that name then restores the value without limiting
        // it. The preset repeats the limits, since a recall overwrites the counter fields.
        k->stateRecall().setCurrentPresetName(QStringLiteral("start"));
        k->stateRecall().slotStoreCounterState(start);
        k->slotRecallPreset(merged({{{"preset_name", "start"}},
                                    keyFields(0, {{"counter_min", min}, {"counter_max", max},
                                                  {"counter_wrap", wrap}})}),
                            {});
    }
    QCOMPARE(k->counter(), start);
    // Created after the start value is in place, so the setup is not counted. The signal has to
    // come once for each request, even when the value stays the same, as with "Inc" at the maximum
    // or the unknown "Reset".
    QSignalSpy emitted(k, &Key::signalCounterValue);
    QList<int> seen;
    for (const QString &r : requests) {
        const QStringList parts = r.split(' ');
        // A request without a number passes -1.
        k->slotCounter(parts[0], parts.size() > 1 ? parts[1].toInt() : -1);
        seen << k->counter();
    }
    QCOMPARE(seen, values);
    QCOMPARE(emitted.count(), requests.size());
    QCOMPARE(emitted.last().at(0).toInt(), values.last());
}

void tst_Key::nameStores()
{
    EditorHarness h(false, 1);
    h.setMode(standalone);
    Key *k = h.key(0);
    QLineEdit *box = k->keyBoxForm().keyName;
    // Emptied before the library is cleared, so a store caused by the emptying does not count.
    box->clear();
    h.library.clear();
    box->setFocus();
    // Five characters are typed and four are kept; the fifth must not reach the window field or
    // the library.
    QTest::keyClicks(box, QStringLiteral("ABCDE"));
    QCOMPARE(box->text(), QStringLiteral("ABCD"));
    QCOMPARE(k->keyWindowForm().keyname->text(), QStringLiteral("ABCD"));
    QCOMPARE(h.library.stores.last(), (QPair<QString, QVariant>{"1_key_name", "ABCD"}));
    // Each character is stored twice: from the box and from the window field it updates.
    QCOMPARE(h.library.stores.count({"1_key_name", "ABCD"}), 2);

    h.library.clear();
    QLineEdit *win = k->keyWindowForm().keyname;
    win->setFocus();
    QTest::keyClick(win, Qt::Key_Backspace);
    QCOMPARE(box->text(), QStringLiteral("ABC"));
    // The link is one-sided: a change in the window field updates the box but is stored only once,
    // while typing in the box is stored twice.
    QCOMPARE(h.library.stores, (QList<QPair<QString, QVariant>>{{"1_key_name", "ABC"}}));
    QCOMPARE(k->displayManager().keyName(), QStringLiteral("ABC"));
}

void tst_Key::fieldStores()
{
    EditorHarness h(false, 3);
    h.setMode(standalone);
    Key *k = h.key(2);
    const KeyWindowForm &f = k->keyWindowForm();
    f.displayprefix->setFocus();
    QTest::keyClicks(f.displayprefix, QStringLiteral("XYZ"));
    QCOMPARE(f.displayprefix->text(), QStringLiteral("XY"));
    QCOMPARE(h.library.stores.last(), (QPair<QString, QVariant>{"3_key_prefix", "XY"}));
    f.leddisplaymode->setCurrentText(QStringLiteral("Immed Param"));
    QCOMPARE(h.library.stores.last(), (QPair<QString, QVariant>{"3_key_displaymode", "Immed Param"}));
    QCOMPARE(h.library.events.last(), QStringLiteral("check"));

    // The counter fields store only in hosted mode, where they are enabled.
    QVERIFY(!f.counterMin->isEnabled());
    h.library.clear();
    f.counterMin->setValue(4);
    QVERIFY(h.library.stores.isEmpty());
    h.setMode(hosted);
    QVERIFY(f.counterMin->isEnabled());
    h.library.clear();
    // The value has to differ from the 4 set above, since a spin box reports only real changes and
    // setting 4 again would store nothing.
    f.counterMin->setValue(5);
    f.counterMax->setValue(9);
    QTest::mouseClick(f.counterWrap, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(h.library.stores,
             (QList<QPair<QString, QVariant>>{{"3_key_counter_min", 5}, {"3_key_counter_max", 9},
                                              {"3_key_counter_wrap", true}}));
    // The list comparison above does not settle the types, because QVariant compares numbers by
    // value and true equals 1. The types matter to whoever reads the preset, so they are checked
    // on their own.
    QCOMPARE(h.library.stores.last().second.typeId(), int(QMetaType::Bool));
    QCOMPARE(h.library.stores.first().second.typeId(), int(QMetaType::Int));
    QCOMPARE(h.library.stores.at(1).second.typeId(), int(QMetaType::Int));
}

void tst_Key::recallStoresNothing()
{
    for (EditorMode mode : {hosted, standalone}) {
        EditorHarness h(false, 1);
        h.setMode(mode);
        // Drops whatever the mode change stored, so the checks below concern the recalls alone.
        h.library.clear();
        // The spies watch the key's own signals, while the library's event list also takes in what
        // the rows send. The name compared at the end shows that the recalls did take effect,
        // without which the empty lists would prove nothing.
        QSignalSpy stores(h.key(0), &Key::signalStoreValue);
        QSignalSpy checks(h.key(0), &Key::signalCheckSavedState);
        h.recall(presetA());
        h.recall(presetB());
        QCOMPARE(stores.count(), 0);
        QCOMPARE(checks.count(), 0);
        QVERIFY(h.library.events.isEmpty());
        QCOMPARE(h.key(0)->keyBoxForm().keyName->text(), QStringLiteral("BBBB"));
    }
}

void tst_Key::recallOfBadValues()
{
    EditorHarness h(false, 1);
    h.setMode(hosted);
    Key *k = h.key(0);
    const KeyWindowForm &f = k->keyWindowForm();
    // Each bad value is brought into range or dropped: the name is cut to four characters, 300
    // becomes 127, -4 becomes 0, an unknown display mode leaves no entry chosen and an empty mode
    // in the display manager, and a list given as prefix becomes empty text.
    h.recall(keyFields(0, {{"name", "TOOLONGNAME"}, {"counter_min", 300}, {"counter_max", -4},
                           {"counter_wrap", "yes"}, {"displaymode", "Blink"}, {"prefix", QVariantList{1}}}));
    QCOMPARE(k->keyBoxForm().keyName->text(), QStringLiteral("TOOL"));
    QCOMPARE(f.counterMin->value(), 127);
    QCOMPARE(f.counterMax->value(), 0);
    QCOMPARE(f.leddisplaymode->currentIndex(), -1);
    QCOMPARE(k->displayManager().displayMode(), QString());
    QCOMPARE(f.displayprefix->text(), QString());
    QVERIFY(h.library.stores.isEmpty());

    // Standalone presets carry no counter keys: in standalone mode the fields keep their values.
    h.recall(keyFields(0, {{"counter_min", 3}, {"counter_max", 7}}));
    h.setMode(standalone);
    h.recall({});
    QCOMPARE(f.counterMin->value(), 3);
    QCOMPARE(f.counterMax->value(), 7);
    // The name is not a hosted-only field, so unlike the counter limits it is emptied when the
    // preset lacks it.
    QCOMPARE(k->keyBoxForm().keyName->text(), QString());
    // "Once" is not a standalone display mode.
    h.recall(keyFields(0, {{"displaymode", "Once"}}));
    QCOMPARE(f.leddisplaymode->currentIndex(), -1);
    QVERIFY(h.library.stores.isEmpty());
}

// The exclusive display-link group must neither keep a link the recalled preset does not have nor
// let one row's recall store the link of another.
void tst_Key::recallDisplayLink()
{
    for (EditorMode mode : {hosted, standalone}) {
        EditorHarness h(false, 1);
        h.setMode(mode);
        Key *k = h.key(0);
        h.recall(row(0, 2, {{"displaylinked", true}}));
        QCOMPARE(displayLinkedRows(k), QList<int>{2});
        h.library.clear();
        // Row 0 gains the link while row 2 still holds it from the recall before. An exclusive
        // group would then uncheck row 2 by itself, and that change must not be stored as if the
        // user had made it.
        h.recall(merged({row(0, 0, {{"displaylinked", true}}), row(0, 2, {{"displaylinked", false}})}));
        QCOMPARE(displayLinkedRows(k), QList<int>{0});
        // An exclusive group refuses to uncheck its checked button, so a preset with no link at
        // all does not work by merely setting each button's state.
        h.recall(row(0, 4, {{"displaylinked", false}}));
        QCOMPARE(displayLinkedRows(k), QList<int>{});
        QVERIFY2(h.library.events.isEmpty(), qPrintable(h.library.events.join(", ")));

        // The user's own choice is still exclusive after recalls.
        QTest::mouseClick(k->modline(3)->displayLinkButton(), Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(displayLinkedRows(k), QList<int>{3});
        QTest::mouseClick(k->modline(5)->displayLinkButton(), Qt::LeftButton, {}, QPoint(8, 8));
        QCOMPARE(displayLinkedRows(k), QList<int>{5});
        // A click makes two changes, and both have to be stored: the row losing the link gets
        // false and the row gaining it gets true, the latter last.
        QVERIFY(h.library.stores.contains({"key1_modline4_displaylinked", false}));
        QCOMPARE(h.library.stores.last(), (QPair<QString, QVariant>{"key1_modline6_displaylinked", true}));
    }
}

void tst_Key::displayManagerSettings()
{
    EditorHarness h(false, 1);
    h.setMode(hosted);
    Key *k = h.key(0);
    h.recall(presetA());
    QCOMPARE(k->displayManager().displayMode(), QStringLiteral("Always"));
    QCOMPARE(k->displayManager().keyName(), QStringLiteral("AAAA"));
    QCOMPARE(k->displayManager().prefix(), QStringLiteral("V"));
    QVERIFY(!k->displayManager().isParamDisplayOpen());
    k->slotSetPresetName(QStringLiteral("My Preset"));
    QCOMPARE(k->displayManager().presetDisplayName(), QStringLiteral("My Preset"));
    k->keyWindowForm().leddisplaymode->setCurrentText(QStringLiteral("Once"));
    QCOMPARE(k->displayManager().displayMode(), QStringLiteral("Once"));
    QList<QComboBox *> widened;
    connect(k, &Key::signalFixDropDownWidth, this, [&](QComboBox *c) { widened << c; });
    k->slotPopulateMenus({QStringLiteral("None")});
    // The key asks for a wider drop-down just once, for its own display mode menu; the rows' menus
    // do not come through this signal.
    QCOMPARE(widened, (QList<QComboBox *>{k->displayModeComboBox()}));
}

void tst_Key::styleSheetSet()
{
    const StyleSheetSet set;
    // Indexes count from 0 and the icon files from 1, so index 9 goes with openkeywindow10. An
    // index past the end, such as 6 for the six enable sheets, gives an empty string.
    QCOMPARE(set.modlineEnable().size(), 6);
    QCOMPARE(set.keyBoxOpenWindow().size(), 10);
    QVERIFY(set.modlineEnable(0).contains(QLatin1String("modline_enable1_off.svg")));
    QVERIFY(set.keyBoxOpenWindow(9).contains(QLatin1String("openkeywindow10_active.svg")));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("cannot read")));
    QCOMPARE(FormHelpers::readResource(QStringLiteral(":/resources/missing.qss")), QString());
    QCOMPARE(set.modlineEnable(6), QString());
}

// The key window is left unpolished at start and polished when first shown; then it looks as a
// window polished at once does.
void tst_Key::windowPolishedWhenShown()
{
    // Declared before the keys so that it is destroyed after them. The keys are its children but
    // live on the stack, and a parent that went first would try to delete them.
    QWidget parent;
    Key late(&parent, 3);
    Key early(&parent, 3);
    early.keyWindow()->ensurePolished();
    // Lets events already posted run, so the check below also catches a polish that would only
    // come through the event loop.
    QCoreApplication::processEvents();
    const QList<QWidget *> widgets = late.keyWindow()->findChildren<QWidget *>();
    // Guards against an empty or nearly empty list, for which the loop below would pass without
    // testing much.
    QVERIFY(widgets.size() > 300);
    // A popup list is a window of its own.
    for (QWidget *w : widgets) {
        if (w->window() == late.keyWindow())
            QVERIFY2(!w->testAttribute(Qt::WA_WState_Polished), qPrintable(w->objectName()));
    }

    for (Key *key : {&late, &early}) {
        // Widens both windows before they are shown, so the LED settings, which lie beyond the
        // narrow window's edge, are part of the pictures compared.
        key->keyWindowForm().ledDisplayCheckBox->click();
        key->keyWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(key->keyWindow()));
    }
    // Unlike the loop above, this one makes no exception for popup lists: showing the window must
    // have polished them too.
    for (QWidget *w : widgets)
        QVERIFY2(w->testAttribute(Qt::WA_WState_Polished), qPrintable(w->objectName()));
    const QImage lateLook = late.keyWindow()->grab().toImage();
    QCOMPARE(lateLook, early.keyWindow()->grab().toImage());
    // Two blank pictures would also be equal, so the middle pixel has to show that something was
    // painted.
    QVERIFY(lateLook.pixelColor(lateLook.width() / 2, lateLook.height() / 2) != QColor(Qt::white));
}

void tst_Key::heldStyleSheets_data()
{
    QTest::addColumn<EditorMode>("mode");
    QTest::addColumn<bool>("ledSettings");
    QTest::newRow("standalone") << standalone << false;
    QTest::newRow("hosted, LED settings shown") << hosted << true;
}

// A key window holds its style sheets back until it is first shown; then it looks as a window
// built under them, pixel for pixel, widget for widget, and its list menus open as wide as the
// boxes of a window built under its sheets measure before it is first shown.
void tst_Key::heldStyleSheets()
{
    QFETCH(EditorMode, mode);
    QFETCH(bool, ledSettings);
    // Held by pointer because it has to be built inside the inner block and used after it. Once
    // the block ends holding is on again, so the two harnesses that follow are built with their
    // sheets held back.
    std::unique_ptr<EditorHarness> atOnce;
    {
        SheetsAtOnce noHolding;
        atOnce = std::make_unique<EditorHarness>(false, 1);
    }
    EditorHarness held(false, 1);
    // Qt draws an image's text slightly differently the first time it meets it in a process:
    // a window shown before the two draws it first.
    EditorHarness firstDrawn(false, 1);
    QWidget *builtUnder = atOnce->key(0)->keyWindow();
    QWidget *heldBack = held.key(0)->keyWindow();
    QVERIFY(!HeldStyleSheets::isHeld(builtUnder));
    QVERIFY(HeldStyleSheets::isHeld(heldBack));
    QVERIFY(heldBack->styleSheet().isEmpty());
    // Measured before setMode() and show(), since showing may change what the boxes ask for. The
    // expected width is the hint plus 35, at most 150: a hint of 80 gives 115 and one of 130 gives
    // 150.
    QList<int> listWidths;
    for (int i = 0; i < 6; ++i) {
        for (const QComboBox *combo : atOnce->key(0)->modline(i)->findChildren<QComboBox *>())
            listWidths << std::min(combo->minimumSizeHint().width() + 35, 150);
    }

    // The order matters: firstDrawn has to come before the two windows under comparison. Mode and
    // width are set before the first show, so the sheets take effect on a window already in its
    // final state.
    for (EditorHarness *h : {&firstDrawn, atOnce.get(), &held}) {
        h->setMode(mode);
        if (ledSettings)
            h->key(0)->keyWindowForm().ledDisplayCheckBox->click();
        h->key(0)->keyWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(h->key(0)->keyWindow()));
    }
    QVERIFY(!HeldStyleSheets::isHeld(heldBack));
    QCOMPARE(heldBack->styleSheet(), builtUnder->styleSheet());
    const QImage look = heldBack->grab().toImage();
    QCOMPARE(look, builtUnder->grab().toImage());
    // Finds what the picture cannot show, such as hidden widgets, disabled colours and popup lists
    // that are closed.
    QCOMPARE(styleOf(heldBack), styleOf(builtUnder));
    QList<int> heldListWidths;
    for (int i = 0; i < 6; ++i) {
        for (QComboBox *combo : held.key(0)->modline(i)->findChildren<QComboBox *>())
            heldListWidths << PopupComboBox::listOf(combo)->minimumWidth();
    }
    QCOMPARE(heldListWidths, listWidths);
}

void tst_Key::liveStateRoundTrip()
{
    EditorHarness h(false, 1);
    // The names have to be there before hosted mode begins, because that is when the key sets up
    // its lists for the known presets; ledListsOnRecall() shows what a later preset gets.
    h.presetNames = {QStringLiteral("A"), QStringLiteral("B")};
    h.setMode(hosted);
    Key *k = h.key(0);
    h.recall(presetA());
    for (int i = 0; i < 5; ++i)
        k->slotCounter(QStringLiteral("Inc"), -1);
    k->cooker()->slotXIncSet(17);
    k->cooker()->slotYIncSet(33);
    QCOMPARE(k->counter(), 5);

    QSignalSpy counterSignals(k, &Key::signalCounterValue);
    // Recalling B first files A's counter and both increments under "A", then starts B from 0
    // because nothing is filed for it yet. The later recalls swap 5 for 2 and back the same way.
    h.recall(presetB());
    QCOMPARE(k->counter(), 0);
    QCOMPARE(k->cooker()->xIncrementCount(), 0);
    QCOMPARE(k->cooker()->yIncrementCount(), 0);
    QCOMPARE(k->currentPresetName(), QStringLiteral("B"));
    k->slotCounter(QStringLiteral("Set"), 2);
    h.recall(presetA());
    QCOMPARE(k->counter(), 5);
    QCOMPARE(k->cooker()->xIncrementCount(), 17);
    QCOMPARE(k->cooker()->yIncrementCount(), 33);
    h.recall(presetB());
    QCOMPARE(k->counter(), 2);
    QCOMPARE(counterSignals.count(), 1);   // only the "Set" above; restores emit nothing
    QCOMPARE(k->stateRecall().xIncDecState(QStringLiteral("A")), 17);

    // A preset without a name files its state under the empty name.
    h.recall(keyFields(0, {{"name", "ANON"}, {"counter_max", 127}}));
    QCOMPARE(k->currentPresetName(), QString());
    k->slotCounter(QStringLiteral("Set"), 9);
    h.recall(presetA());
    QCOMPARE(k->stateRecall().counterState(QString()), 9);
}

void tst_Key::initOnceAndToggles()
{
    EditorHarness h(false, 1);
    h.presetNames = {QStringLiteral("A"), QStringLiteral("B")};
    h.setMode(hosted);
    Key *k = h.key(0);
    // CC 21 on channel 1 with value 50, in hex. Row 4 has no source, so this message can come only
    // from its init setting.
    const QString init = QStringLiteral("Trevalon Share b0 15 32 0");
    h.recall(presetA());
    QCOMPARE(h.midi.count(init), 1);
    // Toggle row on in A.
    k->modline(2)->slotTransformSource(100, 2, QStringLiteral("Pressure Live"));
    QVERIFY(k->modline(2)->toggleState());
    h.recall(presetA());
    QCOMPARE(h.midi.count(init), 1);   // "Once": not again on the second recall
    h.recall(presetB());
    // The toggle and init flags belong to the preset, not to the row, so B starts with both off.
    // Going back to A must bring the init flag back before the row decides whether to send, or the
    // message would go out a second time.
    QVERIFY(!k->modline(2)->toggleState());
    QVERIFY(!k->modline(3)->initOnceDone());
    h.recall(presetA());
    QCOMPARE(h.midi.count(init), 1);
    QVERIFY(k->modline(2)->toggleState());
    QVERIFY(k->modline(3)->initOnceDone());
}

void tst_Key::ledListsOnRecall()
{
    EditorHarness h;
    h.presetNames = {QStringLiteral("A"), QStringLiteral("B")};
    h.setMode(hosted);
    Key *k = h.key(0);
    h.recall(presetA());
    // LED messages wait for the clock, so nothing reaches the device list until time is advanced.
    // All six lines carry @1, which means that both triples leave at the first tick.
    h.clock().advance(100);
    // The first recall of a preset known when hosted mode began switches the LEDs off: green, then red.
    QCOMPARE(ledMessagesOf(h.device, 0),
             (QStringList{"b0 28 00 @1", "b0 29 00 @1", "b0 2a 00 @1", "b0 28 00 @1", "b0 29 01 @1", "b0 2a 00 @1"}));
    // The preset has no entries for key 9, yet its LED is switched off as well: the first recall
    // concerns all ten keys.
    QCOMPARE(ledMessagesOf(h.device, 9).size(), 6);

    h.device.clear();
    k->modline(1)->slotTransformSource(127, 1, QStringLiteral("Foot On"));
    h.clock().advance(10);
    QCOMPARE(h.device.size(), 3);
    QVERIFY(h.device[2].startsWith(QLatin1String("b0 2a 01")));   // green on
    QVERIFY(k->ledManager().modlineState(1));

    h.recall(presetB());
    QVERIFY(!k->ledManager().modlineState(1));
    // Lets B's own messages leave before the list is cleared; otherwise they would be mixed with
    // those of A.
    h.clock().advance(100);
    h.device.clear();
    h.recall(presetA());
    QVERIFY(k->ledManager().modlineState(1));
    // Read after the recall and before the clock moves, so start + 1 is the first tick after the
    // recall.
    const qint64 start = h.clock().now();
    h.clock().advance(100);
    QCOMPARE(h.device.mid(0, 3), (QStringList{QStringLiteral("b0 28 00 @%1").arg(start + 1),
                                              QStringLiteral("b0 29 00 @%1").arg(start + 1),
                                              QStringLiteral("b0 2a 01 @%1").arg(start + 1)}));

    // A preset saved after hosted mode began has no list: its first recall sends nothing.
    h.device.clear();
    h.recall(merged({{{"preset_name", "C"}}}));
    h.clock().advance(100);
    QVERIFY(h.device.isEmpty());
}

void tst_Key::standaloneRecallKeepsLiveState()
{
    EditorHarness h(false, 1);
    h.presetNames = {QStringLiteral("A"), QStringLiteral("B")};
    h.setMode(hosted);
    Key *k = h.key(0);
    h.recall(presetA());
    k->slotCounter(QStringLiteral("Set"), 7);
    k->cooker()->slotXIncSet(4);
    h.setMode(standalone);
    // In standalone mode a recall changes the fields but leaves the counter, the increments and
    // the current preset name alone. The name has to stay "A", or the value 7 would later be filed
    // under the wrong preset.
    h.recall(presetB());
    QCOMPARE(k->counter(), 7);
    QCOMPARE(k->cooker()->xIncrementCount(), 4);
    QCOMPARE(k->currentPresetName(), QStringLiteral("A"));
    // Back in hosted mode the first recall files the state under the last hosted preset.
    h.setMode(hosted);
    h.recall(presetB());
    QCOMPARE(k->stateRecall().counterState(QStringLiteral("A")), 7);
}

void tst_Key::releaseResetsLastValues()
{
    EditorHarness h(false, 1);
    h.setMode(hosted);
    Key *k = h.key(0);
    h.recall(presetA());
    h.feedKey(0, 100, 100, 100, 100);
    QCOMPARE(k->modline(1)->lastValue(), 127);
    h.feedKey(0, 0, 0, 0, 0);
    // After the release a row holds either -1 or 0, depending on its source and table, so both are
    // accepted. The reset slot then has to bring every row to -1, which lies below the values 0 to
    // 127.
    for (int i = 0; i < 6; ++i)
        QVERIFY(k->modline(i)->lastValue() == -1 || k->modline(i)->lastValue() == 0);
    k->slotResetModlinesLastVal();
    for (int i = 0; i < 6; ++i)
        QCOMPARE(k->modline(i)->lastValue(), -1);
}

// Hosted mode end to end: presses on the sensor stream step preset A's counter to 5; B and back
// to A restore it, and A's LED messages go out again through the sink, whole at the first tick.
void tst_Key::counterEndToEnd()
{
    EditorHarness h;
    h.presetNames = {QStringLiteral("A"), QStringLiteral("B")};
    h.setMode(hosted);
    Key *k = h.key(0);
    h.recall(presetA());
    // A press is two frames, 90 and then 95, and must count once: five presses give a counter of 5
    // and five CC messages, not ten. The fifth press is not released, so the LED of row 2 is still
    // on when B is recalled and is filed as on for A.
    for (int press = 0; press < 5; ++press) {
        h.feedKey(0, 90, 90, 90, 90);
        h.feedKey(0, 95, 95, 95, 95);
        if (press < 4)
            h.feedKey(0, 0, 0, 0, 0);
    }
    QCOMPARE(k->counter(), 5);
    QCOMPARE(h.midi.count(QStringLiteral("Trevalon Share b0 14 7f 0")), 5);
    h.clock().advance(50);
    QVERIFY(k->ledManager().modlineState(1));

    h.recall(presetB());
    QCOMPARE(k->counter(), 0);
    h.clock().advance(100);
    h.device.clear();
    h.recall(presetA());
    QCOMPARE(k->counter(), 5);
    const qint64 start = h.clock().now();
    // Five ticks are enough, as the whole triple is due at the first one.
    h.clock().advance(5);
    QCOMPARE(h.device.mid(0, 3), (QStringList{QStringLiteral("b0 28 00 @%1").arg(start + 1),
                                    QStringLiteral("b0 29 00 @%1").arg(start + 1),
                                    QStringLiteral("b0 2a 01 @%1").arg(start + 1)}));
}

// Hosted mode end to end: a sensor value through a "Pressure Live" row to CC 7 on channel 1 of
// "Trevalon Share", and through an "OSC" row to a UDP socket on 127.0.0.1.
void tst_Key::sensorToMidiAndOsc()
{
    EditorHarness h(false, 1);
    OscInterface osc;
    QUdpSocket receiver;
    // Port 0 lets the system pick a free port, so the test does not depend on a fixed one. The
    // number is known only after binding, which is why the output port is set afterwards.
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    osc.slotSetOutputPort(receiver.localPort());
    Key *k = h.key(0);
    connect(k->modline(1), &Modline::hosted_signalOSC, &osc, &OscInterface::slotWriteDatagram);
    h.setMode(hosted);
    h.recall(merged({row(0, 0, {{"enable", 1}, {"source", "Pressure Live"}, {"table", "Linear"}, {"max", 127},
                                {"destination", "CC"}, {"cc", 7}, {"channel", 1}, {"device", "Trevalon Share"}}),
                     row(0, 1, {{"enable", 1}, {"source", "Pressure Live"}, {"table", "Linear"}, {"max", 127},
                                {"destination", "OSC"}, {"oscroute", "/k1"}})}));
    h.feedKey(0, 80, 80, 80, 80);
    // Read from the cooker and not written as a fixed number, so the test does not depend on how
    // the pressure is calculated. With gain 1.0, a linear table and a maximum of 127 the rows have
    // to pass the value on unchanged.
    const int value = k->cooker()->pressureLiveValue();
    QVERIFY(value > 0);
    QVERIFY(h.midi.contains(QStringLiteral("Trevalon Share b0 07 %1 0").arg(value, 2, 16, QLatin1Char('0'))));
    // The datagram arrives through the network stack, so the test keeps the event loop running and
    // waits up to five seconds for it.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), 5000);
    // Sized from the waiting datagram, because a buffer that is too small would lose the rest of
    // it.
    QByteArray datagram(int(receiver.pendingDatagramSize()), '\0');
    receiver.readDatagram(datagram.data(), datagram.size());
    QCOMPARE(datagram, OscInterface::buildDatagram(QStringLiteral("/k1"), value));
}

// Creates the application object that widgets need before any test runs. The moc output is
// included below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(tst_Key)
#include "tst_key.moc"

// A key tile: source-to-modline translation, recall, write-back and its keys.
#include "basic/basicpreset.h"
#include "basic/key.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QtTest>

using namespace basic;

using Store = QPair<QString, QVariant>;
using StoreList = QList<Store>;
// Lets a StoreList travel in a QVariant, which the `expected` column of translation_data() and its
// QFETCH rely on. The alias also hides the comma between the template arguments, which the macro
// would take for a second argument.
Q_DECLARE_METATYPE(StoreList)

namespace {

// Records what a tile sends to the preset store.
struct Recorder
{
    // Both connections use the key as context, so they end with the key and not with the recorder.
    // The lambdas hold `this`: a recorder has to stay where it was built, and the key must not
    // emit once the recorder is gone.
    explicit Recorder(Key *key)
    {
        // Both lists grow by one entry per signal, so equal indexes belong together, and the
        // stores stay in the order in which the tile sent them. Tests that read stores.first() or
        // stores.last() depend on that order.
        QObject::connect(key, &Key::signalStoreValue, key, [this](const QString &name, const QVariant &value, int slot) {
            stores << Store(name, value);
            slotNumbers << slot;
        });
        // Counted rather than flagged, because one edit may store a dozen values and still has to
        // ask for the saved-state check exactly once.
        QObject::connect(key, &Key::signalCheckSavedState, key, [this] { ++checks; });
    }
    // Forgets the earlier steps but keeps the connections, so the next first() and size() speak of
    // the next step alone.
    void clear()
    {
        stores.clear();
        slotNumbers.clear();
        checks = 0;
    }
    StoreList stores;
    QList<int> slotNumbers;
    int checks = 0;
};

// Builds an expected list by putting the tile's prefix before the short field names: key 10 and
// "source" give "10_key_source". The order given here is part of the expectation, since
// translation() compares whole lists.
StoreList rows(int key, const QList<QPair<const char *, QVariant>> &fields)
{
    StoreList list;
    for (const auto &f : fields)
        list << Store(QStringLiteral("%1_key_").arg(key) + QLatin1String(f.first), f.second);
    return list;
}

const QString none = QStringLiteral("None");

// Recalls `preset` into a tile, connects it and shows it as the active window, so that key
// presses reach it as they reach a tile of the main window.
bool showConnected(Key &key, const BasicPresetMap &preset)
{
    // The tile is filled before it is connected: a recall into a connected tile writes changed
    // numbers back, as recallWritesBackOnlyChangedNumbers() shows.
    key.slotRecallPreset(preset, {});
    key.slotConnectElements();
    key.show();
    key.activateWindow();
    // Gives false when the window does not become active in time. Callers wrap it in QVERIFY, so a
    // test stops there instead of setting focus in a window that cannot hold it.
    return QTest::qWaitForWindowActive(&key);
}

} // namespace

// Drives a single tile without the main window. A test fills the tile by setting fields or by
// slotRecallPreset(), connects it, attaches a Recorder and then acts, so that the recorder sees
// the results of the action and nothing of the set-up. The usual answer of a tile is the changed
// field first, then the modline row derived from the checked source, then one check signal. Tests
// that depend on focus need a tile with no parent that showConnected() has made active; the others
// get by with a hidden parent.
class tst_BasicKey : public QObject
{
    Q_OBJECT

private slots:
    void placementAndNames();
    void translation_data();
    void translation();
    void checkBoxesStoreOneOrZero();
    void otherSourceIgnoresNoteToggle();
    void recallShowsSource();
    void recallFocusPolicies();
    void recallWritesBackOnlyChangedNumbers();
    void recallDerivesRowFromRecalledSwitches_data();
    void recallDerivesRowFromRecalledSwitches();
    void returnTogglesFocusedSwitch();
    void returnOnSourceBox();
    void otherKeysAndDisabledKeys();
    void nameHoldsFourCharacters();
};

// Tiles are 157 pixels wide and high and sit 167 apart, which leaves a gap of 10. Key 10 is the
// fifth of the upper row: 10 + 4 * 167 = 678. Key 1 is one step below key 6: 30 + 167 = 197.
void tst_BasicKey::placementAndNames()
{
    QWidget parent;
    Key key1(&parent, 1);
    Key key10(&parent, 10);
    QCOMPARE(key10.objectName(), QStringLiteral("10_Key"));
    // The label has a single digit, so key 10 shows 0 while its object name keeps the full number.
    QCOMPARE(key10.keyForm.instanceLabel->text(), QStringLiteral("0"));
    QCOMPARE(key10.pos(), QPoint(678, 30));
    QCOMPARE(key1.objectName(), QStringLiteral("1_Key"));
    QCOMPARE(key1.keyForm.instanceLabel->text(), QStringLiteral("1"));
    QCOMPARE(key1.pos(), QPoint(10, 197));
    QCOMPARE(key1.size(), QSize(157, 157));
    QCOMPARE(Key(&parent, 6).pos(), QPoint(10, 30));
    // Six sources own pages 0 to 5 of the stacked widget; page 6 is the one shown when no source
    // is checked.
    QCOMPARE(key1.sourceButtons.size(), 6);
    QCOMPARE(key1.keyForm.sourcesParams->currentIndex(), 0);
    QVERIFY(key1.keyForm.yIncSpeed->isHidden());
    // A spin box shows its special text at its minimum, so "off" and -1 hang together: another
    // minimum would move the word to another value.
    QCOMPARE(key1.keyForm.xyXCC->minimum(), -1);
    QCOMPARE(key1.keyForm.xyXCC->specialValueText(), QStringLiteral("off"));
    QCOMPARE(key1.keyForm.name->maxLength(), 4);
}

// `setup` is a list of name=value words parted by single spaces, applied before the tile is
// connected; `click` names the source box to press; `page` is the parameter page shown afterwards.
// `expected` holds the full row in sending order, so a field added to the translation has to be
// added here at the same place.
void tst_BasicKey::translation_data()
{
    QTest::addColumn<int>("keyNumber");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("click");
    QTest::addColumn<int>("page");
    QTest::addColumn<StoreList>("expected");

    // The note row has no modline_cc, because its destination is Note_Set. Of its values just the
    // table depends on the set-up: Toggle_127 with noteToggle on, 1_Lin with it off.
    const auto note = [](int k, const char *table) {
        return rows(k, {{"source", "sourceNote"}, {"modline_source", "Foot_On"}, {"modline2_source", none},
                        {"modline_table", table}, {"modline_gain", 1.0}, {"modline_min", 0}, {"modline_max", 127},
                        {"modline_slew", 0}, {"modline_destination", "Note_Set"}, {"led_green", "True"}});
    };
    QTest::newRow("note, key 1") << 1 << "noteToggle=1" << "sourceNote" << 0 << note(1, "Toggle_127");
    QTest::newRow("note untoggled, key 10") << 10 << "noteToggle=0" << "sourceNote" << 0 << note(10, "1_Lin");
    // The smoothing of 5 arrives as modline_slew and the controller number 30 as modline_cc; the
    // range stays fixed at 0 to 127.
    QTest::newRow("pressure, key 10") << 10 << "pressureCC=30 pressureSmooth=5" << "sourcePressure" << 1
        << rows(10, {{"source", "sourcePressure"}, {"modline_source", "Pressure_Live"}, {"modline2_source", none},
                     {"modline_table", "1_Lin"}, {"modline_gain", 1.0}, {"modline_min", 0}, {"modline_max", 127},
                     {"modline_slew", 5}, {"modline_destination", "CC"}, {"modline_cc", 30}, {"led_green", "True"}});
    // Lo and hi go out as typed: 100 becomes the minimum and 20 the maximum, with no swap and no
    // clamping against each other.
    QTest::newRow("toggle lo above hi") << 1 << "toggleCC=64 toggleLo=100 toggleHi=20" << "sourceToggle" << 2
        << rows(1, {{"source", "sourceToggle"}, {"modline_source", "Foot_On"}, {"modline2_source", none},
                    {"modline_table", "Toggle_127"}, {"modline_gain", 1.0}, {"modline_min", 100}, {"modline_max", 20},
                    {"modline_slew", 0}, {"modline_destination", "CC"}, {"modline_cc", 64}, {"led_green", "True"}});
    // An axis set to -1 loses its modline source but keeps its CC destination and stores the -1 as
    // its number. The two axes have their own minimum, maximum and destination, yet share one
    // table, gain and slew.
    QTest::newRow("xy, x off") << 2 << "xyXCC=-1 xyYCC=23" << "sourceXY" << 3
        << rows(2, {{"source", "sourceXY"}, {"modline_source", none}, {"modline2_source", "Y_Live"},
                    {"modline_table", "1_Lin"}, {"modline_gain", 1.0}, {"modline_min", 0}, {"modline2_min", 0},
                    {"modline_max", 127}, {"modline2_max", 127}, {"modline_slew", 0}, {"modline_destination", "CC"},
                    {"modline2_destination", "CC"}, {"modline_cc", -1}, {"modline2_cc", 23}, {"led_green", "True"}});
    // The latch changes X_Live to X_Latch but does not wake an axis that is off: Y stays "None".
    QTest::newRow("xy latched, y off, key 10") << 10 << "xyXCC=22 xyYCC=-1 xyLatch=1" << "sourceXY" << 3
        << rows(10, {{"source", "sourceXY"}, {"modline_source", "X_Latch"}, {"modline2_source", none},
                     {"modline_table", "1_Lin"}, {"modline_gain", 1.0}, {"modline_min", 0}, {"modline2_min", 0},
                     {"modline_max", 127}, {"modline2_max", 127}, {"modline_slew", 0}, {"modline_destination", "CC"},
                     {"modline2_destination", "CC"}, {"modline_cc", 22}, {"modline2_cc", -1}, {"led_green", "True"}});
    // With both axes off the source is still sourceXY, so the long row with led_green goes out and
    // not the five-field row of a tile without a source.
    QTest::newRow("xy both off") << 3 << "xyXCC=-1 xyYCC=-1" << "sourceXY" << 3
        << rows(3, {{"source", "sourceXY"}, {"modline_source", none}, {"modline2_source", none},
                    {"modline_table", "1_Lin"}, {"modline_gain", 1.0}, {"modline_min", 0}, {"modline2_min", 0},
                    {"modline_max", 127}, {"modline2_max", 127}, {"modline_slew", 0}, {"modline_destination", "CC"},
                    {"modline2_destination", "CC"}, {"modline_cc", -1}, {"modline2_cc", -1}, {"led_green", "True"}});
    // The speed leaves the tile under another name, setting_yAccel, and a speed of 0 is stored
    // like other numbers instead of being left out.
    QTest::newRow("y increment, speed 0") << 1 << "yIncCC=24 yIncSpeed=0" << "sourceYInc" << 4
        << rows(1, {{"source", "sourceYInc"}, {"modline_source", "Y_Increment"}, {"modline2_source", none},
                    {"modline_table", "1_Lin"}, {"modline_gain", 1.0}, {"modline_min", 0}, {"modline_max", 127},
                    {"modline_slew", 0}, {"modline_destination", "CC"}, {"modline_cc", 24},
                    {"setting_yAccel", 0}, {"led_green", "True"}});
    // The first modline carries the bank and the second the program, each number serving as both
    // minimum and maximum: program 5 gives modline2_min 5 and modline2_max 5. Bank -1 turns the
    // first destination to "None", though its source stays Foot_On. This row has neither a CC
    // number nor led_green.
    QTest::newRow("program, bank off, key 10") << 10 << "programNum=5 programBank=-1" << "sourceProgram" << 5
        << rows(10, {{"source", "sourceProgram"}, {"modline_source", "Foot_On"}, {"modline2_source", "Foot_On"},
                     {"modline_table", "Toggle_127"}, {"modline_gain", 1.0}, {"modline_min", -1}, {"modline2_min", 5},
                     {"modline_max", -1}, {"modline2_max", 5}, {"modline_slew", 0}, {"modline_destination", none},
                     {"modline2_destination", "Program"}});
    // Bank 0 is a real bank, so the destination is "Bank"; -1 is what switches it off.
    QTest::newRow("program, defaults") << 1 << "programNum=0 programBank=0" << "sourceProgram" << 5
        << rows(1, {{"source", "sourceProgram"}, {"modline_source", "Foot_On"}, {"modline2_source", "Foot_On"},
                    {"modline_table", "Toggle_127"}, {"modline_gain", 1.0}, {"modline_min", 0}, {"modline2_min", 0},
                    {"modline_max", 0}, {"modline2_max", 0}, {"modline_slew", 0}, {"modline_destination", "Bank"},
                    {"modline2_destination", "Program"}});
    // A click on the box that is already checked clears the source. The row then shrinks to five
    // fields, all "None", and the blank page 6 comes up.
    QTest::newRow("clicking the checked box") << 4 << "checked=sourceToggle" << "sourceToggle" << 6
        << rows(4, {{"source", none}, {"modline_source", none}, {"modline2_source", none},
                    {"modline_destination", none}, {"modline2_destination", none}});
}

// Runs one row of translation_data(): set the fields by object name, connect, record, click the
// source box, then compare the stores, the signals, the page and the boxes.
void tst_BasicKey::translation()
{
    QFETCH(int, keyNumber);
    QFETCH(QString, setup);
    QFETCH(QString, click);
    QFETCH(int, page);
    QFETCH(StoreList, expected);

    QWidget parent;
    Key key(&parent, keyNumber);
    for (const QString &item : setup.split(QLatin1Char(' '))) {
        // The value is what follows the first equals sign, so "xyXCC=-1" gives "xyXCC" and "-1".
        const QString name = item.section(QLatin1Char('='), 0, 0);
        const QString value = item.section(QLatin1Char('='), 1);
        if (name == QLatin1String("checked"))
            key.findChild<QCheckBox *>(value)->setChecked(true);
        else if (auto *spin = key.findChild<QSpinBox *>(name))
            spin->setValue(value.toInt());
        else
            key.findChild<QCheckBox *>(name)->setChecked(value == QLatin1String("1"));
    }
    // Connecting after the set-up keeps those changes from being stored, and the recorder comes
    // last, so the list holds the outcome of the click alone.
    key.slotConnectElements();
    Recorder recorder(&key);
    key.findChild<QCheckBox *>(click)->click();

    QCOMPARE(recorder.stores, expected);
    // Slot number -1 goes with each store. The comparison above has already shown that the list is
    // not empty, so this cannot pass for want of entries.
    QVERIFY(std::all_of(recorder.slotNumbers.cbegin(), recorder.slotNumbers.cend(), [](int s) { return s == -1; }));
    QCOMPARE(recorder.checks, 1);
    QCOMPARE(key.keyForm.sourcesParams->currentIndex(), page);
    // Counting the boxes catches an old source left checked beside the new one, which the page
    // number would not show.
    int checked = 0;
    for (QCheckBox *box : key.sourceButtons)
        checked += box->isChecked() ? 1 : 0;
    QCOMPARE(checked, page == 6 ? 0 : 1);
    // Focus is real only in an active window, so an inactive one satisfies this line. The tests
    // built on showConnected() check the focus itself.
    QVERIFY(key.keyForm.noFocus->hasFocus() || !key.isActiveWindow());
}

// A switch is stored as a number, first under its own name and then through the modline table that
// depends on it, in both directions.
void tst_BasicKey::checkBoxesStoreOneOrZero()
{
    QWidget parent;
    Key key(&parent, 7);
    key.keyForm.sourceNote->setChecked(true);
    key.slotConnectElements();
    Recorder recorder(&key);
    key.keyForm.noteToggle->click(); // was unchecked: now 1 and the table follows it
    QCOMPARE(recorder.stores.first(), Store("7_key_noteToggle", 1));
    QVERIFY(recorder.stores.contains(Store("7_key_modline_table", "Toggle_127")));
    recorder.clear();
    key.keyForm.noteToggle->click();
    QCOMPARE(recorder.stores.first(), Store("7_key_noteToggle", 0));
    QVERIFY(recorder.stores.contains(Store("7_key_modline_table", "1_Lin")));
    // QVariant compares true and 1 as equal, so the comparisons above would also accept a bool;
    // the type has to be asked for separately.
    QCOMPARE(recorder.stores.first().second.typeId(), int(QMetaType::Int));
}

// Editing a note field while pressure is the source still rewrites the row, but from the pressure
// settings.
void tst_BasicKey::otherSourceIgnoresNoteToggle()
{
    QWidget parent;
    Key key(&parent, 1);
    key.keyForm.sourcePressure->setChecked(true);
    key.slotConnectElements();
    Recorder recorder(&key);
    key.keyForm.noteNum->setValue(40); // the pressure row is rewritten unchanged
    QCOMPARE(recorder.stores.first(), Store("1_key_noteNum", 40));
    QCOMPARE(recorder.stores.at(1), Store("1_key_source", "sourcePressure"));
    // One store for noteNum plus the eleven fields of the pressure row.
    QCOMPARE(recorder.stores.size(), 12);
    recorder.clear();
    key.keyForm.noteToggle->click();
    // The toggle is now on, which would give Toggle_127 under the note source; pressure keeps
    // 1_Lin.
    QVERIFY(recorder.stores.contains(Store("1_key_modline_table", "1_Lin")));
}

// A recall finds the source box by the stored name. "None" and a name that matches no box end
// alike: page 6 and no box checked.
void tst_BasicKey::recallShowsSource()
{
    QWidget parent;
    Key key(&parent, 3);
    BasicPresetMap preset = BasicPreset::defaultPreset();
    preset.insert("3_key_source", "sourceXY");
    key.slotRecallPreset(preset, {});
    QVERIFY(key.keyForm.sourceXY->isChecked());
    QCOMPARE(key.keyForm.sourcesParams->currentIndex(), 3);
    preset.insert("3_key_source", "None");
    key.slotRecallPreset(preset, {});
    QCOMPARE(key.keyForm.sourcesParams->currentIndex(), 6);
    for (QCheckBox *box : key.sourceButtons)
        QVERIFY(!box->isChecked());
    preset.insert("3_key_source", "sourcexy"); // case matters
    key.slotRecallPreset(preset, {});
    QCOMPARE(key.keyForm.sourcesParams->currentIndex(), 6);
    QVERIFY(key.keyForm.yIncSpeed->isHidden());

    // Out-of-range values are limited by the fields.
    preset.insert("3_key_programNum", -1);
    // A number kept as text is accepted, so "60" shows as 60.
    preset.insert("3_key_noteNum", QStringLiteral("60"));
    preset.insert("3_key_name", QStringLiteral("TOOLONG"));
    key.slotRecallPreset(preset, {});
    // The program number has 0 as its lowest value, unlike the bank, where -1 means off.
    QCOMPARE(key.keyForm.programNum->value(), 0);
    QCOMPARE(key.keyForm.noteNum->value(), 60);
    QCOMPARE(key.keyForm.name->text(), QStringLiteral("TOOL"));
}

// Recalling a factory slot takes the focus policy from the tile's fields, and recalling one marked
// "No" gives StrongFocus back. The same tile goes through both, so the change has to work in
// either direction.
void tst_BasicKey::recallFocusPolicies()
{
    QWidget parent;
    Key key(&parent, 1);
    BasicPresetMap preset = BasicPreset::defaultPreset();
    preset.insert("useFactory", "ElevenRack Control");
    key.slotRecallPreset(preset, {});
    QCOMPARE(key.keyForm.noteNum->focusPolicy(), Qt::NoFocus);
    QCOMPARE(key.keyForm.sourceXY->focusPolicy(), Qt::NoFocus);
    preset.insert("useFactory", "No");
    key.slotRecallPreset(preset, {});
    QCOMPARE(key.keyForm.noteNum->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(key.keyForm.name->focusPolicy(), Qt::StrongFocus);
    QCOMPARE(key.keyForm.sourceXY->focusPolicy(), Qt::StrongFocus);
    preset.remove("useFactory"); // absent reads as a factory slot
    key.slotRecallPreset(preset, {});
    QCOMPARE(key.keyForm.xyLatch->focusPolicy(), Qt::NoFocus);
}

void tst_BasicKey::recallWritesBackOnlyChangedNumbers()
{
    QWidget parent;
    Key key(&parent, 2);
    BasicPresetMap preset = BasicPreset::defaultPreset();
    key.slotRecallPreset(preset, {});
    key.slotConnectElements();
    Recorder recorder(&key);
    // A spin box signals only a real change, so recalling the values already shown stores nothing
    // and asks for no check.
    key.slotRecallPreset(preset, {});
    QCOMPARE(recorder.stores.size(), 0);
    QCOMPARE(recorder.checks, 0);

    preset.insert("2_key_noteNum", 99);
    key.slotRecallPreset(preset, {});
    QCOMPARE(recorder.stores.first(), Store("2_key_noteNum", 99));
    // One changed number is enough to send the derived row again, even though this tile has no
    // source and the row is all "None".
    QCOMPARE(recorder.stores.size(), 1 + 5); // the field and the "no source" row
    QCOMPARE(recorder.checks, 1);

    // Two numbers of the recalled source change: both are stored, then the row once, from both.
    recorder.clear();
    preset.insert("2_key_source", "sourceXY");
    preset.insert("2_key_xyXCC", 20);
    preset.insert("2_key_xyYCC", 200); // shown as the most the box takes
    key.slotRecallPreset(preset, {});
    QCOMPARE(recorder.stores.mid(0, 2), (StoreList{{"2_key_xyXCC", 20}, {"2_key_xyYCC", 127}}));
    // Counts the stores of one field, since contains() cannot tell one store from two.
    const auto stored = [&](const char *field) {
        const QString name = QStringLiteral("2_key_") + QLatin1String(field);
        return std::count_if(recorder.stores.cbegin(), recorder.stores.cend(),
                             [&](const Store &s) { return s.first == name; });
    };
    // A row derived after each number would store modline_cc twice, the first time from a
    // half-recalled tile.
    QCOMPARE(stored("modline_cc"), 1);
    QCOMPARE(stored("modline2_cc"), 1);
    QVERIFY(recorder.stores.contains(Store("2_key_modline_cc", 20)));
    QVERIFY(recorder.stores.contains(Store("2_key_modline2_cc", 127)));
    QVERIFY(recorder.stores.contains(Store("2_key_modline_source", "X_Live")));
    QCOMPARE(recorder.checks, 1);
}

// Each row names a source, the switch its row depends on, a number of the same source, and the
// derived field with its value before and after the switch changes.
void tst_BasicKey::recallDerivesRowFromRecalledSwitches_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("switchField");
    QTest::addColumn<QString>("numberField");
    QTest::addColumn<QString>("derivedField");
    QTest::addColumn<QString>("shownBefore");
    QTest::addColumn<QString>("recalled");
    QTest::newRow("note toggle off") << "sourceNote" << "noteToggle" << "noteNum" << "modline_table" << "Toggle_127" << "1_Lin";
    QTest::newRow("xy latch on") << "sourceXY" << "xyLatch" << "xyXCC" << "modline_source" << "X_Live" << "X_Latch";
}

void tst_BasicKey::recallDerivesRowFromRecalledSwitches()
{
    // Two slots that differ in a number and in the switch the row depends on: the number's
    // write-back must derive the row from the recalled switch, not from the one shown before.
    QFETCH(QString, source);
    QFETCH(QString, switchField);
    QFETCH(QString, numberField);
    QFETCH(QString, derivedField);
    QFETCH(QString, shownBefore);
    QFETCH(QString, recalled);
    const QString prefix = QStringLiteral("6_key_");
    BasicPresetMap first = BasicPreset::defaultPreset();
    first.insert(prefix + "source", source);
    first.insert(prefix + switchField, switchField == QLatin1String("noteToggle") ? 1 : 0);
    // Starting from a copy leaves exactly two differences between the slots: the switch, 1 to 0
    // for the note and 0 to 1 for the latch, and the number.
    BasicPresetMap second = first;
    second.insert(prefix + switchField, switchField == QLatin1String("noteToggle") ? 0 : 1);
    second.insert(prefix + numberField, 40);

    QWidget parent;
    Key key(&parent, 6);
    key.slotRecallPreset(first, {});
    key.slotConnectElements();
    // Moves the number one off so that the next recall has something to write back; without a
    // changed number no row would be sent. The recorder comes later and misses this edit.
    key.findChild<QSpinBox *>(numberField)->setValue(first.value(prefix + numberField).toInt() + 1);
    Recorder recorder(&key);
    key.slotRecallPreset(first, {});
    // led_green closes the row, so finding it last shows that the row was sent whole after the
    // number.
    QCOMPARE(recorder.stores.last(), Store(prefix + "led_green", "True"));
    QVERIFY(recorder.stores.contains(Store(prefix + derivedField, shownBefore)));

    recorder.clear();
    key.slotRecallPreset(second, {});
    QCOMPARE(recorder.checks, 1);
    QCOMPARE(recorder.stores.first(), Store(prefix + numberField, 40));
    QVERIFY2(recorder.stores.contains(Store(prefix + derivedField, recalled)), qPrintable(recalled));
    // The old value must not appear even for a moment, as it would if the row were sent before the
    // switch was recalled.
    QVERIFY(!recorder.stores.contains(Store(prefix + derivedField, shownBefore)));
}

void tst_BasicKey::returnTogglesFocusedSwitch()
{
    Key key(nullptr, 5);
    BasicPresetMap preset = BasicPreset::defaultPreset();
    preset.insert("5_key_source", "sourceXY");
    QVERIFY(showConnected(key, preset));
    Recorder recorder(&key);
    key.keyForm.xyLatch->setFocus();
    // Return toggles the focused check box just as a click does, and the one latch switch turns
    // both axes from Live to Latch.
    QTest::keyClick(key.keyForm.xyLatch, Qt::Key_Return);
    QVERIFY(key.keyForm.xyLatch->isChecked());
    QCOMPARE(recorder.stores.first(), Store("5_key_xyLatch", 1));
    QVERIFY(recorder.stores.contains(Store("5_key_modline_source", "X_Latch")));
    QVERIFY(recorder.stores.contains(Store("5_key_modline2_source", "Y_Latch")));
    QVERIFY(key.keyForm.noFocus->hasFocus());
}

// Return on a source box acts like a click on it: the first press selects pressure, the second,
// made with the keypad's Enter, clears it and leaves the five-field row.
void tst_BasicKey::returnOnSourceBox()
{
    Key key(nullptr, 1);
    QVERIFY(showConnected(key, BasicPreset::defaultPreset()));
    Recorder recorder(&key);
    key.keyForm.sourcePressure->setFocus();
    QTest::keyClick(key.keyForm.sourcePressure, Qt::Key_Return);
    QVERIFY(key.keyForm.sourcePressure->isChecked());
    QCOMPARE(key.keyForm.sourcesParams->currentIndex(), 1);
    QCOMPARE(recorder.stores.first(), Store("1_key_source", "sourcePressure"));
    QCOMPARE(recorder.checks, 1);
    QVERIFY(key.keyForm.noFocus->hasFocus());

    recorder.clear();
    key.keyForm.sourcePressure->setFocus();
    QTest::keyClick(key.keyForm.sourcePressure, Qt::Key_Enter);
    QVERIFY(!key.keyForm.sourcePressure->isChecked());
    QCOMPARE(key.keyForm.sourcesParams->currentIndex(), 6);
    QCOMPARE(recorder.stores.size(), 5);

    // Return in the name field stores no name, only the row.
    recorder.clear();
    key.keyForm.name->setFocus();
    QTest::keyClick(key.keyForm.name, Qt::Key_Return);
    // Had the name been stored by Return, it would stand here before the row.
    QCOMPARE(recorder.stores.first(), Store("1_key_source", none));
    QVERIFY(key.keyForm.noFocus->hasFocus());
}

void tst_BasicKey::otherKeysAndDisabledKeys()
{
    Key key(nullptr, 1);
    QVERIFY(showConnected(key, BasicPreset::defaultPreset()));
    Recorder recorder(&key);
    key.keyForm.noFocus->setFocus();
    QTest::keyClick(key.keyForm.noFocus, Qt::Key_A);
    QCOMPARE(recorder.stores.size(), 0);
    // Here true means disabled: after this call Return neither checks the box nor stores a thing.
    key.slotEnableDisableKeyEvents(true);
    key.keyForm.sourceNote->setFocus();
    QTest::keyClick(key.keyForm.sourceNote, Qt::Key_Return);
    QVERIFY(!key.keyForm.sourceNote->isChecked());
    QCOMPARE(recorder.stores.size(), 0);
    QCOMPARE(recorder.checks, 0);
}

// Typing stores the name at each accepted character, starting with "A". The fifth is refused by
// the field's length limit, changes no text and so causes no fifth check. Key events go straight
// to the field, so the tile need not be shown.
void tst_BasicKey::nameHoldsFourCharacters()
{
    QWidget parent;
    Key key(&parent, 8);
    key.slotConnectElements();
    // Cleared before the recorder is attached, so the first store seen belongs to the first typed
    // letter.
    key.keyForm.name->clear();
    Recorder recorder(&key);
    QTest::keyClicks(key.keyForm.name, "ABCDE");
    QCOMPARE(key.keyForm.name->text(), QStringLiteral("ABCD"));
    QCOMPARE(recorder.checks, 4);
    QCOMPARE(recorder.stores.first(), Store("8_key_name", "A"));
}

QTEST_MAIN(tst_BasicKey)
#include "tst_basickey.moc"

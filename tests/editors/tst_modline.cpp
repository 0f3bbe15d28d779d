// The key modline row: its form, how edits become stored parameters, recall, the destination
// section and port menu, removal and the standalone limit, and the hosted chain.
#include "editors/livedisplays.h"
#include "editors/modline.h"
#include "focusorder.h"
#include "inspection.h"
#include "modlinetestrig.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

using namespace ModlineVocabulary;
using Rig = ModlineRig<Modline>;

// ModlineRig takes the row class as a parameter, so the vocabulary that belongs to Modline is
// supplied by these two specializations. They have to stand before the first use that would
// instantiate the members, which is why they precede the tests.
template<>
QStringList Rig::sourceList(EditorMode m)
{
    return SourceList(m);
}
template<>
QStringList Rig::tableList(EditorMode m)
{
    return TableList(m);
}

namespace {

constexpr EditorMode hosted = EditorMode::Hosted;
constexpr EditorMode standalone = EditorMode::Standalone;

// A hosted preset for key 1, modline 1 with a working chain: Pressure Live, Linear, CC 7 on
// channel 1 to "Trevalon Share".
QVariantMap chainPreset(const QVariantMap &overrides = {})
{
    // The keys carry the prefix of key 1, modline 1, so the preset fits a row built with the
    // zero-based indices 0, 0. A row at another position would look for other keys and find none
    // of these values.
    QVariantMap p{{"key1_modline1_enable", 1},
                  {"key1_modline1_source", "Pressure Live"},
                  {"key1_modline1_gain", 1.0},
                  {"key1_modline1_offset", 0},
                  {"key1_modline1_table", "Linear"},
                  {"key1_modline1_min", 0},
                  {"key1_modline1_max", 127},
                  {"key1_modline1_slew", 0},
                  {"key1_modline1_delay", 0},
                  {"key1_modline1_destination", "CC"},
                  {"key1_modline1_cc", 7},
                  {"key1_modline1_channel", 1},
                  {"key1_modline1_device", "Trevalon Share"},
                  {"key1_modline1_initmode", "None"},
                  {"key1_modline1_ledgreen", "None"},
                  {"key1_modline1_ledred", "None"}};
    // Overrides are written without the prefix. An entry such as {"gain", 0.5} becomes
    // key1_modline1_gain and replaces the 1.0 above, while a field that the base lacks, such as
    // velocity, is added.
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        p.insert(QStringLiteral("key1_modline1_") + it.key(), it.value());
    return p;
}

template<typename W>
W *child(QWidget *row, const char *name)
{
    return row->findChild<W *>(QString::fromLatin1(name));
}

} // namespace

// Drives a row from three sides: edits of its widgets, presets passed to slotRecallPreset, and
// source values passed to slotTransformSource. The rig around the row records what comes out.
// rig.library keeps the stored parameters and the order of events, rig.output keeps the outgoing
// messages as text lines, and rig.clock moves time forward by hand. Most rules differ between
// hosted and standalone mode, so a rig is created for a given mode and can be switched later with
// setMode. Rigs are local to a test, so nothing carries over between tests.
class tst_Modline : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void formWidgets_data();
    void formWidgets();
    void formTextsAndOrder();
    void interfaceOrder();
    void enableStoresInteger();
    void displayLinkIsExclusive();
    void standaloneLimitAnsweredWithinTheEdit();
    void fieldStores_data();
    void fieldStores();
    void standaloneDoesNotStoreHostedFields();
    void destinationLayout_data();
    void destinationLayout();
    void destinationSwitchStoresCachedValues();
    void leavingNoteLiveStoresNoNamelessKey();
    void portMenu_data();
    void portMenu();
    void deviceRecall_data();
    void deviceRecall();
    void recallStoresNothing();
    void editsAfterRecallsAreStored();
    void recallOfBadValues();
    void standaloneRecallSkipsHostedFields();
    void initValueOnRecall();
    void removal();
    void chain_data();
    void chain();
    void counterReturn();
    void slewAndDelay();
    void randomOnZero();
    void liveDisplaysCatchUpWhenShown();
    void popupListWidths_data();
    void popupListWidths();
};

// The constructor takes zero-based key and modline indices, whereas object names, labels, image
// names and parameter keys count from one: (9, 5) becomes 10_Key_6_Modline and key10_modline6. The
// vertical position follows from the modline index alone, 98 + 5 * 47 = 333 for the sixth row.
void tst_Modline::construction()
{
    QWidget window;
    Modline first(&window, 0, 0);
    QCOMPARE(first.objectName(), QStringLiteral("1_Key_1_Modline"));
    QCOMPARE(first.size(), QSize(1132, 42));
    QCOMPARE(first.pos(), QPoint(9, 98));
    QCOMPARE(first.hardwareRevision(), 3);
    QCOMPARE(first.mode(), EditorMode::Unset);
    QCOMPARE(first.form().raw->value(), 0);
    // The last value starts at -1, not 0, so that a first source value of 0 is not taken for a
    // repeat. The tests further down write -1 back to make the row accept a value again.
    QCOMPARE(first.lastValue(), -1);

    Modline last(&window, 9, 5);
    QCOMPARE(last.objectName(), QStringLiteral("10_Key_6_Modline"));
    QCOMPARE(last.pos(), QPoint(9, 333));
    QCOMPARE(last.form().instanceLabel->text(), QStringLiteral("6"));
    QVERIFY(last.form().enable->styleSheet().contains(QLatin1String("modline_enable6_on.svg")));
    QCOMPARE(last.parameterKey(QStringLiteral("enable")), QStringLiteral("key10_modline6_enable"));
}

void tst_Modline::formWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    // The limits matter for spin boxes alone and default to 0 for other classes, where formWidgets
    // does not read them.
    auto row = [](const char *name, const char *cls, QRect g, int lo = 0, int hi = 0) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(cls) << g << lo << hi;
    };
    row("enable", "QCheckBox", {2, 17, 20, 25});
    row("initmode", "QComboBox", {25, 19, 41, 18});
    row("initvalue", "QSpinBox", {68, 19, 22, 18}, 0, 127);
    row("source", "QComboBox", {97, 19, 97, 18});
    row("raw", "QSpinBox", {201, 19, 27, 18}, 0, 127);
    row("label", "QLabel", {233, 19, 8, 18});
    row("gain", "QDoubleSpinBox", {243, 19, 29, 18}, -127, 127);
    row("label_2", "QLabel", {275, 19, 8, 18});
    row("offset", "QSpinBox", {285, 19, 28, 18}, -999, 999);
    row("label_3", "QLabel", {317, 19, 8, 18});
    row("result", "QSpinBox", {327, 19, 28, 18}, 0, 127);
    row("table", "QComboBox", {365, 19, 60, 18});
    row("min", "QSpinBox", {430, 19, 30, 18}, 0, 127);
    row("max", "QSpinBox", {462, 19, 30, 18}, 0, 127);
    row("slew", "QSpinBox", {494, 19, 30, 18}, 0, 5000);
    row("delay", "QSpinBox", {526, 19, 30, 18}, 0, 5000);
    row("outputvalue", "QSpinBox", {569, 19, 27, 18}, 0, 127);
    row("destination", "QComboBox", {608, 19, 77, 18});
    row("dest_b1", "QSpinBox", {690, 19, 30, 18}, 0, 127);
    row("dest_label_b1", "QLabel", {690, 2, 30, 16});
    row("dest_label_b2", "QLabel", {723, 2, 30, 16});
    row("dest_label_func", "QLabel", {723, 2, 64, 16});
    row("dest_label_b3", "QLabel", {755, 2, 30, 16});
    row("dest_label_port", "QLabel", {790, 2, 116, 16});
    // Several destination widgets share a place: dest_b2 and dest_mmcfunction start at the same
    // point, and dest_device and dest_oscroute have the same rectangle. This works because the
    // chosen destination shows at most one of each pair, which destinationLayout checks.
    row("dest_b2", "QSpinBox", {723, 19, 30, 18}, 0, 127);
    row("dest_mmcfunction", "QComboBox", {723, 19, 64, 18});
    row("dest_b3", "QSpinBox", {755, 19, 30, 18}, 0, 16);
    row("dest_device", "QComboBox", {790, 19, 116, 18});
    row("dest_oscroute", "QLineEdit", {790, 19, 116, 18});
    row("label_4", "QLabel", {914, 0, 20, 42});
    row("hide_border_bleed", "QLabel", {916, 0, 10, 42});
    row("ledgreen", "QComboBox", {942, 19, 80, 18});
    row("ledred", "QComboBox", {1026, 19, 80, 18});
    row("modlinedisplayenable", "QRadioButton", {1111, 19, 17, 17});
    row("label_48", "QLabel", {1111, 2, 16, 16});
    // The row is 42 pixels high and this label starts at 43, so it is clipped out of view. Its
    // text is still set, as the construction test reads it.
    row("instanceLabel", "QLabel", {8, 43, 18, 18});
}

void tst_Modline::formWidgets()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, geometry);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    Modline row(nullptr, 0, 0);
    auto *w = row.findChild<QWidget *>(name);
    QVERIFY(w);
    // The class name is compared exactly, so a subclass with its own meta object would fail even
    // though the casts below would accept it.
    QCOMPARE(QString::fromLatin1(w->metaObject()->className()), className);
    QCOMPARE(w->geometry(), geometry);
    if (auto *spin = qobject_cast<QSpinBox *>(w)) {
        QCOMPARE(spin->minimum(), minimum);
        QCOMPARE(spin->maximum(), maximum);
        QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
        QCOMPARE(spin->alignment(), Qt::AlignCenter);
        // These three spin boxes show live values and are not meant for input, hence read-only and
        // without focus. The other spin boxes must accept both clicks and the Tab key.
        const bool display = name == "raw" || name == "result" || name == "outputvalue";
        QCOMPARE(spin->isReadOnly(), display);
        QCOMPARE(spin->focusPolicy(), display ? Qt::NoFocus : Qt::StrongFocus);
    }
    // QDoubleSpinBox is a sibling of QSpinBox, not a subclass, so gain skips the block above and
    // has its limits checked here, converted from the integer columns.
    if (auto *dspin = qobject_cast<QDoubleSpinBox *>(w)) {
        QCOMPARE(dspin->minimum(), double(minimum));
        QCOMPARE(dspin->maximum(), double(maximum));
        QCOMPARE(dspin->decimals(), 2);
        QCOMPARE(dspin->singleStep(), 1.0);
    }
}

void tst_Modline::formTextsAndOrder()
{
    Modline row(nullptr, 0, 0);
    const ModlineForm &f = row.form();
    QCOMPARE(f.enable->toolTip(), QStringLiteral("Enables/Disables the modline."));
    // Only the first 40 characters are compared, so the rest of this tooltip can change without
    // failing the test.
    QCOMPARE(f.slew->toolTip().left(40), QStringLiteral("The amount of time (in milliseconds) it "));
    QCOMPARE(f.dest_b2->toolTip(), QStringLiteral("Sets the CC number to send the modline data on."));
    QCOMPARE(f.modlinedisplayenable->toolTip(),
             QStringLiteral("This selects which modline's <br>data will be used for the display parameters "
                            "above. Only one may be selected per key."));
    QCOMPARE(f.label_45->text(), QStringLiteral("Message Type"));
    QCOMPARE(f.label_42->text(), QStringLiteral("Smooth"));
    QCOMPARE(f.label_46->text(), QStringLiteral("Green LED"));
    QVERIFY(!f.hide_border_bleed->isEnabled());
    QVERIFY(!f.enable->isTristate());
    QCOMPARE(f.dest_device->maxVisibleItems(), 16);
    QCOMPARE(f.dest_device->minimumContentsLength(), 100);
    QCOMPARE(itemTexts(f.ledred), (QStringList{"None", "True", "False", "Flash True", "Flash False", "Flash Fast True",
                               "Flash Fast False", "Blink True", "Blink False", "Off"}));
    QCOMPARE(f.initmode->itemText(2), QStringLiteral("Always"));
    QCOMPARE(f.dest_mmcfunction->itemText(7), QStringLiteral("Pause"));

    // The tab order is not strictly left to right: dest_b2 comes before dest_b1. The list also
    // names raw, result and outputvalue, which refuse focus, so the expected order is passed
    // through tabbable() instead of being the list itself.
    const QList<QWidget *> order{f.enable, f.initmode, f.initvalue, f.source, f.raw, f.gain, f.offset,
                                 f.result, f.table, f.min, f.max, f.slew, f.delay, f.outputvalue,
                                 f.destination, f.dest_b2, f.dest_b1, f.dest_mmcfunction, f.dest_b3,
                                 f.dest_device, f.ledgreen, f.ledred, f.modlinedisplayenable};
    QCOMPARE(focusSequence(order), tabbable(order));
}

void tst_Modline::interfaceOrder()
{
    // The meta object numbers methods in the order of declaration, with signals ahead of slots.
    // Comparing the whole list makes any insertion, removal or move visible, because it would
    // shift the index of the methods that follow.
    const QStringList expected{
        "signalStoreValue", "signalCheckSavedState", "signalModlineEnabled", "signalSetSource",
        "hosted_signalSendModlineOutput", "hosted_signalSendParamDisplayOutput", "hosted_signalNoteSet",
        "hosted_signalNoteLive", "hosted_signalCC", "hosted_signalBank", "hosted_signalOSC",
        "hosted_signalProgram", "hosted_signalPitchBend", "hosted_signalMMC", "hosted_signalAftertouch",
        "hosted_signalPolyAftertouch", "hosted_signalGarageBand", "hosted_signalHUI", "hosted_signalYIncSet",
        "hosted_signalXIncSet", "hosted_signalSetLEDMode", "hosted_signalCounter",
        "hosted_signalStoreToggleState", "signalFixDropDownWidth", "slotConnectElements",
        "slotDisconnectElements", "slotValueChanged", "slotRecallPreset", "slotTestValues",
        "slotRecallDestinationMenu", "slotDeleteModline", "slotDisableModline", "slotSetMode",
        "slotPopulateMenus", "slotTransformSource", "slotSetTransformValues", "slotStreamSourceData",
        "slotTable", "slotCounterReturn", "slotMinMax", "slotSmooth", "slotSmoothReturn", "slotDelay",
        "slotDelayReturn", "slotOutputRoutine", "hosted_slotOutputMidi", "hosted_slotPopulateDeviceMenu",
        "slotDisplayVars", "slotStateRecallToggle"};
    const QMetaObject &mo = Modline::staticMetaObject;
    QCOMPARE(declaredMethodNames(mo), expected);
    // indexOfSignal counts inherited methods too, so the offset is subtracted to get the position
    // within Modline. Counting from 0 in the list above, hosted_signalSetLEDMode is entry 20. A
    // changed signature gives an invalid method, and the comparison fails.
    QCOMPARE(mo.method(mo.indexOfSignal("hosted_signalSetLEDMode(int,QString,QString)")).methodIndex()
                 - mo.methodOffset(),
             20);
}

void tst_Modline::enableStoresInteger()
{
    // The indices 2 and 3 become key3_modline4 in the stored name.
    Rig rig(standalone, 2, 3);
    const QCheckBox *enable = rig.row->form().enable;
    QTest::mouseClick(const_cast<QCheckBox *>(enable), Qt::LeftButton);
    QCOMPARE(rig.library.stores.size(), 1);
    QCOMPARE(rig.library.stores[0].first, QStringLiteral("key3_modline4_enable"));
    // The type is checked apart from the value because QVariant compares numbers across types: a
    // stored true would also equal 1.
    QCOMPARE(rig.library.stores[0].second.typeId(), int(QMetaType::Int));
    QCOMPARE(rig.library.stores[0].second.toInt(), 1);
    // Switching on in standalone mode announces the modline between the store and the saved-state
    // check, so that the library can still object within the same edit. Switching off below and
    // switching on in hosted mode leave that step out.
    QCOMPARE(rig.library.events,
             (QStringList{"store key3_modline4_enable", "warning key3_modline4_enable", "check"}));
    QVERIFY(rig.row->isEnabledCopy());

    // The record is emptied so that stores[0] below belongs to the second click.
    rig.library.clear();
    QTest::mouseClick(const_cast<QCheckBox *>(enable), Qt::LeftButton);
    QCOMPARE(rig.library.stores[0].second, QVariant(0));
    QCOMPARE(rig.library.events, (QStringList{"store key3_modline4_enable", "check"}));

    Rig hostedRig(hosted, 0, 0);
    QTest::mouseClick(hostedRig.row->form().enable, Qt::LeftButton);
    QCOMPARE(hostedRig.library.events, (QStringList{"store key1_modline1_enable", "check"}));
}

void tst_Modline::displayLinkIsExclusive()
{
    // Radio buttons exclude each other by themselves only among siblings, and here each row has
    // its own. The shared QButtonGroup below is what unchecks the first row when the second is
    // checked.
    ModlineRowSet<Modline> set(2, [](QWidget *window, int i) { return new Modline(window, 0, i); });
    PresetLibraryStub &library = set.library;
    const QList<Modline *> &rows = set.rows;
    QButtonGroup group;
    for (int i = 0; i < 2; ++i)
        group.addButton(rows[i]->displayLinkButton(), i);
    rows[0]->displayLinkButton()->setChecked(true);
    QCOMPARE(library.stores, (QList<QPair<QString, QVariant>>{{"key1_modline1_displaylinked", true}}));
    library.clear();
    // One click changes two buttons, and each row stores its own change: true for modline 2 and
    // false for modline 1. The order of the two is left open, so contains() is used. Unlike the
    // enable flag, this one is stored as a bool.
    rows[1]->displayLinkButton()->setChecked(true);
    QCOMPARE(library.stores.size(), 2);
    QVERIFY(library.stores.contains({"key1_modline2_displaylinked", true}));
    QVERIFY(library.stores.contains({"key1_modline1_displaylinked", false}));
    QCOMPARE(library.stores[0].second.typeId(), int(QMetaType::Bool));
}

void tst_Modline::standaloneLimitAnsweredWithinTheEdit()
{
    Rig rig(standalone, 0, 2);
    // With 50 others enabled this modline would be the 51st, one over the limit. The 49 used
    // further down make it the 50th, which is still accepted.
    rig.library.enableOthers(50);
    QTest::mouseClick(rig.row->form().enable, Qt::LeftButton);
    // The answer arrives while the click is still being handled. The row stores 1 and raises the
    // warning, the library calls for the disable, and the row stores false and asks for a check.
    // Only then does the outer edit go on to its own check, hence two in a row at the end. A
    // queued connection would break this order, and the checks below would still find the box
    // ticked.
    QCOMPARE(rig.library.events,
             (QStringList{"store key1_modline3_enable", "warning key1_modline3_enable",
                          "disable key1_modline3_enable", "store key1_modline3_enable", "check", "check"}));
    QCOMPARE(rig.library.stores.last().second, QVariant(false));
    QVERIFY(!rig.row->form().enable->isChecked());
    QVERIFY(!rig.row->isEnabledCopy());

    // At the limit exactly the modline stays on.
    Rig fits(standalone, 0, 2);
    fits.library.enableOthers(49);
    QTest::mouseClick(fits.row->form().enable, Qt::LeftButton);
    QVERIFY(fits.row->form().enable->isChecked());
    QVERIFY(!fits.library.events.join(' ').contains(QLatin1String("disable")));
}

void tst_Modline::fieldStores_data()
{
    // The widget name and the key suffix are separate columns because they differ for the
    // destination fields: dest_device is stored as device, dest_mmcfunction as mmcfunction and
    // dest_oscroute as oscroute. The stored column also fixes the type, for instance double for
    // gain and int for offset.
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("initmode") << "initmode" << QVariant("Once") << "initmode" << QVariant("Once");
    QTest::newRow("initvalue") << "initvalue" << QVariant(42) << "initvalue" << QVariant(42);
    QTest::newRow("source") << "source" << QVariant("Y Live") << "source" << QVariant("Y Live");
    QTest::newRow("gain") << "gain" << QVariant(2.5) << "gain" << QVariant(2.5);
    QTest::newRow("offset") << "offset" << QVariant(-3) << "offset" << QVariant(-3);
    QTest::newRow("table") << "table" << QVariant("Sine") << "table" << QVariant("Sine");
    QTest::newRow("min") << "min" << QVariant(5) << "min" << QVariant(5);
    QTest::newRow("max") << "max" << QVariant(99) << "max" << QVariant(99);
    QTest::newRow("slew") << "slew" << QVariant(300) << "slew" << QVariant(300);
    QTest::newRow("delay") << "delay" << QVariant(2000) << "delay" << QVariant(2000);
    QTest::newRow("ledgreen") << "ledgreen" << QVariant("Blink True") << "ledgreen" << QVariant("Blink True");
    QTest::newRow("ledred") << "ledred" << QVariant("Off") << "ledred" << QVariant("Off");
    QTest::newRow("device") << "dest_device" << QVariant("Synth") << "device" << QVariant("Synth");
    QTest::newRow("mmc function") << "dest_mmcfunction" << QVariant("Rewind") << "mmcfunction"
                                  << QVariant("Rewind");
    QTest::newRow("osc route") << "dest_oscroute" << QVariant("/k1") << "oscroute" << QVariant("/k1");
}

void tst_Modline::fieldStores()
{
    QFETCH(QString, widget);
    QFETCH(QVariant, input);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    Rig rig(hosted, 4, 1);
    // Edits of these fields also send the LED setting again. Its first argument is the zero-based
    // modline index, 1 for this rig.
    QSignalSpy led(rig.row, &Modline::hosted_signalSetLEDMode);
    QWidget *w = rig.row->findChild<QWidget *>(widget);
    QVERIFY(w);
    editWidget(w, input);
    QVERIFY(!rig.library.stores.isEmpty());
    // The last store is examined because a single edit may cause more than one, as when text
    // changes in steps.
    const auto last = rig.library.stores.last();
    QCOMPARE(last.first, QStringLiteral("key5_modline2_") + key);
    QCOMPARE(last.second, stored);
    QCOMPARE(last.second.typeId(), stored.typeId());
    // The saved-state check has to follow the store, since it would otherwise judge the preset
    // without the new value.
    QCOMPARE(rig.library.events.last(), QStringLiteral("check"));
    QVERIFY(led.count() >= 1);
    QCOMPARE(led.last().at(0).toInt(), 1);
}

void tst_Modline::standaloneDoesNotStoreHostedFields()
{
    // The init value, init mode and delay belong to hosted mode. In standalone mode the widgets
    // still take values set from code, but no change reaches the library.
    Rig rig(standalone, 0, 0);
    rig.row->form().initvalue->setValue(9);
    rig.row->form().delay->setValue(100);
    rig.row->form().initmode->setCurrentIndex(2);
    QVERIFY(rig.library.stores.isEmpty());

    // Back from hosted mode to standalone: nothing of the hosted-only links is left.
    rig.setMode(hosted);
    // Going through hosted mode makes the links for these fields, and the switch back has to
    // remove them again. The values set next differ from 9 and 100 on purpose, because a spin box
    // emits no change when it is given the value it already holds.
    rig.setMode(standalone);
    rig.library.clear();
    rig.row->form().initvalue->setValue(10);
    rig.row->form().delay->setValue(200);
    QVERIFY(rig.library.stores.isEmpty());
    // A disabled widget still accepts setValue, so the missing stores above prove that the links
    // are gone and not just that the field is greyed out.
    QVERIFY(!rig.row->form().delay->isEnabled());
    rig.setMode(hosted);
    QVERIFY(rig.row->form().delay->isEnabled());
    QVERIFY(rig.row->form().outputvalue->isEnabled());
}

void tst_Modline::destinationLayout_data()
{
    // Each row lists the fields that stay visible for a destination and the texts of their labels.
    // An empty label text means that the label must be hidden. The last row uses a name that is
    // not in the menu, which must leave the section as bare as None does.
    QTest::addColumn<QString>("destination");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("b1Label");
    QTest::addColumn<QString>("b2Label");
    QTest::addColumn<QString>("portLabel");
    const QStringList noteFields{"dest_b1", "dest_b2", "dest_b3", "dest_device"};
    QTest::newRow("Note Set") << "Note Set" << noteFields << "Note" << "Vel" << "Output Port";
    QTest::newRow("Note Live") << "Note Live" << noteFields << "Tranpose" << "Vel" << "Output Port";
    QTest::newRow("CC") << "CC" << QStringList{"dest_b2", "dest_b3", "dest_device"} << "" << "CC"
                        << "Output Port";
    QTest::newRow("Bank") << "Bank" << QStringList{"dest_b2", "dest_b3", "dest_device"} << "" << "MSB"
                          << "Output Port";
    QTest::newRow("Program") << "Program" << QStringList{"dest_b3", "dest_device"} << "" << "" << "Output Port";
    QTest::newRow("Pitch Bend") << "Pitch Bend" << QStringList{"dest_b3", "dest_device"} << "" << ""
                                << "Output Port";
    QTest::newRow("MMC") << "MMC" << QStringList{"dest_b1", "dest_mmcfunction", "dest_device"} << "ID" << ""
                         << "Output Port";
    QTest::newRow("OSC") << "OSC" << QStringList{"dest_oscroute"} << "" << "" << "Output Prefix";
    QTest::newRow("Aftertouch") << "Aftertouch" << QStringList{"dest_b3", "dest_device"} << "" << ""
                                << "Output Port";
    QTest::newRow("Poly Aftertouch") << "Poly Aftertouch" << QStringList{"dest_b2", "dest_b3", "dest_device"}
                                     << "" << "Note" << "Output Port";
    QTest::newRow("None") << "None" << QStringList{} << "" << "" << "";
    QTest::newRow("Y Inc Set") << "Y Inc Set" << QStringList{} << "" << "" << "";
    QTest::newRow("no match") << "Arpeggio" << QStringList{} << "" << "" << "";
}

void tst_Modline::destinationLayout()
{
    QFETCH(QString, destination);
    QFETCH(QStringList, shown);
    QFETCH(QString, b1Label);
    QFETCH(QString, b2Label);
    QFETCH(QString, portLabel);
    Rig rig(hosted, 0, 0);
    // isVisible() is false as long as a parent is hidden, so the window has to be shown first, or
    // the fields expected to be visible would all fail.
    rig.window->show();
    rig.row->slotRecallPreset(chainPreset({{"destination", destination}}), {});
    const ModlineForm &f = rig.row->form();
    const QList<QWidget *> fields{f.dest_b1, f.dest_b2, f.dest_b3, f.dest_mmcfunction, f.dest_device,
                                  f.dest_oscroute};
    for (QWidget *w : fields)
        QCOMPARE(w->isVisible(), shown.contains(w->objectName()));
    QCOMPARE(f.dest_label_b1->isVisible(), !b1Label.isEmpty());
    if (!b1Label.isEmpty())
        QCOMPARE(f.dest_label_b1->text(), b1Label);
    QCOMPARE(f.dest_label_b2->isVisible(), !b2Label.isEmpty());
    if (!b2Label.isEmpty())
        QCOMPARE(f.dest_label_b2->text(), b2Label);
    // The labels of dest_b3 and dest_mmcfunction have no text column of their own. They are simply
    // expected to come and go with their fields.
    QCOMPARE(f.dest_label_b3->isVisible(), shown.contains(QStringLiteral("dest_b3")));
    QCOMPARE(f.dest_label_func->isVisible(), shown.contains(QStringLiteral("dest_mmcfunction")));
    QCOMPARE(f.dest_label_port->isVisible(), !portLabel.isEmpty());
    if (!portLabel.isEmpty())
        QCOMPARE(f.dest_label_port->text(), portLabel);
    // dest_b1 serves as note, transposition or ID depending on the destination. A transposition
    // can go down as well as up, so Note Live lowers the minimum to -48.
    QCOMPARE(f.dest_b1->minimum(), destination == "Note Live" ? -48 : 0);
    // The recall has just rearranged fields, limits and values, and none of that may count as an
    // edit.
    QVERIFY(rig.library.stores.isEmpty());
}

void tst_Modline::destinationSwitchStoresCachedValues()
{
    Rig rig(hosted, 0, 0);
    // The recall gives the row a value for several destinations at once, although dest_b2 can show
    // just one of them. The others wait until their destination is chosen.
    rig.row->slotRecallPreset(chainPreset({{"cc", 20}, {"bankmsb", 3}, {"channel", 5}}), {});
    const ModlineForm &f = rig.row->form();
    QCOMPARE(f.dest_b2->value(), 20);
    f.dest_b2->setValue(30);
    QCOMPARE(rig.library.stores.last(), (QPair<QString, QVariant>{"key1_modline1_cc", 30}));
    rig.library.clear();
    // dest_b2 goes from 30 to the recalled 3, and that change is already stored under the new
    // destination's key, bankmsb, before the destination itself. The channel applies to both
    // destinations and stays at 5, so no store appears for it.
    f.destination->setCurrentText(QStringLiteral("Bank"));
    QCOMPARE(rig.library.stores,
             (QList<QPair<QString, QVariant>>{{"key1_modline1_bankmsb", 3}, {"key1_modline1_destination", "Bank"}}));
    rig.library.clear();
    // The edit to 30 was stored but did not update the recalled value, so returning to CC changes
    // dest_b2 from 3 to 20 and writes 20 over the stored 30.
    f.destination->setCurrentText(QStringLiteral("CC"));
    QCOMPARE(f.dest_b2->value(), 20);   // the value of the last recall, not the edit
    QCOMPARE(rig.library.stores,
             (QList<QPair<QString, QVariant>>{{"key1_modline1_cc", 20}, {"key1_modline1_destination", "CC"}}));
    QCOMPARE(rig.row->destinationCode(), int(DestCC));
}

void tst_Modline::leavingNoteLiveStoresNoNamelessKey()
{
    Rig rig(hosted, 0, 0);
    // The transposition of -12 is chosen to lie below the minimum of 0 that applies outside Note
    // Live, so leaving this destination forces a change of dest_b1.
    rig.row->slotRecallPreset(
        chainPreset({{"destination", "Note Live"}, {"transpose", -12}, {"note", 60}, {"velocity", 90}}), {});
    const ModlineForm &f = rig.row->form();
    QCOMPARE(f.dest_b1->value(), -12);
    // Raising the minimum to 0 clamps -12 to 0, and the spin box reports the change. CC has no
    // parameter for dest_b1, so the name is empty and the row logs this line instead of storing.
    // The expectation must be set before the switch, and QTest fails the test if the message never
    // comes.
    QTest::ignoreMessage(QtDebugMsg, "******* ERROR *** jsonName:  -- value: 0");
    f.destination->setCurrentText(QStringLiteral("CC"));
    for (const auto &store : std::as_const(rig.library.stores))
        QVERIFY2(store.first != QLatin1String("key1_modline1_"), "a nameless key was stored");
    QCOMPARE(rig.library.stores.last(), (QPair<QString, QVariant>{"key1_modline1_destination", "CC"}));
    QCOMPARE(f.dest_b1->value(), 0);

    // To Note Set: note 0 from the clamp, then the cached note.
    rig.row->slotRecallPreset(
        chainPreset({{"destination", "Note Live"}, {"transpose", -12}, {"note", 60}, {"velocity", 90}}), {});
    // The recall itself stores nothing, but the earlier switch to CC did, so the record is emptied
    // to leave just the stores of the next switch.
    rig.library.clear();
    f.destination->setCurrentText(QStringLiteral("Note Set"));
    QCOMPARE(rig.library.stores,
             (QList<QPair<QString, QVariant>>{{"key1_modline1_note", 0},
                                              {"key1_modline1_note", 60},
                                              {"key1_modline1_destination", "Note Set"}}));

    // A preset without a transposition shows 0 under Note Live.
    rig.row->slotRecallPreset(chainPreset({{"destination", "Note Live"}}), {});
    // The field held note 60 from the switch above, so 0 shows that neither the old note nor the
    // earlier -12 is carried into the new recall.
    QCOMPARE(f.dest_b1->value(), 0);
}

void tst_Modline::portMenu_data()
{
    // The map gives each port a number, and the menu is sorted by that number first. Ports with
    // equal numbers come in name order, so A precedes B when both have 2. Hosted mode puts
    // "Trevalon Share" at the top and adds it if the map lacks it, while standalone mode lists
    // just what it is given.
    QTest::addColumn<EditorMode>("mode");
    QTest::addColumn<QVariantMap>("ports");
    QTest::addColumn<QStringList>("menu");
    QTest::newRow("hosted order") << hosted << QVariantMap{{"B", 2}, {"A", 2}, {"Trevalon Share", 0}, {"Z", 1}}
                                  << QStringList{"Trevalon Share", "Z", "A", "B"};
    QTest::newRow("hosted share added") << hosted << QVariantMap{{"Synth", 3}, {"Drums", 1}}
                                        << QStringList{"Trevalon Share", "Drums", "Synth"};
    QTest::newRow("standalone adds nothing") << standalone
                                             << QVariantMap{{"Trevalon USB MIDI", 0}, {"Trevalon Expander", 1}}
                                             << QStringList{"Trevalon USB MIDI", "Trevalon Expander"};
    // The name has 28 characters and the menu keeps the first 25.
    QTest::newRow("long names cut") << hosted << QVariantMap{{"A port with a name of thirty", 1}}
                                    << QStringList{"Trevalon Share", "A port with a name of thi"};
}

void tst_Modline::portMenu()
{
    QFETCH(EditorMode, mode);
    QFETCH(QVariantMap, ports);
    QFETCH(QStringList, menu);
    Rig rig(mode, 0, 0);
    QMap<QString, int> map;
    // The ports travel through the test table as a QVariantMap and are converted here to the map
    // of int that the rig takes.
    for (auto it = ports.cbegin(); it != ports.cend(); ++it)
        map.insert(it.key(), it.value().toInt());
    rig.setPorts(map);
    QCOMPARE(itemTexts(rig.row->form().dest_device), menu);
    // Filling the menu must select the first entry and must not look like a choice by the user, so
    // no device may be stored.
    QCOMPARE(rig.row->form().dest_device->currentIndex(), 0);
    QVERIFY(rig.library.stores.isEmpty());
}

void tst_Modline::deviceRecall_data()
{
    // A preset may name a port that the present mode or hardware revision does not offer, and
    // these rows fix what gets selected instead. In standalone mode older names lead to a matching
    // port, and other unknown or empty names select the Expander on revision 2. In hosted mode the
    // Expander and TRS names are exchanged according to the revision, the TVCOM name leads to the
    // share, and a name without a match leaves the selection alone.
    QTest::addColumn<EditorMode>("mode");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected");
    const QStringList rev3{"Trevalon USB MIDI", "Trevalon TRS MIDI Out", "Trevalon CV Out"};
    const QStringList rev2{"Trevalon USB MIDI", "Trevalon Expander"};
    const QStringList ports{"Trevalon Share", "Trevalon Expander", "Trevalon TRS MIDI Out", "Synth"};
    QTest::newRow("standalone TVCOM 1") << standalone << 3 << rev3 << "TVCOM Port 1" << "Trevalon USB MIDI";
    QTest::newRow("standalone control surface") << standalone << 3 << rev3 << "Trevalon Control Surface"
                                                << "Trevalon USB MIDI";
    QTest::newRow("standalone TVCOM 2") << standalone << 3 << rev3 << "TVCOM Port 2" << "Trevalon TRS MIDI Out";
    QTest::newRow("standalone expander on rev 3") << standalone << 3 << rev3 << "Trevalon Expander"
                                                  << "Trevalon TRS MIDI Out";
    QTest::newRow("standalone CV") << standalone << 3 << rev3 << "Trevalon CV Out" << "Trevalon CV Out";
    // Revision 2 has no CV port and no replacement is chosen, so the menu ends up with nothing
    // selected.
    QTest::newRow("standalone CV on rev 2") << standalone << 2 << rev2 << "Trevalon CV Out" << "";
    QTest::newRow("standalone unknown") << standalone << 2 << rev2 << "Trevalon Share" << "Trevalon Expander";
    QTest::newRow("standalone empty") << standalone << 2 << rev2 << "" << "Trevalon Expander";
    QTest::newRow("hosted TVCOM") << hosted << 3 << ports << "TVCOM Port 2" << "Trevalon Share";
    QTest::newRow("hosted expander on rev 3") << hosted << 3 << ports << "Trevalon Expander"
                                              << "Trevalon TRS MIDI Out";
    QTest::newRow("hosted TRS on rev 2") << hosted << 2 << ports << "Trevalon TRS MIDI Out"
                                         << "Trevalon Expander";
    // The exchange does not apply to revision 1, where the stored name is selected as it stands.
    QTest::newRow("hosted TRS on rev 1") << hosted << 1 << ports << "Trevalon TRS MIDI Out"
                                         << "Trevalon TRS MIDI Out";
    QTest::newRow("hosted gone port keeps selection") << hosted << 3 << ports << "Gone" << "Synth";
    QTest::newRow("hosted long name keeps selection") << hosted << 3 << ports
                                                      << "A port with a name of thirty" << "Synth";
}

void tst_Modline::deviceRecall()
{
    QFETCH(EditorMode, mode);
    QFETCH(int, revision);
    QFETCH(QStringList, menu);
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    Rig rig(mode, 0, 0);
    rig.row->setHardwareRevision(revision);
    QMap<QString, int> map;
    // Numbering the ports by their position makes the sorted menu come out in the order of the
    // list.
    for (int i = 0; i < menu.size(); ++i)
        map.insert(menu[i], i);
    rig.setPorts(map);
    QComboBox *device = rig.row->form().dest_device;
    // Selecting Synth first lets the rows that keep the selection be told apart from a fall back
    // to the first entry. In the standalone menus the name has no match, and a combo box that is
    // not editable ignores it.
    device->setCurrentText(QStringLiteral("Synth"));   // only in the hosted menus
    rig.row->slotRecallPreset(chainPreset({{"device", stored}}), {});
    QCOMPARE(device->currentText(), selected);
}

void tst_Modline::recallStoresNothing()
{
    // The two presets are chosen so that the second recall leaves Note Live with a transposition
    // of -3. That raises the minimum of dest_b1 and clamps its value, a change that does cause a
    // store when a user switches the destination.
    for (EditorMode mode : {hosted, standalone}) {
        Rig rig(mode, 0, 0);
        QSignalSpy stores(rig.row, &Modline::signalStoreValue);
        QSignalSpy checks(rig.row, &Modline::signalCheckSavedState);
        QSignalSpy led(rig.row, &Modline::hosted_signalSetLEDMode);
        rig.row->slotRecallPreset(chainPreset({{"displaylinked", true}, {"destination", "Note Live"},
                                               {"transpose", -3}, {"ledgreen", "True"}}),
                                  {});
        rig.row->slotRecallPreset(chainPreset({{"destination", "CC"}}), {});
        QCOMPARE(stores.count(), 0);
        QCOMPARE(checks.count(), 0);
        // The LED setting is still sent once per recall, since the display has to follow the new
        // preset even though nothing is stored. Its second argument is the green mode.
        QCOMPARE(led.count(), 2);
        QCOMPARE(led.first().at(1).toString(), QStringLiteral("True"));
    }
}

// A recall keeps the row's links when the mode is the one they were made for: edits after it are
// stored, and after a mode switch the init widgets are linked in hosted mode only.
void tst_Modline::editsAfterRecallsAreStored()
{
    Rig rig(standalone, 0, 0);
    const ModlineForm &f = rig.row->form();
    QSignalSpy stores(rig.row, &Modline::signalStoreValue);
    rig.row->slotRecallPreset(chainPreset({}), {});
    // Adding 1 to the present value guarantees a real change, without which the spin box would
    // stay silent and the count would prove nothing.
    f.initvalue->setValue(f.initvalue->value() + 1);
    QCOMPARE(stores.count(), 0);
    f.offset->setValue(f.offset->value() + 1);
    QCOMPARE(stores.count(), 1);

    rig.setMode(hosted);
    rig.row->slotRecallPreset(chainPreset({}), {});
    // Two recalls in a row would expose links that are dropped or made twice: the next edit must
    // raise the count by exactly one.
    rig.row->slotRecallPreset(chainPreset({{"offset", 5}}), {});
    QCOMPARE(stores.count(), 1);
    f.initvalue->setValue(f.initvalue->value() + 1);
    QCOMPARE(stores.count(), 2);
    QCOMPARE(stores.last().at(0).toString(), rig.row->parameterKey(QStringLiteral("initvalue")));
    f.offset->setValue(f.offset->value() + 1);
    QCOMPARE(stores.count(), 3);

    rig.setMode(standalone);
    rig.row->slotRecallPreset(chainPreset({}), {});
    // After the return to standalone mode the init value must be unlinked again, so the count
    // stays at 3.
    f.initvalue->setValue(f.initvalue->value() + 1);
    QCOMPARE(stores.count(), 3);
}

void tst_Modline::recallOfBadValues()
{
    Rig rig(hosted, 0, 0);
    // Each entry is wrong in its own way. A list, a map, a NaN or a text that is no number is read
    // as 0 or off. A number out of range goes to the nearest limit: offset 1e12 to 999, slew 99999
    // to 5000, channel 300 to 16 and the text "-40" to 0. The bool true counts as 1. Names without
    // an exact match select nothing, so "true" does not find the LED mode "True".
    const QVariantMap bad{{"key1_modline1_enable", QVariantList{1, 2}},
                          {"key1_modline1_source", 17},
                          {"key1_modline1_gain", std::numeric_limits<double>::quiet_NaN()},
                          {"key1_modline1_offset", 1e12},
                          {"key1_modline1_table", "Not a table"},
                          {"key1_modline1_min", "-40"},
                          {"key1_modline1_max", QVariantMap{}},
                          {"key1_modline1_slew", 99999},
                          {"key1_modline1_delay", -1.0},
                          {"key1_modline1_destination", "CC"},
                          {"key1_modline1_cc", "abc"},
                          {"key1_modline1_channel", 300},
                          {"key1_modline1_initvalue", true},
                          {"key1_modline1_ledgreen", "true"}};
    QSignalSpy stores(rig.row, &Modline::signalStoreValue);
    // Replacing the values must not write the corrected ones back, so the stored preset stays as
    // it was until the user edits something.
    rig.row->slotRecallPreset(bad, {});
    const ModlineForm &f = rig.row->form();
    QVERIFY(!f.enable->isChecked());
    QCOMPARE(f.source->currentIndex(), -1);
    QCOMPARE(f.gain->value(), 0.0);
    QCOMPARE(f.offset->value(), 999);
    QCOMPARE(f.table->currentIndex(), -1);
    QCOMPARE(f.table->currentText(), QString());
    QCOMPARE(f.min->value(), 0);
    QCOMPARE(f.max->value(), 0);
    QCOMPARE(f.slew->value(), 5000);
    QCOMPARE(f.delay->value(), 0);
    QCOMPARE(f.dest_b2->value(), 0);
    QCOMPARE(f.dest_b3->value(), 16);
    QCOMPARE(f.initvalue->value(), 1);
    QCOMPARE(f.ledgreen->currentIndex(), -1);
    QCOMPARE(stores.count(), 0);

    // An empty preset: everything absent.
    rig.row->slotRecallPreset({}, {});
    QCOMPARE(f.destination->currentIndex(), -1);
    // With no destination selected the code is -1, which stands for no match.
    QCOMPARE(rig.row->destinationCode(), -1);
    QCOMPARE(stores.count(), 0);
}

void tst_Modline::standaloneRecallSkipsHostedFields()
{
    Rig rig(standalone, 0, 0);
    const ModlineForm &f = rig.row->form();
    // The widgets get values that differ from the preset's, so a recall that touched them would
    // show.
    f.initvalue->setValue(33);
    f.delay->setValue(44);
    f.initmode->setCurrentIndex(1);
    rig.row->slotRecallPreset(chainPreset({{"initvalue", 1}, {"delay", 2}, {"initmode", "Always"}}), {});
    QCOMPARE(f.initvalue->value(), 33);
    QCOMPARE(f.delay->value(), 44);
    QCOMPARE(f.initmode->currentText(), QStringLiteral("Once"));
    // The preset asks for an init value on every recall, but standalone mode sends none.
    QVERIFY(rig.output.isEmpty());
}

void tst_Modline::initValueOnRecall()
{
    Rig rig(hosted, 0, 0);
    const QVariantMap once = chainPreset({{"initmode", "Once"}, {"initvalue", 64}});
    rig.row->slotRecallPreset(once, {});
    // The line holds the message kind, the port, the channel, the CC number and the value. The
    // mode Once sends the init value with the recall and sets a flag, so the second recall of the
    // same preset adds no line.
    QCOMPARE(rig.output, (QStringList{"cc Trevalon Share 1 7 64"}));
    QVERIFY(rig.row->initOnceDone());
    rig.row->slotRecallPreset(once, {});
    QCOMPARE(rig.output.size(), 1);
    // The key files the flag per preset: a fresh preset sends again.
    rig.row->setInitOnceDone(false);
    rig.row->slotRecallPreset(chainPreset({{"initmode", "Once"}, {"initvalue", 65}}), {});
    QCOMPARE(rig.output.last(), QStringLiteral("cc Trevalon Share 1 7 65"));

    rig.output.clear();
    const QVariantMap always = chainPreset({{"initmode", "Always"}, {"initvalue", 10}});
    // Always ignores the flag and sends on both recalls.
    rig.row->slotRecallPreset(always, {});
    rig.row->slotRecallPreset(chainPreset({{"initmode", "Always"}, {"initvalue", 11}}), {});
    QCOMPARE(rig.output, (QStringList{"cc Trevalon Share 1 7 10", "cc Trevalon Share 1 7 11"}));
    QCOMPARE(rig.row->lastValue(), -1);   // init values leave the repeat filter alone
}

void tst_Modline::removal()
{
    ModlineRowSet<Modline> set(6, [](QWidget *window, int i) { return new Modline(window, 0, i); });
    PresetLibraryStub &library = set.library;
    const QList<Modline *> &rows = set.rows;
    for (int i = 0; i < 6; ++i) {
        // The mode is set before the recall, because a recall applies the rules of the mode that
        // is current at that time.
        rows[i]->slotSetMode(standalone);
        rows[i]->slotRecallPreset({{QStringLiteral("key1_modline%1_enable").arg(i + 1), 1}}, {});
    }
    library.clear();
    // The call goes to all rows, as a shared signal would do, and each decides for itself whether
    // it is meant. The number counts from one. Modline 2 belongs to the two that always remain, so
    // nothing happens.
    for (Modline *row : rows)
        row->slotDeleteModline(2, false);
    QVERIFY(library.events.isEmpty());
    QVERIFY(rows[1]->form().enable->isChecked());

    // Number 4 is answered by rows[3] alone: it unchecks its box, stores false and asks for one
    // check. The other five must stay enabled.
    for (Modline *row : rows)
        row->slotDeleteModline(4, false);
    QCOMPARE(library.events, (QStringList{"store key1_modline4_enable", "check"}));
    QCOMPARE(library.stores[0].second, QVariant(false));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(rows[i]->form().enable->isChecked(), i != 3);

    library.clear();
    // This slot is also sent to all rows but picks its target by the full parameter key, not by
    // number.
    for (Modline *row : rows)
        row->slotDisableModline(QStringLiteral("key1_modline6_enable"));
    QCOMPARE(library.events, (QStringList{"store key1_modline6_enable", "check"}));
    QVERIFY(!rows[5]->form().enable->isChecked());
}

// Inputs: source values in order; 1000 stands for the key's release (last value back to -1).
void tst_Modline::chain_data()
{
    // Each row overrides some fields of the base preset, feeds source values and lists the
    // complete expected output in order. A value that yields no message therefore shows as a
    // missing line.
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QList<int>>("inputs");
    QTest::addColumn<QStringList>("expected");
    const QString cc = QStringLiteral("cc Trevalon Share 1 7 %1");
    QTest::newRow("repeat dropped until release")
        << QVariantMap{} << QList<int>{10, 10, 1000, 10} << QStringList{cc.arg(10), cc.arg(10)};
    // 3 * 0.5 = 1.5 comes out as 1, so the result is cut off and not rounded up.
    QTest::newRow("gain 0.5") << QVariantMap{{"gain", 0.5}} << QList<int>{3} << QStringList{cc.arg(1)};
    QTest::newRow("negative gain clamps to 0") << QVariantMap{{"gain", -1.0}} << QList<int>{5}
                                               << QStringList{cc.arg(0)};
    // 50 + 100 = 150 is limited to 127 before it is sent.
    QTest::newRow("offset") << QVariantMap{{"offset", 100}} << QList<int>{50} << QStringList{cc.arg(127)};
    // The numbers after the port are the channel, the previous note, the new note and the
    // velocity. A negative source value yields note -1 and still goes out, so that the receiver
    // learns of the release.
    QTest::newRow("release marker on Note Live")
        << QVariantMap{{"destination", "Note Live"}, {"velocity", 90}} << QList<int>{-5}
        << QStringList{"noteLive Trevalon Share 1 -1 -1 90"};
    // 120 + 12 = 132 is limited to 127. The next message carries that 127 as the previous note
    // along with the new note 50 + 12 = 62. The velocity is 0 because the preset has none.
    QTest::newRow("Note Live transpose") << QVariantMap{{"destination", "Note Live"}, {"transpose", 12}}
                                         << QList<int>{120, 50}
                                         << QStringList{"noteLive Trevalon Share 1 -1 127 0",
                                                        "noteLive Trevalon Share 1 127 62 0"};
    // The state flips when the value rises from 0, not on every value. The first 100 switches to
    // 127, the repeated 100 is dropped, 0 sends nothing, and 50 switches back to 0.
    QTest::newRow("toggle") << QVariantMap{{"table", "Toggle"}} << QList<int>{0, 100, 100, 0, 50}
                            << QStringList{cc.arg(127), cc.arg(0)};
    // A counter step goes out when the value leaves 0, and 127 adds nothing because the value has
    // not been back to 0 in between. No CC line appears, as the count comes back separately
    // through slotCounterReturn.
    QTest::newRow("counter inc sends once") << QVariantMap{{"table", "Counter Inc"}} << QList<int>{0, 64, 127}
                                            << QStringList{"counter Inc -1"};
    QTest::newRow("counter dec re-arms at 0") << QVariantMap{{"table", "Counter Dec"}}
                                              << QList<int>{64, 0, 64}
                                              << QStringList{"counter Dec -1", "counter Dec -1"};
    QTest::newRow("counter set") << QVariantMap{{"table", "Counter Set"}} << QList<int>{33}
                                 << QStringList{"counter Set 33"};
    // Limits in the wrong order are not applied at all, so 50 passes unchanged instead of being
    // forced to 100 or 20.
    QTest::newRow("min above max leaves value") << QVariantMap{{"min", 100}, {"max", 20}} << QList<int>{50}
                                                << QStringList{cc.arg(50)};
    QTest::newRow("min max clamp") << QVariantMap{{"min", 10}, {"max", 20}} << QList<int>{5, 50}
                                   << QStringList{cc.arg(10), cc.arg(20)};
    QTest::newRow("sine curve") << QVariantMap{{"table", "Sine"}} << QList<int>{32} << QStringList{cc.arg(19)};
    // 61 is not a note of this scale and is moved to 60.
    QTest::newRow("scale first") << QVariantMap{{"table", "Major"}} << QList<int>{61} << QStringList{cc.arg(60)};
    QTest::newRow("empty table passes") << QVariantMap{{"table", ""}} << QList<int>{77} << QStringList{cc.arg(77)};
    QTest::newRow("unknown table passes") << QVariantMap{{"table", "Hand Made"}} << QList<int>{77}
                                          << QStringList{cc.arg(77)};
    // The source value merely decides between on and off here. Anything above 0 sends the preset's
    // velocity of 100, and 0 sends the same note with velocity 0, which MIDI treats as a note off.
    QTest::newRow("note set velocity 0 at 0")
        << QVariantMap{{"destination", "Note Set"}, {"note", 60}, {"velocity", 100}} << QList<int>{5, 0}
        << QStringList{"noteSet Trevalon Share 1 60 100", "noteSet Trevalon Share 1 60 0"};
    QTest::newRow("mmc silent at 0") << QVariantMap{{"destination", "MMC"}, {"mmcid", 127}, {"mmcfunction", "Play"}}
                                     << QList<int>{0, 9} << QStringList{"mmc Trevalon Share 127 Play"};
    // The preset supplies the MSB of 2, and the source value 9 becomes the second number.
    QTest::newRow("bank") << QVariantMap{{"destination", "Bank"}, {"bankmsb", 2}} << QList<int>{9}
                          << QStringList{"bank Trevalon Share 1 2 9"};
    QTest::newRow("program") << QVariantMap{{"destination", "Program"}} << QList<int>{9}
                             << QStringList{"program Trevalon Share 1 9"};
    QTest::newRow("pitch bend") << QVariantMap{{"destination", "Pitch Bend"}} << QList<int>{9}
                                << QStringList{"pitchBend Trevalon Share 1 0 9"};
    QTest::newRow("aftertouch") << QVariantMap{{"destination", "Aftertouch"}} << QList<int>{9}
                                << QStringList{"aftertouch Trevalon Share 1 9"};
    QTest::newRow("poly aftertouch") << QVariantMap{{"destination", "Poly Aftertouch"}, {"note", 64}}
                                     << QList<int>{9} << QStringList{"polyAftertouch Trevalon Share 1 64 9"};
    QTest::newRow("osc") << QVariantMap{{"destination", "OSC"}, {"oscroute", "/k1"}} << QList<int>{9}
                         << QStringList{"osc /k1 9"};
    QTest::newRow("y inc set") << QVariantMap{{"destination", "Y Inc Set"}} << QList<int>{9}
                               << QStringList{"yIncSet 9"};
    QTest::newRow("x inc set") << QVariantMap{{"destination", "X Inc Set"}} << QList<int>{9}
                               << QStringList{"xIncSet 9"};
    QTest::newRow("none") << QVariantMap{{"destination", "None"}} << QList<int>{9} << QStringList{};
    // A row linked to the display sends its value twice, first to its destination and then to the
    // display.
    QTest::newRow("display link") << QVariantMap{{"displaylinked", true}} << QList<int>{9}
                                  << QStringList{cc.arg(9), "display 0 9"};
    QTest::newRow("disabled row") << QVariantMap{{"enable", 0}} << QList<int>{9} << QStringList{};
    QTest::newRow("other source") << QVariantMap{{"source", "X Live"}} << QList<int>{9} << QStringList{};
}

void tst_Modline::chain()
{
    QFETCH(QVariantMap, fields);
    QFETCH(QList<int>, inputs);
    QFETCH(QStringList, expected);
    Rig rig(hosted, 0, 0);
    // Counter messages are written into the same list as the other output, so the expected lines
    // can also show their order. Using the library as context ends the connection when the rig
    // goes.
    connect(rig.row, &Modline::hosted_signalCounter, &rig.library, [&](const QString &what, int v) {
        rig.output << QStringLiteral("counter %1 %2").arg(what, QString::number(v));
    });
    QSignalSpy modlineOutput(rig.row, &Modline::hosted_signalSendModlineOutput);
    // The preset is recalled after the spy and the counter link are in place, so output caused by
    // the recall itself would show up as an extra line.
    rig.row->slotRecallPreset(chainPreset(fields), {});
    for (int v : inputs) {
        if (v == 1000)
            rig.row->setLastValue(-1);
        else
            rig.row->slotTransformSource(v, 0, QStringLiteral("Pressure Live"));
    }
    QCOMPARE(rig.output, expected);
    // The release marker of Note Live goes out through its own signal and must not reach the
    // general modline output, where -1 is no usable value.
    if (inputs == QList<int>{-5})
        QCOMPARE(modlineOutput.count(), 0);
    // Other modlines' values never enter.
    rig.output.clear();
    // Without this reset a silent result could also come from the repeat filter. With it, the
    // mismatch of modline index 1 with this row's 0 is the remaining reason.
    rig.row->setLastValue(-1);
    rig.row->slotTransformSource(99, 1, QStringLiteral("Pressure Live"));
    QVERIFY(rig.output.isEmpty());
}

void tst_Modline::counterReturn()
{
    Rig setRow(hosted, 0, 0);
    setRow.row->slotRecallPreset(chainPreset({{"table", "Counter Set"}}), {});
    // The window is shown because the output field follows the live value when it is visible.
    setRow.window->show();
    // Counter Set has already passed its value on to the counter, so the returned count is
    // displayed and remembered but not sent again.
    setRow.row->slotCounterReturn(5);
    QCOMPARE(setRow.row->form().outputvalue->value(), 5);
    QCOMPARE(setRow.row->lastOutputValue(), 5);
    QVERIFY(setRow.output.isEmpty());

    Rig incRow(hosted, 0, 0);
    // The steps Inc and Dec send the returned count, limited by the row's own maximum: 9 becomes
    // 3. The row is disabled here to show that a returned count is sent regardless of the enable
    // flag.
    incRow.row->slotRecallPreset(chainPreset({{"table", "Counter Dec"}, {"max", 3}, {"enable", 0}}), {});
    incRow.row->slotCounterReturn(2);
    incRow.row->slotCounterReturn(9);
    QCOMPARE(incRow.output, (QStringList{"cc Trevalon Share 1 7 2", "cc Trevalon Share 1 7 3"}));

    // A row whose table is no counter ignores the returned count.
    Rig curveRow(hosted, 0, 0);
    curveRow.row->slotRecallPreset(chainPreset(), {});
    curveRow.row->slotCounterReturn(2);
    QVERIFY(curveRow.output.isEmpty());
}

void tst_Modline::slewAndDelay()
{
    Rig rig(hosted, 0, 0);
    // The slew of 4 ms spreads the change over four steps, and the delay then holds back each step
    // by 100 ms on its own.
    rig.row->slotRecallPreset(chainPreset({{"slew", 4}, {"delay", 100}}), {});
    rig.row->slotTransformSource(8, 0, QStringLiteral("Pressure Live"));
    QVERIFY(rig.output.isEmpty());
    rig.clock.advance(10);   // the ramp 0 -> 8 in 4 ms: 2, 4, 6, 8
    QVERIFY(rig.output.isEmpty());
    // The time is now 110 ms. The steps made within the first 4 ms are due by 104 ms at the
    // latest, so all four have gone out in their order. The rig's clock is moved by hand, so the
    // test does not wait in real time.
    rig.clock.advance(100);
    const QString cc = QStringLiteral("cc Trevalon Share 1 7 %1");
    QCOMPARE(rig.output, (QStringList{cc.arg(2), cc.arg(4), cc.arg(6), cc.arg(8)}));

    // With slew and delay both 0 the value is sent within the call itself, without any movement of
    // the clock.
    Rig immediate(hosted, 0, 0);
    immediate.row->slotRecallPreset(chainPreset(), {});
    immediate.row->slotTransformSource(8, 0, QStringLiteral("Pressure Live"));
    QCOMPARE(immediate.output, (QStringList{cc.arg(8)}));
}

void tst_Modline::randomOnZero()
{
    Rig rig(hosted, 0, 0);
    rig.row->slotRecallPreset(chainPreset({{"table", "Random"}}), {});
    // The input is always 0, so without the reset the second pass would be dropped as a repeat.
    // With it, each pass must send a line, even if the same random number is drawn twice.
    for (int i = 0; i < 20; ++i) {
        rig.row->setLastValue(-1);
        rig.row->slotTransformSource(0, 0, QStringLiteral("Pressure Live"));
    }
    QCOMPARE(rig.output.size(), 20);
    for (const QString &line : std::as_const(rig.output)) {
        // The value is taken from the end of the line because the port name contains a space,
        // which would upset a count from the front.
        const int v = line.section(' ', -1).toInt();
        QVERIFY(v >= 0 && v <= 127);
    }
}

void tst_Modline::liveDisplaysCatchUpWhenShown()
{
    Rig rig(hosted, 0, 0);
    rig.row->slotRecallPreset(chainPreset({{"gain", 2.0}}), {});
    // While the window is hidden the values are kept in liveDisplays() and the spin boxes need not
    // be touched. With a gain of 2, the raw 30 gives 60 as both result and output.
    rig.row->slotTransformSource(30, 0, QStringLiteral("Pressure Live"));
    QCOMPARE(rig.row->liveDisplays().raw(), 30);
    QCOMPARE(rig.row->liveDisplays().result(), 60);
    QCOMPARE(rig.row->liveDisplays().output(), 60);
    rig.window->show();
    // Showing the window has to bring the kept values into the fields at once, with no new source
    // value. From then on each value goes straight to the visible fields, as the 31 below shows
    // with 62.
    QCOMPARE(rig.row->form().raw->value(), 30);
    QCOMPARE(rig.row->form().result->value(), 60);
    QCOMPARE(rig.row->form().outputvalue->value(), 60);
    rig.row->slotTransformSource(31, 0, QStringLiteral("Pressure Live"));
    QCOMPARE(rig.row->form().raw->value(), 31);
    QCOMPARE(rig.row->form().outputvalue->value(), 62);
}

void tst_Modline::popupListWidths_data()
{
    QTest::addColumn<QString>("name");
    // These are the eight combo boxes of the row. A new one must be added here to have its list
    // width checked.
    for (const char *name : {"initmode", "source", "table", "destination", "dest_mmcfunction", "dest_device",
                             "ledgreen", "ledred"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Every list menu opens at least as wide as its contents, up to 150 pixels. The lists are built
// when first opened (the port menu's then takes its icon size), and a list that exists when the
// row connects takes the widths at once.
void tst_Modline::popupListWidths()
{
    QFETCH(QString, name);
    Rig rig(hosted);
    auto *combo = rig.row->findChild<QComboBox *>(name);
    QVERIFY(combo);
    // The allowance of 35 pixels is added to the narrowest size of the combo box, and the sum is
    // capped at 150. A hint of 80 would give 115, and one of 130 would give 150.
    const int minimum = std::min(combo->minimumSizeHint().width() + 35, 150);
    // view() would create the list as a side effect, so its absence is checked with findChild
    // before the menu is opened.
    QVERIFY(!combo->findChild<QAbstractItemView *>());
    combo->showPopup();
    QCOMPARE(combo->view()->minimumWidth(), minimum);
    QCOMPARE(combo->view()->maximumWidth(), 150);
    if (name == QLatin1String("dest_device"))
        QCOMPARE(combo->view()->iconSize(), QSize(8, 8));
    combo->hidePopup();

    // As after the main window widened a refilled menu: the row's widths hold again.
    rig.row->slotDisconnectElements();
    combo->view()->setMinimumWidth(999);
    combo->view()->setMaximumWidth(999);
    rig.row->slotConnectElements();
    QCOMPARE(combo->view()->minimumWidth(), minimum);
    QCOMPARE(combo->view()->maximumWidth(), 150);
}

QTEST_MAIN(tst_Modline)
#include "tst_modline.moc"

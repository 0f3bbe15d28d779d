// The nav pad modline row: form, stores chosen by widget class, recall in both modes, destination
// section and port menu, removal and the standalone limit, and the nav chain.
#include "editors/livedisplays.h"
#include "editors/navmodline.h"
#include "focusorder.h"
#include "inspection.h"
#include "modlinetestrig.h"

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
using Rig = ModlineRig<NavModline>;

// ModlineRig is a template over the row type, and these two specialisations give it the menus of
// the nav row. They have to stand before the first use of the rig that would instantiate the
// general versions.
template<>
QStringList Rig::sourceList(EditorMode m)
{
    return NavSourceList(m);
}
template<>
QStringList Rig::tableList(EditorMode m)
{
    return NavTableList(m);
}

namespace {

constexpr EditorMode hosted = EditorMode::Hosted;
constexpr EditorMode standalone = EditorMode::Standalone;

// A hosted preset for nav modline 1 with a working chain: Nav Y, Linear, CC 7 on channel 1 to
// "Trevalon Share".
QVariantMap navPreset(const QVariantMap &overrides = {}, int modline = 1)
{
    // The modline number here counts from one, as the keys do, while Rig and slotTransformSource()
    // take a zero-based index. A rig made with index 1 therefore needs a preset built with 2.
    const QString prefix = QStringLiteral("nav_modline%1_").arg(modline);
    QVariantMap fields{{"enable", true},       {"source", "Nav Y"}, {"gain", 1.0},     {"offset", 0},
                       {"table", "Linear"},    {"min", 0},          {"max", 127},      {"slew", 0},
                       {"delay", 0},           {"destination", "CC"}, {"cc", 7},       {"channel", 1},
                       {"device", "Trevalon Share"}, {"initmode", "None"}, {"initvalue", 0}};
    for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
        fields.insert(it.key(), it.value());
    QVariantMap p;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        p.insert(prefix + it.key(), it.value());
    return p;
}

} // namespace

// Tests one nav row by itself, or several where rows influence each other. A row is driven through
// its form, slotRecallPreset() and slotTransformSource(); the rig's library records what it stores
// and output what it sends. Tests that need rows build their own, so nothing carries over.
class tst_NavModline : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void formWidgets_data();
    void formWidgets();
    void tabOrderAndTexts();
    void interfaceOrder();
    void enableStoresBoolean();
    void fieldStores_data();
    void fieldStores();
    void displayLinkIsExclusive();
    void displaysStoreNothing();
    void standaloneLimit();
    void destinationFields();
    void portMenuAddsNothing();
    void deviceRecall_data();
    void deviceRecall();
    void recallReadsEverythingInBothModes();
    void standaloneRecallAfterHostedStoresNothing();
    void removal();
    void chain_data();
    void chain();
    void initValueSkipsFilters();
    void slewSetsLastValue();
    void recallInitOnce();
};

void tst_NavModline::construction()
{
    QWidget window;
    NavModline row(&window, 5);
    QCOMPARE(row.objectName(), QString());
    QCOMPARE(row.size(), QSize(967, 42));
    // Index 5 is the last of the six rows. With the 47 pixels per row by which the nav window
    // grows, the first row stands at y 98 and this one at 98 + 5 * 47 = 333.
    QCOMPARE(row.pos(), QPoint(9, 333));
    QCOMPARE(row.form().instanceLabel->text(), QStringLiteral("6"));
    QCOMPARE(row.form().raw->value(), 0);
    QCOMPARE(row.hardwareRevision(), 3);
    QVERIFY(row.form().enable->styleSheet().contains(QLatin1String("modline_enable6")));
    QCOMPARE(row.parameterKey(QStringLiteral("enable")), QStringLiteral("nav_modline6_enable"));
    QCOMPARE(row.form().dest_device->itemText(1), QStringLiteral("TVCOM Port 1"));
    QCOMPARE(row.form().table->itemText(5), QStringLiteral("Custom"));
    QCOMPARE(row.form().destination->itemText(6), QStringLiteral("OSC"));
    QVERIFY(!row.isEnabledCopy());
}

void tst_NavModline::formWidgets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    auto row = [](const char *name, QRect g) { QTest::newRow(name) << QString::fromLatin1(name) << g; };
    row("enable", {4, 16, 20, 25});
    row("initmode", {27, 18, 41, 18});
    row("label_13", {28, 1, 39, 16});
    row("initvalue", {70, 18, 22, 18});
    row("source", {99, 18, 97, 18});
    row("raw", {203, 18, 27, 18});
    row("gain", {245, 18, 29, 18});
    row("label_37", {281, 1, 40, 16});
    row("result", {329, 18, 28, 18});
    row("table", {367, 18, 60, 18});
    row("label_42", {492, 1, 37, 16});
    row("delay", {528, 18, 30, 18});
    row("outputvalue", {571, 18, 27, 18});
    row("destination", {610, 18, 77, 18});
    row("dest_b1", {691, 18, 30, 18});
    row("dest_label_b1", {688, 1, 36, 16});
    row("dest_b2", {724, 18, 30, 18});
    // dest_b2 and dest_mmcfunction start at the same point, and dest_device and dest_oscroute
    // share one rectangle, so the chosen destination has to decide which of a pair shows.
    row("dest_mmcfunction", {724, 18, 64, 18});
    row("dest_b3", {756, 18, 30, 18});
    row("dest_device", {791, 18, 116, 18});
    row("dest_oscroute", {791, 18, 116, 18});
    row("label_4", {914, 0, 20, 42});
    row("hide_border_bleed", {916, 0, 10, 42});
    row("modlinedisplayenable", {942, 19, 17, 17});
    row("label_48", {942, 2, 16, 16});
    // This label and instanceLabel lie outside the 967 by 42 row, the first past its right edge
    // and the second below it, so they are clipped away.
    row("label_47", {1028, 0, 80, 16});
    row("instanceLabel", {10, 42, 18, 18});
}

void tst_NavModline::formWidgets()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    NavModline row(nullptr, 0);
    auto *w = row.findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->geometry(), geometry);
}

void tst_NavModline::tabOrderAndTexts()
{
    NavModline row(nullptr, 0);
    const NavModlineForm &f = row.form();
    const QList<QWidget *> order{f.enable, f.initmode, f.initvalue, f.source, f.raw, f.gain, f.offset, f.result,
                                 f.table, f.min, f.max, f.slew, f.delay, f.outputvalue, f.destination,
                                 f.modlinedisplayenable};
    // The expected order goes through tabbable() because the list also holds raw, which refuses
    // focus as checked below.
    QCOMPARE(focusSequence(order), tabbable(order));
    QCOMPARE(f.dest_b1->toolTip(), QStringLiteral("Sets the device ID for the receiving MMC device."));
    QCOMPARE(f.label_47->text(), QStringLiteral("Red LED"));
    QVERIFY(!f.label_48->pixmap().isNull());
    QVERIFY(f.raw->isReadOnly());
    QCOMPARE(f.raw->focusPolicy(), Qt::NoFocus);
    QCOMPARE(f.dest_b3->maximum(), 16);
    QCOMPARE(f.offset->minimum(), -999);
}

// The lists must be equal, so a method cannot be added, dropped, renamed or moved in NavModline
// without a matching change here.
void tst_NavModline::interfaceOrder()
{
    const QStringList expected{
        "signalStoreValue", "signalCheckSavedState", "signalModlineEnabled", "signalSetSource",
        "hosted_signalSendModlineOutput", "hosted_signalSendParamDisplayOutput", "hosted_signalNoteSet",
        "hosted_signalNoteLive", "hosted_signalCC", "hosted_signalBank", "hosted_signalOSC",
        "hosted_signalProgram", "hosted_signalPitchBend", "hosted_signalMMC", "hosted_signalAftertouch",
        "hosted_signalPolyAftertouch", "hosted_signalYIncSet", "hosted_signalXIncSet", "hosted_signalCounter",
        "hosted_signalStoreToggleState", "signalFixDropDownWidth", "slotConnectElements",
        "slotDisconnectElements", "slotValueChanged", "slotRecallPreset", "slotTestValues",
        "slotRecallDestinationMenu", "slotDeleteModline", "slotDisableModline", "slotSetMode",
        "slotPopulateMenus", "slotTransformSource", "slotSetTransformValues", "slotStreamSourceData",
        "slotTable", "slotCounterReturn", "slotMinMax", "slotSmooth", "slotSmoothReturn", "slotDelay",
        "slotDelayReturn", "slotOutputRoutine", "hosted_slotOutputMidi", "hosted_slotPopulateDeviceMenu",
        "slotDisplayVars", "slotStateRecallToggle"};
    QCOMPARE(declaredMethodNames(NavModline::staticMetaObject), expected);
}

void tst_NavModline::enableStoresBoolean()
{
    Rig rig(standalone, 2);
    QTest::mouseClick(rig.row->form().enable, Qt::LeftButton);
    QCOMPARE(rig.library.stores.size(), 1);
    QCOMPARE(rig.library.stores[0].first, QStringLiteral("nav_modline3_enable"));
    QCOMPARE(rig.library.stores[0].second.typeId(), int(QMetaType::Bool));
    QCOMPARE(rig.library.stores[0].second, QVariant(true));
    // The order matters: the value is stored first, then the warning is raised, and the
    // saved-state check comes last, when the new value is already in place.
    QCOMPARE(rig.library.events,
             (QStringList{"store nav_modline3_enable", "warning nav_modline3_enable", "check"}));
}

// Which key and value type each edit stores, by mode: the widgets are chosen by class and name,
// so the init fields store only in hosted mode while the delay stores in both.
void tst_NavModline::fieldStores_data()
{
    QTest::addColumn<EditorMode>("mode");
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    const QVariant none;
    // Adds the same case for both modes. The types of the literals count: 300 arrives as an int
    // and 2.5 as a double, and fieldStores compares the type ids too.
    auto both = [](const char *name, const char *widget, const QVariant &input, const char *key,
                   const QVariant &stored) {
        QTest::newRow(qPrintable(QStringLiteral("hosted %1").arg(QLatin1String(name))))
            << hosted << widget << input << key << stored;
        QTest::newRow(qPrintable(QStringLiteral("standalone %1").arg(QLatin1String(name))))
            << standalone << widget << input << key << stored;
    };
    // The init fields need separate rows for each mode, because the edit that stores in hosted
    // mode must leave no trace in standalone. An empty key stands for "stores nothing".
    QTest::newRow("hosted initmode") << hosted << "initmode" << QVariant("Always") << "initmode"
                                     << QVariant("Always");
    QTest::newRow("standalone initmode") << standalone << "initmode" << QVariant("Always") << "" << none;
    QTest::newRow("hosted initvalue") << hosted << "initvalue" << QVariant(42) << "initvalue" << QVariant(42);
    QTest::newRow("standalone initvalue") << standalone << "initvalue" << QVariant(42) << "" << none;
    both("delay", "delay", 300, "delay", 300);
    both("source", "source", "Pedal", "source", "Pedal");
    both("gain", "gain", 2.5, "gain", 2.5);
    both("offset", "offset", -3, "offset", -3);
    both("table", "table", "Sine", "table", "Sine");
    both("min", "min", 5, "min", 5);
    both("max", "max", 99, "max", 99);
    both("slew", "slew", 250, "slew", 250);
    both("destination", "destination", "Program", "destination", "Program");
    both("device", "dest_device", "Trevalon CV Out", "device", "Trevalon CV Out");
    both("mmc function", "dest_mmcfunction", "Rewind", "mmcfunction", "Rewind");
    QTest::newRow("hosted osc route") << hosted << "dest_oscroute" << QVariant("/n1") << "oscroute"
                                      << QVariant("/n1");
    both("display link", "modlinedisplayenable", true, "displaylinked", true);
    both("raw display", "raw", 12, "", none);
    both("result display", "result", 12, "", none);
}

void tst_NavModline::fieldStores()
{
    QFETCH(EditorMode, mode);
    QFETCH(QString, widget);
    QFETCH(QVariant, input);
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    Rig rig(mode, 1);
    QComboBox *device = rig.row->form().dest_device;
    // A combo box cannot select text it does not hold, so the item is added when missing. Clearing
    // the library afterwards leaves just the edit itself to be recorded.
    if (device->findText(QStringLiteral("Trevalon CV Out")) < 0)
        device->addItem(QStringLiteral("Trevalon CV Out"));
    rig.library.clear();
    QWidget *w = rig.row->findChild<QWidget *>(widget);
    QVERIFY(w);
    editWidget(w, input);
    // The check is on events rather than stores, so that a stray warning or saved-state check
    // fails as well.
    if (key.isEmpty()) {
        QVERIFY2(rig.library.events.isEmpty(), qPrintable(rig.library.events.join(", ")));
        return;
    }
    QVERIFY(!rig.library.stores.isEmpty());
    // Just the last store is compared, which allows an edit to store more than once. The type ids
    // are needed because QVariant treats an int and a double of equal value as equal.
    const auto last = rig.library.stores.last();
    QCOMPARE(last.first, QStringLiteral("nav_modline2_") + key);
    QCOMPARE(last.second, stored);
    QCOMPARE(last.second.typeId(), stored.typeId());
    QCOMPARE(rig.library.events.last(), QStringLiteral("check"));
}

// The group plays the part of the one NavKey keeps for its rows' buttons. Checking row 0 makes the
// exclusive group uncheck row 2, and both changes are stored: without the second store the preset
// would keep two linked rows.
void tst_NavModline::displayLinkIsExclusive()
{
    ModlineRowSet<NavModline> set(3, [](QWidget *window, int i) { return new NavModline(window, i); });
    PresetLibraryStub &library = set.library;
    const QList<NavModline *> &rows = set.rows;
    QButtonGroup group;
    for (int i = 0; i < 3; ++i)
        group.addButton(rows[i]->displayLinkButton(), i);
    rows[2]->displayLinkButton()->setChecked(true);
    library.clear();
    rows[0]->displayLinkButton()->setChecked(true);
    QCOMPARE(library.stores.size(), 2);
    QVERIFY(library.stores.contains({"nav_modline1_displaylinked", true}));
    QVERIFY(library.stores.contains({"nav_modline3_displaylinked", false}));
}

void tst_NavModline::displaysStoreNothing()
{
    Rig rig(hosted, 0);
    rig.row->form().outputvalue->setValue(55);
    rig.row->form().raw->setValue(12);
    rig.row->form().result->setValue(13);
    QVERIFY(rig.library.events.isEmpty());
}

// Past the standalone limit the click still goes through the usual store and warning, then the
// library answers by disabling the row, which stores false. The two checks at the end fit a change
// nested inside the click: one for the inner store and one for the click itself.
void tst_NavModline::standaloneLimit()
{
    Rig rig(standalone, 3);
    rig.library.enableOthers(50);
    QTest::mouseClick(rig.row->form().enable, Qt::LeftButton);
    QCOMPARE(rig.library.events,
             (QStringList{"store nav_modline4_enable", "warning nav_modline4_enable",
                          "disable nav_modline4_enable", "store nav_modline4_enable", "check", "check"}));
    QVERIFY(!rig.row->form().enable->isChecked());
    QCOMPARE(rig.library.stores.last().second, QVariant(false));
}

void tst_NavModline::destinationFields()
{
    Rig rig(hosted, 0);
    // isVisible() is true only when the ancestors are shown too, so the window has to be up before
    // the destination fields are tested.
    rig.window->show();
    // Starting from "None" makes the switch to "CC" a real change, without which the combo box
    // would emit nothing. The note and velocity differ from the values set later for the same
    // reason.
    rig.row->slotRecallPreset(navPreset({{"destination", "None"}, {"note", 64}, {"velocity", 100}}), {});
    const NavModlineForm &f = rig.row->form();
    f.destination->setCurrentText(QStringLiteral("CC"));
    QCOMPARE(rig.library.stores.last(), (QPair<QString, QVariant>{"nav_modline1_destination", "CC"}));
    QVERIFY(f.dest_b2->isVisible());
    QCOMPARE(f.dest_label_b2->text(), QStringLiteral("CC"));
    QVERIFY(f.dest_b3->isVisible());
    QVERIFY(f.dest_device->isVisible());
    QCOMPARE(f.dest_label_port->text(), QStringLiteral("Output Port"));
    QVERIFY(!f.dest_b1->isVisible());

    f.destination->setCurrentText(QStringLiteral("Poly Aftertouch"));
    rig.library.clear();
    // dest_b2 serves several destinations and the current one decides the key: the same spin box
    // stores a note under Poly Aftertouch and a velocity under Note Set.
    f.dest_b2->setValue(61);
    QCOMPARE(rig.library.stores, (QList<QPair<QString, QVariant>>{{"nav_modline1_note", 61}}));
    f.destination->setCurrentText(QStringLiteral("Note Set"));
    rig.library.clear();
    f.dest_b2->setValue(99);
    QCOMPARE(rig.library.stores, (QList<QPair<QString, QVariant>>{{"nav_modline1_velocity", 99}}));

    f.destination->setCurrentText(QStringLiteral("Bank"));
    QCOMPARE(f.dest_b2->toolTip(),
             QStringLiteral("The bank's most significant value to send (modline value is sent as the least "
                            "significant value)"));
    f.destination->setCurrentText(QStringLiteral("OSC"));
    QVERIFY(f.dest_oscroute->isVisible());
    QCOMPARE(f.dest_label_port->text(), QStringLiteral("Output Prefix"));
    rig.library.clear();
    f.dest_oscroute->setFocus();
    QTest::keyClicks(f.dest_oscroute, QStringLiteral("/n"));
    QCOMPARE(rig.library.stores.last(), (QPair<QString, QVariant>{"nav_modline1_oscroute", "/n"}));

    // Leaving Note Live with a negative transposition stores no nameless key.
    rig.row->slotRecallPreset(navPreset({{"destination", "Note Live"}, {"transpose", -7}}), {});
    rig.library.clear();
    f.destination->setCurrentText(QStringLiteral("Program"));
    // One store and no more: refitting the shared fields for Program may change their values, but
    // that must not count as an edit.
    QCOMPARE(rig.library.stores, (QList<QPair<QString, QVariant>>{{"nav_modline1_destination", "Program"}}));
}

void tst_NavModline::portMenuAddsNothing()
{
    Rig rig(hosted, 0);
    // The menu is ordered by the number given with each port and then by name, so A comes before B
    // at 2. The long name at 0 is cut to 25 characters. Refilling may change the current item,
    // which must not store a device.
    rig.setPorts({{"B", 2}, {"A", 2}, {"Z", 1}, {"Trevalon Share", 3}, {"A port with a name of thirty", 0}});
    QCOMPARE(itemTexts(rig.row->form().dest_device), (QStringList{"A port with a name of thi", "Z", "A", "B", "Trevalon Share"}));
    QVERIFY(rig.library.stores.isEmpty());
}

void tst_NavModline::deviceRecall_data()
{
    QTest::addColumn<EditorMode>("mode");
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    // The expected index refers to the menus filled in deviceRecall: USB, TRS and CV in
    // standalone; Share, Expander, TRS and Synth when hosted. A stored port that the menu lacks is
    // mapped to another, so "TVCOM Port 2" and "Trevalon Share" both land on TRS, index 1.
    QTest::newRow("standalone TVCOM 2") << standalone << 3 << "TVCOM Port 2" << 1;
    QTest::newRow("standalone share") << standalone << 3 << "Trevalon Share" << 1;
    QTest::newRow("standalone USB") << standalone << 3 << "Trevalon USB MIDI" << 0;
    QTest::newRow("standalone CV") << standalone << 3 << "Trevalon CV Out" << 2;
    // Here the revision decides, although both names are in the menu: on 3 the stored expander
    // becomes TRS at index 2, and on 2 the stored TRS becomes the expander at index 1.
    QTest::newRow("hosted expander on rev 3") << hosted << 3 << "Trevalon Expander" << 2;
    QTest::newRow("hosted TRS on rev 2") << hosted << 2 << "Trevalon TRS MIDI Out" << 1;
    QTest::newRow("hosted TVCOM") << hosted << 3 << "TVCOM Port 1" << 0;
    QTest::newRow("hosted unknown keeps") << hosted << 3 << "Gone" << 3;
}

void tst_NavModline::deviceRecall()
{
    QFETCH(EditorMode, mode);
    QFETCH(int, revision);
    QFETCH(QString, stored);
    QFETCH(int, index);
    Rig rig(mode, 0);
    rig.row->setHardwareRevision(revision);
    if (mode == hosted)
        rig.setPorts({{"Trevalon Share", 0}, {"Trevalon Expander", 1}, {"Trevalon TRS MIDI Out", 2}, {"Synth", 3}});
    else
        rig.setPorts({{"Trevalon USB MIDI", 0}, {"Trevalon TRS MIDI Out", 1}, {"Trevalon CV Out", 2}});
    // Hosted cases start on Synth, which the unknown "Gone" must leave selected and the other
    // stored names must move away from.
    rig.row->form().dest_device->setCurrentIndex(mode == hosted ? 3 : 0);
    rig.row->slotRecallPreset(navPreset({{"device", stored}}), {});
    QCOMPARE(rig.row->form().dest_device->currentIndex(), index);
}

void tst_NavModline::recallReadsEverythingInBothModes()
{
    for (EditorMode mode : {hosted, standalone}) {
        Rig rig(mode, 1);
        QSignalSpy checks(rig.row, &NavModline::signalCheckSavedState);
        // The offset of 1e9 is held to the field's limit of 999, and the text "x" converts to a
        // gain of 0. The init fields are read in standalone as well, even though editing them
        // there stores nothing.
        rig.row->slotRecallPreset(navPreset({{"initvalue", 40}, {"delay", 300}, {"initmode", "Always"},
                                             {"table", "Sine"}, {"offset", 1e9}, {"gain", "x"}},
                                            2),
                                  {});
        const NavModlineForm &f = rig.row->form();
        QCOMPARE(f.initvalue->value(), 40);
        QCOMPARE(f.delay->value(), 300);
        QCOMPARE(f.initmode->currentText(), QStringLiteral("Always"));
        QCOMPARE(f.offset->value(), 999);
        QCOMPARE(f.gain->value(), 0.0);
        QVERIFY(rig.library.stores.isEmpty());
        QCOMPARE(checks.count(), 0);
        // A standalone preset lacks the hosted-only keys: the widgets read 0 and no item.
        rig.row->slotRecallPreset({{"nav_modline2_enable", true}}, {});
        QCOMPARE(f.initvalue->value(), 0);
        QCOMPARE(f.initmode->currentIndex(), -1);
        QCOMPARE(f.table->currentIndex(), -1);
        QVERIFY(rig.library.stores.isEmpty());
    }
}

void tst_NavModline::standaloneRecallAfterHostedStoresNothing()
{
    Rig rig(hosted, 0);
    // The hosted recall comes first so that the row has worked in hosted mode before the switch.
    // 77 differs from 5 and makes the init field change; a connection left over from hosted mode
    // would then store it.
    rig.row->slotRecallPreset(navPreset({{"initvalue", 5}}), {});
    rig.setMode(standalone);
    rig.library.clear();
    rig.row->slotRecallPreset(navPreset({{"initvalue", 77}}), {});
    QVERIFY(rig.library.events.isEmpty());
}

void tst_NavModline::removal()
{
    ModlineRowSet<NavModline> set(6, [](QWidget *window, int i) { return new NavModline(window, i); });
    PresetLibraryStub &library = set.library;
    const QList<NavModline *> &rows = set.rows;
    for (int i = 0; i < 6; ++i)
        rows[i]->slotRecallPreset(navPreset({}, i + 1), {});
    library.clear();
    // The call goes to every row, and each compares the one-based number with its own. Number 2
    // has no effect even on the second row, in line with NavKey's floor of two rows.
    for (NavModline *row : rows)
        row->slotDeleteModline(2, false);
    QVERIFY(library.events.isEmpty());
    for (NavModline *row : rows)
        row->slotDeleteModline(4, false);
    QCOMPARE(library.events, (QStringList{"store nav_modline4_enable", "check"}));
    QCOMPARE(library.stores[0].second, QVariant(false));
    QVERIFY(!rows[3]->form().enable->isChecked());
    QVERIFY(rows[4]->form().enable->isChecked());

    // In hosted mode a removed row stops playing at once.
    Rig rig(hosted, 3);
    rig.row->slotRecallPreset(navPreset({}, 4), {});
    rig.row->slotTransformSource(10, 3, QStringLiteral("Nav Y"));
    QCOMPARE(rig.output, (QStringList{"cc Trevalon Share 1 7 10"}));
    rig.row->slotDeleteModline(4, false);
    // 11 is used because a second 10 would be dropped as a repeat, and the test would pass without
    // the row having been disabled.
    rig.row->slotTransformSource(11, 3, QStringLiteral("Nav Y"));
    QCOMPARE(rig.output.size(), 1);
}

// Inputs: (value, source) pairs for modline index 0.
void tst_NavModline::chain_data()
{
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QStringList>("expected");
    const QString cc = QStringLiteral("cc Trevalon Share 1 7 %1");
    QTest::newRow("Nav Y drops repeats") << QVariantMap{} << QList<int>{10, 10, 11} << QStringList{cc.arg(10), cc.arg(11)};
    // "Nav Y" drops a value equal to the last one, but for this source the same value twice must
    // go out twice.
    QTest::newRow("Nav N Trig passes repeats") << QVariantMap{{"source", "Nav N Trig"}} << QList<int>{10, 10}
                                               << QStringList{cc.arg(10), cc.arg(10)};
    // 11 * 0.5 + 3 is 8.5 and comes out as 8: the fraction is dropped.
    QTest::newRow("gain and offset") << QVariantMap{{"gain", 0.5}, {"offset", 3}} << QList<int>{11}
                                     << QStringList{cc.arg(8)};
    QTest::newRow("negative result takes 0") << QVariantMap{{"gain", -1.0}} << QList<int>{5}
                                             << QStringList{cc.arg(0)};
    // The table flips on a rise from 0: the first 100 gives 127, the second 100 and the 0 give
    // nothing, and 50 flips back to 0. This source lets repeats through, so the table itself has
    // to ignore the held value.
    QTest::newRow("toggle") << QVariantMap{{"table", "Toggle"}, {"source", "Nav N Trig"}}
                            << QList<int>{0, 100, 100, 0, 50} << QStringList{cc.arg(127), cc.arg(0)};
    QTest::newRow("min max") << QVariantMap{{"min", 10}, {"max", 100}} << QList<int>{5} << QStringList{cc.arg(10)};
    // With the minimum above the maximum neither limit is applied, and 5 stays 5.
    QTest::newRow("min above max") << QVariantMap{{"min", 100}, {"max", 10}} << QList<int>{5}
                                   << QStringList{cc.arg(5)};
    QTest::newRow("curve") << QVariantMap{{"table", "Exponential"}} << QList<int>{47} << QStringList{cc.arg(81)};
    QTest::newRow("no curve passes") << QVariantMap{{"table", "Counter Inc"}} << QList<int>{47}
                                     << QStringList{cc.arg(47)};
    // 120 + 12 is held to 127, and 30 + 12 gives 42. Each record carries the previous note before
    // the new one, -1 at first and then 127, so the receiver can tell which note came before.
    QTest::newRow("note live transpose")
        << QVariantMap{{"destination", "Note Live"}, {"transpose", 12}, {"velocity", 80}} << QList<int>{120, 30}
        << QStringList{"noteLive Trevalon Share 1 -1 127 80", "noteLive Trevalon Share 1 127 42 80"};
    QTest::newRow("mmc at 0") << QVariantMap{{"destination", "MMC"}, {"mmcid", 3}, {"mmcfunction", "Stop"}}
                              << QList<int>{0, 1} << QStringList{"mmc Trevalon Share 3 Stop"};
    // A value of 0 is sent as velocity 0 in place of the preset's 90, which in MIDI ends the note.
    QTest::newRow("note set velocity 0")
        << QVariantMap{{"destination", "Note Set"}, {"note", 50}, {"velocity", 90}} << QList<int>{0}
        << QStringList{"noteSet Trevalon Share 1 50 0"};
    QTest::newRow("osc") << QVariantMap{{"destination", "OSC"}, {"oscroute", "/nav"}} << QList<int>{9}
                         << QStringList{"osc /nav 9"};
    QTest::newRow("y inc set") << QVariantMap{{"destination", "Y Inc Set"}} << QList<int>{9}
                               << QStringList{"yIncSet 9"};
    QTest::newRow("x inc set") << QVariantMap{{"destination", "X Inc Set"}} << QList<int>{9}
                               << QStringList{"xIncSet 9"};
    QTest::newRow("display link") << QVariantMap{{"displaylinked", true}} << QList<int>{9}
                                  << QStringList{cc.arg(9), "display 0 9"};
    QTest::newRow("disabled") << QVariantMap{{"enable", false}} << QList<int>{9} << QStringList{};
}

void tst_NavModline::chain()
{
    QFETCH(QVariantMap, fields);
    QFETCH(QList<int>, values);
    QFETCH(QStringList, expected);
    Rig rig(hosted, 0);
    QSignalSpy modlineOutput(rig.row, &NavModline::hosted_signalSendModlineOutput);
    rig.row->slotRecallPreset(navPreset(fields), {});
    // The fallback must match the default source in navPreset(), or the cases that name no source
    // would be fed under the wrong one and send nothing.
    const QString source = fields.value(QStringLiteral("source"), QStringLiteral("Nav Y")).toString();
    for (int v : values)
        rig.row->slotTransformSource(v, 0, source);
    QCOMPARE(rig.output, expected);
    QCOMPARE(modlineOutput.count(), 0);
    // Values of another modline or another source never enter.
    rig.output.clear();
    rig.row->slotTransformSource(99, 1, source);
    // This source begins with "Nav Y", so matching by prefix would let it in. 99 and 98 differ
    // from the values sent before, so the repeat filter cannot be what stops them.
    rig.row->slotTransformSource(98, 0, QStringLiteral("Nav Y Decade"));
    QVERIFY(rig.output.isEmpty());
}

void tst_NavModline::initValueSkipsFilters()
{
    Rig rig(hosted, 2);
    rig.row->slotRecallPreset(navPreset({{"enable", false}, {"gain", 2.0}}, 3), {});
    // The row is disabled and has index 2, not 7, yet "Init" reaches the displays: 20 raw, and 40
    // after the gain of 2. Being disabled still stops the output, so nothing is sent.
    rig.row->slotTransformSource(20, 7, QStringLiteral("Init"));
    QCOMPARE(rig.row->liveDisplays().raw(), 20);
    QCOMPARE(rig.row->liveDisplays().result(), 40);
    QVERIFY(rig.output.isEmpty());
    // Editing the init value sends it through, enabled or not.
    rig.row->slotRecallPreset(navPreset({}, 3), {});
    rig.row->form().initvalue->setValue(33);
    QCOMPARE(rig.output, (QStringList{"cc Trevalon Share 1 7 33"}));
    // The init value leaves the last value at -1, so it does not count as a source value when
    // repeats are filtered.
    QCOMPARE(rig.row->lastValue(), -1);
}

void tst_NavModline::slewSetsLastValue()
{
    Rig rig(hosted, 0);
    // The value is clamped before it is remembered: 10 is raised to the minimum of 20, and
    // lastValue() becomes 20 before the clock has moved.
    rig.row->slotRecallPreset(navPreset({{"slew", 5}, {"min", 20}}), {});
    rig.row->slotTransformSource(10, 0, QStringLiteral("Nav Y"));
    QCOMPARE(rig.row->lastValue(), 20);   // the clamped value
    rig.clock.advance(10);
    QCOMPARE(rig.output.last(), QStringLiteral("cc Trevalon Share 1 7 20"));
    const int sent = int(rig.output.size());
    // 20 is new from the source but equals the remembered value, so it is dropped. Advancing the
    // clock gives a pending slew step the chance to send before the count is compared.
    rig.row->slotTransformSource(20, 0, QStringLiteral("Nav Y"));
    rig.clock.advance(10);
    QCOMPARE(int(rig.output.size()), sent);
}

void tst_NavModline::recallInitOnce()
{
    Rig rig(hosted, 0);
    const QVariantMap once = navPreset({{"initmode", "Once"}, {"initvalue", 64}});
    rig.row->slotRecallPreset(once, {});
    QCOMPARE(rig.output.count(QStringLiteral("cc Trevalon Share 1 7 64")), 1);
    rig.output.clear();
    // The first recall sent 64 and set the row's init-once flag; the second finds the flag set and
    // stays silent. NavKey saves and restores this flag per preset name, as its liveState test
    // shows.
    rig.row->slotRecallPreset(once, {});
    QVERIFY(rig.output.isEmpty());
    QVERIFY(rig.row->initOnceDone());
}

QTEST_MAIN(tst_NavModline)
#include "tst_navmodline.moc"

// Conversion of one preset of the previous editor generation into a preset of the current mode.
#include "library/importoldpresethandler.h"
#include "library/presetinterface.h"
#include "library/presetschema.h"
#include "tests/library/libraryfixture.h"

#include <QtTest>

// Feeds hand-built maps of old parameter names through the import handler and compares the new
// preset keys, first helper by helper, then for whole conversions. init builds a fresh home, store
// and handler before each test function and data row, so a row may write into the handler's public
// maps without touching the next. convert sets the mode, hands over the old map and returns the
// result; fixturePreset supplies the shared input. The helper rules return in the whole
// conversions: a missing text becomes two spaces, a missing counter takes a fallback chosen by its
// name, and a parameter the destination does not use keeps its default.
class tst_OldPresetConversion : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listToText_data();
    void listToText();
    void listToInteger_data();
    void listToInteger();
    void tableNames_data();
    void tableNames();
    void destinationParameters_data();
    void destinationParameters();
    void convertsAPreset_data();
    void convertsAPreset();
    void navModlineMode_data();
    void navModlineMode();
    void emptyPresetTakesFallbacks();
    void progressLabelShowsTheNameShortAndAsText_data();
    void progressLabelShowsTheNameShortAndAsText();
    void standaloneReadsNoHostedParameters();
    void leftoverDefaultsAreNormalisedAway();

private:
    // Returns the map as slotConvertPreset leaves it. Device translation and the removal of
    // surplus keys belong to slotNormalizePresetMap, which leftoverDefaultsAreNormalisedAway calls
    // separately.
    PresetMap convert(const QString &mode, const QVariantMap &old);

    // Declared from the base upwards: the handler is built on the store's raw pointer, so it has
    // to go before the store, and the home goes last.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<PresetInterface> m_store;
    std::unique_ptr<ImportOldPresetHandler> m_handler;
};

namespace {

// pad(1, "Prefix::Prefix_Name") gives Main_Pad_1::Prefix::Prefix_Name. Pads 1 to 10 become the
// keys of the same number; pad 11 is the nav pad.
QString pad(int n, const char *rest)
{
    return QStringLiteral("Main_Pad_%1::%2").arg(n).arg(QLatin1String(rest));
}

// modline(1, 2, "On") gives Main_Pad_1::Modulation::Modline_2::On. An empty field leaves the bare
// prefix with its closing colons, which destinationParameters relies on.
QString modline(int n, int m, const char *field)
{
    return QStringLiteral("Main_Pad_%1::Modulation::Modline_%2::%3").arg(n).arg(m).arg(QLatin1String(field));
}

// One old preset exercising every kind of reading.
QVariantMap fixturePreset()
{
    // Several values are decoys that must not reach the result. Modline 1 is Note Live but carries
    // Note_Number 70, modline 4 is MMC but carries Control_Channel 9, and modline 5 is Poly
    // Aftertouch but carries Note_Velocity 11. The expected values there are the defaults 60, 1
    // and 127.
    QVariantMap old;
    // Old values are lists even when there is a single one. An empty list is stored as a present
    // name without a value, which is a different case from a name that is absent; modline 6 and
    // pad 3 need the former, modline 3 the latter.
    const auto set = [&old](const QString &name, const QVariantList &values) { old.insert(name, values); };
    set(QStringLiteral("Main_Preset_Display::Scene_Abbrev::Scene_Name"), {QStringLiteral("SCN1")});
    set(pad(1, "Modulation::Key_Name::Key_Name"), {QStringLiteral("Kick"), QStringLiteral("Drum")});
    set(pad(1, "Prefix::Prefix_Name"), {QStringLiteral("K")});
    set(pad(1, "Modulation::Display_Mode::Display_Mode"), {QStringLiteral("Always")});
    set(pad(1, "Modulation::Wrap"), {0});
    set(pad(1, "Modulation::Min"), {5});
    set(pad(1, "Modulation::Max"), {100});
    // Modline 1: a "Note Live" line.
    set(modline(1, 1, "On"), {1});
    set(modline(1, 1, "Source"), {QStringLiteral("Foot On")});
    set(modline(1, 1, "Gain"), {2.5});
    set(modline(1, 1, "Offset"), {3});
    set(modline(1, 1, "Table"), {QStringLiteral("3 Cos")});
    set(modline(1, 1, "Min"), {10});
    set(modline(1, 1, "Max"), {90});
    set(modline(1, 1, "Slew"), {4});
    set(modline(1, 1, "Destination"), {QStringLiteral("Note Live")});
    set(modline(1, 1, "Note_Number"), {70});
    set(modline(1, 1, "Note_Live_Velocity"), {99});
    set(modline(1, 1, "Note_Live_Channel"), {5});
    set(modline(1, 1, "Note_Live_Device"), {QStringLiteral("TVCOM Port 1")});
    set(modline(1, 1, "Init_Logic"), {QStringLiteral("Preset")});
    set(modline(1, 1, "Init"), {7});
    set(modline(1, 1, "LED_Menu_Green"), {QStringLiteral("True")});
    set(modline(1, 1, "Radio_Button"), {1});
    set(modline(1, 1, "OSC_Route"), {QStringLiteral("/a"), QStringLiteral("b")});
    // Modline 2: a destination the new editor does not have.
    set(modline(1, 2, "On"), {1});
    set(modline(1, 2, "Destination"), {QStringLiteral("HUI")});
    set(modline(1, 2, "Table"), {QStringLiteral("Toggle 127")});
    // Modline 3: nothing at all (fallbacks).
    // Modline 4: MMC.
    set(modline(1, 4, "Destination"), {QStringLiteral("MMC")});
    set(modline(1, 4, "MMC_Device"), {QStringLiteral("Trevalon Expander")});
    set(modline(1, 4, "MMC_Function"), {QStringLiteral("Play")});
    set(modline(1, 4, "MMC_Device_ID"), {3});
    set(modline(1, 4, "Control_Channel"), {9});
    // Modline 5: poly aftertouch.
    set(modline(1, 5, "Destination"), {QStringLiteral("Poly Aftertouch")});
    set(modline(1, 5, "Poly_Note"), {64});
    set(modline(1, 5, "Poly_Channel"), {3});
    set(modline(1, 5, "Poly_Device"), {QStringLiteral("Trevalon Share")});
    set(modline(1, 5, "Note_Velocity"), {11});
    // Modline 6: CC with a number that is no number.
    set(modline(1, 6, "Destination"), {QStringLiteral("CC")});
    set(modline(1, 6, "Control_Number"), {QStringLiteral("abc")});
    set(modline(1, 6, "Control_Channel"), {2});
    set(modline(1, 6, "Control_Device"), {QStringLiteral("Some Synth")});
    set(modline(1, 6, "Gain"), {});
    // Pad 2 modline 1 plays a note; pad 10 has a name of its own.
    set(modline(2, 1, "Destination"), {QStringLiteral("Note Set")});
    set(modline(2, 1, "Note_Number"), {40});
    set(modline(2, 1, "Note_Velocity"), {80});
    set(modline(2, 1, "Note_Channel"), {16});
    set(modline(2, 1, "Note_Device"), {QStringLiteral("TVCOM Port 1")});
    set(pad(10, "Modulation::Key_Name::Key_Name"), {QStringLiteral("Ten")});
    // Pad 3 modline 1 plays a note whose lists are empty.
    set(modline(3, 1, "Destination"), {QStringLiteral("Note Set")});
    set(modline(3, 1, "Note_Number"), {});
    set(modline(3, 1, "Note_Velocity"), {});
    set(modline(3, 1, "Note_Channel"), {});
    // The nav pad.
    set(pad(11, "Modulation::Key_Name::Key_Name"), {QStringLiteral("Nav")});
    set(pad(11, "Modulation::Wrap_Y"), {0});
    set(pad(11, "Modulation::Min_Y"), {2});
    set(pad(11, "Modulation::Max_Y[1]"), {50});
    set(pad(11, "Modulation::Wrap"), {1});
    set(pad(11, "Modulation::Nav_Modline_Mode"), {0});
    set(pad(11, "Modulation::Nav_Pgm_Change_Mode"), {1});
    set(modline(11, 1, "Destination"), {QStringLiteral("CC")});
    set(modline(11, 1, "Control_Number"), {21});
    set(modline(11, 1, "Source"), {QStringLiteral("Nav Y")});
    // Pad 11 holds both Wrap (1) and Wrap_Y (0), so the expected nav_counter_wrap of 0 proves that
    // the Y parameter is the one read.
    return old;
}

} // namespace

void tst_OldPresetConversion::init()
{
    // The home comes first so that the store is constructed with the test's own home already in
    // place.
    m_home = std::make_unique<TestHome>();
    m_store = std::make_unique<PresetInterface>(nullptr, std::vector<QComboBox *>());
    m_handler = std::make_unique<ImportOldPresetHandler>(m_store.get());
}

void tst_OldPresetConversion::cleanup()
{
    // Reverse order of init: the handler was given the store's pointer and must not outlive it.
    m_handler.reset();
    m_store.reset();
    m_home.reset();
}

PresetMap tst_OldPresetConversion::convert(const QString &mode, const QVariantMap &old)
{
    // The mode has to be set before the conversion, since it decides which set of keys the result
    // has: compare the hosted and standalone tests below.
    m_handler->slotSetMode(editorModeFromText(mode));
    m_handler->oldPresetMap = old;
    return m_handler->slotConvertPreset();
}

// The elements are joined with one space each, and numbers are turned into text on the way, so the
// list a, b, 3 reads "a b 3".
void tst_OldPresetConversion::listToText_data()
{
    QTest::addColumn<QVariantList>("list");
    QTest::addColumn<QString>("text");
    // An empty list gives two spaces, not an empty text. The same two spaces are expected wherever
    // a whole conversion finds no text, for instance in 2_key_name.
    QTest::newRow("empty") << QVariantList() << "  ";
    QTest::newRow("one") << QVariantList{QStringLiteral("Kick")} << "Kick";
    QTest::newRow("two words") << QVariantList{QStringLiteral("Kick"), QStringLiteral("Drum")} << "Kick Drum";
    QTest::newRow("texts and a number") << QVariantList{QStringLiteral("a"), QStringLiteral("b"), 3} << "a b 3";
    QTest::newRow("a double") << QVariantList{2.5} << "2.5";
}

void tst_OldPresetConversion::listToText()
{
    QFETCH(QVariantList, list);
    QFETCH(QString, text);
    QCOMPARE(m_handler->slotListErrorCompensation(list), text);
}

// A list with content yields its first element as an integer, and 0 if that is no number. For an
// empty list the parameter name decides: Wrap gives 1, Min gives 0, Max gives 127 and other names
// give 0.
void tst_OldPresetConversion::listToInteger_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantList>("list");
    QTest::addColumn<int>("value");
    // The name contains Max, but the fallback of 127 must not apply while the list has an element:
    // 5 is taken and 9 is ignored.
    QTest::newRow("first element") << modline(1, 1, "Max") << QVariantList{5, 9} << 5;
    QTest::newRow("text number") << modline(1, 1, "Slew") << QVariantList{QStringLiteral("12")} << 12;
    QTest::newRow("no number") << modline(1, 1, "Slew") << QVariantList{QStringLiteral("abc")} << 0;
    QTest::newRow("empty wrap") << pad(3, "Modulation::Wrap") << QVariantList() << 1;
    QTest::newRow("empty min") << pad(3, "Modulation::Min_Y") << QVariantList() << 0;
    QTest::newRow("empty nav max") << QStringLiteral("Main_Pad_11::Modulation::Max_Y[1]") << QVariantList() << 127;
    QTest::newRow("empty slew") << modline(2, 2, "Slew") << QVariantList() << 0;
    // This name and the next match two rules at once and so pin the order of the checks. Were Max
    // tested first, both would give 127 instead of 1 and 0.
    QTest::newRow("wrap before max") << QStringLiteral("WrapMax") << QVariantList() << 1;
    QTest::newRow("min before max") << QStringLiteral("MinMax") << QVariantList() << 0;
    // The match is case-sensitive, so MAX falls through to the general 0.
    QTest::newRow("case matters") << QStringLiteral("MAX") << QVariantList() << 0;
}

void tst_OldPresetConversion::listToInteger()
{
    QFETCH(QString, name);
    QFETCH(QVariantList, list);
    QFETCH(int, value);
    QCOMPARE(m_handler->slotEmptyListCompensation(name, list), value);
}

// Old table names are matched exactly, including their leading number, and anything unknown
// becomes Linear. "3 Cos" gives Cosine, while "3 cos" misses on case alone and ends as Linear.
void tst_OldPresetConversion::tableNames_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("table");
    const QList<std::pair<const char *, const char *>> rows = {
        {"1 Lin", "Linear"},         {"2 Sin", "Sine"},
        {"3 Cos", "Cosine"},         {"4 Exponential", "Exponential"},
        {"5 Logarithmic", "Logarithmic"}, {"Toggle", "Toggle"},
        {"Toggle 127", "Toggle"},    {"Counter Inc", "Counter Inc"},
        {"Counter Dec", "Counter Dec"}, {"Counter Set", "Counter Set"},
        {"Linear", "Linear"},        {"3 cos", "Linear"},
        {"  ", "Linear"},            {"", "Linear"},
    };
    // The old name goes in as an argument of the "%s" format because addRow treats its first
    // parameter as a printf pattern.
    for (const auto &[old, table] : rows)
        QTest::addRow("%s", old) << QString::fromLatin1(old) << QString::fromLatin1(table);
}

void tst_OldPresetConversion::tableNames()
{
    QFETCH(QString, old);
    QFETCH(QString, table);
    QCOMPARE(m_handler->slotGetNewTableValue(old), table);
}

// The name of the old parameter depends on the destination, so one new field such as channel has
// many sources. An empty parameter column means that the destination has no such field: Note Live
// has no note, Poly Aftertouch no velocity and MMC no channel. "cc" is no field this lookup knows,
// hence the empty result even for a CC line.
void tst_OldPresetConversion::destinationParameters_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("destination");   // empty: the old preset has none
    QTest::addColumn<QString>("parameter");     // after "Main_Pad_4::Modulation::Modline_2::"
    const QList<std::tuple<const char *, const char *, const char *>> rows = {
        {"note", "Note Set", "Note_Number"},
        {"note", "Poly Aftertouch", "Poly_Note"},
        {"note", "Note Live", ""},
        {"velocity", "Note Set", "Note_Velocity"},
        {"velocity", "Note Live", "Note_Live_Velocity"},
        {"velocity", "Poly Aftertouch", ""},
        {"channel", "Note Set", "Note_Channel"},
        {"channel", "Note Live", "Note_Live_Channel"},
        {"channel", "CC", "Control_Channel"},
        {"channel", "Bank", "Bank_Channel"},
        {"channel", "Program", "Program_Channel"},
        {"channel", "Pitch Bend", "Bend_Channel"},
        {"channel", "Aftertouch", "Aftertouch_Channel"},
        {"channel", "Poly Aftertouch", "Poly_Channel"},
        {"channel", "MMC", ""},
        {"device", "Note Set", "Note_Device"},
        {"device", "Note Live", "Note_Live_Device"},
        {"device", "CC", "Control_Device"},
        {"device", "Bank", "Bank_Device"},
        {"device", "Program", "Program_Device"},
        {"device", "Pitch Bend", "Bend_Device"},
        {"device", "MMC", "MMC_Device"},
        {"device", "Aftertouch", "Aftertouch_Device"},
        {"device", "Poly Aftertouch", "Poly_Device"},
        {"device", "OSC", ""},
        {"device", "", ""},
        {"cc", "CC", ""},
    };
    // The empty destination is shown as "none" so that its row still has a readable name.
    for (const auto &[field, destination, parameter] : rows)
        QTest::addRow("%s for %s", field, *destination ? destination : "none")
            << QString::fromLatin1(field) << QString::fromLatin1(destination) << QString::fromLatin1(parameter);
}

void tst_OldPresetConversion::destinationParameters()
{
    QFETCH(QString, field);
    QFETCH(QString, destination);
    QFETCH(QString, parameter);
    // An empty column leaves the entry out altogether, which tests an old preset without a
    // destination instead of one whose destination is an empty text.
    if (!destination.isEmpty())
        m_handler->oldPresetMap.insert(modline(4, 2, "Destination"), QVariantList{destination});
    // The full old name is expected, for example Main_Pad_4::Modulation::Modline_2::Note_Number.
    // Without a parameter the answer must be empty, not the bare prefix.
    const QString expected = parameter.isEmpty() ? QString() : modline(4, 2, "") + parameter;
    QCOMPARE(m_handler->slotGetOldDestinationParam(field, 4, 2), expected);
}

// Each row checks one key of the same converted fixture, so a failure names the single rule that
// broke. The expected value's type counts too: 1.0 and 1 are not interchangeable here.
void tst_OldPresetConversion::convertsAPreset_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    const auto text = [](const char *t) { return QVariant(QString::fromLatin1(t)); };
    QTest::newRow("display name") << "preset_displayname" << text("SCN1");
    // The old scene name goes to preset_displayname alone; preset_name keeps the schema's default.
    QTest::newRow("preset name untouched") << "preset_name" << text("Default Preset");
    QTest::newRow("key name of two words") << "1_key_name" << text("Kick Drum");
    QTest::newRow("prefix") << "1_key_prefix" << text("K");
    QTest::newRow("display mode") << "1_key_displaymode" << text("Always");
    QTest::newRow("counter wrap") << "1_key_counter_wrap" << QVariant(0);
    QTest::newRow("counter min") << "1_key_counter_min" << QVariant(5);
    QTest::newRow("counter max") << "1_key_counter_max" << QVariant(100);
    // Pad 2 has no name in the fixture. The result is the two-space text of an empty list, not the
    // default name.
    QTest::newRow("missing key name") << "2_key_name" << text("  ");
    QTest::newRow("missing counters: wrap") << "2_key_counter_wrap" << QVariant(1);
    QTest::newRow("missing counters: max") << "2_key_counter_max" << QVariant(127);
    QTest::newRow("key 10 from pad 10") << "10_key_name" << text("Ten");
    QTest::newRow("enable") << "key1_modline1_enable" << QVariant(1);
    QTest::newRow("source") << "key1_modline1_source" << text("Foot On");
    QTest::newRow("gain") << "key1_modline1_gain" << QVariant(2.5);
    QTest::newRow("offset") << "key1_modline1_offset" << QVariant(3);
    QTest::newRow("table") << "key1_modline1_table" << text("Cosine");
    QTest::newRow("min") << "key1_modline1_min" << QVariant(10);
    QTest::newRow("max") << "key1_modline1_max" << QVariant(90);
    QTest::newRow("slew") << "key1_modline1_slew" << QVariant(4);
    QTest::newRow("note live destination") << "key1_modline1_destination" << text("Note Live");
    // The fixture's Note_Number of 70 is ignored because the lookup has no note parameter for Note
    // Live, so the default 60 stays.
    QTest::newRow("note live keeps note") << "key1_modline1_note" << QVariant(60);
    QTest::newRow("note live velocity") << "key1_modline1_velocity" << QVariant(99);
    QTest::newRow("note live channel") << "key1_modline1_channel" << QVariant(5);
    QTest::newRow("note live device") << "key1_modline1_device" << text("TVCOM Port 1");
    QTest::newRow("init mode") << "key1_modline1_initmode" << text("Preset");
    QTest::newRow("init value") << "key1_modline1_initvalue" << QVariant(7);
    QTest::newRow("green LED") << "key1_modline1_ledgreen" << text("True");
    QTest::newRow("missing red LED") << "key1_modline1_ledred" << text("  ");
    QTest::newRow("display linked") << "key1_modline1_displaylinked" << QVariant(1);
    QTest::newRow("OSC route of two") << "key1_modline1_oscroute" << text("/a b");
    // The fixture has no entry for a delay or a bank, and these keys stay at 0.
    QTest::newRow("delay never read") << "key1_modline1_delay" << QVariant(0);
    QTest::newRow("bank never read") << "key1_modline1_bankmsb" << QVariant(0);
    // A destination that is present but unsupported becomes None. One that is absent, as on
    // modline 3, becomes two spaces instead.
    QTest::newRow("HUI becomes None") << "key1_modline2_destination" << text("None");
    QTest::newRow("toggle 127") << "key1_modline2_table" << text("Toggle");
    QTest::newRow("missing destination") << "key1_modline3_destination" << text("  ");
    QTest::newRow("missing cc") << "key1_modline3_cc" << QVariant(0);
    QTest::newRow("missing table") << "key1_modline3_table" << text("Linear");
    QTest::newRow("missing max") << "key1_modline3_max" << QVariant(127);
    QTest::newRow("missing enable") << "key1_modline3_enable" << QVariant(0);
    // Gain does not use the integer fallback, which would give 0 for this name. Both a missing
    // entry here and the empty list on modline 6 leave the default 1.0.
    QTest::newRow("missing gain keeps default") << "key1_modline3_gain" << QVariant(1.0);
    QTest::newRow("missing mmc function") << "key1_modline3_mmcfunction" << text("  ");
    QTest::newRow("mmc device") << "key1_modline4_device" << text("Trevalon Expander");
    // Control_Channel is 9 on this line, but it belongs to CC. MMC has no channel parameter, so
    // the default 1 stays.
    QTest::newRow("mmc keeps channel") << "key1_modline4_channel" << QVariant(1);
    QTest::newRow("mmc function") << "key1_modline4_mmcfunction" << text("Play");
    QTest::newRow("mmc id") << "key1_modline4_mmcid" << QVariant(3);
    QTest::newRow("poly note") << "key1_modline5_note" << QVariant(64);
    // Note_Velocity 11 belongs to Note Set and must not leak into a Poly Aftertouch line.
    QTest::newRow("poly keeps velocity") << "key1_modline5_velocity" << QVariant(127);
    QTest::newRow("poly channel") << "key1_modline5_channel" << QVariant(3);
    QTest::newRow("poly device") << "key1_modline5_device" << text("Trevalon Share");
    // "abc" is no number and converts to 0, just as in the listToInteger rows.
    QTest::newRow("cc that is no number") << "key1_modline6_cc" << QVariant(0);
    QTest::newRow("cc channel") << "key1_modline6_channel" << QVariant(2);
    QTest::newRow("cc device") << "key1_modline6_device" << text("Some Synth");
    QTest::newRow("empty gain list keeps default") << "key1_modline6_gain" << QVariant(1.0);
    QTest::newRow("note set note") << "key2_modline1_note" << QVariant(40);
    QTest::newRow("note set velocity") << "key2_modline1_velocity" << QVariant(80);
    QTest::newRow("note set channel") << "key2_modline1_channel" << QVariant(16);
    // Pad 3 has a Note Set destination whose lists are present but empty. Note and velocity then
    // keep their defaults of 60 and 127, while the channel goes through the empty-list fallback
    // and becomes 0.
    QTest::newRow("empty note list keeps default") << "key3_modline1_note" << QVariant(60);
    QTest::newRow("empty velocity list keeps default") << "key3_modline1_velocity" << QVariant(127);
    QTest::newRow("empty channel list gives 0") << "key3_modline1_channel" << QVariant(0);
    QTest::newRow("nav name") << "nav_name" << text("Nav");
    QTest::newRow("nav wrap from Y") << "nav_counter_wrap" << QVariant(0);
    QTest::newRow("nav min from Y") << "nav_counter_min" << QVariant(2);
    QTest::newRow("nav max from Y[1]") << "nav_counter_max" << QVariant(50);
    QTest::newRow("nav modline mode") << "nav_modlinemode" << QVariant(1);
    QTest::newRow("nav cc") << "nav_modline1_cc" << QVariant(21);
    QTest::newRow("nav source") << "nav_modline1_source" << text("Nav Y");
    // The nav line is a CC line, so its note stays at 60. The 70 of pad 1 and the 40 of pad 2 must
    // not show up here.
    QTest::newRow("nav note only from pad 11") << "nav_modline1_note" << QVariant(60);
    QTest::newRow("nav destination missing") << "nav_modline2_destination" << text("  ");
    QTest::newRow("cv untouched") << "cv1_control" << text("Mod Wheel");
}

void tst_OldPresetConversion::convertsAPreset()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    const PresetMap converted = convert(QStringLiteral("hosted"), fixturePreset());
    // The number of keys in a hosted preset. Writing a key under a misspelt name would add an
    // entry and raise it.
    QCOMPARE(converted.size(), 1647);
    // Checked before the value, because value() on an absent key returns an invalid variant and
    // the comparison would hide the cause.
    QVERIFY2(converted.contains(key), qPrintable(key));
    QCOMPARE(converted.value(key), value);
    // Variants holding 1 and 1.0 can compare equal, so the type is checked on its own: gain must
    // stay a double and the integer fields must not become one.
    QCOMPARE(converted.value(key).typeId() == QMetaType::Double, value.typeId() == QMetaType::Double);
    // The store's map of defaults has to be empty again after a conversion.
    // leftoverDefaultsAreNormalisedAway shows what entries left there do to the next result.
    QVERIFY(m_store->defaultPresetMap.isEmpty());
}

// Two old switches merge into one value, which is 1 only for modline mode 0 with program change
// mode 1. With both set, the modline mode wins and the result is 0.
void tst_OldPresetConversion::navModlineMode_data()
{
    QTest::addColumn<QVariantList>("modlineMode");
    QTest::addColumn<QVariantList>("programMode");
    QTest::addColumn<int>("value");
    QTest::newRow("(1, 0)") << QVariantList{1} << QVariantList{0} << 0;
    QTest::newRow("(0, 1)") << QVariantList{0} << QVariantList{1} << 1;
    QTest::newRow("(0, 0)") << QVariantList{0} << QVariantList{0} << 0;
    QTest::newRow("(1, 1)") << QVariantList{1} << QVariantList{1} << 0;
    QTest::newRow("both missing") << QVariantList() << QVariantList() << 0;
}

void tst_OldPresetConversion::navModlineMode()
{
    QFETCH(QVariantList, modlineMode);
    QFETCH(QVariantList, programMode);
    QFETCH(int, value);
    QVariantMap old;
    // An empty list stands for "not in the old preset", so the name is left out instead of being
    // stored with an empty value.
    if (!modlineMode.isEmpty())
        old.insert(pad(11, "Modulation::Nav_Modline_Mode"), modlineMode);
    if (!programMode.isEmpty())
        old.insert(pad(11, "Modulation::Nav_Pgm_Change_Mode"), programMode);
    QCOMPARE(convert(QStringLiteral("standalone"), old).value(QStringLiteral("nav_modlinemode")), QVariant(value));
}

void tst_OldPresetConversion::emptyPresetTakesFallbacks()
{
    // The spy must exist before convert runs, as the signal is emitted during the conversion.
    QSignalSpy progress(m_handler.get(), &ImportOldPresetHandler::signalImportingPresetNum);
    const PresetMap converted = convert(QStringLiteral("hosted"), QVariantMap());
    QCOMPARE(progress.count(), 1);
    // Without an importPresetName the label uses the general wording in the plural.
    QCOMPARE(progress.first().first().toString(), QStringLiteral("<center>Importing Presets Please Wait...</center>"));
    QCOMPARE(converted.value(QStringLiteral("preset_displayname")).toString(), QStringLiteral("  "));
    QCOMPARE(converted.value(QStringLiteral("key7_modline2_source")).toString(), QStringLiteral("  "));
    QCOMPARE(converted.value(QStringLiteral("key7_modline2_max")), QVariant(127));
    // With no destination there is no parameter to look up, so note, channel and device stay at
    // the hosted defaults, whereas the text and counter fields above and below take their
    // fallbacks.
    QCOMPARE(converted.value(QStringLiteral("key7_modline2_note")), QVariant(60));
    QCOMPARE(converted.value(QStringLiteral("key7_modline2_channel")), QVariant(1));
    QCOMPARE(converted.value(QStringLiteral("key7_modline2_device")).toString(), QStringLiteral("Trevalon Share"));
    QCOMPARE(converted.value(QStringLiteral("7_key_counter_wrap")), QVariant(1));

    m_handler->importPresetName = QStringLiteral("Before");
    convert(QStringLiteral("hosted"), QVariantMap());
    // last() is needed because the spy still holds the signal of the first conversion.
    QCOMPARE(progress.last().first().toString(), QStringLiteral("<center>Importing Preset 'Before' Please Wait...</center>"));
}

// The label is rich text: the name from the file is cut short, on one line, and shown as text.
void tst_OldPresetConversion::progressLabelShowsTheNameShortAndAsText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a name") << "Before"
                            << "Before";
    // Angle brackets, ampersand and quotes must arrive as entities; otherwise the label would
    // render the name as markup.
    QTest::newRow("markup and quotes") << "<b>R&B</b> \"live\""
                                       << "&lt;b&gt;R&amp;B&lt;/b&gt; &quot;live&quot;";
    // One repeat is 12 characters, so the name has 96000. Three repeats (36) and four characters
    // of the next make 40, after which an ellipsis follows. The cut is thus counted on the raw
    // name, before escaping lengthens it, and a line break is shown as a backslash and an n.
    QTest::newRow("100 KB of lines") << QStringLiteral("<i>name</i>\n").repeated(8000)
                                     << QStringLiteral("&lt;i&gt;name&lt;/i&gt;\\n").repeated(3)
                                            + QStringLiteral("&lt;i&gt;n") + QChar(0x2026);
}

void tst_OldPresetConversion::progressLabelShowsTheNameShortAndAsText()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QSignalSpy progress(m_handler.get(), &ImportOldPresetHandler::signalImportingPresetNum);
    m_handler->importPresetName = name;
    convert(QStringLiteral("hosted"), QVariantMap());
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.first().first().toString(),
             QStringLiteral("<center>Importing Preset '") + shown
                 + QStringLiteral("' Please Wait...</center>"));
}

void tst_OldPresetConversion::standaloneReadsNoHostedParameters()
{
    const PresetMap converted = convert(QStringLiteral("standalone"), fixturePreset());
    // Keys of the map come out sorted, so this compares the two sets of keys whatever the order of
    // insertion.
    QCOMPARE(converted.keys(), PresetSchema::defaults(EditorMode::Standalone, 3).keys());
    QCOMPARE(converted.value(QStringLiteral("key1_modline1_velocity")), QVariant(99));
    // Absent from the fixture, so this is the standalone default; a hosted preset has no such key.
    QCOMPARE(converted.value(QStringLiteral("cv1_sources")).toString(), QStringLiteral("Keys/USB"));
}

void tst_OldPresetConversion::leftoverDefaultsAreNormalisedAway()
{
    // Another operation left the hosted defaults in the store's map.
    m_store->slotConstructDefaultHostedMap();
    PresetMap converted = convert(QStringLiteral("standalone"), fixturePreset());
    // The union of both schemas: 1418 standalone keys plus the 231 that only hosted presets have.
    QCOMPARE(converted.size(), 1649);
    // slotNormalizePresetMap works in place on this member, so the map is put there first and read
    // back afterwards.
    m_handler->convertedPresetMap = converted;
    m_handler->slotNormalizePresetMap();
    converted = m_handler->convertedPresetMap;
    QCOMPARE(converted.keys(), PresetSchema::defaults(EditorMode::Standalone, 3).keys());
    // Devices follow the mode: the old port becomes USB MIDI, the expander stays.
    QCOMPARE(converted.value(QStringLiteral("key1_modline1_device")).toString(), QStringLiteral("Trevalon USB MIDI"));
    // This line was Trevalon Share, a device of the hosted mode, and is translated as well.
    QCOMPARE(converted.value(QStringLiteral("key1_modline5_device")).toString(), QStringLiteral("Trevalon USB MIDI"));
    QCOMPARE(converted.value(QStringLiteral("key1_modline4_device")).toString(), QStringLiteral("Trevalon Expander"));
    // A device name the translation does not know passes through unchanged.
    QCOMPARE(converted.value(QStringLiteral("key1_modline6_device")).toString(), QStringLiteral("Some Synth"));
    QVERIFY(m_store->defaultPresetMap.isEmpty());

    m_handler->slotSetMode(EditorMode::Hosted);
    m_handler->convertedPresetMap = convert(QStringLiteral("hosted"), fixturePreset());
    m_handler->slotNormalizePresetMap();
    // The same old port as above, but in hosted mode it becomes Trevalon Share: the mode selects
    // the target.
    QCOMPARE(m_handler->convertedPresetMap.value(QStringLiteral("key1_modline1_device")).toString(),
             QStringLiteral("Trevalon Share"));
    QCOMPARE(m_handler->convertedPresetMap.value(QStringLiteral("key2_modline1_device")).toString(),
             QStringLiteral("Trevalon Share"));
    QCOMPARE(m_handler->convertedPresetMap.value(QStringLiteral("key1_modline4_device")).toString(),
             QStringLiteral("Trevalon Expander"));
}

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(tst_OldPresetConversion)
#include "tst_oldpresetconversion.moc"

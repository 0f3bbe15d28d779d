#include "basic/factorypresets.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <initializer_list>
#include <utility>

using basic::FactoryPresetMap;
using basic::FactoryPresets;

namespace {

enum Preset { ProgramChange, ElevenRack, Line6Pod, AbletonLive };
const char *const presetTags[] = {"PRGM", "11RK", "POD", "LIVE"};
const int fullPresets[] = {ElevenRack, Line6Pod, AbletonLive};

const FactoryPresetMap &member(const FactoryPresets &holder, int preset)
{
    switch (preset) {
    case ProgramChange: return holder.programChangeMap;
    case ElevenRack: return holder.elevenRackControlMap;
    case Line6Pod: return holder.line6PodControlMap;
    default: return holder.abletonLiveControlMap;
    }
}

FactoryPresetMap &member(FactoryPresets &holder, int preset)
{
    return const_cast<FactoryPresetMap &>(member(const_cast<const FactoryPresets &>(holder), preset));
}

void build(FactoryPresets &holder, int preset)
{
    switch (preset) {
    case ProgramChange: holder.constructProgramChangeMap(); break;
    case ElevenRack: holder.constructElevenRackControlMap(); break;
    case Line6Pod: holder.constructLine6PodControlMap(); break;
    default: holder.constructAbletonLiveControlMap(); break;
    }
}

QString owner(int key)
{
    return key == 11 ? QStringLiteral("nav") : QStringLiteral("key%1").arg(key);
}

QString modlineKey(int key, int modline, const char *field)
{
    return QStringLiteral("%1_modline%2_%3").arg(owner(key)).arg(modline).arg(QLatin1String(field));
}

QVariant text(const char *value)
{
    return QVariant(QString::fromUtf8(value));
}

// Same type and same value; doubles must be bit-for-bit the expected double.
bool sameTyped(const QVariant &actual, const QVariant &expected)
{
    if (actual.metaType() != expected.metaType())
        return false;
    if (expected.metaType().id() == QMetaType::Double)
        return actual.toDouble() == expected.toDouble();
    return actual == expected;
}

QString describe(const QVariant &value)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(value.typeName() ? value.typeName() : "invalid"),
                                       value.toString());
}

using Fields = std::initializer_list<std::pair<const char *, QVariant>>;

void addGolden(int preset, const QString &key, const QVariant &value)
{
    QTest::addRow("%s %s", presetTags[preset], qPrintable(key)) << preset << key << value;
}

void addGoldenModline(int preset, int key, int modline, Fields fields)
{
    for (const auto &field : fields)
        addGolden(preset, modlineKey(key, modline, field.first), field.second);
}

// The disabled modline of a full preset, as the presets' shared definitions give it.
void addDisabledFullModline(int preset, int key, int modline)
{
    addGoldenModline(preset, key, modline,
                     {{"enable", 0}, {"source", text("None")}, {"gain", 0.0}, {"offset", 0.0},
                      {"table", text("1_Lin")}, {"min", 0}, {"max", 127}, {"slew", 0},
                      {"destination", text("None")}, {"note", 60}, {"velocity", 127}, {"cc", 1},
                      {"mmcid", 0}, {"mmcfunction", text("Stop")}, {"channel", 0},
                      {"device", text("TVCOM_Port_1")}, {"displaylinked", 0}, {"reminder", text("")}});
    if (key != 11) {
        addGoldenModline(preset, key, modline, {{"ledgreen", text("None")}, {"ledred", text("None")}});
    }
}

// Every modline of a preset: (owner index 1..11, modline 1..6).
template <typename Fn>
void forEachModline(int keys, Fn fn)
{
    for (int key = 1; key <= keys; ++key) {
        for (int modline = 1; modline <= 6; ++modline)
            fn(key, modline);
    }
}

const char *const fullModlineFields[] = {"enable", "source", "gain", "offset", "table", "min", "max",
                                         "slew", "destination", "note", "velocity", "cc", "mmcid",
                                         "mmcfunction", "channel", "device", "ledgreen", "ledred",
                                         "displaylinked", "reminder"};
const char *const reducedModlineFields[] = {"enable", "source", "gain", "offset", "table", "min", "max",
                                            "slew", "destination", "channel", "device", "ledgreen",
                                            "ledred", "displaylinked"};

// The key set a preset must hold, generated from the key patterns of the two schemas.
QSet<QString> expectedKeys(bool full)
{
    QSet<QString> keys{QStringLiteral("displayname"), QStringLiteral("useFactory")};
    const int owners = full ? 11 : 10;
    for (int key = 1; key <= owners; ++key) {
        const QString o = owner(key);
        for (const char *field : {"_name", "_prefix", "_displaymode"})
            keys.insert(o + QLatin1String(field));
        if (full) {
            for (const char *field : {"_counter_min", "_counter_max", "_counter_wrap"})
                keys.insert(o + QLatin1String(field));
        }
        for (int modline = 1; modline <= 6; ++modline) {
            if (full) {
                for (const char *field : fullModlineFields) {
                    const bool led = QByteArray(field).startsWith("led");
                    if (!(led && key == 11))
                        keys.insert(modlineKey(key, modline, field));
                }
            } else {
                for (const char *field : reducedModlineFields)
                    keys.insert(modlineKey(key, modline, field));
            }
        }
    }
    keys.insert(QStringLiteral("nav_modlinemode"));
    return keys;
}

} // namespace

// Checks the four factory presets against their tables, read a second time, independently.
class tst_FactoryPresets : public QObject
{
    Q_OBJECT

private slots:
    void membersInDeclaredOrder();
    void presetIdentity_data();
    void presetIdentity();
    void keySetFollowsSchema_data();
    void keySetFollowsSchema();
    void valueTypes_data();
    void valueTypes();
    void vocabularies();
    void keyLevelEntries_data();
    void keyLevelEntries();
    void goldenValues_data();
    void goldenValues();
    void fullPresetModlineRules_data();
    void fullPresetModlineRules();
    void elevenRackControl();
    void line6PodControl();
    void abletonLiveControl();
    void outputPairsDifferOnlyInDevice_data();
    void outputPairsDifferOnlyInDevice();
    void programChangeReducedSchema();
    void builderTouchesOnlyItsOwnMember_data();
    void builderTouchesOnlyItsOwnMember();
};

void tst_FactoryPresets::membersInDeclaredOrder()
{
    // The composer and the preset menus name the members in this order.
    FactoryPresets holder;
    const void *addresses[] = {&holder.programChangeMap, &holder.elevenRackControlMap,
                               &holder.line6PodControlMap, &holder.abletonLiveControlMap};
    for (int i = 1; i < 4; ++i)
        QVERIFY(addresses[i - 1] < addresses[i]);
}

void tst_FactoryPresets::presetIdentity_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("useFactory");
    QTest::addColumn<QString>("displayName");
    QTest::newRow("member 0") << int(ProgramChange) << "Program Change" << "PRGM";
    QTest::newRow("member 1") << int(ElevenRack) << "ElevenRack Control" << "11RK";
    QTest::newRow("member 2") << int(Line6Pod) << "Line6 Pod Control" << "POD";
    QTest::newRow("member 3") << int(AbletonLive) << "Ableton Live Control" << "LIVE";
}

void tst_FactoryPresets::presetIdentity()
{
    QFETCH(int, preset);
    QFETCH(QString, useFactory);
    QFETCH(QString, displayName);
    const FactoryPresets holder;
    const FactoryPresetMap &map = member(holder, preset);
    QVERIFY(sameTyped(map.value(QStringLiteral("useFactory")), useFactory));
    QVERIFY(sameTyped(map.value(QStringLiteral("displayname")), displayName));
    // The Basic preset's own spelling is not used here.
    QVERIFY(!map.contains(QStringLiteral("displayName")));
}

void tst_FactoryPresets::keySetFollowsSchema_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("count");
    QTest::newRow("Program Change, reduced") << int(ProgramChange) << false << 873;
    QTest::newRow("ElevenRack Control, full") << int(ElevenRack) << true << 1377;
    QTest::newRow("Line6 Pod Control, full") << int(Line6Pod) << true << 1377;
    QTest::newRow("Ableton Live Control, full") << int(AbletonLive) << true << 1377;
}

void tst_FactoryPresets::keySetFollowsSchema()
{
    QFETCH(int, preset);
    QFETCH(bool, full);
    QFETCH(int, count);
    const FactoryPresets holder;
    const FactoryPresetMap &map = member(holder, preset);
    const QSet<QString> expected = expectedKeys(full);
    QCOMPARE(expected.size(), count);

    const QStringList keys = map.keys();
    const QSet<QString> actual(keys.cbegin(), keys.cend());
    QStringList missing = (expected - actual).values();
    QStringList extra = (actual - expected).values();
    missing.sort();
    extra.sort();
    QCOMPARE(missing, QStringList());
    QCOMPARE(extra, QStringList());
    QCOMPARE(map.size(), count);
    // The map hands its keys out sorted, whatever order they went in.
    QStringList sorted = keys;
    sorted.sort();
    QCOMPARE(keys, sorted);
}

void tst_FactoryPresets::valueTypes_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("ints");
    QTest::addColumn<int>("texts");
    QTest::addColumn<int>("doubles");
    // Reduced: 10 display modes + 60 modlines x 6 int fields + nav_modlinemode; 2 + 10 x 2 + 60 x 6
    // texts; 60 x 2 doubles.
    QTest::newRow("Program Change") << int(ProgramChange) << 371 << 382 << 120;
    QTest::newRow("ElevenRack Control") << int(ElevenRack) << 705 << 540 << 132;
    QTest::newRow("Line6 Pod Control") << int(Line6Pod) << 705 << 540 << 132;
    QTest::newRow("Ableton Live Control") << int(AbletonLive) << 705 << 540 << 132;
}

void tst_FactoryPresets::valueTypes()
{
    QFETCH(int, preset);
    QFETCH(int, ints);
    QFETCH(int, texts);
    QFETCH(int, doubles);
    const FactoryPresets holder;
    const FactoryPresetMap &map = member(holder, preset);

    const QSet<QString> intFields{"enable", "displaylinked", "displaymode", "modlinemode", "min", "max",
                                  "slew", "note", "velocity", "cc", "mmcid", "channel",
                                  "counter_min", "counter_max", "counter_wrap"};
    const QSet<QString> doubleFields{"gain", "offset"};
    static const QRegularExpression fieldOf(QStringLiteral("^(?:key(?:[1-9]|10)|nav)_(?:modline[1-6]_)?(.+)$"));

    int seenInts = 0, seenTexts = 0, seenDoubles = 0;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const int type = it.value().metaType().id();
        seenInts += type == QMetaType::Int;
        seenTexts += type == QMetaType::QString;
        seenDoubles += type == QMetaType::Double;

        const QRegularExpressionMatch match = fieldOf.match(it.key());
        const QString field = match.hasMatch() ? match.captured(1) : it.key();
        const int expectedType = intFields.contains(field)      ? QMetaType::Int
                                 : doubleFields.contains(field) ? QMetaType::Double
                                                                : QMetaType::QString;
        QVERIFY2(type == expectedType, qPrintable(it.key() + QLatin1String(" is ") + describe(it.value())));
    }
    QCOMPARE(seenInts, ints);
    QCOMPARE(seenTexts, texts);
    QCOMPARE(seenDoubles, doubles);
}

void tst_FactoryPresets::vocabularies()
{
    // The values every preset draws from, as the holder's vocabulary lists them.
    const QSet<QString> keySources{"None", "Foot_On", "Y_Increment", "Pressure_Live", "Init", "Pedal",
                                   "Nav Yx10 & Key", "Other Key Pressed", "Key 0 Pressed", "Key 1 Pressed",
                                   "Key 2 Pressed", "Key 3 Pressed", "Key 4 Pressed", "Key 5 Pressed",
                                   "Key 6 Pressed", "Key 7 Pressed", "Key 8 Pressed", "Key 9 Pressed"};
    const QSet<QString> navSources{"None", "Pedal", "Nav_Y_Inc-Dec"};
    const QMap<QString, QSet<QString>> textValues{
        {"table", {"1_Lin", "Toggle_127"}},
        {"destination", {"None", "CC", "Program"}},
        {"device", {"TVCOM_Port_1", "Trevalon_Expander", "None"}},
        {"ledgreen", {"None", "True", "Off"}},
        {"ledred", {"None", "True", "Off"}},
        {"mmcfunction", {"Stop"}},
    };
    const QSet<double> gains{0.0, 0.4, 0.8, 1.0, 1.6, 1.7};
    const QSet<double> offsets{0.0, 20.0, 30.0, 127.0};

    const FactoryPresets holder;
    for (int preset = ProgramChange; preset <= AbletonLive; ++preset) {
        const FactoryPresetMap &map = member(holder, preset);
        forEachModline(11, [&](int key, int modline) {
            if (preset == ProgramChange && key == 11)
                return;
            const auto value = [&](const char *field) { return map.value(modlineKey(key, modline, field)); };
            const QString where = QStringLiteral("%1 %2").arg(QLatin1String(presetTags[preset]),
                                                              modlineKey(key, modline, ""));
            QVERIFY2((key == 11 ? navSources : keySources).contains(value("source").toString()), qPrintable(where));
            for (auto it = textValues.cbegin(); it != textValues.cend(); ++it) {
                const QString fieldKey = modlineKey(key, modline, qPrintable(it.key()));
                if (map.contains(fieldKey))
                    QVERIFY2(it.value().contains(map.value(fieldKey).toString()), qPrintable(fieldKey));
            }
            QVERIFY2(gains.contains(value("gain").toDouble()), qPrintable(where));
            QVERIFY2(offsets.contains(value("offset").toDouble()), qPrintable(where));
        });
        for (int key = 1; key <= 11; ++key) {
            const QVariant mode = map.value(owner(key) + QLatin1String("_displaymode"));
            if (preset != ProgramChange || key != 11)
                QVERIFY(mode.toInt() == 1 || mode.toInt() == 4);
        }
    }
}

void tst_FactoryPresets::keyLevelEntries_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QStringList>("names");    // keys 1 to 10, then the nav
    QTest::addColumn<QStringList>("prefixes"); // "-" for the empty text
    QTest::addColumn<QString>("displayModes");
    const auto words = [](const char *list) { return QString::fromLatin1(list).split(QLatin1Char(' ')); };
    QTest::newRow("Program Change") << int(ProgramChange) << words("1KEY 2KEY 3KEY 4KEY 5KEY 6KEY 7KEY 8KEY 9KEY 0KEY")
                                    << words("PG PG PG PG PG PG PG PG PG PG") << "4444444444";
    QTest::newRow("ElevenRack Control") << int(ElevenRack) << words("STMP MODX DLYX TAP WAH DIST MOD DLY REVB WAH -")
                                        << words("- - - - - - P - - - -") << "44414111114";
    QTest::newRow("Line6 Pod Control") << int(Line6Pod) << words("PRES MODX DLYX TAP WAH STMP MOD DLY REVB WAH -")
                                       << words("- - - - - - P - - - -") << "44414111114";
    QTest::newRow("Ableton Live Control") << int(AbletonLive) << words("1FDR 2FDR 3FDR 4FDR 5FDR PLAY STOP REC RWND FFW MSTR")
                                          << words("- - - - - - - - - - M") << "44444111114";
}

void tst_FactoryPresets::keyLevelEntries()
{
    QFETCH(int, preset);
    QFETCH(QStringList, names);
    QFETCH(QStringList, prefixes);
    QFETCH(QString, displayModes);
    const FactoryPresets holder;
    const FactoryPresetMap &map = member(holder, preset);
    for (int i = 0; i < names.size(); ++i) {
        const QString o = owner(i + 1);
        const auto orEmpty = [](const QString &word) { return word == QLatin1String("-") ? QString() : word; };
        QVERIFY2(sameTyped(map.value(o + QLatin1String("_name")), QVariant(orEmpty(names[i]))), qPrintable(o));
        QVERIFY2(sameTyped(map.value(o + QLatin1String("_prefix")), QVariant(orEmpty(prefixes[i]))), qPrintable(o));
        QVERIFY2(sameTyped(map.value(o + QLatin1String("_displaymode")), displayModes[i].digitValue()), qPrintable(o));
    }
}

void tst_FactoryPresets::goldenValues_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");

    // "ElevenRack Control"
    addGolden(ElevenRack, "key1_name", text("STMP"));
    addGolden(ElevenRack, "key1_prefix", text(""));
    addGolden(ElevenRack, "key1_displaymode", 4);
    addGolden(ElevenRack, "key4_name", text("TAP"));
    addGolden(ElevenRack, "key4_displaymode", 1);
    addGolden(ElevenRack, "key5_name", text("WAH"));
    addGolden(ElevenRack, "key5_displaymode", 4);
    addGolden(ElevenRack, "key7_prefix", text("P"));
    addGolden(ElevenRack, "key10_name", text("WAH"));
    addGolden(ElevenRack, "key10_displaymode", 1);
    addGolden(ElevenRack, "key3_counter_min", 0);
    addGolden(ElevenRack, "key3_counter_max", 127);
    addGolden(ElevenRack, "key10_counter_wrap", 1);
    addGolden(ElevenRack, "nav_name", text(""));
    addGolden(ElevenRack, "nav_prefix", text(""));
    addGolden(ElevenRack, "nav_displaymode", 4);
    addGolden(ElevenRack, "nav_modlinemode", 1);
    addGolden(ElevenRack, "nav_counter_max", 127);
    addGoldenModline(ElevenRack, 5, 1,
                     {{"enable", 1}, {"source", text("Pressure_Live")}, {"gain", 1.6}, {"offset", 0.0},
                      {"table", text("1_Lin")}, {"min", 20}, {"max", 110}, {"slew", 150},
                      {"destination", text("CC")}, {"note", 60}, {"velocity", 127}, {"cc", 4},
                      {"mmcid", 0}, {"mmcfunction", text("Stop")}, {"channel", 1},
                      {"device", text("Trevalon_Expander")}, {"ledgreen", text("None")},
                      {"ledred", text("None")}, {"displaylinked", 1}, {"reminder", text("")}});
    addGoldenModline(ElevenRack, 4, 3,
                     {{"source", text("Foot_On")}, {"table", text("1_Lin")}, {"min", 60}, {"max", 60},
                      {"cc", 33}, {"device", text("TVCOM_Port_1")}, {"displaylinked", 0}});
    addGoldenModline(ElevenRack, 4, 2, {{"table", text("Toggle_127")}, {"cc", 64}, {"min", 0}});
    addGoldenModline(ElevenRack, 3, 2, {{"gain", 0.4}, {"offset", 20.0}, {"cc", 85}, {"source", text("Y_Increment")}});
    addGoldenModline(ElevenRack, 2, 2, {{"cc", 52}, {"min", 20}, {"device", text("Trevalon_Expander")}});
    addGoldenModline(ElevenRack, 2, 3, {{"cc", 54}, {"device", text("TVCOM_Port_1")}});
    addGoldenModline(ElevenRack, 1, 1, {{"cc", 78}, {"device", text("TVCOM_Port_1")}, {"displaylinked", 1}});
    addGoldenModline(ElevenRack, 6, 1, {{"ledgreen", text("True")}, {"cc", 25}, {"table", text("Toggle_127")}});
    addGoldenModline(ElevenRack, 6, 2, {{"ledgreen", text("None")}, {"device", text("TVCOM_Port_1")}});
    addGoldenModline(ElevenRack, 11, 1,
                     {{"source", text("Pedal")}, {"cc", 7}, {"channel", 1}, {"device", text("TVCOM_Port_1")},
                      {"displaylinked", 1}});
    addGoldenModline(ElevenRack, 11, 2, {{"device", text("Trevalon_Expander")}, {"displaylinked", 0}});
    addDisabledFullModline(ElevenRack, 1, 3);
    addDisabledFullModline(ElevenRack, 2, 5);
    addDisabledFullModline(ElevenRack, 11, 6);
    // The effect switches: CC pairs, the first of each pair on the expander with the lit LED.
    addGoldenModline(ElevenRack, 7, 1, {{"cc", 50}, {"device", text("Trevalon_Expander")}, {"ledgreen", text("True")}});
    addGoldenModline(ElevenRack, 8, 2, {{"cc", 28}, {"device", text("TVCOM_Port_1")}, {"table", text("Toggle_127")}});
    addGoldenModline(ElevenRack, 9, 1, {{"cc", 36}, {"source", text("Foot_On")}, {"channel", 1}});
    addGoldenModline(ElevenRack, 10, 2, {{"cc", 43}, {"device", text("TVCOM_Port_1")}, {"ledgreen", text("None")}});
    addGoldenModline(ElevenRack, 4, 4, {{"cc", 64}, {"table", text("Toggle_127")}, {"device", text("TVCOM_Port_1")}});
    addGoldenModline(ElevenRack, 5, 2, {{"slew", 150}, {"max", 110}, {"device", text("TVCOM_Port_1")}, {"displaylinked", 0}});

    // "Line6 Pod Control"
    addGolden(Line6Pod, "key1_name", text("PRES"));
    addGolden(Line6Pod, "key6_name", text("STMP"));
    addGolden(Line6Pod, "key6_displaymode", 1);
    addGolden(Line6Pod, "key7_prefix", text("P"));
    addGolden(Line6Pod, "key7_name", text("MOD"));
    addGolden(Line6Pod, "key8_prefix", text(""));
    addGolden(Line6Pod, "nav_modlinemode", 1);
    addGolden(Line6Pod, "nav_counter_wrap", 1);
    addGoldenModline(Line6Pod, 1, 1,
                     {{"enable", 1}, {"source", text("Y_Increment")}, {"table", text("1_Lin")}, {"gain", 0.8},
                      {"offset", 30.0}, {"min", 0}, {"max", 127}, {"slew", 0}, {"destination", text("CC")},
                      {"cc", 13}, {"channel", 1}, {"device", text("TVCOM_Port_1")}, {"ledgreen", text("None")},
                      {"ledred", text("None")}, {"displaylinked", 1}, {"note", 60}, {"velocity", 127},
                      {"mmcid", 0}, {"mmcfunction", text("Stop")}, {"reminder", text("")}});
    addGoldenModline(Line6Pod, 2, 1, {{"max", 80}, {"cc", 29}, {"device", text("Trevalon_Expander")}});
    addGoldenModline(Line6Pod, 2, 2, {{"max", 127}, {"device", text("TVCOM_Port_1")}, {"displaylinked", 0}});
    addGoldenModline(Line6Pod, 5, 2, {{"gain", 1.7}, {"min", 20}, {"max", 127}, {"slew", 150}, {"cc", 4}});
    addGoldenModline(Line6Pod, 3, 1, {{"gain", 0.4}, {"offset", 20.0}, {"cc", 32}});
    addGoldenModline(Line6Pod, 4, 1, {{"source", text("Foot_On")}, {"table", text("Toggle_127")}, {"cc", 33}});
    addGoldenModline(Line6Pod, 10, 1, {{"cc", 43}, {"ledgreen", text("True")}});
    addGoldenModline(Line6Pod, 11, 2, {{"source", text("Pedal")}, {"cc", 7}, {"device", text("Trevalon_Expander")}});
    addDisabledFullModline(Line6Pod, 1, 3);
    addDisabledFullModline(Line6Pod, 11, 3);

    // "Ableton Live Control"
    addGolden(AbletonLive, "key1_name", text("1FDR"));
    addGolden(AbletonLive, "key5_displaymode", 4);
    addGolden(AbletonLive, "key6_name", text("PLAY"));
    addGolden(AbletonLive, "key6_displaymode", 1);
    addGolden(AbletonLive, "key8_name", text("REC"));
    addGolden(AbletonLive, "key10_name", text("FFW"));
    addGolden(AbletonLive, "key10_prefix", text(""));
    addGolden(AbletonLive, "nav_name", text("MSTR"));
    addGolden(AbletonLive, "nav_prefix", text("M"));
    addGolden(AbletonLive, "nav_displaymode", 4);
    addGolden(AbletonLive, "nav_modlinemode", 1);
    addGoldenModline(AbletonLive, 8, 6,
                     {{"enable", 1}, {"source", text("Key 0 Pressed")}, {"table", text("1_Lin")}, {"gain", 1.0},
                      {"offset", 0.0}, {"min", 0}, {"max", 127}, {"slew", 0}, {"destination", text("None")},
                      {"cc", 1}, {"channel", 0}, {"device", text("TVCOM_Port_1")}, {"ledgreen", text("None")},
                      {"ledred", text("Off")}, {"displaylinked", 0}, {"note", 60}, {"velocity", 127},
                      {"mmcid", 0}, {"mmcfunction", text("Stop")}, {"reminder", text("")}});
    addGoldenModline(AbletonLive, 8, 3, {{"source", text("Key 8 Pressed")}, {"ledred", text("True")}});
    addGoldenModline(AbletonLive, 6, 3, {{"source", text("Key 6 Pressed")}, {"ledgreen", text("True")}});
    addGoldenModline(AbletonLive, 6, 4, {{"source", text("Key 7 Pressed")}, {"ledgreen", text("Off")}});
    addGoldenModline(AbletonLive, 9, 1, {{"ledgreen", text("True")}, {"cc", 69}, {"displaylinked", 1}});
    addGoldenModline(AbletonLive, 9, 2, {{"ledgreen", text("None")}, {"device", text("Trevalon_Expander")}});
    addGoldenModline(AbletonLive, 5, 2, {{"cc", 65}, {"source", text("Y_Increment")}});
    addGoldenModline(AbletonLive, 11, 1, {{"source", text("Nav_Y_Inc-Dec")}, {"cc", 60}, {"displaylinked", 1}});
    addGoldenModline(AbletonLive, 11, 3,
                     {{"source", text("Pedal")}, {"cc", 76}, {"channel", 1}, {"device", text("TVCOM_Port_1")},
                      {"displaylinked", 0}});
    addGoldenModline(AbletonLive, 11, 4, {{"device", text("Trevalon_Expander")}, {"displaylinked", 0}});
    addDisabledFullModline(AbletonLive, 1, 3);
    addDisabledFullModline(AbletonLive, 6, 5);
    addDisabledFullModline(AbletonLive, 11, 5);

    // "Program Change"
    addGolden(ProgramChange, "key1_name", text("1KEY"));
    addGolden(ProgramChange, "key10_name", text("0KEY"));
    addGolden(ProgramChange, "key3_prefix", text("PG"));
    addGolden(ProgramChange, "key7_displaymode", 4);
    addGolden(ProgramChange, "nav_modlinemode", 0);
    addGoldenModline(ProgramChange, 1, 5,
                     {{"enable", 1}, {"source", text("Init")}, {"gain", 1.0}, {"offset", 127.0},
                      {"table", text("1_Lin")}, {"min", 0}, {"max", 127}, {"slew", 0},
                      {"destination", text("CC")}, {"channel", 1}, {"device", text("TVCOM_Port_1")},
                      {"ledgreen", text("None")}, {"ledred", text("None")}, {"displaylinked", 0}});
    addGoldenModline(ProgramChange, 1, 6, {{"source", text("Pedal")}, {"offset", 0.0}, {"destination", text("CC")}});
    addGoldenModline(ProgramChange, 2, 6,
                     {{"enable", 0}, {"source", text("None")}, {"gain", 1.0}, {"offset", 0.0},
                      {"table", text("1_Lin")}, {"min", 0}, {"max", 127}, {"slew", 0},
                      {"destination", text("None")}, {"channel", 1}, {"device", text("None")},
                      {"ledgreen", text("None")}, {"ledred", text("None")}, {"displaylinked", 0}});
    addGoldenModline(ProgramChange, 3, 1,
                     {{"source", text("Nav Yx10 & Key")}, {"destination", text("Program")},
                      {"device", text("TVCOM_Port_1")}, {"displaylinked", 1}});
    addGoldenModline(ProgramChange, 3, 2,
                     {{"source", text("Nav Yx10 & Key")}, {"destination", text("Program")},
                      {"device", text("Trevalon_Expander")}, {"displaylinked", 0}});
    addGoldenModline(ProgramChange, 10, 3,
                     {{"source", text("Key 0 Pressed")}, {"destination", text("None")}, {"device", text("None")},
                      {"ledgreen", text("True")}, {"channel", 1}});
    addGoldenModline(ProgramChange, 4, 3, {{"source", text("Key 4 Pressed")}});
    addGoldenModline(ProgramChange, 5, 4, {{"source", text("Other Key Pressed")}, {"ledgreen", text("Off")}});
}

void tst_FactoryPresets::goldenValues()
{
    QFETCH(int, preset);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    const FactoryPresets holder;
    const FactoryPresetMap &map = member(holder, preset);
    QVERIFY2(map.contains(key), qPrintable(key + QLatin1String(" is missing")));
    QVERIFY2(sameTyped(map.value(key), value),
             qPrintable(describe(map.value(key)) + QLatin1String(" != ") + describe(value)));
}

void tst_FactoryPresets::fullPresetModlineRules_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("enabled");
    QTest::addColumn<int>("controlChanges");
    QTest::addColumn<int>("usbDevices");
    QTest::addColumn<int>("expanderDevices");
    // Devices: the disabled modlines and the LED modlines name the USB output as well.
    QTest::newRow("ElevenRack Control") << int(ElevenRack) << 26 << 26 << 53 << 13;
    QTest::newRow("Line6 Pod Control") << int(Line6Pod) << 22 << 22 << 55 << 11;
    QTest::newRow("Ableton Live Control") << int(AbletonLive) << 30 << 24 << 54 << 12;
}

void tst_FactoryPresets::fullPresetModlineRules()
{
    QFETCH(int, preset);
    QFETCH(int, enabled);
    QFETCH(int, controlChanges);
    QFETCH(int, usbDevices);
    QFETCH(int, expanderDevices);
    const FactoryPresets holder;
    const FactoryPresetMap &map = member(holder, preset);

    int seenEnabled = 0, seenCc = 0, seenUsb = 0, seenExpander = 0;
    // Every control change goes out on both outputs: per key and controller number, a USB
    // modline for each expander modline.
    QMap<QString, int> pairBalance;
    forEachModline(11, [&](int key, int modline) {
        const auto value = [&](const char *field) { return map.value(modlineKey(key, modline, field)); };
        const QString where = modlineKey(key, modline, "");
        const bool on = value("enable").toInt() == 1;
        const bool cc = value("destination").toString() == QLatin1String("CC");
        const QString device = value("device").toString();
        seenEnabled += on;
        seenCc += cc;
        seenUsb += device == QLatin1String("TVCOM_Port_1");
        seenExpander += device == QLatin1String("Trevalon_Expander");

        // No note destination anywhere, yet the note fields are always stored.
        QVERIFY2(sameTyped(value("note"), 60) && sameTyped(value("velocity"), 127), qPrintable(where));
        QVERIFY2(sameTyped(value("mmcid"), 0) && sameTyped(value("mmcfunction"), text("Stop")), qPrintable(where));
        QVERIFY2(sameTyped(value("reminder"), text("")), qPrintable(where));
        // Only modline 1 of each key and of the nav is shown on the display.
        QVERIFY2(sameTyped(value("displaylinked"), modline == 1 ? 1 : 0), qPrintable(where));
        // Control changes are on channel 1; nothing else has a channel.
        QVERIFY2(sameTyped(value("channel"), cc ? 1 : 0), qPrintable(where));
        if (cc)
            QVERIFY2(on, qPrintable(where));
        if (!on) {
            QVERIFY2(sameTyped(value("source"), text("None")) && sameTyped(value("gain"), 0.0)
                         && sameTyped(value("offset"), 0.0) && sameTyped(value("cc"), 1)
                         && sameTyped(value("device"), text("TVCOM_Port_1"))
                         && sameTyped(value("destination"), text("None"))
                         && sameTyped(value("table"), text("1_Lin")) && sameTyped(value("min"), 0)
                         && sameTyped(value("max"), 127) && sameTyped(value("slew"), 0),
                     qPrintable(where));
        } else {
            QVERIFY2(value("gain").toDouble() > 0.0, qPrintable(where));
        }
        if (key == 11) {
            QVERIFY2(!map.contains(modlineKey(key, modline, "ledgreen")), qPrintable(where));
            QVERIFY2(!map.contains(modlineKey(key, modline, "ledred")), qPrintable(where));
        } else if (!on) {
            QVERIFY2(sameTyped(value("ledgreen"), text("None")) && sameTyped(value("ledred"), text("None")),
                     qPrintable(where));
        }
        if (cc) {
            const QString pair = owner(key) + QLatin1Char('/') + value("cc").toString();
            pairBalance[pair] += device == QLatin1String("TVCOM_Port_1") ? 1 : -1;
        }
    });
    QCOMPARE(seenEnabled, enabled);
    QCOMPARE(seenCc, controlChanges);
    QCOMPARE(seenUsb, usbDevices);
    QCOMPARE(seenExpander, expanderDevices);
    for (auto it = pairBalance.cbegin(); it != pairBalance.cend(); ++it)
        QVERIFY2(it.value() == 0, qPrintable(it.key()));
    for (int key = 1; key <= 11; ++key) {
        QVERIFY(sameTyped(map.value(owner(key) + QLatin1String("_counter_min")), 0));
        QVERIFY(sameTyped(map.value(owner(key) + QLatin1String("_counter_max")), 127));
        QVERIFY(sameTyped(map.value(owner(key) + QLatin1String("_counter_wrap")), 1));
    }
}

void tst_FactoryPresets::elevenRackControl()
{
    const FactoryPresets holder;
    const FactoryPresetMap &map = holder.elevenRackControlMap;

    // The active modlines as base values plus differences; every field is checked.
    struct Active { int key, modline; const char *source; int cc; const char *device; Fields other; };
    const Active active[] = {
        {1, 1, "Y_Increment", 78, "TVCOM_Port_1", {{"displaylinked", 1}}},
        {1, 2, "Y_Increment", 78, "Trevalon_Expander", {}},
        {2, 1, "Pressure_Live", 54, "Trevalon_Expander", {{"min", 20}, {"displaylinked", 1}}},
        {2, 2, "Pressure_Live", 52, "Trevalon_Expander", {{"min", 20}}},
        {2, 3, "Pressure_Live", 54, "TVCOM_Port_1", {{"min", 20}}},
        {2, 4, "Pressure_Live", 52, "TVCOM_Port_1", {{"min", 20}}},
        {3, 1, "Y_Increment", 85, "Trevalon_Expander", {{"gain", 0.4}, {"offset", 20.0}, {"displaylinked", 1}}},
        {3, 2, "Y_Increment", 85, "TVCOM_Port_1", {{"gain", 0.4}, {"offset", 20.0}}},
        {4, 1, "Foot_On", 33, "Trevalon_Expander", {{"min", 60}, {"max", 60}, {"displaylinked", 1}}},
        {4, 2, "Foot_On", 64, "Trevalon_Expander", {{"table", text("Toggle_127")}}},
        {4, 3, "Foot_On", 33, "TVCOM_Port_1", {{"min", 60}, {"max", 60}}},
        {4, 4, "Foot_On", 64, "TVCOM_Port_1", {{"table", text("Toggle_127")}}},
        {5, 1, "Pressure_Live", 4, "Trevalon_Expander",
         {{"gain", 1.6}, {"min", 20}, {"max", 110}, {"slew", 150}, {"displaylinked", 1}}},
        {5, 2, "Pressure_Live", 4, "TVCOM_Port_1", {{"gain", 1.6}, {"min", 20}, {"max", 110}, {"slew", 150}}},
        {6, 1, "Foot_On", 25, "Trevalon_Expander",
         {{"table", text("Toggle_127")}, {"ledgreen", text("True")}, {"displaylinked", 1}}},
        {6, 2, "Foot_On", 25, "TVCOM_Port_1", {{"table", text("Toggle_127")}}},
        {7, 1, "Foot_On", 50, "Trevalon_Expander",
         {{"table", text("Toggle_127")}, {"ledgreen", text("True")}, {"displaylinked", 1}}},
        {7, 2, "Foot_On", 50, "TVCOM_Port_1", {{"table", text("Toggle_127")}}},
        {8, 1, "Foot_On", 28, "Trevalon_Expander",
         {{"table", text("Toggle_127")}, {"ledgreen", text("True")}, {"displaylinked", 1}}},
        {8, 2, "Foot_On", 28, "TVCOM_Port_1", {{"table", text("Toggle_127")}}},
        {9, 1, "Foot_On", 36, "Trevalon_Expander",
         {{"table", text("Toggle_127")}, {"ledgreen", text("True")}, {"displaylinked", 1}}},
        {9, 2, "Foot_On", 36, "TVCOM_Port_1", {{"table", text("Toggle_127")}}},
        {10, 1, "Foot_On", 43, "Trevalon_Expander",
         {{"table", text("Toggle_127")}, {"ledgreen", text("True")}, {"displaylinked", 1}}},
        {10, 2, "Foot_On", 43, "TVCOM_Port_1", {{"table", text("Toggle_127")}}},
        {11, 1, "Pedal", 7, "TVCOM_Port_1", {{"displaylinked", 1}}},
        {11, 2, "Pedal", 7, "Trevalon_Expander", {}},
    };
    for (const Active &row : active) {
        QMap<QString, QVariant> expected{
            {"enable", 1}, {"source", text(row.source)}, {"gain", 1.0}, {"offset", 0.0},
            {"table", text("1_Lin")}, {"min", 0}, {"max", 127}, {"slew", 0}, {"destination", text("CC")},
            {"note", 60}, {"velocity", 127}, {"cc", row.cc}, {"mmcid", 0}, {"mmcfunction", text("Stop")},
            {"channel", 1}, {"device", text(row.device)}, {"displaylinked", 0}, {"reminder", text("")}};
        if (row.key != 11) {
            expected.insert(QStringLiteral("ledgreen"), text("None"));
            expected.insert(QStringLiteral("ledred"), text("None"));
        }
        for (const auto &field : row.other)
            expected.insert(QLatin1String(field.first), field.second);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            const QString key = modlineKey(row.key, row.modline, qPrintable(it.key()));
            QVERIFY2(sameTyped(map.value(key), it.value()),
                     qPrintable(key + QLatin1String(": ") + describe(map.value(key))));
        }
    }

    // Modlines in use: keys 2 and 4 use four, the other keys and the nav two.
    for (int key = 1; key <= 11; ++key) {
        int on = 0;
        for (int modline = 1; modline <= 6; ++modline)
            on += map.value(modlineKey(key, modline, "enable")).toInt();
        QCOMPARE(on, key == 2 || key == 4 ? 4 : 2);
    }
    // Green LEDs: "True" on modline 1 of keys 6 to 10, nothing else lit; no red LED.
    forEachModline(10, [&](int key, int modline) {
        const bool lit = key >= 6 && modline == 1;
        QVERIFY(sameTyped(map.value(modlineKey(key, modline, "ledgreen")), text(lit ? "True" : "None")));
        QVERIFY(sameTyped(map.value(modlineKey(key, modline, "ledred")), text("None")));
    });
    // Keys 6 to 10 switch through the toggle table; their controllers, in key order.
    const int switchCcs[] = {25, 50, 28, 36, 43};
    for (int key = 6; key <= 10; ++key) {
        for (int modline = 1; modline <= 2; ++modline) {
            QVERIFY(sameTyped(map.value(modlineKey(key, modline, "cc")), switchCcs[key - 6]));
            QVERIFY(sameTyped(map.value(modlineKey(key, modline, "table")), text("Toggle_127")));
            QVERIFY(sameTyped(map.value(modlineKey(key, modline, "source")), text("Foot_On")));
        }
    }
}

void tst_FactoryPresets::line6PodControl()
{
    const FactoryPresets holder;
    const FactoryPresetMap &map = holder.line6PodControlMap;
    forEachModline(11, [&](int key, int modline) {
        const auto value = [&](const char *field) { return map.value(modlineKey(key, modline, field)); };
        const QString where = modlineKey(key, modline, "");
        // Modlines 1 and 2 of every key and of the nav, nothing else.
        QVERIFY2(sameTyped(value("enable"), modline <= 2 ? 1 : 0), qPrintable(where));
        // Key 1 and the nav put the USB output first; keys 2 to 10 the expander.
        if (modline <= 2) {
            const bool usbFirst = key == 1 || key == 11;
            const bool usb = (modline == 1) == usbFirst;
            QVERIFY2(sameTyped(value("device"), text(usb ? "TVCOM_Port_1" : "Trevalon_Expander")), qPrintable(where));
        }
        if (key <= 10) {
            const bool lit = key >= 6 && modline == 1;
            QVERIFY2(sameTyped(value("ledgreen"), text(lit ? "True" : "None")), qPrintable(where));
            QVERIFY2(sameTyped(value("ledred"), text("None")), qPrintable(where));
        }
        // Offsets only on key 1 (30.0) and key 3 (20.0).
        const double offset = modline > 2 ? 0.0 : key == 1 ? 30.0 : key == 3 ? 20.0 : 0.0;
        QVERIFY2(sameTyped(value("offset"), offset), qPrintable(where));
    });
    // Exactly the decimal values, not single-precision values widened.
    QVERIFY(map.value(QStringLiteral("key1_modline1_gain")).toDouble() != double(0.8f));
    QVERIFY(map.value(QStringLiteral("key1_modline2_gain")).toDouble() == 0.8);
    QVERIFY(map.value(QStringLiteral("key5_modline1_gain")).toDouble() == 1.7);
}

void tst_FactoryPresets::abletonLiveControl()
{
    const FactoryPresets holder;
    const FactoryPresetMap &map = holder.abletonLiveControlMap;
    // Modlines in use: key 8 all six, key 6 four, the nav four, every other key two.
    for (int key = 1; key <= 11; ++key) {
        int on = 0;
        for (int modline = 1; modline <= 6; ++modline)
            on += map.value(modlineKey(key, modline, "enable")).toInt();
        QCOMPARE(on, key == 8 ? 6 : key == 6 || key == 11 ? 4 : 2);
    }
    // Faders 61-65, transport 66-70, both on modlines 1 and 2.
    for (int key = 1; key <= 10; ++key) {
        for (int modline = 1; modline <= 2; ++modline) {
            QVERIFY(sameTyped(map.value(modlineKey(key, modline, "cc")), 60 + key));
            QVERIFY(sameTyped(map.value(modlineKey(key, modline, "source")),
                              text(key <= 5 ? "Y_Increment" : "Foot_On")));
        }
    }
    // The LED modlines: which presses they follow, and which LED they set.
    struct Led { int key, modline; const char *source, *green, *red; };
    const Led leds[] = {
        {6, 3, "Key 6 Pressed", "True", "None"}, {6, 4, "Key 7 Pressed", "Off", "None"},
        {8, 3, "Key 8 Pressed", "None", "True"}, {8, 4, "Key 7 Pressed", "None", "Off"},
        {8, 5, "Key 9 Pressed", "None", "Off"},  {8, 6, "Key 0 Pressed", "None", "Off"},
    };
    for (const Led &led : leds) {
        QVERIFY(sameTyped(map.value(modlineKey(led.key, led.modline, "source")), text(led.source)));
        QVERIFY(sameTyped(map.value(modlineKey(led.key, led.modline, "ledgreen")), text(led.green)));
        QVERIFY(sameTyped(map.value(modlineKey(led.key, led.modline, "ledred")), text(led.red)));
        QVERIFY(sameTyped(map.value(modlineKey(led.key, led.modline, "destination")), text("None")));
        QVERIFY(sameTyped(map.value(modlineKey(led.key, led.modline, "gain")), 1.0));
    }
    // Only RWND and FFW light their green LED from their own control change, on modline 1.
    for (int key = 1; key <= 10; ++key) {
        for (int modline = 1; modline <= 2; ++modline) {
            const bool lit = (key == 9 || key == 10) && modline == 1;
            QVERIFY(sameTyped(map.value(modlineKey(key, modline, "ledgreen")), text(lit ? "True" : "None")));
        }
    }
}

void tst_FactoryPresets::outputPairsDifferOnlyInDevice_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("first");
    QTest::addColumn<QStringList>("differing");
    const QStringList plain{"device", "displaylinked"};
    const QStringList lit{"device", "displaylinked", "ledgreen"};
    for (int key = 1; key <= 10; ++key) {
        if (key != 2) // key 2's pair also differs in its maximum
            QTest::addRow("POD key%d", key) << int(Line6Pod) << key << 1 << (key >= 6 ? lit : plain);
        QTest::addRow("LIVE key%d", key) << int(AbletonLive) << key << 1 << (key >= 9 ? lit : plain);
    }
    QTest::newRow("POD key2") << int(Line6Pod) << 2 << 1 << QStringList{"device", "displaylinked", "max"};
    QTest::newRow("POD nav") << int(Line6Pod) << 11 << 1 << plain;
    QTest::newRow("LIVE nav") << int(AbletonLive) << 11 << 1 << plain;
    QTest::newRow("LIVE nav pedal") << int(AbletonLive) << 11 << 3 << QStringList{"device"};
}

void tst_FactoryPresets::outputPairsDifferOnlyInDevice()
{
    QFETCH(int, preset);
    QFETCH(int, key);
    QFETCH(int, first);
    QFETCH(QStringList, differing);
    const FactoryPresets holder;
    const FactoryPresetMap &map = member(holder, preset);
    QStringList actual;
    for (const char *field : fullModlineFields) {
        const QString a = modlineKey(key, first, field);
        const QString b = modlineKey(key, first + 1, field);
        if (map.contains(a) != map.contains(b) || !sameTyped(map.value(a), map.value(b)))
            actual << QLatin1String(field);
    }
    actual.sort();
    differing.sort();
    QCOMPARE(actual, differing);
}

void tst_FactoryPresets::programChangeReducedSchema()
{
    const FactoryPresets holder;
    const FactoryPresetMap &map = holder.programChangeMap;

    // Absent keys read as empty values; the compose sends them as such.
    const char *const absent[] = {"key1_modline5_cc", "key1_modline6_cc", "key1_counter_min", "key10_counter_wrap",
                                  "key1_modline1_note", "key2_modline1_velocity", "key3_modline4_mmcid",
                                  "key4_modline1_mmcfunction", "key5_modline2_reminder", "nav_name", "nav_prefix",
                                  "nav_displaymode", "nav_counter_min", "nav_modline1_source",
                                  "nav_modline1_enable", "nav_modline6_displaylinked"};
    for (const char *key : absent) {
        QVERIFY2(!map.contains(QLatin1String(key)), key);
        const QVariant value = map.value(QLatin1String(key));
        QVERIFY(value.toString().isEmpty());
        QCOMPARE(value.toInt(), 0);
        QCOMPARE(value.toDouble(), 0.0);
    }
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key().startsWith(QLatin1String("nav")))
            QCOMPARE(it.key(), QStringLiteral("nav_modlinemode"));
        // Key 10 is "0" on the display and in the key-press sources.
        if (it.key().endsWith(QLatin1String("_name")))
            QVERIFY2(!it.value().toString().contains(QLatin1String("10")), qPrintable(it.key()));
        if (it.key().endsWith(QLatin1String("_source")))
            QVERIFY2(!it.value().toString().contains(QLatin1String("Key 10")), qPrintable(it.key()));
    }

    int enabled = 0;
    forEachModline(10, [&](int key, int modline) {
        const auto value = [&](const char *field) { return map.value(modlineKey(key, modline, field)); };
        const QString where = modlineKey(key, modline, "");
        enabled += value("enable").toInt();
        QVERIFY2(sameTyped(value("channel"), 1), qPrintable(where));
        QVERIFY2(sameTyped(value("gain"), 1.0), qPrintable(where));
        QVERIFY2(sameTyped(value("offset"), key == 1 && modline == 5 ? 127.0 : 0.0), qPrintable(where));
        QVERIFY2(sameTyped(value("ledred"), text("None")), qPrintable(where));
        QVERIFY2(sameTyped(value("displaylinked"), modline == 1 ? 1 : 0), qPrintable(where));
        // Modlines 3 and 4 only drive the key's green LED: no output at all.
        if (modline == 3 || modline == 4) {
            QVERIFY2(sameTyped(value("device"), text("None")), qPrintable(where));
            QVERIFY2(sameTyped(value("destination"), text("None")), qPrintable(where));
            QVERIFY2(sameTyped(value("ledgreen"), text(modline == 3 ? "True" : "Off")), qPrintable(where));
        }
        if (modline == 3) {
            const QString own = QStringLiteral("Key %1 Pressed").arg(key % 10);
            QVERIFY2(sameTyped(value("source"), own), qPrintable(where));
        }
        if (modline >= 5 && key > 1) {
            QVERIFY2(sameTyped(value("enable"), 0) && sameTyped(value("device"), text("None"))
                         && sameTyped(value("source"), text("None")),
                     qPrintable(where));
        }
    });
    QCOMPARE(enabled, 42);
    for (int key = 1; key <= 10; ++key) {
        QVERIFY(sameTyped(map.value(owner(key) + QLatin1String("_prefix")), text("PG")));
        QVERIFY(sameTyped(map.value(owner(key) + QLatin1String("_displaymode")), 4));
        QVERIFY(sameTyped(map.value(owner(key) + QLatin1String("_name")),
                          QStringLiteral("%1KEY").arg(key % 10)));
    }
}

void tst_FactoryPresets::builderTouchesOnlyItsOwnMember_data()
{
    QTest::addColumn<int>("preset");
    for (int preset = ProgramChange; preset <= AbletonLive; ++preset)
        QTest::newRow(presetTags[preset]) << preset;
}

void tst_FactoryPresets::builderTouchesOnlyItsOwnMember()
{
    QFETCH(int, preset);
    FactoryPresets holder;
    const FactoryPresetMap built = member(holder, preset);
    for (int other = ProgramChange; other <= AbletonLive; ++other)
        member(holder, other).clear();

    build(holder, preset);
    QCOMPARE(member(holder, preset), built);
    for (int other = ProgramChange; other <= AbletonLive; ++other) {
        if (other != preset)
            QVERIFY(member(holder, other).isEmpty());
    }

    // Built again over itself: the same entries, the same values.
    build(holder, preset);
    QCOMPARE(member(holder, preset).size(), built.size());
    QCOMPARE(member(holder, preset), built);
}

QTEST_GUILESS_MAIN(tst_FactoryPresets)
#include "tst_factorypresets.moc"

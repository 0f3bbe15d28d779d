// The default presets of both modes: key sets, types, values and how the builders merge.
#include "library/presetinterface.h"
#include "library/presetschema.h"
#include "tests/library/libraryfixture.h"

#include <QtTest>

// Checks the default values that PresetSchema builds, both directly and through the two
// PresetInterface slots that fill a store's map, one slot per editor mode. Each table function
// with the suffix _data is run by Qt Test before its partner, which then runs once per row. Two
// tests read a new map from PresetSchema::defaults at revision 3. The rest build into a store's
// map or call build twice on one map, because building merges into what is there. The tests share
// no state, so they can run in any order.
class tst_PresetSchema : public QObject
{
    Q_OBJECT

private slots:
    void familyCounts_data();
    void familyCounts();
    void keyValues_data();
    void keyValues();
    void navDeviceFollowsRevision_data();
    void navDeviceFollowsRevision();
    void buildsMergeIntoTheMap();
    void buildingTwiceEqualsOnce();
};

namespace {

// Gives each key the first family whose test it passes, so the order of the tests matters:
// nav_modline5_cc would also pass the plain nav_ test and has to be caught by the modline pattern
// before it. A key that passes no test keeps an empty family and is counted nowhere; only the
// total size checked in familyCounts reveals it.
int countFamily(const PresetMap &map, const QString &family)
{
    // Static, so that the patterns are not set up again for each row of the table.
    static const QRegularExpression keyField(QStringLiteral("^\\d+_key_"));
    static const QRegularExpression keyModline(QStringLiteral("^key\\d+_modline\\d_"));
    // The digit and underscore after modline keep nav_modlinemode out: it has an m where the digit
    // belongs and so falls through to the plain nav family.
    static const QRegularExpression navModline(QStringLiteral("^nav_modline\\d_"));
    int count = 0;
    for (const QString &key : map.keys()) {
        QString found;
        if (key == QLatin1String("preset_name") || key == QLatin1String("preset_displayname"))
            found = QStringLiteral("preset");
        else if (key.startsWith(QLatin1String("cv1_")) || key.startsWith(QLatin1String("cv2_")))
            found = QStringLiteral("cv");
        else if (keyField.match(key).hasMatch())
            found = QStringLiteral("key");
        else if (keyModline.match(key).hasMatch())
            found = QStringLiteral("key modline");
        else if (navModline.match(key).hasMatch())
            found = QStringLiteral("nav modline");
        else if (key.startsWith(QLatin1String("nav_")))
            found = QStringLiteral("nav");
        if (found == family)
            ++count;
    }
    return count;
}

} // namespace

void tst_PresetSchema::familyCounts_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("count");
    // The large counts are products: 1440 is 10 keys by 6 modlines by 24 fields, and 1260 is 60 by
    // 21. The nav pad has 6 by 22 = 132 and 6 by 19 = 114. One field more in every key modline
    // therefore moves its count by 60, and one more in every nav modline by 6.
    const QList<std::tuple<const char *, int, int>> families = {
        {"preset", 2, 2},        {"cv", 6, 8},       {"key", 60, 30},       {"key modline", 1440, 1260},
        {"nav", 7, 4},           {"nav modline", 132, 114},
    };
    for (const auto &[family, hosted, standalone] : families) {
        // addRow formats its label as printf does, so the loop can name two rows per family. The
        // mode travels as an int to match its column and is cast back in the test.
        QTest::addRow("hosted %s", family)
            << int(EditorMode::Hosted) << QString::fromLatin1(family) << hosted;
        QTest::addRow("standalone %s", family)
            << int(EditorMode::Standalone) << QString::fromLatin1(family) << standalone;
    }
}

void tst_PresetSchema::familyCounts()
{
    QFETCH(int, mode);
    QFETCH(QString, family);
    QFETCH(int, count);
    const PresetMap map = PresetSchema::defaults(EditorMode(mode), 3);
    QCOMPARE(countFamily(map, family), count);
    // The six families add up to these sizes: 2 + 6 + 60 + 1440 + 7 + 132 = 1647 and 2 + 8 + 30 +
    // 1260 + 4 + 114 = 1418. A new default key therefore needs both its family count and this
    // total changed.
    QCOMPARE(map.size(), EditorMode(mode) == EditorMode::Hosted ? 1647 : 1418);
}

void tst_PresetSchema::keyValues_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");   // invalid: the mode has no such key
    const int H = int(EditorMode::Hosted);
    const int S = int(EditorMode::Standalone);
    // An invalid QVariant marks a key that must be missing. That differs from an empty text:
    // 4_key_prefix has to be present with an empty value.
    const QVariant absent;
    const auto text = [](const char *t) { return QVariant(QString::fromLatin1(t)); };
    QTest::newRow("name") << H << "preset_name" << text("Default Preset");
    QTest::newRow("display name") << S << "preset_displayname" << text("DFLT");
    QTest::newRow("cv1 sources standalone") << S << "cv1_sources" << text("Keys/USB");
    QTest::newRow("cv2 sources hosted") << H << "cv2_sources" << absent;
    QTest::newRow("cv1 control") << H << "cv1_control" << text("Mod Wheel");
    QTest::newRow("cv2 control") << S << "cv2_control" << text("Pitch Bend");
    QTest::newRow("cv2 ch") << S << "cv2_ch" << text("Ch. 1");
    QTest::newRow("cv1 notes") << H << "cv1_notes" << text("Gate");
    QTest::newRow("cv2 notes") << H << "cv2_notes" << text("Pitch");
    QTest::newRow("key 1 name") << S << "1_key_name" << text("1KEY");
    QTest::newRow("key 9 name") << H << "9_key_name" << text("9KEY");
    // Key 10 is labelled with the digit 0, so the name is not simply the key's number followed by
    // KEY.
    QTest::newRow("key 10 name") << S << "10_key_name" << text("0KEY");
    QTest::newRow("key prefix") << H << "4_key_prefix" << text("");
    QTest::newRow("key display mode") << S << "7_key_displaymode" << text("None");
    QTest::newRow("key counter max hosted") << H << "10_key_counter_max" << QVariant(127);
    QTest::newRow("key counter wrap hosted") << H << "3_key_counter_wrap" << QVariant(1);
    QTest::newRow("key counter min standalone") << S << "3_key_counter_min" << absent;
    QTest::newRow("nav name") << H << "nav_name" << text("1KEY");
    QTest::newRow("nav modline mode") << S << "nav_modlinemode" << QVariant(1);
    QTest::newRow("nav counter wrap hosted") << H << "nav_counter_wrap" << QVariant(1);
    QTest::newRow("nav counter max standalone") << S << "nav_counter_max" << absent;
    QTest::newRow("modline enable") << S << "key10_modline6_enable" << QVariant(0);
    QTest::newRow("modline gain is a double") << H << "key1_modline1_gain" << QVariant(1.0);
    QTest::newRow("modline initmode hosted") << H << "key5_modline2_initmode" << text("None");
    QTest::newRow("modline initvalue standalone") << S << "key5_modline2_initvalue" << absent;
    QTest::newRow("modline delay hosted") << H << "key2_modline3_delay" << QVariant(0);
    QTest::newRow("modline delay standalone") << S << "key2_modline3_delay" << absent;
    QTest::newRow("modline table") << S << "key3_modline4_table" << text("Linear");
    QTest::newRow("modline max") << H << "key3_modline4_max" << QVariant(127);
    QTest::newRow("modline note") << S << "key8_modline1_note" << QVariant(60);
    QTest::newRow("modline velocity") << H << "key8_modline1_velocity" << QVariant(127);
    QTest::newRow("key modline cc") << H << "key6_modline5_cc" << QVariant(60);
    QTest::newRow("nav modline cc") << S << "nav_modline5_cc" << QVariant(1);
    QTest::newRow("modline mmc function") << S << "key1_modline2_mmcfunction" << text("Stop");
    QTest::newRow("modline channel") << H << "nav_modline3_channel" << QVariant(1);
    QTest::newRow("modline osc route") << H << "key9_modline6_oscroute" << text("");
    QTest::newRow("key modline led green") << S << "key2_modline2_ledgreen" << text("None");
    QTest::newRow("nav modline has no led") << H << "nav_modline2_ledred" << absent;
    QTest::newRow("modline display linked") << S << "nav_modline6_displaylinked" << QVariant(0);
    // This default depends on the mode, which is why buildsMergeIntoTheMap can use the device
    // field to see which build wrote last.
    QTest::newRow("hosted key device") << H << "key4_modline4_device" << text("Trevalon Share");
    QTest::newRow("standalone key device") << S << "key4_modline4_device" << text("Trevalon USB MIDI");
    QTest::newRow("no transpose") << H << "key1_modline1_transpose" << absent;
}

void tst_PresetSchema::keyValues()
{
    QFETCH(int, mode);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    const PresetMap map = PresetSchema::defaults(EditorMode(mode), 3);
    // Absence is tested with contains, because value() returns an invalid QVariant for a missing
    // key and for an entry stored invalid alike.
    if (!value.isValid()) {
        QVERIFY2(!map.contains(key), qPrintable(key));
        return;
    }
    QVERIFY2(map.contains(key), qPrintable(key));
    // Type and value both: a gain must be a double, flags and numbers integers.
    QCOMPARE(map.value(key).typeId(), value.typeId());
    // This comparison alone would let an integer gain pass, since QVariant compares numbers across
    // types and finds 1 equal to 1.0.
    QCOMPARE(map.value(key), value);
}

void tst_PresetSchema::navDeviceFollowsRevision_data()
{
    QTest::addColumn<int>("revision");
    QTest::addColumn<QString>("device");
    QTest::newRow("revision 3") << 3 << "Trevalon TRS MIDI Out";
    QTest::newRow("revision 1") << 1 << "Trevalon Expander";
    QTest::newRow("revision 2") << 2 << "Trevalon Expander";
    // A number that stands for no listed revision gets the same device as 1 and 2; only 3 selects
    // the TRS output.
    QTest::newRow("unknown revision") << 7 << "Trevalon Expander";
}

void tst_PresetSchema::navDeviceFollowsRevision()
{
    QFETCH(int, revision);
    QFETCH(QString, device);
    TestHome home;
    PresetInterface store(nullptr, {});
    // A new store starts at revision 3, so the other rows test a value set after construction but
    // before the build.
    QCOMPARE(store.hardwareRevision, 3);
    store.hardwareRevision = revision;
    // Both builders have to follow the revision, so each one runs in turn on the same store and
    // all six nav modlines are read back.
    for (const bool hosted : {true, false}) {
        store.takeDefaultPresetMap();
        if (hosted)
            store.slotConstructDefaultHostedMap();
        else
            store.slotConstructDefaultStandaloneMap();
        for (int modline = 1; modline <= 6; ++modline)
            QCOMPARE(store.defaultPresetMap.value(QStringLiteral("nav_modline%1_device").arg(modline)).toString(), device);
    }
    // Only the next build sees a changed revision.
    store.hardwareRevision = revision == 3 ? 1 : 3;
    // The revision set above always calls for the other device, 1 after 3 and 3 after anything
    // else, so a map that followed the field without a build would fail here.
    QCOMPARE(store.defaultPresetMap.value(QStringLiteral("nav_modline1_device")).toString(), device);
}

// Runs several builds on one store without emptying its map in between. Shared keys take the value
// of the latest build, while keys that only the earlier mode has must survive.
void tst_PresetSchema::buildsMergeIntoTheMap()
{
    TestHome home;
    PresetInterface store(nullptr, {});
    store.slotConstructDefaultHostedMap();
    QCOMPARE(store.defaultPresetMap.size(), 1647);
    store.slotConstructDefaultStandaloneMap();
    // 1647 + 2: of the 1418 standalone keys, 1416 are already in the map. The difference matches
    // the cv family, with 8 keys standalone against 6 hosted.
    QCOMPARE(store.defaultPresetMap.size(), 1649);
    QVERIFY(store.defaultPresetMap.contains(QStringLiteral("cv1_sources")));
    // Only the hosted defaults have a delay, so finding one shows that the standalone build
    // removed nothing.
    QVERIFY(store.defaultPresetMap.contains(QStringLiteral("key1_modline1_delay")));
    QCOMPARE(store.defaultPresetMap.value(QStringLiteral("key7_modline2_device")).toString(),
             QStringLiteral("Trevalon USB MIDI"));
    // A value already there is replaced by the default: the nav pad's device built for another
    // revision.
    store.hardwareRevision = 1;
    store.slotConstructDefaultStandaloneMap();
    QCOMPARE(store.defaultPresetMap.value(QStringLiteral("nav_modline1_device")).toString(),
             QStringLiteral("Trevalon Expander"));
    // Going back to 3 shows that the device is replaced in both directions.
    store.hardwareRevision = 3;
    store.slotConstructDefaultStandaloneMap();
    QCOMPARE(store.defaultPresetMap.value(QStringLiteral("preset_name")).toString(), QStringLiteral("Default Preset"));
    QCOMPARE(store.defaultPresetMap.value(QStringLiteral("nav_modline1_device")).toString(),
             QStringLiteral("Trevalon TRS MIDI Out"));
}

// A second build over a full map must change nothing. Comparing whole maps catches an added key, a
// lost key and a value that depends on what was there before.
void tst_PresetSchema::buildingTwiceEqualsOnce()
{
    for (const EditorMode mode : {EditorMode::Hosted, EditorMode::Standalone}) {
        PresetMap twice;
        PresetSchema::build(twice, mode, 3);
        PresetSchema::build(twice, mode, 3);
        QCOMPARE(twice, PresetSchema::defaults(mode, 3));
    }
}

QTEST_MAIN(tst_PresetSchema)
#include "tst_presetschema.moc"

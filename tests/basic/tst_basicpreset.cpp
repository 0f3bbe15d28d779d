// The Basic Editor's preset map: default preset, value comparison, JSON text and file writes.
#include "basic/basicconstants.h"
#include "basic/basicpreset.h"
#include "tests/basic/basictestenv.h"

#include <QtTest>

using namespace basic;

// Checks the static functions of BasicPreset directly, with no preset store in between.
// defaultPreset() supplies the map whose size, keys, values and JSON text are compared with
// literals written out here, so a changed default has to be changed here too. sameValue() and
// isCustom() run from data tables. The write test works below BasicTestEnv::root(), so
// initTestCase(), which Qt Test runs first, has to set that environment up.
class tst_BasicPreset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultPresetKeys();
    void defaultPresetValues();
    void fillingTwiceChangesNothing();
    void sameValue_data();
    void sameValue();
    void customOrFactory_data();
    void customOrFactory();
    void jsonOrderAndNumbers();
    void shippedSeedIsTheDefault();
    void failedWriteKeepsOldFile();
    void parseErrorsNameOffset();
};

void tst_BasicPreset::initTestCase()
{
    BasicTestEnv::setUp();
}

void tst_BasicPreset::defaultPresetKeys()
{
    const BasicPresetMap map = BasicPreset::defaultPreset();
    // 33 fields for each of 10 keys plus 5 preset-wide entries make 10 * 33 + 5 = 335. With the
    // size fixed, the contains() checks below also prove that no other key is present.
    QCOMPARE(map.size(), 335);
    const QStringList fields{"source", "name", "noteNum", "noteVelocity", "noteToggle", "pressureCC",
                             "pressureSmooth", "toggleCC", "toggleLo", "toggleHi", "xyXCC", "xyYCC", "xyLatch",
                             "yIncCC", "yIncSpeed", "programNum", "programBank", "modline_source", "modline_table",
                             "modline_gain", "modline_min", "modline_max", "modline_slew", "modline_destination",
                             "modline_cc", "modline2_source", "modline2_min", "modline2_max",
                             "modline2_destination", "modline2_cc", "setting_yAccel", "led_green", "led_red"};
    QCOMPARE(fields.size(), 33);
    for (int key = 1; key <= 10; ++key)
        for (const QString &f : fields)
            QVERIFY2(map.contains(QStringLiteral("%1_key_%2").arg(key).arg(f)), qPrintable(f));
    for (const char *k : {"midiChannel", "navPadCC", "pedalCC", "displayName", "useFactory"})
        QVERIFY(map.contains(QLatin1String(k)));
    // These two are shared by all slots and sit beside them in the master map, so a single preset
    // must not carry them.
    QVERIFY(!map.contains("sensitivity"));
    QVERIFY(!map.contains("backlight"));
}

void tst_BasicPreset::defaultPresetValues()
{
    const BasicPresetMap map = BasicPreset::defaultPreset();
    // The notes rise by one per key: key n gets 60 + n, so key 10 ends at 70.
    QCOMPARE(map.value("1_key_noteNum"), QVariant(61));
    QCOMPARE(map.value("10_key_noteNum"), QVariant(70));
    QCOMPARE(map.value("navPadCC"), QVariant(-1));
    QCOMPARE(map.value("pedalCC"), QVariant(-1));
    QCOMPARE(map.value("midiChannel"), QVariant(1));
    QCOMPARE(map.value("useFactory"), QVariant(QStringLiteral("No")));
    QCOMPARE(map.value("displayName"), QVariant(QString()));
    QCOMPARE(map.value("3_key_name"), QVariant(QString()));
    QCOMPARE(map.value("4_key_setting_yAccel"), QVariant(85));
    QCOMPARE(map.value("5_key_modline_gain").typeId(), int(QMetaType::Double));
    QCOMPARE(map.value("5_key_modline_gain").toDouble(), 1.0);
    // Every per-key field except noteNum is the same for all ten keys.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("1_key_")) || it.key().endsWith(QLatin1String("noteNum")))
            continue;
        // Dropping the leading digit leaves the common tail: 1_key_name becomes _key_name, and
        // putting 2 to 10 in front gives the names for the other keys.
        const QString field = it.key().mid(1);
        for (int key = 2; key <= 10; ++key)
            QCOMPARE(map.value(QString::number(key) + field), it.value());
    }
}

// fillDefaults() runs on a map that is already full, with one default changed and one foreign key
// added. The changed note goes back from 5 to 61, while the foreign key survives and brings the
// size to 335 + 1.
void tst_BasicPreset::fillingTwiceChangesNothing()
{
    BasicPresetMap map = BasicPreset::defaultPreset();
    map.insert("1_key_noteNum", 5);
    map.insert("extra", 1);
    BasicPreset::fillDefaults(map);
    QCOMPARE(map.value("1_key_noteNum"), QVariant(61));
    QCOMPARE(map.size(), 336); // overwrites and inserts, never empties first
}

void tst_BasicPreset::sameValue_data()
{
    QTest::addColumn<QVariant>("a");
    QTest::addColumn<QVariant>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("int and double") << QVariant(5) << QVariant(5.0) << true;
    // Whole numbers read from JSON come back as qlonglong while the defaults are int, so a
    // comparison by type would call an untouched value changed.
    QTest::newRow("int and longlong from a file") << QVariant(5) << QVariant(qlonglong(5)) << true;
    QTest::newRow("different numbers") << QVariant(5) << QVariant(6) << false;
    QTest::newRow("double fraction") << QVariant(1.5) << QVariant(1) << false;
    QTest::newRow("text and number") << QVariant(QStringLiteral("5")) << QVariant(5) << false;
    QTest::newRow("texts exactly") << QVariant(QStringLiteral("No")) << QVariant(QStringLiteral("no")) << false;
    QTest::newRow("equal texts") << QVariant(QStringLiteral("CC")) << QVariant(QStringLiteral("CC")) << true;
    QTest::newRow("absent and present") << QVariant() << QVariant(0) << false;
    QTest::newRow("absent and empty text") << QVariant() << QVariant(QString()) << false;
    QTest::newRow("two absent") << QVariant() << QVariant() << true;
    QTest::newRow("null from a file is absent") << QVariant::fromValue(nullptr) << QVariant() << true;
    QTest::newRow("booleans") << QVariant(true) << QVariant(true) << true;
    QTest::newRow("booleans differ") << QVariant(true) << QVariant(false) << false;
    // 9007199254740993 is 2^53 + 1, which a double rounds to 2^53, the other operand. Comparing
    // whole numbers through double would call them equal.
    QTest::newRow("longlongs beyond a double's precision")
        << QVariant(qlonglong(9007199254740993)) << QVariant(qlonglong(9007199254740992)) << false;
    // 4294967295 cut to 32 bits is -1, so the comparison has to be made in a wider type.
    QTest::newRow("int and longlong beyond an int") << QVariant(-1) << QVariant(qlonglong(4294967295)) << false;
    QTest::newRow("double and float") << QVariant(0.5) << QVariant(0.5f) << true;
    QTest::newRow("unsigned and int") << QVariant(7u) << QVariant(7) << true;
}

void tst_BasicPreset::sameValue()
{
    QFETCH(QVariant, a);
    QFETCH(QVariant, b);
    QFETCH(bool, same);
    QCOMPARE(BasicPreset::sameValue(a, b), same);
    // The result must not depend on the argument order.
    QCOMPARE(BasicPreset::sameValue(b, a), same);
}

void tst_BasicPreset::customOrFactory_data()
{
    QTest::addColumn<QVariant>("useFactory");
    QTest::addColumn<bool>("custom");
    QTest::newRow("No") << QVariant(QStringLiteral("No")) << true;
    // The rule is a case-sensitive search for No inside the text, not equality, so None counts as
    // custom and no does not.
    QTest::newRow("None contains No") << QVariant(QStringLiteral("None")) << true;
    QTest::newRow("lower case no") << QVariant(QStringLiteral("no")) << false;
    QTest::newRow("factory name") << QVariant(QStringLiteral("Line6 Pod Control")) << false;
    QTest::newRow("empty") << QVariant(QString()) << false;
    QTest::newRow("absent") << QVariant() << false;
}

void tst_BasicPreset::customOrFactory()
{
    QFETCH(QVariant, useFactory);
    QFETCH(bool, custom);
    QCOMPARE(BasicPreset::isCustom(useFactory), custom);
}

void tst_BasicPreset::jsonOrderAndNumbers()
{
    const QByteArray text = BasicPreset::toJson(BasicPreset::defaultPreset());
    // Keys sort by character code, where the digit 0 comes before the underscore, so 10_key_
    // precedes 1_key_.
    QVERIFY(text.startsWith("{\n    \"10_key_led_green\": \"None\",\n"));
    QVERIFY(text.endsWith("    \"useFactory\": \"No\"\n}\n"));
    QVERIFY(text.indexOf("\"10_key_modline2_cc\"") < text.indexOf("\"1_key_led_green\""));
    // Digits come before letters, so the per-key entries precede the preset-wide ones and
    // useFactory closes the object.
    QVERIFY(text.indexOf("\"9_key_yIncSpeed\"") < text.indexOf("\"midiChannel\""));
    QVERIFY(text.contains("\"1_key_modline_gain\": 1,\n")); // 1.0 without a decimal point
    QVERIFY(text.contains("\"navPadCC\": -1,\n"));
}

void tst_BasicPreset::shippedSeedIsTheDefault()
{
    // The seed the build writes beside the program: ten default slots, sensitivity 1.0, backlight on.
    BasicMasterPresetMap master;
    for (int i = 0; i < slotCount; ++i)
        master.insert(BasicKey::slotKey(i), BasicPreset::defaultPreset());
    master.insert("sensitivity", 1.0);
    master.insert("backlight", true);
    // Bytes are compared, not maps, so a change of indentation, key order or number format in
    // toJson() shows up here too.
    QCOMPARE(BasicTestEnv::readFile(BasicTestEnv::shippedSeedFilePath()), BasicPreset::toJson(master));
    QCOMPARE(BasicKey::slotKey(0), QStringLiteral("Preset_000"));
    QCOMPARE(BasicKey::slotKey(9), QStringLiteral("Preset_009"));
}

void tst_BasicPreset::failedWriteKeepsOldFile()
{
    const QString path = BasicTestEnv::root() + QStringLiteral("/atomic.json");
    QVERIFY(BasicTestEnv::writeFile(path, "old content"));
    QString error;
    QVERIFY(BasicPreset::writeFileAtomically(path, "new content", &error));
    QCOMPARE(BasicTestEnv::readFile(path), QByteArray("new content"));

    // A target inside a folder that does not exist, and a target that is a folder, both fail.
    QVERIFY(!BasicPreset::writeFileAtomically(BasicTestEnv::root() + QStringLiteral("/missing/x.json"), "x", &error));
    QVERIFY(!error.isEmpty());
    QDir().mkpath(BasicTestEnv::root() + QStringLiteral("/isafolder"));
    QVERIFY(!BasicPreset::writeFileAtomically(BasicTestEnv::root() + QStringLiteral("/isafolder"), "x", &error));
    QCOMPARE(BasicTestEnv::readFile(path), QByteArray("new content"));
}

void tst_BasicPreset::parseErrorsNameOffset()
{
    QVariantMap map;
    QString error;
    QVERIFY(!BasicPreset::fromJson("{\"a\": 1,", &map, &error));
    // The text is 8 characters long, so offset 8 is its end, where the parser still expects
    // another member.
    QVERIFY2(error.contains(QLatin1String("offset 8")), qPrintable(error));
    // An array is valid JSON, yet a preset file has to hold an object at its top level.
    QVERIFY(!BasicPreset::fromJson("[1, 2]", &map, &error));
    QVERIFY(BasicPreset::fromJson("{\"a\": 1}", &map, &error));
    QCOMPARE(map.value("a").toInt(), 1);
}

QTEST_GUILESS_MAIN(tst_BasicPreset)
#include "tst_basicpreset.moc"

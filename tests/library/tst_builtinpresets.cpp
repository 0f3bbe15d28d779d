// The built-in preset files agree with the default schema and with what each preset is for.
#include "library/presetrules.h"
#include "library/presetschema.h"
#include "preset/presetkeys.h"
#include "tests/library/libraryfixture.h"
#include "tools/presetgen/builtinpresets.h"

#include <QtTest>

// Checks the preset files built into the program from three sides: their bytes against the
// generator's output, the ten presets of each mode against a table, and the blank preset against
// the hosted defaults. Qt Test calls a slot ending in _data first and then runs the slot of the
// same name once per row, so columns and fetched variables must agree in name and type. The files
// are read through the fixture's helpers, which return empty results on failure, so a missing
// resource shows up as a failed comparison.
class tst_BuiltInPresets : public QObject
{
    Q_OBJECT

private slots:
    void resourcesMatchTheGenerator_data();
    void resourcesMatchTheGenerator();
    void presets_data();
    void presets();
    void blankPreset();
};

namespace {

// How many keys have an enabled modline with this source and destination.
int keysWith(const PresetMap &preset, const QString &source, const QString &destination)
{
    int keys = 0;
    for (int key = 1; key <= PresetKeys::keyCount; ++key) {
        for (int modline = 1; modline <= PresetKeys::modlinesPerKey; ++modline) {
            const QString prefix = PresetKeys::keyModlinePrefix(key, modline);
            // QVariant compares numbers and booleans by value, so an enable stored as 1 counts as
            // well as one stored as true. A missing entry is an invalid variant and does not
            // match.
            if (preset.value(prefix + QLatin1String(PresetField::enable)) == QVariant(true)
                && preset.value(prefix + QLatin1String(PresetField::source)).toString() == source
                && preset.value(prefix + QLatin1String(PresetField::destination)).toString() == destination) {
                ++keys;
                // Leaving the inner loop counts a key once however many of its modlines match: a
                // key with the pair on modlines 1 and 3 adds one, not two.
                break;
            }
        }
    }
    return keys;
}

} // namespace

void tst_BuiltInPresets::resourcesMatchTheGenerator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("generated");
    QTest::newRow("standalone") << ":/presets/presets.json" << BuiltInPresets::standaloneFile();
    QTest::newRow("hosted") << ":/presets/hosted_presets.json" << BuiltInPresets::hostedFile();
    QTest::newRow("blank") << ":/Blank.trevalonpreset" << BuiltInPresets::blankFile();
}

// The comparison is byte for byte, so a change in spacing, key order or number format fails even
// when the parsed JSON would be the same.
void tst_BuiltInPresets::resourcesMatchTheGenerator()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, generated);
    // After a change to the schema or the presets: trevalon-presetgen <source>/resources
    QVERIFY2(readFileBytes(path) == generated, "resource differs from tools/presetgen's output: regenerate it");
}

void tst_BuiltInPresets::presets_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("displayName");
    QTest::addColumn<QStringList>("modlines");   // "source>destination" each played by at least one key
    // A row's position is the preset number, so the rows must stay in file order. The columns are
    // standalone name, hosted name, display name and modlines; the two names differ only in row 7,
    // the Mainstage tutorial.
    const QList<std::tuple<const char *, const char *, const char *, QStringList>> table = {
        {"Program Change", "Program Change", "PRGM", {"Foot On>Program"}},
        {"Toggles", "Toggles", "TOGL", {"Foot On>CC"}},
        {"Notes", "Notes", "NOTE", {"Foot On>Note Set"}},
        {"Pressure", "Pressure", "PRES", {"Pressure Live>CC"}},
        {"Ableton Live Control", "Ableton Live Control", "LIVE", {"Foot On>CC", "Y Increment>CC"}},
        {"MMC - DAW Transport", "MMC - DAW Transport", "TRNS", {"Foot On>MMC"}},
        {"Logic Transport Demo", "Logic Transport Demo", "LOGC", {"Foot On>MMC", "Foot On>CC"}},
        {"Mainstage Tutorial", "Mainstage Tutorial Video", "MAIN", {"X Increment>CC", "Foot On>CC"}},
        {"CVDual", "CVDual", "CVx2", {"Random Single>Note Live", "Pressure Latch>CC"}},
        {"NoteSplit", "NoteSplit", "SPLT", {"Foot On>Note Set"}},
    };
    // Each table row gives two test rows, one per mode, which differ in the mode and in which name
    // is expected.
    for (int n = 0; n < table.size(); ++n) {
        const auto &[standaloneName, hostedName, display, modlines] = table.at(n);
        QTest::addRow("standalone %d", n)
            << int(EditorMode::Standalone) << n << QString::fromLatin1(standaloneName)
            << QString::fromLatin1(display) << modlines;
        QTest::addRow("hosted %d", n)
            << int(EditorMode::Hosted) << n << QString::fromLatin1(hostedName)
            << QString::fromLatin1(display) << modlines;
    }
}

void tst_BuiltInPresets::presets()
{
    QFETCH(int, mode);
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(QString, displayName);
    QFETCH(QStringList, modlines);
    const bool hosted = EditorMode(mode) == EditorMode::Hosted;
    const MasterPresetMap file = readJsonObjectFile(hosted ? QStringLiteral(":/presets/hosted_presets.json")
                                               : QStringLiteral(":/presets/presets.json"));
    QCOMPARE(file.size(), 10);
    // The number is padded to three digits, so 7 looks up "Preset_007". A missing entry gives an
    // empty map, and the name check then fails.
    const PresetMap preset = file.value(QStringLiteral("Preset_%1").arg(number, 3, 10, QLatin1Char('0'))).toMap();
    QCOMPARE(preset.value(QStringLiteral("preset_name")).toString(), name);
    QCOMPARE(preset.value(QStringLiteral("preset_displayname")).toString(), displayName);

    const PresetMap defaults = PresetSchema::defaults(EditorMode(mode), 3);
    // Map keys come out sorted, so this compares the sets of keys and not their order in the file.
    // A field added to the schema but not to the presets fails here.
    QCOMPARE(preset.keys(), defaults.keys());
    for (const QString &modline : modlines) {
        const QStringList parts = modline.split(QLatin1Char('>'));
        // "Foot On>CC" splits into source "Foot On" and destination "CC", and at least four
        // different keys must have that pair enabled. The message names the pair that fell short.
        QVERIFY2(keysWith(preset, parts.at(0), parts.at(1)) >= 4, qPrintable(modline));
    }
    // The limit of 50 active modlines is checked for standalone presets only.
    if (!hosted)
        QVERIFY(PresetRules::countActiveModlines(preset) <= 50);
    // Outputs follow the mode, except for the presets made for the CV outputs.
    const QString device = preset.value(QStringLiteral("key1_modline1_device")).toString();
    if (name == QLatin1String("CVDual"))
        QCOMPARE(device, QStringLiteral("Trevalon CV Out"));
    else
        QCOMPARE(device, hosted ? QStringLiteral("Trevalon Share") : QStringLiteral("Trevalon USB MIDI"));
    // Preset 0 alone is expected to have its nav modlines switched on.
    QCOMPARE(preset.value(QStringLiteral("nav_modlinemode")).toInt(), number == 0 ? 1 : 0);
}

// Unlike the two preset files, this one holds a single preset at its top level, so the fields are
// read without looking up a preset number first.
void tst_BuiltInPresets::blankPreset()
{
    const PresetMap blank = readJsonObjectFile(QStringLiteral(":/Blank.trevalonpreset"));
    // The blank preset is expected to have the hosted fields less these six CV fields; the lists
    // of keys must then match exactly.
    PresetMap expectedKeys = PresetSchema::defaults(EditorMode::Hosted, 3);
    for (const char *cv : {"cv1_ch", "cv1_control", "cv1_notes", "cv2_ch", "cv2_control", "cv2_notes"})
        expectedKeys.remove(QLatin1String(cv));
    // The fixed total catches a schema change that alters the defaults and the blank file alike,
    // which the comparison of keys would let through.
    QCOMPARE(blank.size(), 1641);
    QCOMPARE(blank.keys(), expectedKeys.keys());
    const QList<std::pair<const char *, QVariant>> values = {
        {"preset_name", QStringLiteral("Blank")},
        {"preset_displayname", QStringLiteral("")},
        {"10_key_name", QStringLiteral("")},
        {"nav_prefix", QStringLiteral("")},
        {"nav_modlinemode", 0},
        {"4_key_counter_max", 127},
        {"key2_modline3_cc", 0},
        {"key2_modline3_mmcid", 1},
        {"key2_modline3_oscroute", QStringLiteral("None")},
        {"key2_modline3_ledred", QStringLiteral("None")},
        {"nav_modline2_cc", 0},
        {"key9_modline1_displaylinked", 1},
        {"key9_modline2_displaylinked", 0},
        {"key2_modline6_displaylinked", false},
        {"key4_modline6_displaylinked", 0},
        {"nav_modline1_displaylinked", 1},
        {"key10_modline6_device", QStringLiteral("Trevalon Share")},
        {"nav_modline3_device", QStringLiteral("Trevalon Share")},
        {"nav_modline4_device", QStringLiteral("Trevalon Expander")},
    };
    for (const auto &[key, value] : values) {
        // The types are compared first because false equals 0 as a QVariant. Without this,
        // key2_modline6_displaylinked, expected as false, and key4_modline6_displaylinked,
        // expected as the number 0, could swap forms unnoticed.
        QCOMPARE(blank.value(QLatin1String(key)).typeId() == QMetaType::Bool, value.typeId() == QMetaType::Bool);
        QVERIFY2(blank.value(QLatin1String(key)) == value, key);
    }
    QCOMPARE(PresetRules::countActiveModlines(blank), 0);
    // Gains are the one kind of decimal number in the file.
    const QByteArray text = readFileBytes(QStringLiteral(":/Blank.trevalonpreset"));
    // Counted in the raw text because parsing loses the difference between 1.0 and 1. The first
    // count finds 66 gains written as 1.0, and the equal second count shows that ".0" occurs
    // nowhere else; one other field written as 2.0 would make it 67.
    QCOMPARE(text.count("_gain\": 1.0,"), 66);
    QCOMPARE(text.count(".0"), 66);
}

// Supplies main() for this test program. The moc output is included below because the class with
// Q_OBJECT is declared in a source file, not in a header.
QTEST_MAIN(tst_BuiltInPresets)
#include "tst_builtinpresets.moc"

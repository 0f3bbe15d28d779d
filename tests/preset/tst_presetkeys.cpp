// The key texts that both editors' files are spelled with, written out by hand: a key built
// differently reads as a missing entry in every file saved before.
#include "preset/basicpresetkeys.h"
#include "preset/presetkeys.h"

#include <QtTest>

#include <limits>

// Compares key texts from three builders, PresetKeys, BasicKey and FactoryKey, with literals. The
// calls are made while the table is filled, so the test function only compares two strings per
// row. The builders differ in where the number goes, before or after the word key, and the rows
// pin that down along with padding and out-of-range numbers.
class tst_PresetKeys : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
};

void tst_PresetKeys::texts_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("expected");
    const QLatin1String gain("gain");
    QTest::newRow("preset 0") << PresetKeys::presetKey(0) << "Preset_000";
    QTest::newRow("preset 9") << PresetKeys::presetKey(9) << "Preset_009";
    QTest::newRow("preset 10") << PresetKeys::presetKey(10) << "Preset_010";
    QTest::newRow("preset 99") << PresetKeys::presetKey(99) << "Preset_099";
    QTest::newRow("preset 100") << PresetKeys::presetKey(100) << "Preset_100";
    QTest::newRow("preset 999") << PresetKeys::presetKey(999) << "Preset_999";
    // Three digits are the limit: 999 still gets a key, while 1000 gives an empty string.
    QTest::newRow("preset 1000 is none") << PresetKeys::presetKey(1000) << QString();
    // A negative number gets the two zeros of a one-digit number, followed by its sign and digit.
    QTest::newRow("preset -1") << PresetKeys::presetKey(-1) << "Preset_00-1";
    QTest::newRow("key modline prefix") << PresetKeys::keyModlinePrefix(10, 8) << "key10_modline8_";
    QTest::newRow("nav modline prefix") << PresetKeys::navModlinePrefix(3) << "nav_modline3_";
    QTest::newRow("key field prefix") << PresetKeys::keyFieldPrefix(7) << "7_key_";
    QTest::newRow("key modline") << PresetKeys::keyModline(1, 2, gain) << "key1_modline2_gain";
    QTest::newRow("nav modline") << PresetKeys::navModline(4, gain) << "nav_modline4_gain";
    QTest::newRow("key field") << PresetKeys::keyField(3, gain) << "3_key_gain";
    QTest::newRow("nav field") << PresetKeys::navField(gain) << "nav_gain";
    // The smallest int has no positive counterpart, so code that negates a number before writing
    // its digits would fail on this row.
    QTest::newRow("int min") << PresetKeys::keyFieldPrefix(std::numeric_limits<int>::min())
                             << "-2147483648_key_";
    // Slot keys must match the texts of presetKey above, including the one for -1.
    QTest::newRow("slot 0") << BasicKey::slotKey(0) << "Preset_000";
    QTest::newRow("slot 9") << BasicKey::slotKey(9) << "Preset_009";
    QTest::newRow("no slot") << BasicKey::slotKey(-1) << "Preset_00-1";
    QTest::newRow("basic key field")
        << BasicKey::keyField(10, "modline_source") << "10_key_modline_source";
    // An empty field name leaves just the prefix, with its trailing underscore.
    QTest::newRow("basic key prefix") << BasicKey::keyField(2, "") << "2_key_";
    QTest::newRow("factory key owner") << FactoryKey::ownerField(4, "name") << "key4_name";
    // navKey takes the place of a key number and switches the text to nav_ with no number in it.
    QTest::newRow("factory nav owner")
        << FactoryKey::ownerField(FactoryKey::navKey, "name") << "nav_name";
    QTest::newRow("factory key modline") << FactoryKey::modlinePrefix(5, 1) << "key5_modline1_";
    QTest::newRow("factory nav modline")
        << FactoryKey::modlinePrefix(FactoryKey::navKey, 6) << "nav_modline6_";
}

void tst_PresetKeys::texts()
{
    QFETCH(QString, built);
    QFETCH(QString, expected);
    QCOMPARE(built, expected);
}

// Building strings needs no application object, so none is created.
QTEST_APPLESS_MAIN(tst_PresetKeys)
#include "tst_presetkeys.moc"

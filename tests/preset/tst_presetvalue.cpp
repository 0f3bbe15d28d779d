// The two readers of whole numbers side by side: the composer's keeps the low 32 bits of the
// nearest whole number, the editors' rounds and saturates. Each caller depends on its own rule.
#include "preset/presetvalue.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Feeds the same QVariant to both readers of whole numbers and compares each with its own expected
// column. The rows cover ordinary numbers, where the two agree, and values out of range or
// fractional texts, where they part.
class tst_PresetValue : public QObject
{
    Q_OBJECT

private slots:
    void wholeNumbers_data();
    void wholeNumbers();
};

void tst_PresetValue::wholeNumbers_data()
{
    constexpr int intMax = std::numeric_limits<int>::max();
    constexpr int intMin = std::numeric_limits<int>::min();
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("low32Bits");
    QTest::addColumn<int>("roundedSaturated");
    QTest::newRow("true") << QVariant(true) << 1 << 1;
    QTest::newRow("integer") << QVariant(100) << 100 << 100;
    QTest::newRow("2.4") << QVariant(2.4) << 2 << 2;
    QTest::newRow("2.5 rounds away from zero") << QVariant(2.5) << 3 << 3;
    QTest::newRow("-2.5 rounds away from zero") << QVariant(-2.5) << -3 << -3;
    // Keeping the low 32 bits means 3000000000 - 4294967296 = -1294967296, while the other reader
    // stops at the largest int. The negative row mirrors this: -3000000000 + 4294967296 =
    // 1294967296.
    QTest::newRow("3000000000") << QVariant(qlonglong(3000000000LL)) << -1294967296 << intMax;
    QTest::newRow("-3000000000") << QVariant(qlonglong(-3000000000LL)) << 1294967296 << intMin;
    QTest::newRow("3e9 as a double") << QVariant(3.0e9) << -1294967296 << intMax;
    // 1e19 is beyond the range of a signed 64-bit integer, and the first reader gives 0 for it.
    QTest::newRow("1e19: no low part") << QVariant(1.0e19) << 0 << intMax;
    QTest::newRow("not a number") << QVariant(std::nan("")) << 0 << 0;
    // Infinity does not saturate: both readers give 0, as they do for a value that is not a
    // number.
    QTest::newRow("infinite") << QVariant(std::numeric_limits<double>::infinity()) << 0 << 0;
    QTest::newRow("text of a whole number") << QVariant(QStringLiteral("12")) << 12 << 12;
    QTest::newRow("text with blanks") << QVariant(QStringLiteral(" 12 ")) << 12 << 12;
    // The first reader accepts only the text of a whole number and gives 0 here; the second reads
    // 2.5 and rounds it to 3.
    QTest::newRow("text of a fraction") << QVariant(QStringLiteral("2.5")) << 0 << 3;
    QTest::newRow("other text") << QVariant(QStringLiteral("Linear")) << 0 << 0;
    QTest::newRow("absent") << QVariant() << 0 << 0;
    QTest::newRow("a list") << QVariant(QVariantList{1, 2}) << 0 << 0;
}

void tst_PresetValue::wholeNumbers()
{
    QFETCH(QVariant, value);
    QFETCH(int, low32Bits);
    QFETCH(int, roundedSaturated);
    QCOMPARE(PresetValue::toIntLow32Bits(value), low32Bits);
    QCOMPARE(PresetValue::toIntRoundedSaturated(value), roundedSaturated);
}

QTEST_GUILESS_MAIN(tst_PresetValue)
#include "tst_presetvalue.moc"

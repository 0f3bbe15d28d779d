/*
 * Checks the 128-entry curve tables, which Tables hands out by name, and the snapping of a value
 * to a musical scale. The curves are tested at chosen points, in full against a text fixture, and,
 * for sine and cosine, against their formula. Curve and scale names match exactly, case included;
 * an unknown curve gives a null pointer and an unknown scale gives -1. The quantize tests pass the
 * scale as a number, the same index that scaleIndex returns for a name.
 */
#include "engine/curvetables.h"
#include "engine/tables.h"

#include <QFile>
#include <QTest>

#include <cmath>

class tst_Tables : public QObject
{
    Q_OBJECT

private slots:
    void curveValues_data();
    void curveValues();
    void wholeTablesMatchFixture();
    void sineFollowsItsFormulaInBothPrecisions();
    void tablesAreSharedNotCopied();
    void unknownCurveHasNoTable();
    void quantize_data();
    void quantize();
    void quantizeStaysInRange();
    void scaleIndexOfNames();
};

void tst_Tables::curveValues_data()
{
    QTest::addColumn<QString>("curve");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("output");
    const int sineIn[] = {0, 8, 16, 32, 63, 64, 96, 119, 120, 127};
    const int sineOut[] = {0, 1, 4, 19, 63, 64, 110, 126, 127, 127};
    for (int i = 0; i < 10; ++i)
        QTest::addRow("Sine %d", sineIn[i]) << "Sine" << sineIn[i] << sineOut[i];
    const int cosIn[] = {0, 63, 64, 127};
    const int cosOut[] = {127, 64, 63, 0};
    for (int i = 0; i < 4; ++i)
        QTest::addRow("Cosine %d", cosIn[i]) << "Cosine" << cosIn[i] << cosOut[i];
    // 45 and 47 lie on either side of the one jump of interest: the outputs go from 79 to 81 and
    // leave out 80.
    QTest::newRow("Exponential 45") << "Exponential" << 45 << 79;
    QTest::newRow("Exponential 47") << "Exponential" << 47 << 81;
    QTest::newRow("Logarithmic 11") << "Logarithmic" << 11 << 0;
    QTest::newRow("Logarithmic 12") << "Logarithmic" << 12 << 1;
    QTest::newRow("Linear 77") << "Linear" << 77 << 77;
}

void tst_Tables::curveValues()
{
    QFETCH(QString, curve);
    QFETCH(int, input);
    QFETCH(int, output);
    Tables tables;
    const uchar *table = tables.curve(curve);
    // Stops the test on a null table before the next line indexes it.
    QVERIFY(table);
    QCOMPARE(int(table[input]), output);
}

void tst_Tables::wholeTablesMatchFixture()
{
    // The macro must expand to a string literal, because it is joined to the file name at compile
    // time.
    QFile fixture(QStringLiteral(TREVALON_ENGINE_TEST_DATA "/curvetables.txt"));
    QVERIFY2(fixture.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(fixture.errorString()));
    Tables tables;
    QStringList seen;
    while (!fixture.atEnd()) {
        const QString line = QString::fromUtf8(fixture.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // One curve name and 128 values. The split is on spaces, so a curve name in the fixture
        // cannot contain one.
        QCOMPARE(fields.size(), 129);
        const uchar *table = tables.curve(fields.first());
        QVERIFY2(table, qPrintable(fields.first()));
        for (int i = 0; i < 128; ++i)
            QCOMPARE(int(table[i]), fields.at(i + 1).toInt());
        seen << fields.first();
    }
    // Also keeps an empty or shortened fixture from passing, as the loop alone would accept it.
    // The order is that of the fixture's lines.
    QCOMPARE(seen, QStringList({"Linear", "Sine", "Cosine", "Exponential", "Logarithmic"}));
    QCOMPARE(tables.curves().keys().size(), 5);
    // "Exponential" never produces 80.
    for (int i = 0; i < 128; ++i)
        QVERIFY(CurveTables::exponential[i] != 80);
}

void tst_Tables::sineFollowsItsFormulaInBothPrecisions()
{
    for (int i = 0; i < 128; ++i) {
        // At i = 127 the formula gives 64 + 64 = 128, one too many, so qMin caps it at 127. At i =
        // 32 it gives about 19.03, hence 19.
        const int inDouble = qMin(127, int(std::floor(64.0 - 64.0 * std::cos(M_PI * i / 127.0))));
        // floor() can turn a tiny rounding difference into a whole step, so the table has to agree
        // with single precision as well.
        const int inFloat = qMin(127, int(std::floor(64.0f - 64.0f * std::cos(float(M_PI) * float(i) / 127.0f))));
        QCOMPARE(int(CurveTables::sine[i]), inDouble);
        QCOMPARE(int(CurveTables::sine[i]), inFloat);
        QCOMPARE(int(CurveTables::cosine[i]), 127 - inDouble);
        // Cosine is sine read backwards: cosine[0] is sine[127], which is 127.
        QCOMPARE(CurveTables::cosine[i], CurveTables::sine[127 - i]);
    }
}

void tst_Tables::tablesAreSharedNotCopied()
{
    Tables a;
    Tables b;
    // Compares addresses, not contents: every Tables object must point at the same static data.
    QCOMPARE(a.curve("Sine"), CurveTables::sine);
    QCOMPARE(a.curve("Logarithmic"), b.curve("Logarithmic"));
}

void tst_Tables::unknownCurveHasNoTable()
{
    Tables tables;
    QCOMPARE(tables.curve(QString()), nullptr);
    QCOMPARE(tables.curve("sine"), nullptr);
    QCOMPARE(tables.curve("Toggle"), nullptr);
}

void tst_Tables::quantize_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("expected");
    // 60 and 62 are both in Major and equally far from 61; the lower one wins.
    QTest::newRow("Major 61, tie takes the lower") << 61 << 0 << 60;
    QTest::newRow("Major 66") << 66 << 0 << 65;
    QTest::newRow("Major 71 stays") << 71 << 0 << 71;
    QTest::newRow("Major 127") << 127 << 0 << 127;
    QTest::newRow("Locrian 67, tie") << 67 << 7 << 66;
    QTest::newRow("Locrian 127") << 127 << 7 << 126;
    QTest::newRow("Natural Minor 64, tie") << 64 << 1 << 63;
    // 11 lies one above 10 and one below the next octave's 12, and goes down to 10.
    QTest::newRow("Dorian 11 does not wrap up") << 11 << 3 << 10;
    QTest::newRow("Phrygian 2, tie") << 2 << 4 << 1;
    // Not a tie: 11 is one away and 8 is two away, so this value moves up.
    QTest::newRow("Harmonic Minor 10") << 10 << 2 << 11;
    QTest::newRow("Lydian 5") << 5 << 5 << 4;
    QTest::newRow("Mixolydian 0") << 0 << 6 << 0;
    QTest::newRow("index 8 is Major") << 61 << 8 << 60;
    QTest::newRow("index 200 is Major") << 66 << 200 << 65;
    QTest::newRow("index 255 is Major") << 71 << 255 << 71;
}

void tst_Tables::quantize()
{
    QFETCH(int, value);
    QFETCH(int, scale);
    QFETCH(int, expected);
    QCOMPARE(int(Tables::quantizeToScale(uchar(value), uchar(scale))), expected);
}

void tst_Tables::quantizeStaysInRange()
{
    // Runs to 8 on purpose, one past the last scale, to cover the fallback to Major.
    for (int scale = 0; scale < 9; ++scale) {
        for (int v = 0; v < 128; ++v) {
            const int q = Tables::quantizeToScale(uchar(v), uchar(scale));
            QVERIFY(q >= 0 && q <= 127);
            QVERIFY(std::abs(q - v) <= 2);
        }
    }
}

void tst_Tables::scaleIndexOfNames()
{
    QCOMPARE(Tables::scaleIndex("Major"), 0);
    QCOMPARE(Tables::scaleIndex("Locrian"), 7);
    QCOMPARE(Tables::scaleIndex("Harmonic Minor"), 2);
    // Cast to uchar, -1 becomes 255, which quantizeToScale treats as Major.
    QCOMPARE(Tables::scaleIndex("major"), -1);
    QCOMPARE(Tables::scaleIndex("Sine"), -1);
}

QTEST_MAIN(tst_Tables)
#include "tst_tables.moc"

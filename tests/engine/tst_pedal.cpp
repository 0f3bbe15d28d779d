/*
 * Feeds raw values from 0 to 127 into Pedal objects and checks the returned value, the emitted
 * signals and the stored table. A returned -1 means nothing is passed on, either because the value
 * is close to the running average or because calibration is collecting it. Otherwise the value is
 * scaled between the table's bounds and inverted, so a low input gives a high output. The tests
 * build their own Pedal objects, so no window or table state carries over. Qt Test runs a function
 * ending in _data first and then repeats its partner once per row.
 */
#include "engine/pedal.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// The expression pedal stage: smoothing window, inverted mapping and calibration table.
class tst_Pedal : public QObject
{
    Q_OBJECT

private slots:
    void firstValueAgainstAverageZero_data();
    void firstValueAgainstAverageZero();
    void mapping_data();
    void mapping();
    void steadyPedalIsSilent();
    void resetWritesTableForFirstKeyOnly();
    void calibration();
    void shortCalibration();
    void narrowTableDoesNotDivideByZero_data();
    void narrowTableDoesNotDivideByZero();
    void emptyInitKeepsBounds();
    void tableInputAndLever();
};

void tst_Pedal::firstValueAgainstAverageZero_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("result");
    // A new pedal's average is 0, and values within 2 of it count as still and give -1. At 3 the
    // value passes and maps to 127 - 3 = 124.
    QTest::newRow("0") << 0 << -1;
    QTest::newRow("1") << 1 << -1;
    QTest::newRow("2") << 2 << -1;
    QTest::newRow("3") << 3 << 124;
}

void tst_Pedal::firstValueAgainstAverageZero()
{
    QFETCH(int, value);
    QFETCH(int, result);
    Pedal pedal(nullptr, 99);
    QVERIFY(pedal.isHidden());
    QCOMPARE(pedal.slotWindowInput(value), result);
}

void tst_Pedal::mapping_data()
{
    QTest::addColumn<int>("keyNumber");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("result");
    // The reset table spans 0 to 127, and the dead band takes 4 off both ends, leaving bounds 4
    // and 123. Inputs at or beyond a bound are held at 127 or 0.
    QTest::newRow("key 0: 4 -> 127") << 0 << true << 4 << 127;
    QTest::newRow("key 0: 3 -> 127 (dead band)") << 0 << true << 3 << 127;
    QTest::newRow("key 0: 123 -> 0") << 0 << true << 123 << 0;
    QTest::newRow("key 0: 127 -> 0 (dead band)") << 0 << true << 127 << 0;
    // Integer division matters here: (64 - 4) * 127 / 119 is 64, and 127 - 64 = 63.
    QTest::newRow("key 0: 64 -> 63") << 0 << true << 64 << 63;
    // Without a reset there is no dead band in these rows, so the result is simply 127 - 100 = 27.
    QTest::newRow("nav: 100 -> 27") << 99 << false << 100 << 27;
    QTest::newRow("key 5: 127 -> 0") << 5 << false << 127 << 0;
}

void tst_Pedal::mapping()
{
    QFETCH(int, keyNumber);
    QFETCH(bool, reset);
    QFETCH(int, value);
    QFETCH(int, result);
    Pedal pedal(nullptr, keyNumber);
    if (reset)
        pedal.slotResetCalibrate();
    // Settle the average far from the value first, so the value is not "still".
    const int away = value < 64 ? 120 : 10;
    // Three samples fill the window; fewer would leave the average at its old value.
    for (int i = 0; i < 3; ++i)
        pedal.slotWindowInput(away);
    // The spy is attached after the settling samples so that their signals are not counted.
    QSignalSpy live(&pedal, &Pedal::signalLivePedalVal);
    QCOMPARE(pedal.slotWindowInput(value), result);
    QCOMPARE(live.count(), 1);
    QCOMPARE(live.at(0).at(0).toInt(), result);
}

void tst_Pedal::steadyPedalIsSilent()
{
    Pedal pedal(nullptr, 3);
    pedal.slotWindowInput(60);
    pedal.slotWindowInput(60);
    QCOMPARE(pedal.slotWindowInput(60), -1);   // third sample: average 60
    QCOMPARE(pedal.average(), 60);
    // Values up to 2 away from 60 stay silent. Both groups of three sum to 181, which is 60 in
    // integer division, so the average does not drift.
    for (int v : {58, 62, 61, 59, 60, 62})
        QCOMPARE(pedal.slotWindowInput(v), -1);
    // 63 is 3 away from the average, so it passes as 127 - 63 = 64.
    QCOMPARE(pedal.slotWindowInput(63), 64);
}

// A reset gives both pedals a table of 128 entries, but only key 0 emits the signal that carries
// it to disk. The bytes written are the identity table, entry v holding v.
void tst_Pedal::resetWritesTableForFirstKeyOnly()
{
    Pedal first(nullptr, 0);
    QSignalSpy written(&first, &Pedal::signalWriteTableToDisk);
    first.slotResetCalibrate();
    QCOMPARE(first.tableMinimum(), 0);
    QCOMPARE(first.tableMaximum(), 127);
    QCOMPARE(first.tableLength(), 128);
    QCOMPARE(written.count(), 1);
    const QByteArray bytes = written.at(0).at(0).toByteArray();
    QCOMPARE(bytes.size(), 128);
    for (int v = 0; v < 128; ++v)
        QCOMPARE(int(uchar(bytes.at(v))), v);

    Pedal other(nullptr, 4);
    QSignalSpy otherWritten(&other, &Pedal::signalWriteTableToDisk);
    other.slotResetCalibrate();
    QCOMPARE(other.tableLength(), 128);
    QCOMPARE(otherWritten.count(), 0);
}

void tst_Pedal::calibration()
{
    Pedal pedal(nullptr, 0);
    QSignalSpy drawn(&pedal, &Pedal::signalDrawTable);
    QSignalSpy live(&pedal, &Pedal::signalLivePedalVal);
    QSignalSpy written(&pedal, &Pedal::signalWriteTableToDisk);
    // The debug message is expected: Qt Test fails the function if it never arrives.
    QTest::ignoreMessage(QtDebugMsg, "start calibration");
    pedal.slotStartCalibrate();
    QVERIFY(pedal.isCalibrating());
    // While calibrating, inputs are collected rather than mapped, so they return -1 although the
    // live signal still reports the raw value.
    for (int v : {40, 90, 20, 90, 70})
        QCOMPARE(pedal.slotWindowInput(v), -1);
    pedal.slotCalibrate(30);
    // All six inputs trigger a redraw, including the repeated 90 that adds no entry. Only five
    // reach the live signal, because slotCalibrate does not emit it.
    QCOMPARE(drawn.count(), 6);
    // During calibration the table keeps arrival order without duplicates; sorting shows only
    // after slotStopCalibrate.
    QCOMPARE(drawn.last().at(0).value<QList<uchar>>(), (QList<uchar>{40, 90, 20, 70, 30}));
    QCOMPARE(live.count(), 5);
    QCOMPARE(live.at(1).at(0).toInt(), 90);
    pedal.slotStopCalibrate();
    QVERIFY(!pedal.isCalibrating());
    QCOMPARE(pedal.table(), QByteArray::fromHex("141e28465a"));   // 20 30 40 70 90
    QCOMPARE(pedal.tableMinimum(), 20);
    QCOMPARE(pedal.tableMaximum(), 90);
    QCOMPARE(pedal.tableLength(), 5);
    QCOMPARE(written.count(), 1);
    // Bounds 24 and 86: 55 maps to 127 − (31 × 127 / 62) = 64.
    pedal.slotWindowInput(10);
    // Three samples of 10 move the average well away from 55, so the next input is not taken as
    // still.
    pedal.slotWindowInput(10);
    pedal.slotWindowInput(10);
    QCOMPARE(pedal.slotWindowInput(55), 64);
}

void tst_Pedal::shortCalibration()
{
    // Two entries or fewer: the first key's pedal falls back to the full table; others keep theirs.
    Pedal first(nullptr, 0);
    QSignalSpy reset(&first, &Pedal::signalResetOnZeroInput);
    first.slotStartCalibrate();
    first.slotWindowInput(50);
    first.slotStopCalibrate();
    QCOMPARE(first.tableLength(), 128);
    QCOMPARE(reset.count(), 1);

    Pedal other(nullptr, 6);
    QSignalSpy otherReset(&other, &Pedal::signalResetOnZeroInput);
    other.slotStartCalibrate();
    other.slotWindowInput(50);
    other.slotWindowInput(51);
    other.slotStopCalibrate();
    // The two entries, 50 and 51, survive as they are, and no reset signal is sent.
    QCOMPARE(other.table(), QByteArray::fromHex("3233"));
    QCOMPARE(otherReset.count(), 0);
    QVERIFY(!other.isCalibrating());
}

void tst_Pedal::narrowTableDoesNotDivideByZero_data()
{
    QTest::addColumn<QByteArray>("table");
    // 60 and 68 become 64 and 64 once the dead band is taken off, so the scaling would divide by
    // 0.
    QTest::newRow("span exactly 8: zero divisor") << QByteArray::fromHex("3c44");
    // 60 and 67 become 64 and 63, a divisor of -1.
    QTest::newRow("span 7: negative divisor") << QByteArray::fromHex("3c43");
    QTest::newRow("span 2, unsorted") << QByteArray::fromHex("3e3c");
    QTest::newRow("one entry") << QByteArray::fromHex("3c");
}

void tst_Pedal::narrowTableDoesNotDivideByZero()
{
    QFETCH(QByteArray, table);
    Pedal pedal(nullptr, 2);
    pedal.slotInitPedalTable(table);
    // The stored bounds stay narrow after loading, which shows that the fallback happens in the
    // mapping and does not rewrite the table.
    QVERIFY(pedal.tableMaximum() - pedal.tableMinimum() <= 8);
    // Falls back to the bounds 0 and 127.
    QCOMPARE(pedal.slotWindowInput(100), 27);
    QCOMPARE(pedal.slotTableInput(0), 127);
}

void tst_Pedal::emptyInitKeepsBounds()
{
    Pedal pedal(nullptr, 0);
    // The bytes are 80, 32 and 30; loading sorts them, so the bounds come from the smallest and
    // largest entries whatever the order given.
    pedal.slotInitPedalTable(QByteArray::fromHex("50201e"));
    QCOMPARE(pedal.table(), QByteArray::fromHex("1e2050"));
    QCOMPARE(pedal.tableMinimum(), 30);
    QCOMPARE(pedal.tableMaximum(), 80);
    // An empty table clears the length but leaves the bounds at 30 and 80. The mapping must
    // therefore not use them: with bounds 34 and 76, an input of 100 would give 0 rather than 27.
    pedal.slotInitPedalTable(QByteArray());
    QCOMPARE(pedal.tableMinimum(), 30);
    QCOMPARE(pedal.tableMaximum(), 80);
    QCOMPARE(pedal.tableLength(), 0);
    QCOMPARE(pedal.slotTableInput(100), 27);   // an empty table maps the whole range
}

void tst_Pedal::tableInputAndLever()
{
    Pedal pedal(nullptr, 0);
    pedal.slotResetCalibrate();
    QSignalSpy live(&pedal, &Pedal::signalLivePedalVal);
    QCOMPARE(pedal.slotTableInput(64), 63);
    QCOMPARE(pedal.slotTableInput(64), 63);   // no smoothing
    QCOMPARE(live.count(), 2);

    QWidget window;
    auto *lever = new QLabel(&window);
    // An explicitly hidden child stays hidden when its window is shown, so its later visibility
    // must come from slotSetLeverPointer. The window has to be shown too, since isVisible also
    // depends on the parent.
    lever->hide();
    window.show();
    pedal.slotSetLeverPointer(lever);
    QVERIFY(lever->isVisible());
    // The window is declared after the pedal and is destroyed first, taking the label with it, so
    // the pointer is replaced while the label still exists.
    pedal.slotSetLeverPointer(nullptr);
}

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_Pedal)
#include "tst_pedal.moc"

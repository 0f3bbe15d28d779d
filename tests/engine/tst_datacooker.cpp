/*
 * Feeds controller numbers and values into key cookers and checks the sources they emit, from
 * plain sensor values through thresholds and key safety to triggers, latches and increments. A
 * typical test builds a CookerHarness, assigns source names to modlines, attaches a SourceRecorder
 * and then moves sensors with press() and release(). Timed tests put a ManualClock in place before
 * the harness; there waitForShots() has to see the expected shots pending before advance() moves
 * time. Tests in which no other key matters use a bare DataCooker.
 */
#include "cookertestsupport.h"

#include "engine/cookerconstants.h"
#include "engine/datacooker.h"
#include "tests/support/manualclock.h"
#include "engine/pedal.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The key cooker: sensor entry, thresholds, key safety and every source it produces.
class tst_DataCooker : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    // Qt Test pairs a _data slot with the test of the same name, so the two have to be renamed
    // together.
    void controlNumbers_data();
    void controlNumbers();
    void gainScaling_data();
    void gainScaling();
    void thresholdEdges();
    void sensorResponse();
    void onBelowOffAlternates();

    void keySafety_data();
    void keySafety();
    void singleKeyPressesAfterBlockerReleases();
    void multipleModeOnlyShrinksTheList();
    void unknownModeKeepsTheGate();
    void missingParentKeySkipsLockout();

    void positions_data();
    void positions();
    void pressure_data();
    void pressure();
    void incrementInterval_data();
    void incrementInterval();

    void liveFootTopBottom();
    void randomSources();
    void offTrig();
    void longTrig();
    void dblTrig();
    void fastTrigOncePerPressToAllRows();
    void triggerLatches();
    void triggerFallBackRunsOnTheClock();
    void pressureLatchKeepsValueBeforeRelease();
    void incrementUpdateAndTick();
    void incrementDeadZoneZero();
    void incrementClockRuns();
    void incrementClockOnTheClock();

    void keyPressedSources();
    void navYx10AndKey();
    void modlineOutputsNeverReachTheirOwnRow();
    void midiOscAndNavInputs();
    void pedalReachesEveryKey();
    void unknownSourcesEmitNothing();
    void anyStreamIsSafe();
    void tenCookersLeaveNoThread();
};

using CookerTest::waitForShots;

namespace {
const QString footOn = QStringLiteral("Foot On");

// Sets only the key's first sensor; the other three keep what they had. The default of 100 is well
// above the default on threshold of 10, so one call is one update that can press the key.
void press(CookerHarness &h, int key, int value = 100)
{
    h.feed(DataCooker::baseControl(key), value);
}

// Zeroes all four sensors, which reaches the cooker as four updates and not as one. Tests that
// count emissions after a release depend on that number.
void release(CookerHarness &h, int key)
{
    h.feedKey(key, 0, 0, 0, 0);
}

// Element by element: Qt 6.4's QList<int>::operator== hands memcmp a null pointer when one
// side is an emptied list and the other was never filled, which UBSan rejects.
bool allListsAre(const CookerHarness &h, const QList<int> &expected)
{
    // Each cooker holds its own list of pressed keys, so agreement has to be checked on all ten.
    for (int k = 0; k < EngineCooker::keyCount; ++k) {
        const QList<int> list = h.key(k)->pressedKeys();
        // The form with four iterators compares lengths too, so a list that merely starts like the
        // expected one fails.
        if (!std::equal(list.cbegin(), list.cend(), expected.cbegin(), expected.cend()))
            return false;
    }
    return true;
}
} // namespace

void tst_DataCooker::initialValues()
{
    // No harness here, so the getters show the constructor's own values. Later tests build on
    // them: on above 10, off below 5, a dead zone of 16 and an interval of 10.
    DataCooker cooker(3, nullptr);
    QVERIFY(cooker.isHidden());
    QCOMPARE(cooker.keyIndex(), 3);
    QCOMPARE(cooker.onThreshold(), 10);
    QCOMPARE(cooker.offThreshold(), 5);
    QCOMPARE(cooker.xDeadZone(), 16);
    QCOMPARE(cooker.yDeadZone(), 16);
    QCOMPARE(cooker.xIncrementInterval(), 10);
    QCOMPARE(cooker.yIncrementInterval(), 10);
    QCOMPARE(cooker.globalGain(), 1.0f);
    QCOMPARE(cooker.hardwareRevision(), 0);
    QCOMPARE(cooker.sensorResponse(), 0);
    QCOMPARE(cooker.keySafetyMode(), 2);   // until the settings window sends its mode
    QVERIFY(cooker.isActionGateOpen());
    QVERIFY(!cooker.isPressed());
    QCOMPARE(cooker.pedal()->keyNumber(), 3);
    // Each base starts a run of four controls, one per sensor. Indices 0 to 4 begin at 44 and
    // indices 5 to 9 at 40, both in steps of 8, so the runs interleave (40 to 43 for index 5, 44
    // to 47 for index 0) and fill 40 to 79 without overlap.
    QCOMPARE(DataCooker::baseControlMap(),
             (QMap<int, int>{{0, 44}, {1, 52}, {2, 60}, {3, 68}, {4, 76},
                             {5, 40}, {6, 48}, {7, 56}, {8, 64}, {9, 72}}));
    // The keys form two rows of five with 5 next to 0, and diagonals count: 6 touches 5 and 7 in
    // its own row and 0, 1 and 2 in the other.
    QCOMPARE(DataCooker::neighbours(0), (QList<int>{1, 5, 6}));
    QCOMPARE(DataCooker::neighbours(6), (QList<int>{0, 1, 2, 5, 7}));
    QCOMPARE(DataCooker::neighbours(9), (QList<int>{3, 4, 8}));
    // The grid relation is symmetric.
    for (int a = 0; a < 10; ++a) {
        for (int b : DataCooker::neighbours(a))
            QVERIFY(DataCooker::neighbours(b).contains(a));
    }
}

void tst_DataCooker::controlNumbers_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("label");
    const int bases[] = {44, 52, 60, 68, 76, 40, 48, 56, 64, 72};
    // The label is the index plus one, except that index 9 wraps round to label 0.
    for (int k = 0; k < 10; ++k)
        QTest::addRow("index %d", k) << k << bases[k] << (k + 1) % 10;
}

void tst_DataCooker::controlNumbers()
{
    QFETCH(int, index);
    QFETCH(int, base);
    QFETCH(int, label);
    DataCooker cooker(index, nullptr);
    QCOMPARE(cooker.keyLabel(), label);
    // Every controller number but the pedal's, each with its own value: only the key's four stick.
    for (int cc = 0; cc < 128; ++cc) {
        // Values run from 1 to 100 and start again at controller 100. The repeats are shared only
        // between 0 to 27 and 100 to 127, so the sensor controls 40 to 79 stay distinguishable.
        if (cc != 86)
            cooker.slotUpdateVals(uchar(cc), uchar(1 + cc % 100));
    }
    for (int s = 0; s < 4; ++s)
        QCOMPARE(cooker.sensorValue(s), 1 + (base + s) % 100);
}

void tst_DataCooker::gainScaling_data()
{
    QTest::addColumn<float>("gain");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("stored");
    // 2.0 * 100 is 200, beyond the controller range, so the stored value stops at 127.
    QTest::newRow("gain 2.0 on 100 limited") << 2.0f << 100 << 127;
    QTest::newRow("gain 0.5 on 100") << 0.5f << 100 << 50;
    QTest::newRow("gain 1.0 on 127") << 1.0f << 127 << 127;
    QTest::newRow("gain 0.33 on 100 in single precision") << 0.33f << 100 << 33;
    QTest::newRow("gain 3.0 on 0") << 3.0f << 0 << 0;
}

void tst_DataCooker::gainScaling()
{
    QFETCH(float, gain);
    QFETCH(int, raw);
    QFETCH(int, stored);
    DataCooker cooker(0, nullptr);
    cooker.slotSetGlobalGain(gain);
    cooker.slotUpdateVals(44, uchar(raw));
    QCOMPARE(cooker.sensorValue(0), stored);
}

void tst_DataCooker::thresholdEdges()
{
    CookerHarness h(false);
    DataCooker *key = h.key(2);
    QSignalSpy pressed(key, &DataCooker::signalThisKeyPressed);
    QSignalSpy off(key, &DataCooker::signalThisKeyOff);
    // Both comparisons are strict. 10 does not press and 11 does; 5 keeps the key pressed and 4
    // releases it. The gap between the thresholds stops a value that wavers around one of them
    // from toggling the key.
    press(h, 2, 10);
    QCOMPARE(pressed.count(), 0);
    press(h, 2, 11);
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.at(0).at(0).toInt(), 2);
    press(h, 2, 5);
    QVERIFY(key->isPressed());
    QCOMPARE(off.count(), 0);
    press(h, 2, 4);
    QVERIFY(!key->isPressed());
    QCOMPARE(off.count(), 1);
    QCOMPARE(off.at(0).at(0).toInt(), 2);
}

void tst_DataCooker::sensorResponse()
{
    DataCooker cooker(0, nullptr);
    // Response 0 takes the largest sensor, here 40. Otherwise the mean counts: (0 + 40 + 3 + 0) /
    // 4 = 10.75, cut to 10. A rounded mean would give 11 and fail.
    cooker.slotUpdateVals(44, 0);
    cooker.slotUpdateVals(45, 40);
    cooker.slotUpdateVals(46, 3);
    cooker.slotUpdateVals(47, 0);
    QCOMPARE(cooker.keyValue(), 40);
    cooker.slotSetSensorResponse(1);
    QCOMPARE(cooker.keyValue(), 10);
    cooker.slotSetSensorResponse(7);   // any value but 0 averages
    QCOMPARE(cooker.keyValue(), 10);
}

void tst_DataCooker::onBelowOffAlternates()
{
    // On 3 below off 8: a key value between them presses and releases on alternate updates,
    // as documented; the cooker does not correct the pair.
    CookerHarness h(false);
    emit h.signalSetKeyOnThresh(1, 3);
    emit h.signalSetKeyOffThresh(1, 8);
    QSignalSpy pressed(h.key(1), &DataCooker::signalThisKeyPressed);
    QSignalSpy off(h.key(1), &DataCooker::signalThisKeyOff);
    // 5 is above the on threshold of 3 and below the off threshold of 8, so updates 1, 3 and 5
    // press and updates 2, 4 and 6 release.
    for (int i = 0; i < 6; ++i)
        press(h, 1, 5);
    QCOMPARE(pressed.count(), 3);
    QCOMPARE(off.count(), 3);
    QCOMPARE(h.key(0)->onThreshold(), 10);   // other keys keep theirs
}

void tst_DataCooker::keySafety_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("tested");
    QTest::addColumn<bool>("acts");
    QTest::addColumn<QList<int>>("list");

    // Neither 3 nor 9 is next to 0, yet mode 0 blocks both, since one listed key is enough there.
    QTest::newRow("single: 3 blocked") << 0 << 3 << false << QList<int>{0};
    QTest::newRow("single: 9 blocked") << 0 << 9 << false << QList<int>{0};
    for (int k : {1, 5, 6})
        QTest::addRow("adjacent: neighbour %d blocked", k) << 1 << k << false << QList<int>{0};
    // Away from key 0 a second key may act in mode 1, and it joins the list behind 0 in the order
    // of pressing.
    for (int k : {2, 3, 4, 7, 8, 9})
        QTest::addRow("adjacent: %d acts and is listed", k) << 1 << k << true << QList<int>{0, k};
    // Mode 2 adds nothing to the list, so it stays empty although both keys are held.
    QTest::newRow("multiple: 1 acts, list unchanged") << 2 << 1 << true << QList<int>{};
}

void tst_DataCooker::keySafety()
{
    QFETCH(int, mode);
    QFETCH(int, tested);
    QFETCH(bool, acts);
    QFETCH(QList<int>, list);

    CookerHarness h(false);
    emit h.signalSetKeySafetyMode(mode);
    h.key(tested)->slotSetSource(footOn, 0);
    SourceRecorder recorder(h.key(tested));
    press(h, 0);   // key 0 held
    QVERIFY(h.key(0)->isPressed());
    press(h, tested);
    // The blocked key's sensor holds 100 as well, so it is the gate and not the threshold that
    // keeps it unpressed.
    QCOMPARE(h.key(tested)->isPressed(), acts);
    QCOMPARE(h.key(tested)->isActionGateOpen(), acts);
    QVERIFY2(allListsAre(h, list), qPrintable(QStringLiteral("list of key 0: %1").arg(
                                        QVariant::fromValue(h.key(0)->pressedKeys()).toString())));
    // A blocked key is silent: its modlines get nothing from the blocked update.
    QCOMPARE(recorder.valuesOf(footOn), acts ? QList<int>{127} : QList<int>{});
}

void tst_DataCooker::singleKeyPressesAfterBlockerReleases()
{
    CookerHarness h(false);
    emit h.signalSetKeySafetyMode(0);
    press(h, 0);
    press(h, 3);
    QVERIFY(!h.key(3)->isPressed());
    release(h, 0);
    QVERIFY(allListsAre(h, {}));
    QVERIFY(!h.key(3)->isPressed());   // re-examined only at its own next update
    QSignalSpy pressed(h.key(3), &DataCooker::signalThisKeyPressed);
    press(h, 3);
    QCOMPARE(pressed.count(), 1);
    QVERIFY(allListsAre(h, {3}));
    // Lockout is switched on when a key is admitted and off when it releases. The blocked press of
    // key 3 made no call, otherwise its entry would stand between the two for key 0.
    QCOMPARE(h.lockoutCalls(), (QList<QPair<int, bool>>{{0, true}, {0, false}, {3, true}}));
}

// The list is filled in mode 1 and emptied in mode 2. A release has to remove its key in mode 2 as
// well, or key 0 would stay listed after the foot has left it.
void tst_DataCooker::multipleModeOnlyShrinksTheList()
{
    CookerHarness h(false);
    emit h.signalSetKeySafetyMode(1);
    press(h, 0);
    QVERIFY(allListsAre(h, {0}));
    emit h.signalSetKeySafetyMode(2);
    press(h, 1);   // a neighbour of 0, but every key acts now
    QVERIFY(h.key(1)->isPressed());
    QVERIFY(allListsAre(h, {0}));
    release(h, 0);
    QVERIFY(allListsAre(h, {}));
    // Key 1 was never listed, so its release finds nothing to remove and must leave the list
    // empty.
    release(h, 1);
    QVERIFY(allListsAre(h, {}));
    QVERIFY(!h.key(1)->isPressed());
}

void tst_DataCooker::unknownModeKeepsTheGate()
{
    CookerHarness h(false);
    emit h.signalSetKeySafetyMode(0);
    press(h, 0);
    press(h, 4);
    QVERIFY(!h.key(4)->isActionGateOpen());
    // A mode outside 0 to 2 takes no decision, so the gate stays as mode 0 left it, closed, and
    // the key cannot press.
    emit h.signalSetKeySafetyMode(7);
    press(h, 4);
    QVERIFY(!h.key(4)->isActionGateOpen());
    QVERIFY(!h.key(4)->isPressed());
}

void tst_DataCooker::missingParentKeySkipsLockout()
{
    DataCooker cooker(0, nullptr);
    cooker.slotSetKeySafetyMode(0);
    // ignoreMessage() has to come before the call. It also fails the test if the message does not
    // appear, so it proves that this branch was taken.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("no parent key set, lockout skipped"));
    cooker.slotUpdateVals(44, 100);
    QVERIFY(cooker.isPressed());   // the list stays empty, so the key may act

    // The second reason to skip lockout: there is a parent key, but it has no window. It is
    // declared ahead of the cooker that points to it and so outlives it.
    HarnessKey keyWithoutWindow(nullptr);
    DataCooker second(1, nullptr);
    second.slotSetParentKey(&keyWithoutWindow);
    second.slotSetKeySafetyMode(0);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("key has no main window, lockout skipped"));
    second.slotUpdateVals(52, 100);
    QVERIFY(second.isPressed());
}

void tst_DataCooker::positions_data()
{
    QTest::addColumn<int>("revision");
    QTest::addColumn<QList<int>>("sensors");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    // The rows for revisions 2 and 3 fit X = 127 * s1 / (s1 + s2) and Y = 127 * s0 / (s0 + s3),
    // cut to whole numbers, with 63 for a pair at zero. In the last row 127 * 50 / 98 = 64.8 gives
    // 64.
    QTest::newRow("rev 2, s1 100") << 2 << QList<int>{0, 100, 0, 0} << 127 << 63;
    // Revisions 0 and 1 weigh sensor pairs: s1 + s3 against s0 + s2 for X, and s0 + s1 against s2
    // + s3 for Y. With s0 and s2 at 100, X is therefore 0 while Y is even at 63.
    QTest::newRow("rev 1, all 50") << 1 << QList<int>{50, 50, 50, 50} << 63 << 63;
    QTest::newRow("rev 0 as rev 1, s0 s2") << 0 << QList<int>{100, 0, 100, 0} << 0 << 63;
    QTest::newRow("rev 1, s0 s1 high") << 1 << QList<int>{100, 100, 0, 0} << 63 << 127;
    QTest::newRow("rev 3, s0 high") << 3 << QList<int>{100, 0, 0, 0} << 63 << 127;
    QTest::newRow("rev 3, s3 low") << 3 << QList<int>{0, 0, 0, 100} << 63 << 0;
    QTest::newRow("rev 2, s1 50 s2 48") << 2 << QList<int>{0, 50, 48, 0} << 64 << 63;
}

void tst_DataCooker::positions()
{
    QFETCH(int, revision);
    QFETCH(QList<int>, sensors);
    QFETCH(int, x);
    QFETCH(int, y);
    CookerHarness h(false);
    h.setHardwareRevision(revision);
    DataCooker *key = h.key(0);
    key->slotSetSource(QStringLiteral("X Live"), 0);
    key->slotSetSource(QStringLiteral("Y Live"), 1);
    SourceRecorder recorder(key);
    // The sensors arrive one after another and each update emits a position, so only the last
    // value reflects all four.
    h.feedKey(0, sensors[0], sensors[1], sensors[2], sensors[3]);
    QVERIFY(key->isPressed());
    QCOMPARE(recorder.valuesOf(QStringLiteral("X Live"), 0).last(), x);
    QCOMPARE(recorder.valuesOf(QStringLiteral("Y Live"), 1).last(), y);
    // With every sensor at 0 there is no ratio to form, and both axes return to the centre value
    // of 63.
    release(h, 0);
    QCOMPARE(recorder.valuesOf(QStringLiteral("X Live"), 0).last(), 63);
    QCOMPARE(recorder.valuesOf(QStringLiteral("Y Live"), 1).last(), 63);
}

void tst_DataCooker::pressure_data()
{
    QTest::addColumn<int>("onThreshold");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("pressure");
    // Pressure spans the range from the on threshold to 127. With threshold 10 that is 117 steps,
    // so 11 gives 1 * 127 / 117, about 1.09, cut to 1.
    QTest::newRow("127 -> 127") << 10 << 127 << 127;
    QTest::newRow("11 -> 1") << 10 << 11 << 1;
    QTest::newRow("at threshold: not pressed") << 10 << 10 << 0;
    QTest::newRow("64 with threshold 0, single-precision division") << 0 << 64 << 63;
    // Threshold 126 leaves a span of a single step, so the first value that presses is already
    // full pressure.
    QTest::newRow("threshold 126, 127") << 126 << 127 << 127;
}

void tst_DataCooker::pressure()
{
    QFETCH(int, onThreshold);
    QFETCH(int, value);
    QFETCH(int, pressure);
    CookerHarness h(false);
    emit h.signalSetKeyOnThresh(0, onThreshold);
    h.key(0)->slotSetSource(QStringLiteral("Pressure Live"), 3);
    SourceRecorder recorder(h.key(0));
    press(h, 0, value);
    // Comparing the whole list also shows that one update gives one emission, and that a key still
    // below its threshold sends 0 and does not stay silent.
    QCOMPARE(recorder.valuesOf(QStringLiteral("Pressure Live"), 3), QList<int>{pressure});
}

void tst_DataCooker::incrementInterval_data()
{
    QTest::addColumn<int>("accel");
    QTest::addColumn<int>("interval");
    // The rows fit 50 * (127 - accel) / 127, rounded to the nearest whole number: 64 gives 24.8
    // and so 25, 126 gives 0.39 and so 0. A higher setting means a shorter interval and faster
    // counting.
    QTest::newRow("0") << 0 << 50;
    QTest::newRow("1") << 1 << 50;
    QTest::newRow("64") << 64 << 25;
    QTest::newRow("100") << 100 << 11;
    QTest::newRow("102") << 102 << 10;
    QTest::newRow("126") << 126 << 0;
    QTest::newRow("127") << 127 << 0;
}

void tst_DataCooker::incrementInterval()
{
    QFETCH(int, accel);
    QFETCH(int, interval);
    DataCooker cooker(4, nullptr);
    cooker.slotSetXAccel(4, accel);
    // The first argument names the key that is meant. Cooker 4 ignores a setting for key 3, so Y
    // keeps its default of 10 until its own index comes.
    cooker.slotSetYAccel(3, accel);   // another key's setting
    QCOMPARE(cooker.xIncrementInterval(), interval);
    QCOMPARE(cooker.yIncrementInterval(), 10);
    cooker.slotSetYAccel(4, accel);
    QCOMPARE(cooker.yIncrementInterval(), interval);
}

void tst_DataCooker::liveFootTopBottom()
{
    CookerHarness h(false);
    h.setHardwareRevision(2);
    DataCooker *key = h.key(7);
    const QStringList names = {"Foot On", "Foot Off", "Top", "Bottom", "Pressure Live", "Pedal"};
    CookerTest::setSources(key, names);
    SourceRecorder recorder(key);
    h.feedKey(7, 100);   // s0 only: Y at the top
    QCOMPARE(recorder.valuesOf("Foot On", 0).last(), 127);
    QCOMPARE(recorder.valuesOf("Foot Off", 1).last(), 0);
    QCOMPARE(recorder.valuesOf("Top", 2).last(), 127);
    QCOMPARE(recorder.valuesOf("Bottom", 3).last(), 0);
    recorder.clear();
    // The first sensor falls to 0 before the last one rises, so the key releases and presses again
    // within this one call. Reading the last values skips that passage.
    h.feedKey(7, 0, 0, 0, 100);   // s3 only: Y at the bottom
    QCOMPARE(recorder.valuesOf("Top", 2).last(), 0);
    QCOMPARE(recorder.valuesOf("Bottom", 3).last(), 127);
    // Each admitted update emits to its own modline only; the pedal source is not dispatched here.
    for (const SourceValue &v : recorder.all())
        QCOMPARE(v.source, names[v.modline]);
    QCOMPARE(recorder.of("Pedal").size(), 0);
    release(h, 7);
    QCOMPARE(recorder.valuesOf("Foot On", 0).last(), 0);
    QCOMPARE(recorder.valuesOf("Foot Off", 1).last(), 127);
    // Top and Bottom both end at 0 on release, so neither edge stays on after the foot has left;
    // Foot Off is the one that goes to 127.
    QCOMPARE(recorder.valuesOf("Top", 2).last(), 0);
    QCOMPARE(recorder.valuesOf("Bottom", 3).last(), 0);
}

void tst_DataCooker::randomSources()
{
    CookerHarness h(false);
    DataCooker *key = h.key(0);
    key->slotSetSource(QStringLiteral("Random Single"), 1);
    key->slotSetSource(QStringLiteral("Random"), 2);
    SourceRecorder recorder(key);
    // Repeating the round shows that a release makes the next press a new edge, so the single
    // value is drawn again for each press.
    for (int round = 0; round < 3; ++round) {
        recorder.clear();
        for (int v = 50; v < 60; ++v)
            press(h, 0, v);   // one press edge, then nine more updates while held
        QCOMPARE(recorder.of("Random Single", 1).size(), 1);
        const int single = recorder.valuesOf("Random Single", 1).first();
        QVERIFY(single >= 0 && single <= 127);
        QCOMPARE(recorder.of("Random", 2).size(), 10);
        for (int r : recorder.valuesOf("Random", 2))
            QVERIFY(r >= 0 && r <= 127);
        recorder.clear();
        release(h, 0);
        // 2 is below the on threshold, so this is an update of a released key. Four updates from
        // release() and this one make the five values of -5; the first of them already counts,
        // because the first sensor's fall releases the key at once.
        press(h, 0, 2);
        // −5 at every admitted update while released; "Random" only while pressed.
        QCOMPARE(recorder.valuesOf("Random Single", 1), (QList<int>{-5, -5, -5, -5, -5}));
        QCOMPARE(recorder.of("Random", 2).size(), 0);
    }
}

void tst_DataCooker::offTrig()
{
    // The clock is in place before the harness exists and is destroyed after it, so the cookers
    // meet neither the system clock nor a clock that is gone. The other timed tests keep the same
    // order of declarations.
    ManualClock clock;
    Clock::Scope scope(&clock);
    CookerHarness h(false);
    DataCooker *key = h.key(0);
    key->slotSetSource(QStringLiteral("Off Trig"), 4);
    SourceRecorder recorder(key);
    press(h, 0);
    press(h, 0, 90);
    // 0 to all six at the press, once.
    QCOMPARE(recorder.of("Off Trig").size(), 6);
    for (const SourceValue &v : recorder.all())
        QCOMPARE(v.value, 0);
    recorder.clear();
    recorder.restartClock();
    release(h, 0);
    // The release can return before its shot is pending. Advancing too early would pass over the
    // shot and leave the counts below short.
    QVERIFY(waitForShots(clock, 1));
    // Its clock is 0 ms: 127 to all six at once, 0 to all six 100 ms later.
    clock.advance(0);
    QCOMPARE(recorder.of("Off Trig").size(), 6);
    clock.advance(99);
    QCOMPARE(recorder.of("Off Trig").size(), 6);
    clock.advance(1);
    // Entries 0 to 5 are the first phase for modlines 0 to 5 and entries 6 to 11 the second, so n
    // and n + 6 belong to the same modline.
    const QList<SourceValue> values = recorder.of("Off Trig");
    QCOMPARE(values.size(), 12);
    for (int n = 0; n < 6; ++n) {
        QCOMPARE(values[n].value, 127);
        QCOMPARE(values[n].modline, n);
        QCOMPARE(values[n].atMs, qint64(0));
        QCOMPARE(values[n + 6].value, 0);
        QCOMPARE(values[n + 6].atMs, qint64(100));
    }
}

void tst_DataCooker::longTrig()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    CookerHarness h(false);
    DataCooker *key = h.key(0);
    key->slotSetSource(QStringLiteral("Long Trig"), 0);
    SourceRecorder recorder(key);

    // Released at 800 ms: nothing, then or later.
    press(h, 0);
    QVERIFY(waitForShots(clock, 1));
    clock.advance(800);
    release(h, 0);
    // Runs past the 1000 ms mark of the aborted press. That also uses up its old shot, so the next
    // wait for one pending shot can only be met by the new press.
    clock.advance(1000);
    QCOMPARE(recorder.of("Long Trig").size(), 0);

    // Held: 127 at 1000 ms and 0 at 1100, although still held.
    recorder.restartClock();
    press(h, 0);
    QVERIFY(waitForShots(clock, 1));
    clock.advance(999);
    QCOMPARE(recorder.of("Long Trig").size(), 0);
    // One step crosses two deadlines: the trigger at 1000 ms and the return to 0 that it sets up
    // for 1100 ms. The atMs checks show that each is sent at its own due time and not at the end
    // of the step.
    clock.advance(101);
    QVERIFY(key->isPressed());
    const QList<SourceValue> values = recorder.of("Long Trig");
    QCOMPARE(values.size(), 12);
    QCOMPARE(values[0].value, 127);
    QCOMPARE(values[0].atMs, qint64(1000));
    QCOMPARE(values[6].value, 0);
    QCOMPARE(values[6].atMs, qint64(1100));
    clock.advance(300);
    QCOMPARE(recorder.of("Long Trig").size(), 12);
}

void tst_DataCooker::dblTrig()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    CookerHarness h(false);
    DataCooker *key = h.key(5);
    key->slotSetSource(QStringLiteral("Dbl Trig"), 0);
    SourceRecorder recorder(key);

    // Presses at 0 and 400 ms: one result, at the second press.
    press(h, 5);
    release(h, 5);
    QVERIFY(waitForShots(clock, 1));
    clock.advance(400);
    // The second press answers inside this call, so 127 is there before the clock moves again;
    // only the return to 0 needs the 100 ms.
    press(h, 5);
    QCOMPARE(recorder.valuesOf("Dbl Trig", 0), QList<int>{127});
    clock.advance(100);
    QCOMPARE(recorder.valuesOf("Dbl Trig", 0), (QList<int>{127, 0}));
    release(h, 5);
    clock.advance(700); // the next press starts afresh

    // Presses at 0 and 700 ms: none.
    recorder.clear();
    press(h, 5);
    release(h, 5);
    QVERIFY(waitForShots(clock, 1));
    // 700 ms is beyond the 600 ms in which a second press completes a pair, so the next press
    // opens a new window and does not answer the old one.
    clock.advance(700);
    press(h, 5);
    release(h, 5);
    clock.advance(200);
    QCOMPARE(recorder.of("Dbl Trig").size(), 0);
}

void tst_DataCooker::fastTrigOncePerPressToAllRows()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    CookerHarness h(false);
    DataCooker *key = h.key(0);
    // Two rows ask for the same source, but the trigger belongs to the key. One trigger per row
    // would give 24 emissions for a press where 12 are expected.
    key->slotSetSource(QStringLiteral("Fast Trig"), 1);
    key->slotSetSource(QStringLiteral("Fast Trig"), 4);
    SourceRecorder recorder(key);
    press(h, 0);
    press(h, 0, 80);
    press(h, 0, 90);
    QVERIFY(waitForShots(clock, 1));
    clock.advance(100);
    QCOMPARE(recorder.of("Fast Trig").size(), 12);
    clock.advance(200);
    // One trigger for the press: 127 then 0 to each of the six rows, both rows 1 and 4 included.
    QCOMPARE(recorder.valuesOf("Fast Trig", 1), (QList<int>{127, 0}));
    QCOMPARE(recorder.valuesOf("Fast Trig", 4), (QList<int>{127, 0}));
    QCOMPARE(recorder.of("Fast Trig").size(), 12);
    release(h, 0);
    press(h, 0);
    QVERIFY(waitForShots(clock, 1));
    // A single step of 100 ms covers both the 0 ms trigger clock and the return to 0 after it,
    // which brings the total from 12 to 24.
    clock.advance(100);
    QCOMPARE(recorder.of("Fast Trig").size(), 24);
}

void tst_DataCooker::triggerLatches()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    CookerHarness h(false);
    DataCooker *key = h.key(0);
    // A latch trigger runs the other way round from a plain one: it sends 0 first and 127 after 30
    // ms, so the value left standing is 127.
    key->slotSetSource(QStringLiteral("Fast Trig Latch"), 0);
    key->slotSetSource(QStringLiteral("Long Trig Latch"), 1);
    key->slotSetSource(QStringLiteral("Dbl Trig Latch"), 2);
    SourceRecorder recorder(key);
    press(h, 0);
    QVERIFY(waitForShots(clock, 3)); // the three latch triggers' clocks
    clock.advance(0);
    clock.advance(29);
    QCOMPARE(recorder.valuesOf("Fast Trig Latch", 0), QList<int>{0});
    clock.advance(1);
    const QList<SourceValue> fast = recorder.of("Fast Trig Latch");
    QCOMPARE(fast.size(), 12);
    QCOMPARE(fast[0].value, 0);
    QCOMPARE(fast[6].value, 127);
    QCOMPARE(fast[6].atMs - fast[0].atMs, qint64(30));
    release(h, 0);   // aborts the long latch trigger
    press(h, 0);     // second press within 600 ms: the double latch trigger answers
    QCOMPARE(recorder.valuesOf("Dbl Trig Latch", 2), QList<int>{0});
    // The first press's long and double clocks, now stale, the double answer's 30 ms, and the
    // second press's fast and long clocks.
    QVERIFY(waitForShots(clock, 5));
    clock.advance(30);
    QCOMPARE(recorder.valuesOf("Dbl Trig Latch", 2), (QList<int>{0, 127}));
    // The first press came 30 ms before the second, so its long clock falls due 970 ms after the
    // second press, inside this step. Silence up to 999 ms shows that the aborted clock sends
    // nothing, and the next millisecond brings the second press's own answer.
    clock.advance(969); // 999 ms after the second press
    QCOMPARE(recorder.of("Long Trig Latch").size(), 0);
    clock.advance(1);
    QCOMPARE(recorder.valuesOf("Long Trig Latch", 1), QList<int>{0});
    clock.advance(30);
    QCOMPARE(recorder.valuesOf("Long Trig Latch", 1), (QList<int>{0, 127}));
}

void tst_DataCooker::triggerFallBackRunsOnTheClock()
{
    // The trigger clocks, and the 100 ms and 30 ms that follow their answers, all run on the
    // engine clock.
    ManualClock clock;
    Clock::Scope scope(&clock);
    CookerHarness h(false);
    DataCooker *key = h.key(0);
    key->slotSetSource(QStringLiteral("Fast Trig"), 0);
    key->slotSetSource(QStringLiteral("Fast Trig Latch"), 1);
    SourceRecorder recorder(key);
    press(h, 0);
    QVERIFY(waitForShots(clock, 2));
    QTest::qWait(150);   // real time alone moves nothing on
    QCOMPARE(recorder.all().size(), 0);
    clock.advance(0);
    QCOMPARE(recorder.valuesOf("Fast Trig", 0), QList<int>{127});
    QCOMPARE(recorder.valuesOf("Fast Trig Latch", 1), QList<int>{0});
    clock.advance(29);
    QCOMPARE(recorder.valuesOf("Fast Trig Latch", 1), QList<int>{0});
    clock.advance(1);
    QCOMPARE(recorder.valuesOf("Fast Trig Latch", 1), (QList<int>{0, 127}));
    QCOMPARE(recorder.of("Fast Trig Latch").size(), 12);
    // 29 + 1 + 69 is 99 ms since the answer, one short of the plain trigger's return to 0.
    clock.advance(69);
    QCOMPARE(recorder.valuesOf("Fast Trig", 0), QList<int>{127});
    clock.advance(1);
    QCOMPARE(recorder.valuesOf("Fast Trig", 0), (QList<int>{127, 0}));
    QCOMPARE(recorder.of("Fast Trig").size(), 12);
}

void tst_DataCooker::pressureLatchKeepsValueBeforeRelease()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    CookerHarness h(false);
    DataCooker *key = h.key(0);
    key->slotSetSource(QStringLiteral("Pressure Latch"), 0);
    SourceRecorder recorder(key);
    press(h, 0, 127);   // pressure 127
    // A pressed update is not sent at once but comes out 100 ms later, which leaves time for a
    // release to withdraw it.
    QVERIFY(waitForShots(clock, 1));
    clock.advance(99);
    QCOMPARE(recorder.of("Pressure Latch").size(), 0);
    clock.advance(1);
    QCOMPARE(recorder.valuesOf("Pressure Latch", 0), QList<int>{127});
    // The foot comes off: the falling values of the release itself never come back.
    press(h, 0, 60);
    press(h, 0, 30);
    // 60 and 30 are both still waiting when the release comes. The test then runs until nothing is
    // pending, so a value that was merely late would show up in the list.
    QVERIFY(waitForShots(clock, 2));
    release(h, 0);
    clock.advance(300);
    QCOMPARE(clock.pendingSingleShots(), 0);
    QCOMPARE(recorder.valuesOf("Pressure Latch", 0), QList<int>{127});
    QCOMPARE(recorder.of("Pressure Latch").size(), 6);   // to all six
}

void tst_DataCooker::incrementUpdateAndTick()
{
    CookerHarness h(false);
    h.setHardwareRevision(1);
    DataCooker *key = h.key(0);
    key->slotSetSource(QStringLiteral("X Increment"), 2);
    SourceRecorder recorder(key);
    QSignalSpy starts(key, &DataCooker::signalXIncClockStart);

    // Under revision 1 the second sensor alone gives X 127, far outside the dead zone around 63.
    // The call brings several updates, yet the start signal is counted once: a clock that is
    // already running is left alone.
    h.feedKey(0, 0, 100);   // X 127: counts up
    QVERIFY(key->xIncrementClock()->isActive());
    // The clock period is the interval plus 1 ms, so the default of 10 gives 11.
    QCOMPARE(key->xIncrementClock()->interval(), 11);
    QCOMPARE(starts.count(), 1);
    key->xIncrementClock()->stop();   // the test drives the ticks
    // The slot counts when called directly, even with its clock stopped, so the steps below do not
    // depend on real time.
    key->slotTickXIncrementClock();
    key->slotTickXIncrementClock();
    QCOMPARE(key->xIncrementCount(), 2);
    // Each tick sends the count to all six modlines, although only modline 2 asks for the source:
    // six times 1, then six times 2.
    QCOMPARE(recorder.valuesOf("X Increment"), (QList<int>{1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2}));

    // At 127 the clock keeps ticking without emitting.
    key->slotXIncSet(127);
    recorder.clear();
    key->slotTickXIncrementClock();
    QCOMPARE(recorder.valuesOf("X Increment", 0), QList<int>{127});
    key->slotTickXIncrementClock();
    QCOMPARE(recorder.of("X Increment").size(), 6);

    // Values outside 0..127 are kept unchecked and sent at the next tick.
    key->slotXIncSet(200);
    recorder.clear();
    key->slotTickXIncrementClock();
    QCOMPARE(key->xIncrementCount(), 200);
    QCOMPARE(recorder.valuesOf("X Increment", 0), QList<int>{200});

    // Inside the band the clock stops; moving down counts down from where it was.
    key->slotStateRecallXIncDec(10);
    h.feedKey(0, 50, 50, 50, 50);   // X 63: inside
    QVERIFY(!key->xIncrementClock()->isActive());
    h.feedKey(0, 100, 0, 0, 0);   // X 0: down
    QVERIFY(key->xIncrementClock()->isActive());
    key->xIncrementClock()->stop();
    recorder.clear();
    key->slotTickXIncrementClock();
    QCOMPARE(recorder.valuesOf("X Increment", 0), QList<int>{9});

    // The count survives the release; a tick while released stops the clock and sends nothing.
    release(h, 0);
    QVERIFY(!key->xIncrementClock()->isActive());
    // Starts the clock by hand on a released key. An ordinary release has stopped it already, so
    // this is how the test reaches the tick's own check for a released key.
    key->slotXIncClockStart(11);
    recorder.clear();
    key->slotTickXIncrementClock();
    QVERIFY(!key->xIncrementClock()->isActive());
    QCOMPARE(recorder.all().size(), 0);
    QCOMPARE(key->xIncrementCount(), 9);
    QCOMPARE(key->yIncrementCount(), 0);
}

void tst_DataCooker::incrementDeadZoneZero()
{
    CookerHarness h(false);
    h.setHardwareRevision(2);
    // With a dead zone of 0 only 63 itself holds the count. The default of 16 would also hold 62
    // and 64, and neither step below would happen.
    emit h.signalSetKeyXDeadZone(0, 0);
    DataCooker *key = h.key(0);
    key->slotSetSource(QStringLiteral("X Increment"), 0);
    h.feedKey(0, 0, 50, 50);   // X 63 holds
    QCOMPARE(key->xPosition(), 63);
    QVERIFY(!key->xIncrementClock()->isActive());
    h.feed(45, 50);
    h.feed(46, 48);   // X 64 counts up
    QCOMPARE(key->xPosition(), 64);
    QVERIFY(key->xIncrementClock()->isActive());
    key->xIncrementClock()->stop();
    key->slotTickXIncrementClock();
    QCOMPARE(key->xIncrementCount(), 1);
    // Swapping the two sensors gives 127 * 48 / 98 = 62.2, cut to 62, one below the centre, so the
    // tick takes the count from 1 back to 0.
    h.feed(45, 48);
    h.feed(46, 50);   // X 62 counts down
    QCOMPARE(key->xPosition(), 62);
    key->xIncrementClock()->stop();
    key->slotTickXIncrementClock();
    QCOMPARE(key->xIncrementCount(), 0);
}

void tst_DataCooker::incrementClockRuns()
{
    // On the system clock the count moves, one step per 11 ms at most: a busy machine only makes
    // ticks late, so the count never runs ahead of the time passed.
    CookerHarness h(false);
    h.setHardwareRevision(2);
    DataCooker *key = h.key(0);
    key->slotSetSource(QStringLiteral("Y Increment"), 0);
    // Started ahead of the feed, so the measured time is never shorter than the time the count has
    // been running.
    QElapsedTimer clock;
    clock.start();
    h.feedKey(0, 100); // Y 127
    QVERIFY(key->yIncrementClock()->isActive());
    QVERIFY(QTest::qWaitFor([key] { return key->yIncrementCount() >= 10; }, 5000));
    const int count = key->yIncrementCount();
    const qint64 ms = clock.elapsed();
    // Only a lower bound is checked: 10 steps need at least 110 ms. An upper bound would fail
    // whenever the machine is slow.
    QVERIFY2(ms >= count * 11, qPrintable(QStringLiteral("%1 steps in %2 ms").arg(count).arg(ms)));
}

void tst_DataCooker::incrementClockOnTheClock()
{
    // One step every interval + 1 ms of the engine clock; updates while it runs keep its phase.
    ManualClock clock;
    Clock::Scope scope(&clock);
    CookerHarness h(false);
    h.setHardwareRevision(2);
    DataCooker *key = h.key(0);
    key->slotSetSource(QStringLiteral("Y Increment"), 0);
    h.feedKey(0, 100);   // Y 127: counts up every 11 ms
    clock.advance(10);
    QCOMPARE(key->yIncrementCount(), 0);
    // This update comes 10 ms into the first period. Had it restarted the clock, the first step
    // would come at 21 ms and not at 11.
    h.feedKey(0, 110);   // still above the band: the running clock is not restarted
    clock.advance(1);
    QCOMPARE(key->yIncrementCount(), 1);
    // 110 ms is ten more periods of 11 ms, which takes the count from 1 to 11.
    clock.advance(110);
    QCOMPARE(key->yIncrementCount(), 11);
    release(h, 0);
    QVERIFY(!key->yIncrementClock()->isActive());
    clock.advance(100);
    QCOMPARE(key->yIncrementCount(), 11);
}

void tst_DataCooker::keyPressedSources()
{
    CookerHarness h(false);
    DataCooker *key7 = h.key(6);   // labelled 7
    // The number in the name is the label and not the index, so this row waits for the key with
    // index 2.
    key7->slotSetSource(QStringLiteral("Key 3 Pressed"), 0);
    key7->slotSetSource(QStringLiteral("Other Key Pressed"), 1);
    SourceRecorder recorder(key7);
    press(h, 2);   // labelled 3
    // 0 goes out ahead of 127, which gives a fresh rise even to a row still standing at 127 from
    // an earlier press. Each row gets its pair before the next row is served.
    QCOMPARE(recorder.all(), (QList<SourceValue>{{0, 0, "Key 3 Pressed"}, {127, 0, "Key 3 Pressed"},
                                                 {0, 1, "Other Key Pressed"}, {127, 1, "Other Key Pressed"}}));
    recorder.clear();
    press(h, 6);   // the key itself: its row of "Key 3 Pressed" hears "Key 7 Pressed" and ignores it
    // Modline 1 is absent here, because a key's own press does not count as another key.
    QCOMPARE(recorder.all(), (QList<SourceValue>{{0, 0, "Key 7 Pressed"}, {127, 0, "Key 7 Pressed"}}));
    recorder.clear();
    press(h, 9);   // labelled 0
    QCOMPARE(recorder.valuesOf("Key 0 Pressed", 0), (QList<int>{0, 127}));
}

void tst_DataCooker::navYx10AndKey()
{
    CookerHarness h(false);
    DataCooker *key = h.key(4);
    key->slotSetSource(QStringLiteral("Nav Yx10 & Key"), 3);
    SourceRecorder recorder(key);
    // All ten cookers know the decade, so the silence after key 3 is pressed comes from the source
    // answering to its own key only, and not from a missing value.
    for (int k = 0; k < 10; ++k)
        h.key(k)->slotReceiveNavDecade(30);
    press(h, 3);   // another key: nothing
    QCOMPARE(recorder.all().size(), 0);
    press(h, 4);
    // The decade of 30 plus 5, the label of index 4, gives 35. It is sent at the press.
    QCOMPARE(recorder.all(), (QList<SourceValue>{{35, 3, "Nav Yx10 & Key"}}));
}

void tst_DataCooker::modlineOutputsNeverReachTheirOwnRow()
{
    DataCooker key(0, nullptr);
    key.slotSetSource(QStringLiteral("Modline 2 Output"), 0);
    key.slotSetSource(QStringLiteral("Modline 2 Output"), 1);   // the outputting row itself
    key.slotSetSource(QStringLiteral("Modline 3 Output"), 2);
    SourceRecorder recorder(&key);
    // Modline index 1 goes by the name "Modline 2 Output". Rows 0 and 1 both ask for it, but row 1
    // is passed over, which keeps a modline from feeding its own input.
    key.slotReceiveModlineOutput(1, 90);
    QCOMPARE(recorder.all(), (QList<SourceValue>{{90, 0, "Modline 2 Output"}}));
    // Indices 6 and -1 lie outside the six modlines, so these calls add nothing and the count
    // stays at 1.
    key.slotReceiveModlineOutput(6, 90);
    key.slotReceiveModlineOutput(-1, 90);
    QCOMPARE(recorder.all().size(), 1);
}

void tst_DataCooker::midiOscAndNavInputs()
{
    DataCooker key(0, nullptr);
    key.slotSetSource(QStringLiteral("MIDI C"), 0);
    key.slotSetSource(QStringLiteral("OSC C"), 1);
    key.slotSetSource(QStringLiteral("Nav Y"), 2);
    key.slotSetSource(QStringLiteral("OSC H"), 3);
    key.slotSetSource(QStringLiteral("MIDI A"), 4);
    SourceRecorder recorder(&key);
    // MIDI input brings its letter, while OSC input brings a number from 0 to 7 for A to H: 2
    // reaches "OSC C" and 7 reaches "OSC H". The row for "MIDI A" hears nothing of C.
    key.slotReceiveMidiInput(55, QStringLiteral("C"));
    key.slotReceiveOscInput(2, 77);
    key.slotReceiveOscInput(7, 12);
    key.slotReceiveOscInput(8, 1);   // no such input
    key.slotReceiveNavY(9);
    QCOMPARE(recorder.all(), (QList<SourceValue>{{55, 0, "MIDI C"}, {77, 1, "OSC C"}, {12, 3, "OSC H"},
                                                 {9, 2, "Nav Y"}}));
    // An instance outside "A" to "H" still names its own source.
    key.slotSetSource(QStringLiteral("MIDI AB"), 5);
    recorder.clear();
    key.slotReceiveMidiInput(3, QStringLiteral("AB"));
    QCOMPARE(recorder.all(), (QList<SourceValue>{{3, 5, "MIDI AB"}}));
}

void tst_DataCooker::pedalReachesEveryKey()
{
    CookerHarness h(false);
    // Only key 0's pedal is reset, so the same input of 100 takes two different paths in the
    // checks below.
    h.key(0)->pedal()->slotResetCalibrate();   // as the main window does at start-up
    h.key(0)->slotSetSource(QStringLiteral("Pedal"), 5);
    h.key(8)->slotSetSource(QStringLiteral("Pedal"), 0);
    h.key(8)->slotSetSource(QStringLiteral("Pedalx"), 1);
    SourceRecorder first(h.key(0));
    SourceRecorder ninth(h.key(8));
    emit h.signalSetKeySafetyMode(0);
    press(h, 3);   // another key held and listed: the pedal path does not care
    h.feed(86, 100);
    // 96 * 127 / 119 is 102.45, cut to 102, and 127 - 102 gives 25. For key 8 the row "Pedalx"
    // stays silent, since a source name has to match as a whole.
    QCOMPARE(first.all(), (QList<SourceValue>{{25, 5, "Pedal"}}));   // 127 - (96 * 127 / 119)
    QCOMPARE(ninth.all(), (QList<SourceValue>{{27, 0, "Pedal"}}));   // no table: 127 - 100
    for (int k = 0; k < 10; ++k)
        QCOMPARE(h.key(k)->pedal()->average(), 0);
}

void tst_DataCooker::unknownSourcesEmitNothing()
{
    CookerHarness h(false);
    DataCooker *key = h.key(0);
    // Source names are compared exactly: a lower-case first letter or a trailing space is enough
    // to make a name unknown, and an unknown name is silent.
    const QStringList names = {"", "None", "pressure live", "Foot On ", "Init", "Nav Y Decade"};
    CookerTest::setSources(key, names);
    // "Foot On" is a valid source, so only the modline number can keep these two calls without
    // effect.
    key->slotSetSource(QStringLiteral("Foot On"), 6);   // no such modline
    key->slotSetSource(QStringLiteral("Foot On"), -1);
    SourceRecorder recorder(key);
    press(h, 0);
    release(h, 0);
    key->slotReceiveKeyPressed(3);
    key->slotReceiveMidiInput(4, QStringLiteral("A"));
    key->slotTickXIncrementClock();
    // Leaves real time for anything that is sent late, so a delayed emission would be caught as
    // well as an immediate one.
    QTest::qWait(150);
    QCOMPARE(recorder.all().size(), 0);
}

void tst_DataCooker::anyStreamIsSafe()
{
    // Any controller number with any value, repeated and stuck values, every kind of source.
    CookerHarness h;
    const QStringList sources = {
        "Pressure Live", "X Live", "Y Live", "Pressure Latch", "X Latch", "Y Latch", "X Increment",
        "Y Increment", "Foot On", "Foot Off", "Random", "Random Single", "Top", "Bottom", "Fast Trig",
        "Dbl Trig", "Long Trig", "Off Trig", "Fast Trig Latch", "Dbl Trig Latch", "Long Trig Latch",
        "Pedal", "Nav Yx10 & Key", "Key 1 Pressed", "Other Key Pressed", "Modline 1 Output", "MIDI A",
        "OSC A", "Nav Y", "garbage"};
    for (int k = 0; k < 10; ++k) {
        // 30 names fill 60 rows, so each name is used twice, and keys k and k + 5 get the same
        // six.
        for (int n = 0; n < 6; ++n)
            h.key(k)->slotSetSource(sources[(k * 6 + n) % sources.size()], n);
    }
    emit h.signalSetKeySafetyMode(1);
    // The fixed seed makes the stream the same in every run, so a failure can be repeated.
    QRandomGenerator random(1234);
    for (int i = 0; i < 4000; ++i) {
        const int cc = int(random.bounded(128));
        // Each block of 500 steps has 250 random values followed by 250 of a constant 127.
        const int val = i % 500 < 250 ? int(random.bounded(128)) : 127;   // stretches of a stuck sensor
        h.feed(cc, val);
        // Lets the event loop run now and then, so that timer ticks and delayed results fall
        // between fresh updates and do not all come after the stream.
        if (i % 400 == 0)
            QTest::qWait(5);
    }
    for (int k = 0; k < 10; ++k) {
        for (int s = 0; s < 4; ++s)
            QVERIFY(h.key(k)->sensorValue(s) >= 0 && h.key(k)->sensorValue(s) <= 127);
    }
    // Gives delayed results time to arrive while the harness still exists, so that path is
    // exercised too before everything is destroyed.
    QTest::qWait(200);
}

void tst_DataCooker::tenCookersLeaveNoThread()
{
    // The baseline is taken once the count has settled, because threads from earlier tests may
    // still be ending.
    const int before = CookerTest::settledThreadCount();
    {
        // The inner block destroys the harness before the last comparison.
        CookerHarness h;
        // Ten cookers with three latches each make 30. Threads do not start at once, so the count
        // is polled until it fits or the time runs out.
        QTRY_COMPARE_WITH_TIMEOUT(CookerTest::threadCount(), before + 30, 2000);   // three latches each
        for (int k = 0; k < 10; ++k)
            h.key(k)->slotSetSource(QStringLiteral("Long Trig"), 0);
        for (int k = 0; k < 10; ++k)
            press(h, k);
        // A long trigger takes 1000 ms, so the harness is destroyed while these clocks are still
        // running, which is the harder case for leaving no thread behind.
        QVERIFY(CookerTest::threadCount() > before + 30);   // the long trigger clocks run
    }
    // A thread that did not end would hold the count above the baseline until the timeout and fail
    // here.
    QTRY_COMPARE_WITH_TIMEOUT(CookerTest::threadCount(), before, 3000);
}

// The test class is declared in a .cpp file, so its moc output has to be included at the end for
// the slots to be found.
QTEST_MAIN(tst_DataCooker)
#include "tst_datacooker.moc"

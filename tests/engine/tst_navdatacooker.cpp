#include "cookertestsupport.h"

#include "tests/support/manualclock.h"
#include "engine/navdatacooker.h"
#include "engine/pedal.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

// The nav pad cooker: directions, preset-change requests, the Nav Y counter and the nav sources.
class tst_NavDataCooker : public QObject
{
    Q_OBJECT

private slots:
    void initialValues();
    void scaling_data();
    void scaling();
    void eastWestRequestPresetChanges();
    void presetChangeUpdateEmitsNothingElse();
    void counterLimits_data();
    void counterLimits();
    void holdingNorthStepsOnce();
    void counterArmsOnlyOnceNorthAndSouthAreSeenReleased();
    void pressAndKeyOff();
    void modlineSources();
    void programMode();
    void emptyModeShowsNoDecade();
    void trigLongReleasedEarly();
    void trigKinds();
    void incDecCounting();
    void enginesClockDrivesIncDecAndTriggerFallBack();
    void outsideInputs();
    void pedalToNinetyNine();
    void anyStreamIsSafe();
};

using CookerTest::waitForShots;

namespace {
void feed(NavDataCooker &nav, int cc, int val)
{
    nav.slotUpdateVals(uchar(cc), uchar(val));
}

void allReleased(NavDataCooker &nav)
{
    for (int cc = 80; cc <= 83; ++cc)
        feed(nav, cc, 0);
}

QList<int> ints(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &args : spy)
        values.append(args.at(0).toInt());
    return values;
}
} // namespace

void tst_NavDataCooker::initialValues()
{
    NavDataCooker nav;
    QVERIFY(nav.isHidden());
    QCOMPARE(nav.mode(), QString());
    QCOMPARE(nav.navYCount(), 0);
    QCOMPARE(nav.counterMinimum(), 0);
    QCOMPARE(nav.counterMaximum(), 12);
    QVERIFY(nav.counterWrap());
    QCOMPARE(nav.incDecDeadZone(), 16);
    QCOMPARE(nav.incDecInterval(), 10);
    QCOMPARE(nav.incDecCount(), 0);
    QCOMPARE(nav.globalGain(), 1.0f);
    QCOMPARE(nav.pedal()->keyNumber(), 99);
    nav.slotSetYAccel(100);
    QCOMPARE(nav.incDecInterval(), 11);
}

void tst_NavDataCooker::scaling_data()
{
    QTest::addColumn<float>("gain");
    QTest::addColumn<int>("cc");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("west");
    QTest::addColumn<int>("east");
    QTest::addColumn<int>("north");
    QTest::addColumn<int>("south");
    QTest::newRow("north 127 -> 139") << 1.0f << 82 << 127 << 0 << 0 << 139 << 0;
    QTest::newRow("south 127 -> 139") << 1.0f << 83 << 127 << 0 << 0 << 0 << 139;
    QTest::newRow("east 127 -> 127") << 1.0f << 81 << 127 << 0 << 127 << 0 << 0;
    QTest::newRow("west 100 -> 100") << 1.0f << 80 << 100 << 100 << 0 << 0 << 0;
    QTest::newRow("gain 3.0, north 86 -> 139") << 3.0f << 82 << 86 << 0 << 0 << 139 << 0;
    QTest::newRow("gain 0.5, north 100 -> 55") << 0.5f << 82 << 100 << 0 << 0 << 55 << 0;
    QTest::newRow("key sensor ignored") << 1.0f << 44 << 127 << 0 << 0 << 0 << 0;
}

void tst_NavDataCooker::scaling()
{
    QFETCH(float, gain);
    QFETCH(int, cc);
    QFETCH(int, raw);
    NavDataCooker nav;
    nav.slotSetGlobalGain(gain);
    feed(nav, cc, raw);
    QTEST(nav.westValue(), "west");
    QTEST(nav.eastValue(), "east");
    QTEST(nav.northValue(), "north");
    QTEST(nav.southValue(), "south");
}

void tst_NavDataCooker::eastWestRequestPresetChanges()
{
    NavDataCooker nav;
    QSignalSpy change(&nav, &NavDataCooker::signalPresetChange);
    auto requests = [&] {
        QList<bool> r;
        for (const QList<QVariant> &args : change)
            r.append(args.at(0).toBool());
        return r;
    };
    feed(nav, 81, 100);   // east: next
    feed(nav, 81, 110);
    QCOMPARE(requests(), QList<bool>{true});
    feed(nav, 80, 100);   // west while east is held: nothing
    feed(nav, 80, 0);
    QCOMPARE(requests(), QList<bool>{true});
    feed(nav, 81, 0);     // both released: armed again
    feed(nav, 80, 100);   // west: previous
    QCOMPARE(requests(), (QList<bool>{true, false}));
    feed(nav, 80, 0);     // all released: armed
    // East and west press in the same update: east wins.
    nav.slotSetOnThreshW(120);
    feed(nav, 80, 100);   // west's value is there, below its raised threshold
    QVERIFY(!nav.isWestPressed());
    nav.slotSetOnThreshW(10);
    feed(nav, 81, 100);   // this update presses east and west at once
    QVERIFY(nav.isWestPressed() && nav.isEastPressed());
    QCOMPARE(requests(), (QList<bool>{true, false, true}));
}

void tst_NavDataCooker::presetChangeUpdateEmitsNothingElse()
{
    NavDataCooker nav;
    nav.setMode(QStringLiteral("modline"));
    nav.slotSetSource(QStringLiteral("Nav Y"), 0);
    SourceRecorder recorder(&nav);
    QSignalSpy navY(&nav, &NavDataCooker::signalNavY);
    QSignalSpy decade(&nav, &NavDataCooker::signalNavDecade);
    feed(nav, 81, 100);
    QCOMPARE(navY.count(), 0);
    QCOMPARE(decade.count(), 0);
    QCOMPARE(recorder.all().size(), 0);
    feed(nav, 81, 100);   // held: no request now, so the update emits as usual
    QCOMPARE(navY.count(), 1);
    QCOMPARE(decade.count(), 1);
    QCOMPARE(recorder.all().size(), 1);
}

void tst_NavDataCooker::counterLimits_data()
{
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("direction");   // 82 north, 83 south
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::newRow("wrap: 12 + 1 -> 0") << true << 82 << 12 << 0;
    QTest::newRow("wrap: 0 - 1 -> 12") << true << 83 << 0 << 12;
    QTest::newRow("no wrap: 12 stays") << false << 82 << 12 << 12;
    QTest::newRow("no wrap: 0 stays") << false << 83 << 0 << 0;
    QTest::newRow("5 + 1 -> 6") << false << 82 << 5 << 6;
    QTest::newRow("5 - 1 -> 4") << true << 83 << 5 << 4;
}

void tst_NavDataCooker::counterLimits()
{
    QFETCH(bool, wrap);
    QFETCH(int, direction);
    QFETCH(int, start);
    QFETCH(int, end);
    NavDataCooker nav;
    nav.slotSetCounterParams(0, 12, wrap);
    QSignalSpy navY(&nav, &NavDataCooker::signalNavY);
    QSignalSpy decade(&nav, &NavDataCooker::signalNavDecade);
    // Step from 0 to the start count with whole presses, then one more press.
    const int up = start;
    allReleased(nav);
    for (int i = 0; i < up; ++i) {
        feed(nav, 82, 100);
        feed(nav, 82, 0);
    }
    QCOMPARE(nav.navYCount(), start);
    navY.clear();
    decade.clear();
    feed(nav, direction, 100);
    QCOMPARE(nav.navYCount(), end);
    QCOMPARE(ints(navY), QList<int>{end});
    QCOMPARE(ints(decade), QList<int>{end * 10});
}

void tst_NavDataCooker::holdingNorthStepsOnce()
{
    NavDataCooker nav;
    allReleased(nav);
    feed(nav, 82, 100);   // north: one step
    feed(nav, 82, 120);
    feed(nav, 83, 100);   // south while north held: nothing
    feed(nav, 83, 0);
    feed(nav, 82, 110);
    QCOMPARE(nav.navYCount(), 1);
    // Both pressed with the counter armed: north wins.
    feed(nav, 82, 0);
    feed(nav, 83, 100);   // south steps down
    QCOMPARE(nav.navYCount(), 0);
}

void tst_NavDataCooker::counterArmsOnlyOnceNorthAndSouthAreSeenReleased()
{
    // The counter starts unarmed: a press already held when the first nav update arrives (the
    // program entered hosted mode with a foot on north) does not step; a press that rises from
    // rest does, since its first low values arm the counter.
    NavDataCooker nav;
    QSignalSpy navY(&nav, &NavDataCooker::signalNavY);
    feed(nav, 82, 100);
    feed(nav, 82, 120);
    QCOMPARE(nav.navYCount(), 0);
    QCOMPARE(ints(navY), (QList<int>{0, 0}));
    feed(nav, 82, 0);
    feed(nav, 82, 100);
    QCOMPARE(nav.navYCount(), 1);

    // Any update with north and south released arms it, a west update included.
    NavDataCooker second;
    feed(second, 80, 0);
    feed(second, 83, 100);
    QCOMPARE(second.navYCount(), 12);   // 0 - 1 wraps to the maximum
}

void tst_NavDataCooker::pressAndKeyOff()
{
    NavDataCooker nav;
    QSignalSpy pressed(&nav, &NavDataCooker::signalThisKeyPressed);
    QSignalSpy off(&nav, &NavDataCooker::signalThisKeyOff);
    feed(nav, 80, 0);
    feed(nav, 80, 0);
    feed(nav, 83, 3);
    QCOMPARE(ints(off), (QList<int>{99, 99, 99}));   // at every update with all released
    feed(nav, 82, 100);
    feed(nav, 83, 100);
    QCOMPARE(ints(pressed), (QList<int>{99, 99}));
    feed(nav, 81, 100);   // east gives no press signal
    QCOMPARE(pressed.count(), 2);
    QCOMPARE(off.count(), 3);
    feed(nav, 82, 0);
    feed(nav, 83, 0);
    QCOMPARE(off.count(), 3);   // east still held
    feed(nav, 81, 4);
    QCOMPARE(off.count(), 4);
}

void tst_NavDataCooker::modlineSources()
{
    NavDataCooker nav;
    nav.setMode(QStringLiteral("modline"));
    const QStringList names = {"Nav Y", "Nav Y Decade", "Nav N Foot On", "Nav S Foot On",
                               "Nav N Foot Off", "Nav S Foot Off"};
    CookerTest::setSources(&nav, names);
    SourceRecorder recorder(&nav);
    allReleased(nav);
    recorder.clear();
    feed(nav, 82, 100);
    QCOMPARE(recorder.all(), (QList<SourceValue>{{1, 0, "Nav Y"}, {10, 1, "Nav Y Decade"},
                                                 {127, 2, "Nav N Foot On"}, {0, 3, "Nav S Foot On"},
                                                 {0, 4, "Nav N Foot Off"}, {127, 5, "Nav S Foot Off"}}));
    QCOMPARE(nav.navYCount(), 1);   // Nav Y and Nav Y Decade share one step
}

void tst_NavDataCooker::programMode()
{
    NavDataCooker nav;
    nav.setMode(QStringLiteral("program"));
    nav.slotSetSource(QStringLiteral("Nav Y"), 0);
    nav.slotSetSource(QStringLiteral("Nav N Foot On"), 1);
    nav.slotSetSource(QStringLiteral("MIDI B"), 2);
    SourceRecorder recorder(&nav);
    QSignalSpy shown(&nav, &NavDataCooker::signalDisplayProgramChangeDecade);
    QSignalSpy navY(&nav, &NavDataCooker::signalNavY);
    allReleased(nav);
    feed(nav, 82, 100);
    feed(nav, 82, 0);
    feed(nav, 82, 100);
    nav.slotReceiveMidiInput(5, QStringLiteral("B"));
    QCOMPARE(ints(shown), (QList<int>{1, 2}));
    QCOMPARE(navY.last().at(0).toInt(), 2);
    QCOMPARE(recorder.all().size(), 0);   // the modlines get nothing but "Pedal"
}

void tst_NavDataCooker::emptyModeShowsNoDecade()
{
    NavDataCooker nav;
    nav.slotSetSource(QStringLiteral("Nav Y"), 0);
    SourceRecorder recorder(&nav);
    QSignalSpy shown(&nav, &NavDataCooker::signalDisplayProgramChangeDecade);
    QSignalSpy decade(&nav, &NavDataCooker::signalNavDecade);
    allReleased(nav);
    feed(nav, 83, 100);   // south from 0 wraps to 12
    QCOMPARE(shown.count(), 0);
    QCOMPARE(decade.last().at(0).toInt(), 120);
    QCOMPARE(recorder.all().size(), 0);
}

void tst_NavDataCooker::trigLongReleasedEarly()
{
    // North pressed, released at 200 ms: 1000 ms after the press the rows get north's released
    // value, then 0 100 ms later.
    ManualClock clock;
    Clock::Scope scope(&clock);
    NavDataCooker nav;
    nav.setMode(QStringLiteral("modline"));
    nav.slotSetSource(QStringLiteral("Nav N Trig Long"), 2);
    SourceRecorder recorder(&nav);
    feed(nav, 82, 100);
    QVERIFY(waitForShots(clock, 1));
    clock.advance(200);
    feed(nav, 82, 3);   // below the off threshold: released, value 3
    QVERIFY(!nav.isNorthPressed());
    clock.advance(799);
    QCOMPARE(recorder.of("Nav N Trig Long").size(), 0);
    clock.advance(101);
    const QList<SourceValue> values = recorder.of("Nav N Trig Long");
    QCOMPARE(values.size(), 12);
    for (int n = 0; n < 6; ++n) {
        QCOMPARE(values[n], (SourceValue{3, n, "Nav N Trig Long"}));
        QCOMPARE(values[n + 6], (SourceValue{0, n, "Nav N Trig Long"}));
    }
    QCOMPARE(values[0].atMs, qint64(1000));
    QCOMPARE(values[6].atMs, qint64(1100));
}

void tst_NavDataCooker::trigKinds()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    NavDataCooker nav;
    nav.setMode(QStringLiteral("modline"));
    nav.slotSetSource(QStringLiteral("Nav S Trig Fast"), 0);
    nav.slotSetSource(QStringLiteral("Nav S Trig"), 1);
    nav.slotSetSource(QStringLiteral("Nav N Trig Dbl"), 2);
    SourceRecorder recorder(&nav);
    feed(nav, 83, 50);   // south 55
    QVERIFY(waitForShots(clock, 2)); // the fast and the 500 ms clock
    clock.advance(0);
    QCOMPARE(recorder.valuesOf("Nav S Trig Fast", 0), QList<int>{55});
    feed(nav, 83, 60);   // still held: the same press, no second trigger
    clock.advance(499);
    QCOMPARE(recorder.of("Nav S Trig").size(), 0);
    clock.advance(1);
    QCOMPARE(recorder.valuesOf("Nav S Trig", 1), QList<int>{66});   // the value when the clock ran out
    QCOMPARE(recorder.of("Nav S Trig").first().atMs, qint64(500));
    clock.advance(100);
    QCOMPARE(recorder.of("Nav S Trig").size(), 12);
    QCOMPARE(recorder.valuesOf("Nav S Trig Fast", 0), (QList<int>{55, 0}));
    QCOMPARE(recorder.of("Nav S Trig Fast").size(), 12);
    feed(nav, 83, 0);

    // Two north presses within 600 ms: the double trigger answers with the second press's value.
    feed(nav, 82, 20);
    feed(nav, 82, 0);
    feed(nav, 82, 40);
    QCOMPARE(recorder.valuesOf("Nav N Trig Dbl", 2), QList<int>{44});
    clock.advance(100);
    QCOMPARE(recorder.valuesOf("Nav N Trig Dbl", 2), (QList<int>{44, 0}));
}

void tst_NavDataCooker::incDecCounting()
{
    NavDataCooker nav;
    nav.setMode(QStringLiteral("modline"));
    nav.slotSetSource(QStringLiteral("Nav Y Inc-Dec"), 4);
    SourceRecorder recorder(&nav);
    feed(nav, 82, 60);   // north 66, south 0: up
    QVERIFY(nav.incDecClock()->isActive());
    QCOMPARE(nav.incDecClock()->interval(), 11);
    nav.incDecClock()->stop();   // the test drives the ticks
    nav.slotTickYIncrementClock();
    nav.slotTickYIncrementClock();
    QCOMPARE(nav.incDecCount(), 2);
    QCOMPARE(recorder.of("Nav Y Inc-Dec").size(), 12);   // to all six at each change
    QCOMPARE(recorder.valuesOf("Nav Y Inc-Dec", 4), (QList<int>{1, 2}));

    // Within the band the clock stops; south beyond it counts down.
    feed(nav, 83, 58);   // south 63: 66 − 63 inside 6.4
    QVERIFY(!nav.incDecClock()->isActive());
    feed(nav, 82, 0);    // south alone: down
    QVERIFY(nav.incDecClock()->isActive());
    nav.incDecClock()->stop();
    nav.slotTickYIncrementClock();
    QCOMPARE(nav.incDecCount(), 1);

    // The live state the nav key restores: 127 stays 127 and is sent once.
    nav.setIncDecCount(127);
    feed(nav, 83, 0);
    feed(nav, 82, 60);
    nav.incDecClock()->stop();
    recorder.clear();
    nav.slotTickYIncrementClock();
    nav.slotTickYIncrementClock();
    QCOMPARE(recorder.valuesOf("Nav Y Inc-Dec", 0), QList<int>{127});

    // All released: stopped. On the system clock it counts, one step per 11 ms at most: a busy
    // machine only makes ticks late.
    allReleased(nav);
    QVERIFY(!nav.incDecClock()->isActive());
    nav.setIncDecCount(0);
    QElapsedTimer clock;
    clock.start();
    feed(nav, 82, 60);
    QVERIFY(QTest::qWaitFor([&nav] { return nav.incDecCount() >= 10; }, 5000));
    const int count = nav.incDecCount();
    const qint64 ms = clock.elapsed();
    QVERIFY2(ms >= count * 11, qPrintable(QStringLiteral("%1 steps in %2 ms").arg(count).arg(ms)));
}

void tst_NavDataCooker::enginesClockDrivesIncDecAndTriggerFallBack()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    NavDataCooker nav;
    nav.setMode(QStringLiteral("modline"));
    nav.slotSetSource(QStringLiteral("Nav Y Inc-Dec"), 0);
    nav.slotSetSource(QStringLiteral("Nav N Trig Fast"), 1);
    SourceRecorder recorder(&nav);
    feed(nav, 82, 60);   // north 66: the fast trigger starts, and the count goes up every 11 ms

    // The trigger's clock and its fall-back to 0 both wait for the engine clock.
    QVERIFY(waitForShots(clock, 1));
    QTest::qWait(150); // real time alone moves nothing on
    QCOMPARE(recorder.of("Nav N Trig Fast").size(), 0);
    clock.advance(0);
    QCOMPARE(recorder.valuesOf("Nav N Trig Fast", 1), QList<int>{66});
    QCOMPARE(nav.incDecCount(), 0);
    clock.advance(55);
    QCOMPARE(recorder.valuesOf("Nav N Trig Fast", 1), QList<int>{66});
    QCOMPARE(nav.incDecCount(), 5);
    clock.advance(45);
    QCOMPARE(recorder.valuesOf("Nav N Trig Fast", 1), (QList<int>{66, 0}));

    feed(nav, 82, 0);    // released: the clock stops
    const int count = nav.incDecCount();
    clock.advance(100);
    QCOMPARE(nav.incDecCount(), count);
}

void tst_NavDataCooker::outsideInputs()
{
    NavDataCooker nav;
    nav.slotSetSource(QStringLiteral("MIDI H"), 0);
    nav.slotSetSource(QStringLiteral("OSC B"), 1);
    SourceRecorder recorder(&nav);
    nav.slotReceiveMidiInput(9, QStringLiteral("H"));   // not in modline mode yet
    nav.slotReceiveOscInput(1, 33);                      // either mode
    nav.setMode(QStringLiteral("modline"));
    nav.slotReceiveMidiInput(10, QStringLiteral("H"));
    nav.slotReceiveMidiInput(11, QStringLiteral("G"));
    QCOMPARE(recorder.all(), (QList<SourceValue>{{33, 1, "OSC B"}, {10, 0, "MIDI H"}}));
}

void tst_NavDataCooker::pedalToNinetyNine()
{
    NavDataCooker nav;
    nav.slotSetSource(QStringLiteral("Pedal"), 3);
    SourceRecorder recorder(&nav);
    QSignalSpy navY(&nav, &NavDataCooker::signalNavY);
    feed(nav, 86, 100);   // program or empty mode alike
    QCOMPARE(recorder.all(), (QList<SourceValue>{{27, 3, "Pedal"}}));
    QCOMPARE(nav.lastPedalValue(), 27);
    QCOMPARE(navY.count(), 0);   // not a nav update
}

void tst_NavDataCooker::anyStreamIsSafe()
{
    NavDataCooker nav;
    nav.setMode(QStringLiteral("modline"));
    const QStringList names = {"Nav N Trig", "Nav S Trig Long", "Nav Y Inc-Dec", "Nav N Trig Dbl",
                               "Nav Y", "Pedal"};
    CookerTest::setSources(&nav, names);
    nav.slotSetSource(QStringLiteral("Nav Y"), 9);   // no such modline
    nav.slotSetCounterParams(12, 0, false);           // maximum below minimum
    QRandomGenerator random(99);
    for (int i = 0; i < 3000; ++i) {
        nav.slotUpdateVals(uchar(random.bounded(128)), uchar(random.bounded(128)));
        nav.slotUpdateVals(uchar(80 + random.bounded(4)), uchar(random.bounded(128)));
    }
    QVERIFY(nav.navYCount() == 0 || nav.navYCount() == 12);
    QTest::qWait(100);
}

QTEST_MAIN(tst_NavDataCooker)
#include "tst_navdatacooker.moc"

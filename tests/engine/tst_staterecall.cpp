/*
 * Exercises a store that keeps counters, toggles, LED flags, inc/dec values, init flags and LED
 * packets per preset name. The slotStore calls file under the name last given to
 * setCurrentPresetName, while the readers take the name as an argument. The first slotInit fills
 * in defaults for the names it gets and fixes the key number that selects the default LED packets;
 * later calls change nothing. Presets added afterwards get their defaults through
 * slotInitNewPreset.
 */
#include "engine/staterecall.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Flattens each packet to status, d1 and d2 so that two lists compare as plain bytes. The packet's
// length plays no part here, which is why the test of the default list checks it separately.
QByteArray dataBytes(const QList<MIDIPacket> &packets)
{
    QByteArray out;
    for (const MIDIPacket &p : packets)
        out.append(char(p.status())).append(char(p.d1())).append(char(p.d2()));
    return out;
}

} // namespace

class tst_StateRecall : public QObject
{
    Q_OBJECT

private slots:
    void allOffListForIndexTwo();
    void firstInitFillsDefaultsOnlyOnce();
    void storesFileUnderTheCurrentName();
    void neverFiledNameReadsDefaults();
    void initNewPresetFilesDefaults();
    void nothingIsEmitted();
};

void tst_StateRecall::allOffListForIndexTwo()
{
    const QList<MIDIPacket> list = StateRecall::defaultLedPacketList(2);
    QCOMPARE(list.size(), 6);
    for (const MIDIPacket &p : list)
        QCOMPARE(p.length, 3);
    // Six control changes on controllers 40, 41 and 42, sent as two rounds of three. For index 2
    // controller 40 carries 2 both times, and the rounds differ only in controller 41, first 0 and
    // then 1.
    QCOMPARE(dataBytes(list), QByteArray::fromHex("b02802 b02900 b02a00 b02802 b02901 b02a00"));
}

void tst_StateRecall::firstInitFillsDefaultsOnlyOnce()
{
    StateRecall store;
    QVERIFY(!store.isInitialised());
    store.setCurrentPresetName("A");
    store.slotStoreCounterState(9);     // filed before hosted mode was first entered
    store.slotStoreInitModeState(1, true);
    store.slotInit({"A", "B"}, 4);
    QVERIFY(store.isInitialised());
    QCOMPARE(store.keyNumber(), 4);
    // Existing entries are overwritten, except the init-once flags.
    QCOMPARE(store.counterState("A"), 0);
    // The counter filed as 9 was reset to 0 by slotInit, but this flag, filed at the same time,
    // has to survive.
    QVERIFY(store.initModeState("A", 1));
    QCOMPARE(dataBytes(store.ledLastPacketList("B")), dataBytes(StateRecall::defaultLedPacketList(4)));

    store.setCurrentPresetName("B");
    store.slotStoreCounterState(5);
    store.slotStoreToggleStates(3, true);
    // "C" is new in this call and still gets no entry, so its packet list stays empty and the key
    // number stays 4, not 7.
    store.slotInit({"A", "B", "C"}, 7);   // entering hosted mode again changes nothing
    QCOMPARE(store.keyNumber(), 4);
    QCOMPARE(store.counterState("B"), 5);
    QVERIFY(store.toggleState("B", 3));
    QVERIFY(store.ledLastPacketList("C").isEmpty());
}

void tst_StateRecall::storesFileUnderTheCurrentName()
{
    StateRecall store;
    store.slotInit({"P1"}, 0);
    store.setCurrentPresetName("P1");
    QCOMPARE(store.currentPresetName(), QStringLiteral("P1"));
    store.slotStoreIncDecState(5, 9);
    QCOMPARE(store.xIncDecState("P1"), 5);
    QCOMPARE(store.yIncDecState("P1"), 9);
    store.slotStoreCounterState(64);
    store.slotStoreToggleStates(0, true);
    store.slotStoreLedStates(5, true);
    store.slotStoreInitModeState(2, true);
    const QList<MIDIPacket> leds{MIDIPacket::make(0xB0, 40, 0), MIDIPacket::make(0xB0, 41, 1),
                                 MIDIPacket::make(0xB0, 42, 2)};
    store.slotStoreLedLastPacketList(leds);
    QCOMPARE(store.counterState("P1"), 64);
    QVERIFY(store.toggleState("P1", 0));
    // Storing modline 0 must leave its neighbour untouched.
    QVERIFY(!store.toggleState("P1", 1));
    QVERIFY(store.ledState("P1", 5));
    QVERIFY(store.initModeState("P1", 2));
    QCOMPARE(dataBytes(store.ledLastPacketList("P1")), dataBytes(leds));
    // A later store replaces the entry.
    store.slotStoreToggleStates(0, false);
    QVERIFY(!store.toggleState("P1", 0));
    // Names are exact: another case is another preset.
    QCOMPARE(store.counterState("p1"), 0);
    // A preset without a name files under the empty name.
    store.setCurrentPresetName(QString());
    // A null QString equals an empty one, so it serves as an ordinary key of its own and leaves
    // "P1" at 64.
    store.slotStoreCounterState(3);
    QCOMPARE(store.counterState(QString()), 3);
    QCOMPARE(store.counterState("P1"), 64);
}

void tst_StateRecall::neverFiledNameReadsDefaults()
{
    StateRecall store;
    store.slotInit({"A"}, 1);
    QCOMPARE(store.counterState("new"), 0);
    QCOMPARE(store.xIncDecState("new"), 0);
    QCOMPARE(store.yIncDecState("new"), 0);
    for (int m = 0; m < 6; ++m) {
        QVERIFY(!store.toggleState("new", m));
        QVERIFY(!store.ledState("new", m));
        QVERIFY(!store.initModeState("new", m));
    }
    // An unknown name gives an empty list, not the default packets; those exist only for names
    // that went through an init.
    QVERIFY(store.ledLastPacketList("new").isEmpty());
    // Modline numbers outside 0..5 read false and file nothing.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("toggleState.*no modline 6"));
    QVERIFY(!store.toggleState("A", 6));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("slotStoreLedStates.*no modline -1"));
    store.slotStoreLedStates(-1, true);
}

void tst_StateRecall::initNewPresetFilesDefaults()
{
    StateRecall store;
    // Even without names this call matters: it records key number 6, from which slotInitNewPreset
    // later takes the LED packets.
    store.slotInit({}, 6);
    store.setCurrentPresetName("Later");
    store.slotStoreCounterState(12);
    // Starts the preset afresh although it already has an entry: the 12 just filed goes back to 0.
    store.slotInitNewPreset("Later");
    QCOMPARE(store.counterState("Later"), 0);
    QCOMPARE(dataBytes(store.ledLastPacketList("Later")), dataBytes(StateRecall::defaultLedPacketList(6)));
    store.slotRecallState("Later");   // does nothing
    QCOMPARE(store.counterState("Later"), 0);
}

void tst_StateRecall::nothingIsEmitted()
{
    StateRecall store;
    // Both spies are attached before slotInit, so an emission during the first fill would be
    // counted too.
    QSignalSpy toggles(&store, &StateRecall::signalStateRecallToggles);
    QSignalSpy leds(&store, &StateRecall::signalStateRecallLedLastPacketList);
    store.slotInit({"A"}, 0);
    store.setCurrentPresetName("A");
    store.slotStoreToggleStates(0, true);
    store.slotStoreLedLastPacketList({});
    QCOMPARE(toggles.count(), 0);
    QCOMPARE(leds.count(), 0);
}

QTEST_GUILESS_MAIN(tst_StateRecall)
#include "tst_staterecall.moc"

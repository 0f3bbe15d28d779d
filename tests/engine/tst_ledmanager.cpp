/*
 * Checks how a mode name and an on/off state give a mode number, which packet lists a modline
 * output sends, and what a recall does. A command is one list of three control changes: 40 carries
 * the LED number, 41 the colour (0 green, 1 red), 42 the mode. The tests call the slots directly
 * and read the emitted lists back, except the last one, which passes them on through a display
 * sink. Each test builds its own manager, so no state carries over.
 */
#include "engine/displaysink.h"
#include "engine/ledmanager.h"
#include "tests/support/manualclock.h"

#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

namespace {

QString hex(const QList<MIDIPacket> &packets)
{
    QStringList out;
    for (const MIDIPacket &p : packets) {
        const char bytes[] = {char(p.status()), char(p.d1()), char(p.d2())};
        // The length is given because a zero data byte would otherwise end the string. Status 0xB0
        // with data 40 and 3 gives "b0 28 03"; an empty packet list gives an empty text.
        out << QString::fromLatin1(QByteArray(bytes, 3).toHex(' '));
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace

class tst_LEDManager : public QObject
{
    Q_OBJECT

private slots:
    void modeTable_data();
    void modeTable();
    void outputs_data();
    void outputs();
    void statesFollowEvenWithoutModes();
    void recallSendsTheListUnchanged();
    void modlineNumbersOutsideTheSixAreIgnored();
    void throughTheSink();
};

void tst_LEDManager::modeTable_data()
{
    // Names with "True" give their number in the on state, names with "False" in the off state.
    // The opposite state gives 0, which is still sent as a mode, while −1 sends nothing.
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("whenOn");
    QTest::addColumn<int>("whenOff");
    QTest::newRow("True") << "True" << 1 << 0;
    QTest::newRow("Flash True") << "Flash True" << 2 << 0;
    QTest::newRow("Flash Fast True") << "Flash Fast True" << 3 << 0;
    QTest::newRow("Blink True") << "Blink True" << 4 << 0;
    QTest::newRow("False") << "False" << 0 << 1;
    QTest::newRow("Flash False") << "Flash False" << 0 << 2;
    QTest::newRow("Flash Fast False") << "Flash Fast False" << 0 << 3;
    QTest::newRow("Blink False") << "Blink False" << 0 << 4;
    QTest::newRow("None") << "None" << -1 << -1;
    // None counts wherever it stands in the name. The other names must match exactly, so "true"
    // falls to 0 in both states, as an empty name does.
    QTest::newRow("containing None") << "xNonex" << -1 << -1;
    QTest::newRow("lower-case true") << "true" << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
}

void tst_LEDManager::modeTable()
{
    QFETCH(QString, mode);
    QFETCH(int, whenOn);
    QFETCH(int, whenOff);
    QCOMPARE(LEDManager::modeValue(mode, true), whenOn);
    QCOMPARE(LEDManager::modeValue(mode, false), whenOff);
}

void tst_LEDManager::outputs_data()
{
    QTest::addColumn<QString>("green");
    QTest::addColumn<QString>("red");
    QTest::addColumn<QList<int>>("values");
    QTest::addColumn<QStringList>("sent");   // one entry per emitted list
    QTest::newRow("True/None 100, 0, 0")
        << "True" << "None" << QList<int>{100, 0, 0}
        << QStringList{"b0 28 03 | b0 29 00 | b0 2a 01", "b0 28 03 | b0 29 00 | b0 2a 00"};
    // 127 turns the modline on: Blink False gives green 0, Flash True gives red 2. The 0 then
    // turns it off: green 4, red 0. Green goes out before red, each as its own list.
    QTest::newRow("Blink False/Flash True 127, 0")
        << "Blink False" << "Flash True" << QList<int>{127, 0}
        << QStringList{"b0 28 03 | b0 29 00 | b0 2a 00", "b0 28 03 | b0 29 01 | b0 2a 02",
                       "b0 28 03 | b0 29 00 | b0 2a 04", "b0 28 03 | b0 29 01 | b0 2a 00"};
    QTest::newRow("None/None") << "None" << "None" << QList<int>{100, 0} << QStringList{};
    // A new manager's modlines start off, so this 0 is no change; a 0 sends only after a non-zero
    // value.
    QTest::newRow("a first 0 sends nothing") << "True" << "True" << QList<int>{0} << QStringList{};
    QTest::newRow("every non-zero value sends")
        << "True" << "None" << QList<int>{5, 5}
        << QStringList{"b0 28 03 | b0 29 00 | b0 2a 01", "b0 28 03 | b0 29 00 | b0 2a 01"};
}

void tst_LEDManager::outputs()
{
    QFETCH(QString, green);
    QFETCH(QString, red);
    QFETCH(QList<int>, values);
    QFETCH(QStringList, sent);
    LEDManager leds;
    leds.setLedNumber(3);   // the fourth key
    leds.slotSetLedModes(2, green, red);
    QStringList got;
    QStringList ports;
    connect(&leds, &LEDManager::signalSendLEDControl, this, [&](const QString &port, const QList<MIDIPacket> &list) {
        ports << port;
        got << hex(list);
    });
    for (int v : values)
        leds.slotReceiveModlineOutput(2, v);
    QCOMPARE(got, sent);
    QCOMPARE(ports, QStringList(sent.size(), QStringLiteral("Trevalon Control Surface")));
    // The last packets hold the triple sent last.
    QCOMPARE(hex(leds.lastPackets()), sent.isEmpty() ? QString() : sent.last());
    // The state is whether the last value was non-zero, so a row needs at least one value.
    QCOMPARE(leds.modlineState(2), values.last() != 0);
}

void tst_LEDManager::statesFollowEvenWithoutModes()
{
    LEDManager leds;
    QSignalSpy spy(&leds, &LEDManager::signalSendLEDControl);
    QCOMPARE(leds.greenMode(0), QStringLiteral("None"));
    QCOMPARE(leds.redMode(5), QStringLiteral("None"));
    leds.slotReceiveModlineOutput(0, 64);
    QVERIFY(leds.modlineState(0));
    QVERIFY(!leds.modlineState(1));
    leds.slotReceiveModlineOutput(0, 0);
    QVERIFY(!leds.modlineState(0));
    QCOMPARE(spy.count(), 0);
    // The key restores states on a recall; nothing is sent by it.
    leds.setModlineState(4, true);
    QVERIFY(leds.modlineState(4));
    QCOMPARE(spy.count(), 0);
}

void tst_LEDManager::recallSendsTheListUnchanged()
{
    LEDManager leds;
    leds.setLedNumber(7);
    QSignalSpy spy(&leds, &LEDManager::signalSendLEDControl);
    const QList<MIDIPacket> filed{MIDIPacket::make(0xB0, 40, 7), MIDIPacket::make(0xB0, 41, 1),
                                  MIDIPacket::make(0xB0, 42, 3)};
    leds.slotStateRecallLedLastPacket(filed);
    QCOMPARE(spy.count(), 1);
    // Argument 1 of the signal is the packet list; argument 0 is the port name.
    QCOMPARE(hex(spy.at(0).at(1).value<QList<MIDIPacket>>()), hex(filed));
    QCOMPARE(hex(leds.lastPackets()), hex(filed));
    leds.slotStateRecallLedLastPacket({});   // a preset never played: empty list, sent as such
    QCOMPARE(spy.count(), 2);
    QVERIFY(leds.lastPackets().isEmpty());
    leds.slotDrainFIFO();
}

void tst_LEDManager::modlineNumbersOutsideTheSixAreIgnored()
{
    LEDManager leds;
    QSignalSpy spy(&leds, &LEDManager::signalSendLEDControl);
    // The warning must be announced before the call, and the test fails if it does not come. 6 and
    // −1 lie just outside the valid numbers 0 to 5.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("slotSetLedModes.*no modline 6"));
    leds.slotSetLedModes(6, "True", "True");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("slotReceiveModlineOutput.*no modline -1"));
    leds.slotReceiveModlineOutput(-1, 100);
    QCOMPARE(spy.count(), 0);
}

void tst_LEDManager::throughTheSink()
{
    // The key wiring: LED lists into the sink, which drops repeats and sends what waits at each tick.
    ManualClock clock;
    Clock::Scope scope(&clock);
    LEDManager leds;
    leds.setLedNumber(0);
    leds.slotSetLedModes(0, "True", "None");
    DisplaySink sink;
    connect(&leds, &LEDManager::signalSendLEDControl, &sink, &DisplaySink::slotAddLEDPacket);
    QSignalSpy spy(&sink, &DisplaySink::signalSendPacket);
    leds.slotReceiveModlineOutput(0, 10);
    leds.slotReceiveModlineOutput(0, 20);   // the same triple: dropped by the sink
    // Both outputs give green mode 1 for LED 0, so a single triple, three packets, leaves the sink
    // once the clock moves on.
    clock.advance(10);
    QCOMPARE(spy.count(), 3);
}

QTEST_GUILESS_MAIN(tst_LEDManager)
#include "tst_ledmanager.moc"

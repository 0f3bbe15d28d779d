// The port list: name normalisation, scan reports and their order, lookups and the refresh,
// against an in-memory MIDI system.
#include "device/zel_ports.h"
#include "tests/device/fakemidibackend.h"
#include "tests/support/logcapture.h"
#include "tests/support/metamethods.h"

#include <QTimer>
#include <QtTest>

// Runs the port list against a FakeMidiBackend whose input and output names the tests set
// directly. Each test builds its own backend and ZEL_Ports, usually calls slotPollDevices() by
// hand, and then checks the emitted signals, the maps or the log. A Recorder connected before the
// first scan sees every port appear; one connected after it sees only the later differences. The
// name normaliser remembers port numbers between calls, so tests that depend on it start from a
// fresh ZEL_Ports.
class tst_ZelPorts : public QObject
{
    Q_OBJECT

private slots:
    void normalize_data();
    void normalize();
    void signalsAndSlotsInOrder();
    void lumetraPortsByOrder();
    void firstTickReportsEveryPortThenLists();
    void unchangedSystemReportsNothing();
    void scanAsksEachCountOnce();
    void vanishedInputAndMovedNeighbour();
    void duplicateNamesKeepHigherIndexFindLower();
    void refreshForgetsMaps();
    void refreshDuringScanWins();
    void missingIndexGivesNone();
    void missingListers();
    void indexSearchEndsWithManyPorts();
    void timerDrivesScans();
};

namespace {
// Every signal of the port list as one line, in emission order.
class Recorder : public QObject
{
public:
    // The recorder is the context object of every connection, so they end with it. The tests
    // declare it after the port list, which means it is destroyed first and no lambda runs on a
    // dead recorder.
    explicit Recorder(ZEL_Ports *ports)
    {
        connect(ports, &ZEL_Ports::signalPortUpdated, this,
                [this, ports](QString name, uchar dir, uchar ev, int port) {
            // The arg() overload taking several strings replaces all places in one pass, so a port
            // name containing "%1" could not be substituted again. It accepts strings only, hence
            // QString::number for the port.
            events << QStringLiteral("%1 %2 %3 %4")
                          .arg(ports->directionNames().at(dir), ports->eventNames().at(ev), name,
                               QString::number(port));
        });
        connect(ports, &ZEL_Ports::signalInputCount, this, [this](int n) { events << QStringLiteral("inputs %1").arg(n); });
        connect(ports, &ZEL_Ports::signalInputPort, this, [this](QString name, int port) {
            events << QStringLiteral("input %1 %2").arg(name, QString::number(port));
        });
        connect(ports, &ZEL_Ports::signalOutputCount, this, [this](int n) { events << QStringLiteral("outputs %1").arg(n); });
        connect(ports, &ZEL_Ports::signalOutputPort, this, [this](QString name, int port) {
            events << QStringLiteral("output %1 %2").arg(name, QString::number(port));
        });
        connect(ports, &ZEL_Ports::signalClearPortMaps, this, [this] { events << QStringLiteral("clear"); });
    }
    // Returns the lines gathered so far and empties the record, so the next comparison covers only
    // what was emitted in between.
    QStringList take()
    {
        QStringList all = events;
        events.clear();
        return all;
    }
    QStringList events;
};
} // namespace

void tst_ZelPorts::normalize_data()
{
    // A delivered name is the device's name with a blank and the port index after it. In "TVCOM
    // Port 1 4" the 1 belongs to the name and the 4 is the index.
    QTest::addColumn<QString>("delivered");
    QTest::addColumn<QString>("expected");
    QTest::newRow("controller main port") << "Trevalon 0" << "Trevalon Control Surface";
    QTest::newRow("controller main port, two-digit index") << "Trevalon 12" << "Trevalon Control Surface";
    QTest::newRow("second input") << "MIDIIN2 (Trevalon) 1" << "Trevalon Expander";
    QTest::newRow("second output") << "MIDIOUT2 (Trevalon) 1" << "Trevalon Expander";
    QTest::newRow("bootloader") << "Trevalon Bootloader 3" << "Trevalon Bootloader";
    QTest::newRow("maker's driver") << "TVCOM Port 1 4" << "TVCOM";
    // The MIDIIN2 form of this name becomes the same expander name as that of "Trevalon", so both
    // drivers lead to one map key.
    QTest::newRow("maker's driver, second port") << "MIDIIN2 (TVCOM) 6" << "Trevalon Expander";
    QTest::newRow("old firmware's family name alone") << "TVCOM 2"
                                                      << "TVCOM";
    // Other names of the family are other ports: a second unit's, the maker's second port.
    QTest::newRow("old firmware, second unit") << "TVCOM MIDI 1 3"
                                               << "TVCOM MIDI 1";
    QTest::newRow("old firmware, maker's second port") << "TVCOM Port 2 5"
                                                       << "TVCOM Port 2";
    QTest::newRow("share port") << "Trevalon Share 12" << "Trevalon Share";
    // The function words decide here and whatever stands before them is dropped: "2- Audio
    // Control" and a bare "Expander" both get the "Velisk" prefix.
    QTest::newRow("function-named audio control") << "2- Audio Control 5" << "Velisk Audio Control";
    QTest::newRow("function-named expander") << "2- Expander 11" << "Velisk Expander";
    // Normalising is not repeatable: "Trevalon 0" gives "Trevalon Control Surface", but that
    // result with an index after it gives "Velisk Control Surface". Pass only names as the system
    // delivers them.
    QTest::newRow("control surface after any first word") << "Trevalon Control Surface 0" << "Velisk Control Surface";
    QTest::newRow("bare function name expander") << "Expander 3" << "Velisk Expander";
    QTest::newRow("bare function name control surface") << "Control Surface 2" << "Velisk Control Surface";
    QTest::newRow("lumetra main") << "Lumetra 7" << "Lumetra Control Surface";
    QTest::newRow("pandiro") << "PANDIRO 2" << "Pandiro";
    QTest::newRow("other device") << "USB Synth 10" << "USB Synth";
    // Only known families have their MIDIIN2 form translated; for another device the wrapper stays
    // and just the index goes.
    QTest::newRow("other device's second port") << "MIDIIN2 (USB Synth) 11" << "MIDIIN2 (USB Synth)";
    // Two characters are taken off the end, which leaves the first digit of a three-digit index:
    // "Foo 100" loses "00" and becomes "Foo 1".
    QTest::newRow("index above 99") << "Foo 100" << "Foo 1";
    QTest::newRow("empty") << "" << "";
    // Names no longer than the part that is cut off must come out empty rather than fail.
    QTest::newRow("one character") << "x" << "";
    QTest::newRow("two characters") << "ab" << "";
    // The cut does not check for a blank or an index, so "Synth7" loses "h7".
    QTest::newRow("no blank") << "Synth7" << "Synt";
    // The character after MIDIIN need not be a digit for the port to count as the expander.
    QTest::newRow("MIDIIN without digit") << "MIDIINx (Trevalon) 0" << "Trevalon Expander";
}

// Each row gets a new port list, so no port number remembered from an earlier row can influence
// the result.
void tst_ZelPorts::normalize()
{
    QFETCH(QString, delivered);
    QFETCH(QString, expected);
    FakeMidiBackend midi;
    ZEL_Ports ports(nullptr, &midi);
    QCOMPARE(ports.normalizePortName(delivered), expected);
}

// Compares the whole list at once, so a changed argument type, a renamed method or a different
// declaration order fails, not just a missing entry.
void tst_ZelPorts::signalsAndSlotsInOrder()
{
    QCOMPARE(ownMethods(ZEL_Ports::staticMetaObject),
             QStringList({"signal signalPortUpdated(QString,uchar,uchar,int)", "signal signalInputCount(int)",
                          "signal signalInputPort(QString,int)", "signal signalOutputCount(int)",
                          "signal signalOutputPort(QString,int)", "signal signalClearPortMaps()", "slotPollDevices()",
                          "slotRefreshPortMaps()"}));
}

// The names of the second and third Lumetra port depend on the order in which their numbers are
// seen, not on the digit after MIDIIN.
void tst_ZelPorts::lumetraPortsByOrder()
{
    FakeMidiBackend midi;
    midi.inputs = {QStringLiteral("Lumetra"), QStringLiteral("Other"), QStringLiteral("MIDIIN2 (Lumetra)"), QStringLiteral("MIDIIN3 (Lumetra)")};
    ZEL_Ports ports(nullptr, &midi);
    // Port 8 is the first one seen and becomes the expander; port 9 is above it and therefore
    // becomes the CV port in the next call.
    QCOMPARE(ports.normalizePortName(QStringLiteral("MIDIIN2 (Lumetra) 8")), QStringLiteral("Lumetra Expander"));
    QCOMPARE(ports.normalizePortName(QStringLiteral("MIDIIN3 (Lumetra) 9")), QStringLiteral("Lumetra CV"));

    // A second port list is needed because the first has already seen 8 and 9, and the scan below
    // brings the lower numbers 2 and 3.
    ZEL_Ports scanned(nullptr, &midi);
    scanned.slotPollDevices();
    // The unrelated port at index 1 does not disturb the order: 2 comes first and is the expander,
    // 3 is above it and is the CV port.
    QCOMPARE(scanned.inputMap().value(QStringLiteral("Lumetra Expander")), 2);
    QCOMPARE(scanned.inputMap().value(QStringLiteral("Lumetra CV")), 3);
    // Asked alone right after the scan, the higher port is not above the last number seen.
    QCOMPARE(scanned.inputPortName(3), QStringLiteral("Lumetra Expander"));
}

void tst_ZelPorts::firstTickReportsEveryPortThenLists()
{
    FakeMidiBackend midi;
    // The empty name at index 2 takes up an index but yields no port, so the expander after it
    // must still be reported as 3 and the input count must be 3, not 4.
    midi.inputs = {QStringLiteral("Zeta"), QStringLiteral("Trevalon"), QString(), QStringLiteral("MIDIIN2 (Trevalon)")};
    midi.outputs = {QStringLiteral("MIDIOUT2 (Trevalon)"), QStringLiteral("Trevalon")};
    ZEL_Ports ports(nullptr, &midi);
    Recorder recorder(&ports);
    LogCapture log;
    ports.slotPollDevices();
    // Ports are reported by name, not by index: Zeta has index 0 and comes last among the inputs.
    // The connect events of both directions precede the two lists, and each list starts with its
    // count.
    const QStringList expected = {
        "IN CONNECT Trevalon Control Surface 1",
        "IN CONNECT Trevalon Expander 3",
        "IN CONNECT Zeta 0",
        "OUT CONNECT Trevalon Control Surface 1",
        "OUT CONNECT Trevalon Expander 0",
        "inputs 3",
        "input Trevalon Control Surface 1",
        "input Trevalon Expander 3",
        "input Zeta 0",
        "outputs 2",
        "output Trevalon Control Surface 1",
        "output Trevalon Expander 0",
    };
    QCOMPARE(recorder.take(), expected);
    QVERIFY(log.contains(QStringLiteral("listMap inputs - count: 3")));
    QVERIFY(log.contains(QStringLiteral("Name: Zeta Port: 0")));
    QVERIFY(log.contains(QStringLiteral("\nlistMap outputs - count: 2")));
}

void tst_ZelPorts::unchangedSystemReportsNothing()
{
    FakeMidiBackend midi;
    midi.inputs = {QStringLiteral("Trevalon")};
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    // Connected after the first scan, which has to report the port; from here on the system stays
    // the same and neither a signal nor a log line may appear.
    Recorder recorder(&ports);
    LogCapture log;
    ports.slotPollDevices();
    ports.slotPollDevices();
    QVERIFY(recorder.events.isEmpty());
    QVERIFY(log.lines().isEmpty());
}

// The scan runs every 100 ms: it lists each direction once, without asking the system for the
// count again for every port.
void tst_ZelPorts::scanAsksEachCountOnce()
{
    FakeMidiBackend midi;
    midi.inputs = {QStringLiteral("Trevalon"), QStringLiteral("MIDIIN2 (Trevalon)"), QStringLiteral("Synth")};
    midi.outputs = {QStringLiteral("Trevalon"), QStringLiteral("Synth")};
    ZEL_Ports ports(nullptr, &midi);
    // Reset after construction, so that only the queries of the scan itself are counted.
    midi.countQueries = 0;
    ports.slotPollDevices();
    // One query per direction, although the scan goes through five ports.
    QCOMPARE(midi.countQueries, 2);
    QCOMPARE(ports.inputMap().size(), 3);
    QCOMPARE(ports.outputMap().size(), 2);
}

void tst_ZelPorts::vanishedInputAndMovedNeighbour()
{
    FakeMidiBackend midi;
    midi.inputs = {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")};
    midi.outputs = {QStringLiteral("Out")};
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    Recorder recorder(&ports);
    // Removing Bravo moves Charlie from index 2 to 1. Bravo is reported with the index it had,
    // Charlie with its new one, and the unmoved Alpha gets no event but is still in the list.
    midi.inputs.removeAt(1);
    ports.slotPollDevices();
    const QStringList expected = {"IN DISCONNECT Bravo 1", "IN CHANGED Charlie 1",
                                  "inputs 2", "input Alpha 0", "input Charlie 1",
                                  "outputs 1", "output Out 0"};
    // Taking the lines also empties the recorder, so the second half of the test starts without
    // them.
    QCOMPARE(recorder.take(), expected);

    // Vanished before appeared before moved, inputs before outputs.
    midi.inputs = {QStringLiteral("New"), QStringLiteral("Alpha")};
    midi.outputs = {QStringLiteral("Out2")};
    ports.slotPollDevices();
    // Only the first five lines are events; the lists that follow them are cut off, as their form
    // is checked above.
    const QStringList second = recorder.take().mid(0, 5);
    QCOMPARE(second, QStringList({"IN DISCONNECT Charlie 1", "OUT DISCONNECT Out 0", "IN CONNECT New 0",
                                  "OUT CONNECT Out2 0", "IN CHANGED Alpha 1"}));
}

void tst_ZelPorts::duplicateNamesKeepHigherIndexFindLower()
{
    FakeMidiBackend midi;
    // Two ports that normalise alike (two devices named as the controller's first port). Old
    // firmware's two ports no longer do: only its first is "TVCOM" (tst_linuxports).
    midi.inputs = {QStringLiteral("Trevalon"), QStringLiteral("TVCOM Port 2"),
                   QStringLiteral("Trevalon")};
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    // Ports 0 and 2 share one normalised name and the map holds one index per name, so the scan
    // leaves 2 there, while the lookup by name answers with the first match, 0.
    QCOMPARE(ports.inputMap().value(QStringLiteral("Trevalon Control Surface")), 2);
    QCOMPARE(ports.inputPortIndex(QStringLiteral("Trevalon Control Surface")), 0);
    QCOMPARE(ports.inputMap().value(QStringLiteral("TVCOM Port 2")), 1);
    // A name that no port has gives -1, which cannot be confused with index 0.
    QCOMPARE(ports.inputPortIndex(QStringLiteral("Nothing")), -1);
}

void tst_ZelPorts::refreshForgetsMaps()
{
    FakeMidiBackend midi;
    midi.inputs = {QStringLiteral("Trevalon")};
    midi.outputs = {QStringLiteral("Trevalon")};
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    Recorder recorder(&ports);
    LogCapture log;
    ports.slotRefreshPortMaps();
    // A refresh emits no disconnect for the ports it forgets. Receivers get the clear signal first
    // and then two empty lists.
    QCOMPARE(recorder.take(), QStringList({"clear", "inputs 0", "outputs 0"}));
    QVERIFY(log.contains(QStringLiteral("************ all ports disconnected, listing ports **************")));
    QVERIFY(ports.inputMap().isEmpty());
    ports.slotPollDevices();
    const QStringList again = recorder.take();
    // The backend has not changed, but the maps are empty after the refresh, so the scan sees both
    // ports as new.
    QCOMPARE(again.mid(0, 2), QStringList({"IN CONNECT Trevalon Control Surface 0", "OUT CONNECT Trevalon Control Surface 0"}));
}

// A receiver that refreshes the maps while the scan reports (as a failed open does) must not
// break the scan, and the next scan reports every port again.
void tst_ZelPorts::refreshDuringScanWins()
{
    FakeMidiBackend midi;
    midi.inputs = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    midi.outputs = {QStringLiteral("D")};
    ZEL_Ports ports(nullptr, &midi);
    int connects = 0;
    bool refreshOnce = true;
    // Sender and receiver live in one thread, so the lambda runs inside the emission, and the
    // refresh takes place in the middle of the scan.
    connect(&ports, &ZEL_Ports::signalPortUpdated, this, [&](QString, uchar, uchar event, int) {
        if (event == ZEL_Ports::Connect)
            ++connects;
        // Refreshing just once lets the second scan run to its end; the flag is cleared before the
        // call so that a nested signal could not refresh again.
        if (refreshOnce) {
            refreshOnce = false;
            ports.slotRefreshPortMaps();
        }
    });
    ports.slotPollDevices();
    // A is counted before the refresh empties the maps; B, C and D are then no longer reported by
    // this scan.
    QCOMPARE(connects, 1);
    QVERIFY(ports.inputMap().isEmpty());
    ports.slotPollDevices();
    // One connect from the interrupted scan and four from the complete one, for A, B, C and D.
    QCOMPARE(connects, 5);
    QCOMPARE(ports.inputMap().size(), 3);
}

void tst_ZelPorts::missingIndexGivesNone()
{
    FakeMidiBackend midi;
    midi.inputs = {QStringLiteral("A"), QStringLiteral("Trevalon")};
    midi.outputs = {QStringLiteral("A")};
    ZEL_Ports ports(nullptr, &midi);
    LogCapture log;
    // Covers an index below the range and, in the next two lines, the first index past the end: 2
    // with two inputs, 1 with one output.
    QCOMPARE(ports.inputPortName(-1), QStringLiteral("None"));
    QCOMPARE(ports.inputPortName(2), QStringLiteral("None"));
    QCOMPARE(ports.outputPortName(1), QStringLiteral("None"));
    QCOMPARE(log.matching(QStringLiteral("Couldn't find port: ")),
             QStringList({"Couldn't find port: -1", "Couldn't find port: 2", "Couldn't find port: 1"}));
    // No scan has run in this test, so a lookup by index does not depend on the maps being filled.
    QCOMPARE(ports.inputPortName(1), QStringLiteral("Trevalon Control Surface"));
}

void tst_ZelPorts::missingListers()
{
    FakeMidiBackend midi;
    // Set before the port list is constructed, so that it never obtains a lister.
    midi.failCreate = true;
    midi.inputs = {QStringLiteral("A")};
    ZEL_Ports ports(nullptr, &midi);
    Recorder recorder(&ports);
    // Without a lister the name is empty, unlike the "None" given for a wrong index. The scan
    // emits nothing at all, not even counts of zero.
    QCOMPARE(ports.inputPortName(0), QString());
    QCOMPARE(ports.outputPortIndex(QStringLiteral("A")), -1);
    ports.slotPollDevices();
    QVERIFY(recorder.events.isEmpty());
}

void tst_ZelPorts::indexSearchEndsWithManyPorts()
{
    FakeMidiBackend midi;
    // 300 ports are more than an 8-bit index can count (at most 255), so a search with such a
    // counter would not reach 299 and would never end for an absent name.
    for (int i = 0; i < 300; ++i)
        midi.inputs << QStringLiteral("Port%1x").arg(i);
    ZEL_Ports ports(nullptr, &midi);
    // Indices above 99 are not fully removed: "Port299x 299" becomes "Port299x ".
    QCOMPARE(ports.inputPortIndex(QStringLiteral("Port299x ")), 299);
    QCOMPARE(ports.inputPortIndex(QStringLiteral("Port7x")), 7);
    QCOMPARE(ports.inputPortIndex(QStringLiteral("absent")), -1);
}

void tst_ZelPorts::timerDrivesScans()
{
    FakeMidiBackend midi;
    ZEL_Ports ports(nullptr, &midi);
    // Constructing the port list does not start the scans; its owner has to start the timer.
    QVERIFY(!ports.pollTimer()->isActive());
    QSignalSpy spy(&ports, &ZEL_Ports::signalPortUpdated);
    ports.pollTimer()->start(100);
    // The event loop has not run since the timer was started, so the first tick already finds this
    // port.
    midi.inputs = {QStringLiteral("Trevalon")};
    // Runs the event loop until the signal has come, for five seconds at most, instead of relying
    // on the exact moment of a tick.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
    QCOMPARE(spy.first().at(0).toString(), QStringLiteral("Trevalon Control Surface"));
}

// The macro supplies the application object whose event loop the timer test needs. As the class is
// declared in a .cpp file, its moc output has to be included below it.
QTEST_MAIN(tst_ZelPorts)
#include "tst_zel_ports.moc"

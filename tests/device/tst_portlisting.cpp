// The port list on real MIDI ports (the private JACK server): ports listed by the same names and
// indexes the MIDI library opens them by, through the program's own client, which JACK does not
// wake until a port opens on it; a server that is not there tried for at most once a second and
// never from the GUI thread; a server that answers late taken when it does; and no port of the
// program tried while the list has no server.
#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/jack/jackmidi.h"
#include "device/midi/midiport.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "tests/device/jackopenprobe.h"
#include "tests/support/manualclock.h"
#include "tests/support/testenv.h"
#include "tools/simcontroller/shareloopback.h"

#include <RtMidi.h>

#include <QtTest>

namespace {

const QString share = QStringLiteral("Trevalon Share");

// Points this process's JACK clients at a server that never runs while it lives.
class AbsentServer
{
public:
    AbsentServer()
        : m_server(qgetenv("JACK_DEFAULT_SERVER"))
    {
        qputenv("JACK_DEFAULT_SERVER", "trevalon-no-midi-system");
    }
    ~AbsentServer() { comesUp(); }
    // From now on the clients reach the test's server.
    void comesUp() { qputenv("JACK_DEFAULT_SERVER", m_server); }

private:
    const QByteArray m_server;
};

// What a client of the MIDI library lists, in its order: the port list's name of every port but
// the program's own, which the list leaves out (and `own` counts).
template<typename Client>
QStringList libraryListing(ZEL_Ports &ports, int *own)
{
    Client client(RtMidi::UNIX_JACK, "listing-test-reference");
    QStringList names;
    const unsigned count = client.getPortCount();
    *own = 0;
    for (unsigned i = 0; i < count; ++i) {
        const QString agreed = MidiPortNames::agreedName(
            MidiSystemApi::Jack, QString::fromStdString(client.getPortName(i)), unsigned(names.size()));
        if (agreed.isEmpty())
            ++*own;
        else
            names << ports.normalizePortName(agreed);
    }
    return names;
}

// Waits until every open libjack got has been answered: a try that is not blocked ends quickly.
bool triesAnswered()
{
    return QTest::qWaitFor([] { return JackOpenProbe::opensAnswered() == JackOpenProbe::opens(); },
                           10000);
}

// Waits without moving the clock until a try whose answer came has also ended on its thread, then
// scans once, so that the list has taken it before the test moves the clock on.
bool scanWhileTheTryEnds(ZEL_Ports &ports)
{
    if (!QTest::qWaitFor([] { return JackMidi::triesRunning() == 0; }, 10000))
        return false;
    ports.slotPollDevices();
    return true;
}

} // namespace

class tst_PortListing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void listsAsTheLibraryOpensWithoutWakingClients();
    void absentServerTriedOncePerSecondOffTheGuiThread();
    void lateAnswerTakenWithoutFurtherTries();
};

void tst_PortListing::initTestCase()
{
    QString why;
    QVERIFY2(TestEnv::requireMidiBench(&why), qPrintable(why));
    QStandardPaths::setTestModeEnabled(true);
    // Named as the program, so that the library's listing knows the program's ports by name.
    JackMidi::setProgram(QStringLiteral("Trevalon Advanced Editor"), true);
}

// Each case starts as a program does, with no listing clients of an earlier port list to share.
void tst_PortListing::init()
{
    JackMidi::startAfresh();
}

void tst_PortListing::listsAsTheLibraryOpensWithoutWakingClients()
{
    ShareLoopback loopback;
    QString error;
    QVERIFY2(loopback.start(&error), qPrintable(error));

    const int opens = JackOpenProbe::opens();
    const int onMainThread = JackOpenProbe::opensOnMainThread();
    const int activations = JackOpenProbe::activations();
    ZEL_Ports ports;
    for (int tick = 0; tick < 5; ++tick)
        ports.slotPollDevices();
    // The program's two clients, opened off the GUI thread; JACK wakes neither while no port is
    // open on it (but on a libjack that tells only activated clients of the server's end).
    QCOMPARE(JackOpenProbe::opens(), opens + 2);
    QCOMPARE(JackOpenProbe::opensOnMainThread(), onMainThread);
    QCOMPARE(JackOpenProbe::activations(), activations + (JackQuirks::lossToldOnlyWhenActive() ? 2 : 0));

    // The program's own pair: registered on those clients, which now take part.
    MidiDeviceManager own(nullptr, 0, QStringLiteral("own"), &ports);
    QVERIFY(own.slotOpenVirtualPorts(QStringLiteral("Own Pair")));
    QCOMPARE(JackOpenProbe::opens(), opens + 2);
    QCOMPARE(JackOpenProbe::activations(), activations + 2);

    // The names the library's clients list (two clients of the test's own), in their order, the
    // program's own ports left out: an open of its own, which may be listed anywhere among the
    // others (PipeWire), never shifts the indexes the list gave.
    int ownSources = 0;
    int ownDestinations = 0;
    const QStringList sources = libraryListing<RtMidiIn>(ports, &ownSources);
    const QStringList destinations = libraryListing<RtMidiOut>(ports, &ownDestinations);
    QVERIFY(sources.contains(share) && destinations.contains(share));
    QVERIFY(ownSources > 0 && ownDestinations > 0);
    QStringList listedSources;
    QStringList listedDestinations;
    for (int i = 0; i < sources.size(); ++i)
        listedSources << ports.inputPortName(i);
    for (int i = 0; i < destinations.size(); ++i)
        listedDestinations << ports.outputPortName(i);
    QCOMPARE(listedSources, sources);
    QCOMPARE(listedDestinations, destinations);
    QCOMPARE(ports.inputPortName(int(sources.size())), QStringLiteral("None"));
    QCOMPARE(ports.inputMap().value(share, -1), int(sources.indexOf(share)));
    QCOMPARE(ports.outputMap().value(share, -1), int(destinations.indexOf(share)));

    // A manager opens what the list found by those indexes.
    MidiDeviceManager manager(nullptr, 0, share, &ports);
    QVERIFY(manager.slotUpdatePortIn(ports.inputPortIndex(share)));
    QVERIFY(manager.slotUpdatePortOut(ports.outputPortIndex(share)));
    QCOMPARE(manager.inputPortName(), share);
    QCOMPARE(manager.outputPortName(), share);
    QCOMPARE(JackOpenProbe::opens(), opens + 4);
}

void tst_PortListing::absentServerTriedOncePerSecondOffTheGuiThread()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    AbsentServer server;

    const int opens = JackOpenProbe::opens();
    const int onMainThread = JackOpenProbe::opensOnMainThread();
    ZEL_Ports ports;
    QSignalSpy reports(&ports, &ZEL_Ports::signalPortUpdated);
    QCOMPARE(JackOpenProbe::opens(), opens + 1);
    QVERIFY(triesAnswered());
    QVERIFY(scanWhileTheTryEnds(ports));
    QCOMPARE(ports.inputPortIndex(share), -1);

    // The scan runs every 100 ms; the server is asked again only once its second is up (and
    // the try before has ended).
    for (int second = 1; second <= 5; ++second) {
        for (int tick = 0; tick < 9; ++tick) {
            clock.advance(100);
            ports.slotPollDevices();
        }
        clock.advance(99);
        ports.slotPollDevices();
        QCOMPARE(JackOpenProbe::opens(), opens + second);
        clock.advance(1);
        QTRY_COMPARE_WITH_TIMEOUT((ports.slotPollDevices(), JackOpenProbe::opens()),
                                  opens + second + 1, 10000);
        QVERIFY(triesAnswered());
        QVERIFY(scanWhileTheTryEnds(ports));
    }
    QCOMPARE(JackOpenProbe::opensOnMainThread(), onMainThread);
    QCOMPARE(reports.count(), 0);

    // Meanwhile no other client of the program tries: the share pair is refused at once.
    MidiDeviceManager manager(nullptr, 0, share, &ports);
    const int before = JackOpenProbe::opens();
    QVERIFY(!manager.slotOpenVirtualPorts(share));
    QCOMPARE(JackOpenProbe::opens(), before);

    // A server that comes up is found at the next try, and its ports reported.
    server.comesUp();
    clock.advance(1000);
    ports.slotPollDevices();
    // Once the list has taken the answer, the program's clients may join again.
    ShareLoopback loopback;
    QString error;
    QTRY_VERIFY2_WITH_TIMEOUT((ports.slotPollDevices(), loopback.start(&error)), qPrintable(error),
                              10000);
    QTRY_VERIFY_WITH_TIMEOUT((ports.slotPollDevices(), ports.inputMap().contains(share)
                                                           && ports.outputMap().contains(share)),
                             5000);
    QVERIFY(manager.slotOpenVirtualPorts(QStringLiteral("Own Pair")));
}

void tst_PortListing::lateAnswerTakenWithoutFurtherTries()
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    ShareLoopback loopback;
    QString error;
    QVERIFY2(loopback.start(&error), qPrintable(error));

    // libjack holds the open, as it does while another process keeps its lock.
    const int onMainThread = JackOpenProbe::opensOnMainThread();
    JackOpenProbe::hold();
    const int opens = JackOpenProbe::opens();
    {
        ZEL_Ports ports;
        QCOMPARE(JackOpenProbe::opens(), opens + 1);
        QCOMPARE(JackOpenProbe::opensAnswered(), opens);
        for (int tick = 0; tick < 50; ++tick) {
            clock.advance(100);
            ports.slotPollDevices();
        }
        // One try at a time, however long it takes; until it ends there are no ports and no
        // client of the program joins.
        QCOMPARE(JackOpenProbe::opens(), opens + 1);
        QVERIFY(ports.inputMap().isEmpty() && ports.outputMap().isEmpty());
        MidiDeviceManager manager(nullptr, 0, share, &ports);
        QVERIFY(!manager.slotOpenVirtualPorts(QStringLiteral("Own Pair")));
        QCOMPARE(JackOpenProbe::opens(), opens + 1);

        // The answer is taken when it comes, without a further try.
        JackOpenProbe::release();
        QTRY_VERIFY_WITH_TIMEOUT(
            (ports.slotPollDevices(),
             ports.inputMap().contains(share) && ports.outputMap().contains(share)),
            10000);
        QCOMPARE(JackOpenProbe::opens(), opens + 2);
        QCOMPARE(JackOpenProbe::opensOnMainThread(), onMainThread);
        QVERIFY(manager.slotUpdatePortIn(ports.inputPortIndex(share)));
    }

    // A list that goes while its try still waits leaves that try to end by itself (a list of a
    // program just started: the one above would share its clients).
    JackMidi::startAfresh();
    JackOpenProbe::hold();
    const int before = JackOpenProbe::opens();
    std::make_unique<ZEL_Ports>().reset();
    QCOMPARE(JackOpenProbe::opens(), before + 1);
    JackOpenProbe::release();
    // The program's two clients, one after the other.
    QVERIFY(QTest::qWaitFor([] { return JackMidi::triesRunning() == 0; }, 10000));
    QCOMPARE(JackOpenProbe::opens(), before + 2);
}

QTEST_MAIN(tst_PortListing)
#include "tst_portlisting.moc"

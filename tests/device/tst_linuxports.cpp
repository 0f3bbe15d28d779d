// The controller under the names Linux's MIDI systems give its ports, through the port list's own
// functions; and ALSA's sequencer as the fake backend plays it: the controller found by the scan,
// other programs' ports listed and the program's own left out, two devices of one name kept apart,
// and every open taking the port it was meant for while the program's own new ports move the list.
#include "device/controllerports.h"
#include "device/mididevicemanager.h"
#include "device/portmessages.h"
#include "device/portnames.h"
#include "device/zel_ports.h"
#include "tests/device/fakemidibackend.h"
#include "tests/device/managerstate.h"
#include "tests/support/logcapture.h"

#include <QtTest>

class tst_LinuxPorts : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void scanFindsTheControllerOnAlsa();
    void twoDevicesOfOneNameStayTwo();
    void opensTakeTheWantedPort_data();
    void opensTakeTheWantedPort();
    void failedOpenSaysTheReason();
};

namespace {

using Listing = QList<MidiPortNames::ListedPort>;

// "name", or "name|alias|alias" for a JACK port with aliases.
Listing listing(const QStringList &entries)
{
    Listing ports;
    for (const QString &entry : entries) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        ports.append({parts.first(), parts.mid(1), false});
    }
    return ports;
}

const QString controlSurface = QStringLiteral("Trevalon Control Surface");
const QString expander = QStringLiteral("Trevalon Expander");

FakeMidiBackend::SeqClient device(int id, const QString &name, const QStringList &ports)
{
    return FakeMidiBackend::seqDevice(id, name, ports);
}

// Every signal of the port list's scan as one line.
QStringList reports(ZEL_Ports &ports)
{
    QStringList lines;
    QObject::connect(&ports, &ZEL_Ports::signalPortUpdated, &ports,
                     [&](QString name, uchar dir, uchar ev, int port) {
        lines << QStringLiteral("%1 %2 %3 %4")
                     .arg(ports.directionNames().at(dir), ports.eventNames().at(ev), name,
                          QString::number(port));
    });
    ports.slotPollDevices();
    QObject::disconnect(&ports, &ZEL_Ports::signalPortUpdated, &ports, nullptr);
    return lines;
}

} // namespace

// One listing of each way a Linux system prints ports (its library names, with JACK's aliases
// after "|"), the names the port list then knows them by ("" for ports it does not list), and
// which of them the editors take for the controller.
void tst_LinuxPorts::names_data()
{
    QTest::addColumn<int>("api");
    QTest::addColumn<bool>("sources");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("known");

    const int alsa = int(MidiSystemApi::Alsa);
    const int jack = int(MidiSystemApi::Jack);

    QTest::newRow("alsa: running firmware")
        << alsa << true
        << QStringList{"Midi Through:Midi Through Port-0 14:0", "Trevalon:Trevalon MIDI 1 24:0", "Trevalon:Trevalon MIDI 2 24:1"}
        << QStringList{"Midi Through Port-0", controlSurface, expander};
    QTest::newRow("alsa: destinations")
        << alsa << false << QStringList{"Trevalon:Trevalon MIDI 1 24:0", "Trevalon:Trevalon MIDI 2 24:1"}
        << QStringList{controlSurface, expander};
    QTest::newRow("alsa: a port named after the device") << alsa << true << QStringList{"Trevalon:Trevalon 20:0"}
                                                         << QStringList{controlSurface};
    QTest::newRow("alsa: bootloader") << alsa << true
                                      << QStringList{"Trevalon Bootloader:Trevalon Bootloader MIDI 1 24:0"}
                                      << QStringList{"Trevalon Bootloader"};
    QTest::newRow("alsa: old firmware") << alsa << true
                                        << QStringList{"TVCOM:TVCOM MIDI 1 24:0", "TVCOM:TVCOM MIDI 2 24:1"}
                                        << QStringList{"TVCOM", expander};
    QTest::newRow("alsa: plugged in again, another client number")
        << alsa << true << QStringList{"Trevalon:Trevalon MIDI 1 131:0", "Trevalon:Trevalon MIDI 2 131:1"}
        << QStringList{controlSurface, expander};
    QTest::newRow("alsa: odd spacing") << alsa << true << QStringList{"Trevalon:Trevalon  MIDI   1 24:0"}
                                       << QStringList{controlSurface};
    // Only the first controller is the controller; the second keeps its own names.
    QTest::newRow("alsa: two controllers")
        << alsa << true
        << QStringList{"Trevalon:Trevalon MIDI 1 24:0", "Trevalon:Trevalon MIDI 2 24:1", "Trevalon:Trevalon MIDI 1 28:0",
                       "Trevalon:Trevalon MIDI 2 28:1"}
        << QStringList{controlSurface, expander, "Trevalon MIDI 1", "Trevalon MIDI 2"};
    QTest::newRow("alsa: other devices")
        << alsa << true
        << QStringList{"Trevalon Pro:Trevalon Pro MIDI 1 20:0", "Synth:Trevalon MIDI 1 24:0", "Trevalon:Trevalon MIDI 3 28:2",
                       "Trevalon:Trevalon MIDI 1 0", "Trevalons:Trevalons MIDI 1 32:0", "trevalon:trevalon MIDI 1 36:0"}
        << QStringList{"Trevalon Pro MIDI 1", "Trevalon MIDI 1", "Trevalon MIDI 3", "Trevalon MIDI 1 0",
                       "Trevalons MIDI 1", "trevalon MIDI 1"};
    QTest::newRow("alsa: empty names") << alsa << true << QStringList{"", "Client: 24:0", "Synth:Synth 20:0"}
                                       << QStringList{"", "", "Synth"};
    const QString longName = QStringLiteral("Trevalon:") + QString(246, QLatin1Char('x'));
    QTest::newRow("alsa: 255 characters") << alsa << true << QStringList{longName} << QStringList{longName.mid(9)};
    QTest::newRow("alsa: another program's RtMidi ports")
        << alsa << true << QStringList{"RtMidi Output Client:RtMidi Output 129:0"} << QStringList{"RtMidi Output"};
    QTest::newRow("alsa: the program's own virtual pair")
        << alsa << true << QStringList{"Trevalon Advanced Editor:Trevalon Share 130:0"} << QStringList{""};

    QTest::newRow("a2jmidid")
        << jack << true
        << QStringList{"a2j:Midi Through [14] (capture): Midi Through Port-0", "a2j:Trevalon [24] (capture): Trevalon MIDI 1",
                       "a2j:Trevalon [24] (capture): Trevalon MIDI 2"}
        << QStringList{"Midi Through [14] (capture): Midi Through Port-0", controlSurface, expander};
    QTest::newRow("a2jmidid: destinations")
        << jack << false
        << QStringList{"a2j:Trevalon [131] (playback): Trevalon MIDI 1", "a2j:Trevalon [131] (playback): Trevalon MIDI 2"}
        << QStringList{controlSurface, expander};
    QTest::newRow("a2jmidid without client numbers") << jack << true
                                                     << QStringList{"a2j:Trevalon (capture): Trevalon MIDI 1"}
                                                     << QStringList{controlSurface};
    QTest::newRow("a2jmidid: bootloader") << jack << true
                                          << QStringList{"a2j:Trevalon Bootloader [24] (capture): Trevalon Bootloader MIDI 1"}
                                          << QStringList{"Trevalon Bootloader"};
    QTest::newRow("a2jmidid: two controllers")
        << jack << true
        << QStringList{"a2j:Trevalon [24] (capture): Trevalon MIDI 1", "a2j:Trevalon [28] (capture): Trevalon MIDI 1"}
        << QStringList{controlSurface, "Trevalon [28] (capture): Trevalon MIDI 1"};
    QTest::newRow("jackd's seq driver")
        << jack << true
        << QStringList{"system:midi_capture_1|alsa_pcm:Midi-Through/midi_capture_1|Midi Through Port-0",
                       "system:midi_capture_2|alsa_pcm:Trevalon/midi_capture_1|Trevalon MIDI 1",
                       "system:midi_capture_3|alsa_pcm:Trevalon/midi_capture_2|Trevalon MIDI 2"}
        << QStringList{"midi_capture_1", controlSurface, expander};
    QTest::newRow("jackd's raw driver")
        << jack << false
        << QStringList{"system:midi_playback_1|alsa_pcm:out-hw-1-0-0-Trevalon-MIDI-1/midi_playback_1",
                       "system:midi_playback_2|out-hw-1-0-1-Trevalon-MIDI-2"}
        << QStringList{controlSurface, expander};
    QTest::newRow("jackd's driver: old firmware")
        << jack << true
        << QStringList{"system:midi_capture_1|alsa_pcm:TVCOM/midi_capture_1", "system:midi_capture_2|alsa_pcm:TVCOM/midi_capture_2"}
        << QStringList{"TVCOM", expander};
    QTest::newRow("jackd's driver: other devices")
        << jack << true << QStringList{"system:midi_capture_1|alsa_pcm:Trevalon-Pro/midi_capture_1|Trevalon MIDI 1"}
        << QStringList{"midi_capture_1"};
    QTest::newRow("pipewire's bridge")
        << jack << true
        << QStringList{"Midi-Bridge:Midi Through:(capture_0) Midi Through Port-0",
                       "Midi-Bridge:Trevalon 1:(capture_0) Trevalon MIDI 1", "Midi-Bridge:Trevalon 1:(capture_1) Trevalon MIDI 2"}
        << QStringList{"Midi Through:(capture_0) Midi Through Port-0", controlSurface, expander};
    QTest::newRow("pipewire's bridge without card numbers")
        << jack << false << QStringList{"Midi-Bridge:Trevalon:(playback_0) Trevalon MIDI 1"} << QStringList{controlSurface};
    QTest::newRow("pipewire's bridge: two controllers")
        << jack << true
        << QStringList{"Midi-Bridge:Trevalon 1:(capture_0) Trevalon MIDI 1", "Midi-Bridge:Trevalon 2:(capture_0) Trevalon MIDI 1"}
        << QStringList{controlSurface, "Trevalon 2:(capture_0) Trevalon MIDI 1"};
    QTest::newRow("jack: the simulated controller's names")
        << jack << true << QStringList{"trevalon-sim-out-main:Trevalon", "trevalon-sim-out-expander:MIDIIN2 (Trevalon)"}
        << QStringList{controlSurface, expander};
    // A name is the other program's text, never a template.
    QTest::newRow("jack: names holding placeholders")
        << jack << true << QStringList{"a:tr%1n", "b:tr%1n", "c:%2 %1"} << QStringList{"tr%1n", "2- tr%1n", "%2 %1"};
    QTest::newRow("jack: two ports of one name")
        << jack << true << QStringList{"synth-a:out", "synth-b:out", "synth-c:out"} << QStringList{"out", "2- out", "3- out"};
}

void tst_LinuxPorts::names()
{
    QFETCH(int, api);
    QFETCH(bool, sources);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, known);

    FakeMidiBackend midi;
    ZEL_Ports ports(nullptr, &midi);
    const QStringList agreed = MidiPortNames::agreedNames(MidiSystemApi(api), sources, listing(listed));
    QCOMPARE(agreed.size(), listed.size());
    QStringList normalised;
    for (qsizetype i = 0; i < agreed.size(); ++i) {
        if (agreed.at(i).isEmpty()) {
            normalised << QString();
            continue;
        }
        // The port list reads the index back off every name.
        QVERIFY2(agreed.at(i).endsWith(QLatin1Char(' ') + QString::number(i)), qPrintable(agreed.at(i)));
        normalised << ports.normalizePortName(agreed.at(i));
    }
    QCOMPARE(normalised, known);
    // Only the controller's own ports are taken for the controller.
    for (const QString &name : std::as_const(normalised))
        QCOMPARE(ControllerPorts::isController(name),
                 name == controlSurface || name == QLatin1String("Trevalon Bootloader") || name == QLatin1String("TVCOM"));
}

// The scan over ALSA's sequencer: the controller's ports reported under the names the editors know,
// another RtMidi program's port listed, the program's own ports (its clients bear its name) not.
void tst_LinuxPorts::scanFindsTheControllerOnAlsa()
{
    FakeMidiBackend midi;
    midi.alsa = true;
    midi.seqClients = {device(14, "Midi Through", {"Midi Through Port-0"}),
                       device(24, "Trevalon", {"Trevalon MIDI 1", "Trevalon MIDI 2"}),
                       device(128, "RtMidi Output Client", {"RtMidi Output"}),
                       device(129, MidiPortNames::programClientName(), {"MIDI THRU out"})};
    ZEL_Ports ports(nullptr, &midi);
    QCOMPARE(reports(ports), QStringList({"IN CONNECT Midi Through Port-0 0", "IN CONNECT RtMidi Output 3",
                                          "IN CONNECT Trevalon Control Surface 1", "IN CONNECT Trevalon Expander 2",
                                          "OUT CONNECT Midi Through Port-0 0", "OUT CONNECT RtMidi Output 3",
                                          "OUT CONNECT Trevalon Control Surface 1", "OUT CONNECT Trevalon Expander 2"}));

    // Unplugged, and plugged in again into another USB port: another client number.
    midi.seqClients.removeAt(1);
    midi.seqClients.append(device(28, "Trevalon", {"Trevalon MIDI 1", "Trevalon MIDI 2"}));
    ports.slotPollDevices();
    QCOMPARE(ports.inputPortIndex(controlSurface), 1);
    QCOMPARE(ports.outputPortName(2), expander);
}

// Two devices of one name are two ports of the list, each found by its own name; a second
// controller is another device, never the controller.
void tst_LinuxPorts::twoDevicesOfOneNameStayTwo()
{
    FakeMidiBackend midi;
    midi.alsa = true;
    midi.seqClients = {device(20, "USB Synth", {"USB Synth MIDI 1"}), device(24, "Trevalon", {"Trevalon MIDI 1"}),
                       device(28, "USB Synth", {"USB Synth MIDI 1"}), device(32, "Trevalon", {"Trevalon MIDI 1"})};
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    const QMap<QString, int> expected{{"USB Synth MIDI 1", 0}, {controlSurface, 1}, {"2- USB Synth MIDI 1", 2},
                                      {"Trevalon MIDI 1", 3}};
    QCOMPARE(ports.inputMap(), expected);
    QCOMPARE(ports.outputMap(), expected);
    QCOMPARE(ports.inputPortIndex(QStringLiteral("2- USB Synth MIDI 1")), 2);

    // The second device of the name opens by its own name.
    MidiDeviceManager thru(nullptr, 0, QStringLiteral("MIDI THRU"), &ports, &midi);
    QVERIFY(thru.openInputPort(QStringLiteral("2- USB Synth MIDI 1"), 2));
    QCOMPARE(midi.openInput()->openAddress(), QStringLiteral("28:0"));
}

// A user-space program's port ("Trevalon Share" of a loopback, a software synth's) lies at a
// client number above the lowest free one: each of the program's opens makes a client there,
// whose port joins the other direction's list before the wanted port. The indexes the window
// read before the first open no longer name the port at the second: each open takes it by name.
void tst_LinuxPorts::opensTakeTheWantedPort_data()
{
    QTest::addColumn<QString>("manager");
    QTest::addColumn<bool>("inputFirst");
    QTest::addColumn<QString>("port");
    // The share pair opens its input first, the thru its output first.
    QTest::newRow("share: input, then output") << "Trevalon Share" << true << "Trevalon Share";
    QTest::newRow("thru: output, then input") << "MIDI THRU" << false << "Synth App in/out";
}

void tst_LinuxPorts::opensTakeTheWantedPort()
{
    QFETCH(QString, manager);
    QFETCH(bool, inputFirst);
    QFETCH(QString, port);

    FakeMidiBackend midi;
    midi.alsa = true;
    midi.seqClients = {device(24, "Trevalon", {"Trevalon MIDI 1"}), device(130, "Loopback", {"Trevalon Share"}),
                       device(131, "Synth App", {"Synth App in/out"})};
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    const int in = ports.inputPortIndex(port);
    const int out = ports.outputPortIndex(port);
    QVERIFY(in > 0 && out > 0);

    MidiDeviceManager endpoint(nullptr, 0, manager, &ports, &midi);
    LogCapture log;
    if (inputFirst) {
        QVERIFY(endpoint.openInputPort(port, in));
        QVERIFY(endpoint.openOutputPort(port, out));
    } else {
        QVERIFY(endpoint.openOutputPort(port, out));
        QVERIFY(endpoint.openInputPort(port, in));
    }
    const QString address = port == QLatin1String("Trevalon Share") ? QStringLiteral("130:0") : QStringLiteral("131:0");
    QCOMPARE(midi.openInput()->openAddress(), address);
    QCOMPARE(midi.openOutput()->openAddress(), address);
    QCOMPARE(endpoint.inputPortName(), port);
    QCOMPARE(endpoint.outputPortName(), port);
    // The second open found its port one place further on, behind the first's own new port.
    QCOMPARE(log.matching(QStringLiteral("before it was opened")).size(), 1);
    // Messages sent go to that port, never into the program's own input.
    endpoint.slotSendMIDI(0x90, 60, 100, 0);
    endpoint.slotEmptyMIDIBuffer();
    QCOMPARE(midi.sent, QList<QByteArray>({QByteArray::fromHex("903c64")}));

    // A port that went away between the look and the open is not opened at a neighbour's place.
    MidiDeviceManager late(nullptr, 0, QStringLiteral("late"), &ports, &midi);
    const int synth = ports.inputPortIndex(QStringLiteral("Synth App in/out"));
    midi.removeClient(131);
    QVERIFY(!late.openInputPort(QStringLiteral("Synth App in/out"), synth));
    QVERIFY(!late.isInputOpen());
}

// An open the sequencer refuses (it has no client left for the program) says the system's reason,
// not that another program holds the port: ALSA's ports are shared.
void tst_LinuxPorts::failedOpenSaysTheReason()
{
    FakeMidiBackend midi;
    midi.alsa = true;
    midi.seqClients = {device(24, "Trevalon", {"Trevalon MIDI 1"})};
    midi.openError = QStringLiteral("MidiInAlsa::initialize: error creating ALSA sequencer client object.");
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    MidiDeviceManager endpoint(nullptr, 11, QStringLiteral("Trevalon"), &ports, &midi);
    QVERIFY(!endpoint.openInputPort(controlSurface, 0));
    QCOMPARE(PortMessages::openFailed(false, controlSurface, endpoint.lastOpenError()),
             QStringLiteral("ERROR: MIDI input port \"Trevalon Control Surface\"\ncould not be opened:\n"
                            "error creating ALSA sequencer client object."));
}

QTEST_MAIN(tst_LinuxPorts)
#include "tst_linuxports.moc"

// The controller under the names Linux's MIDI systems give its ports, through the port list's own
// functions; and ALSA's sequencer as the fake backend plays it: the controller found by the scan,
// other programs' ports listed and the program's own left out, two devices of one name kept apart,
// and every open taking the port it was meant for while the program's own new ports move the list.
#include "device/controllerports.h"
#include "device/mididevicemanager.h"
#include "device/midi/portmessages.h"
#include "device/midi/portnames.h"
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
    void otherDevicesBearOneName_data();
    void otherDevicesBearOneName();
    void numberedAlikeInBothDirections_data();
    void numberedAlikeInBothDirections();
    void storedNamesFound_data();
    void storedNamesFound();
    void storedNamesFoundWithoutAskingTheSystem();
    void oldFirmwareUnitsStayTwo_data();
    void oldFirmwareUnitsStayTwo();
    void scanFindsTheControllerOnAlsa();
    void twoDevicesOfOneNameStayTwo();
    void opensTakeTheWantedPort_data();
    void opensTakeTheWantedPort();
    void failedOpenSaysTheReason_data();
    void failedOpenSaysTheReason();
};

namespace {

using Listing = QList<MidiPortNames::ListedPort>;
using PortMap = QMap<QString, int>;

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

    QTest::newRow("a2jmidid") << jack << true
                              << QStringList{"a2j:Midi Through [14] (capture): Midi Through Port-0",
                                             "a2j:Trevalon [24] (capture): Trevalon MIDI 1",
                                             "a2j:Trevalon [24] (capture): Trevalon MIDI 2"}
                              << QStringList{"Midi Through Port-0", controlSurface, expander};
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
        << QStringList{"a2j:Trevalon [24] (capture): Trevalon MIDI 1",
                       "a2j:Trevalon [28] (capture): Trevalon MIDI 1"}
        << QStringList{controlSurface, "Trevalon MIDI 1"};
    // a2jmidid built from its source since 2019 prints ALSA's port id before the port's name; the
    // port's number is the id + 1 where the name does not tell it.
    QTest::newRow("a2jmidid with port ids")
        << jack << true
        << QStringList{"a2j:Midi Through [14] (capture): [0] Midi Through Port-0",
                       "a2j:Trevalon [24] (capture): [0] Trevalon MIDI 1",
                       "a2j:Trevalon [24] (capture): [1] Trevalon MIDI 2"}
        << QStringList{"Midi Through Port-0", controlSurface, expander};
    QTest::newRow("a2jmidid with port ids: destinations named after the device, others")
        << jack << false
        << QStringList{"a2j:Trevalon [131] (playback): [0] Trevalon",
                       "a2j:Trevalon [131] (playback): [1] Trevalon",
                       "a2j:Trevalon Bootloader [28] (playback): [0] Trevalon Bootloader MIDI 1",
                       "a2j:TVCOM [32] (playback): [0] TVCOM MIDI 1",
                       "a2j:TVCOM [32] (playback): [1] TVCOM MIDI 2",
                       "a2j:Trevalon Pro [36] (playback): [0] Trevalon Pro MIDI 1"}
        << QStringList{controlSurface, expander, "Trevalon Bootloader",
                       "TVCOM",        expander, "Trevalon Pro MIDI 1"};
    // Ids of several digits; "[0]" in a device's own name; a port whose own name begins with
    // "[0] " under -u (no ids printed: it keeps it); a third port named after the device.
    QTest::newRow("a2jmidid with port ids: odd ids and names")
        << jack << true
        << QStringList{"a2j:Synth [0] Pro [128] (capture): [12] Synth [0] Pro MIDI 13",
                       "a2j:Trevalon [130] (capture): [0] Trevalon MIDI 1",
                       "a2j:Trevalon [130] (capture): [1] Trevalon",
                       "a2j:Trevalon [130] (capture): [127] Trevalon",
                       "a2j:Keys (capture): [0] Keys MIDI 1",
                       "a2j:Pad [20] (capture): [1234567890] Pad MIDI 1"}
        << QStringList{"Synth [0] Pro MIDI 13", controlSurface,    expander,
                       "2- Trevalon",           "[0] Keys MIDI 1", "[1234567890] Pad MIDI 1"};
    QTest::newRow("jackd's seq driver")
        << jack << true
        << QStringList{"system:midi_capture_1|alsa_pcm:Midi-Through/midi_capture_1|Midi-Through:midi/capture_1",
                       "system:midi_capture_2|alsa_pcm:Trevalon/midi_capture_1|Trevalon:midi/capture_1",
                       "system:midi_capture_3|alsa_pcm:Trevalon/midi_capture_2|Trevalon:midi/capture_2"}
        << QStringList{"Midi Through MIDI 1", controlSurface, expander};
    QTest::newRow("jackd's raw driver")
        << jack << false
        << QStringList{"system:midi_playback_1|alsa_pcm:out-hw-1-0-0-Trevalon-MIDI-1/midi_playback_1",
                       "system:midi_playback_2|out-hw-1-0-1-Trevalon-MIDI-2"}
        << QStringList{controlSurface, expander};
    QTest::newRow("jackd's driver: old firmware")
        << jack << true
        << QStringList{"system:midi_capture_1|alsa_pcm:TVCOM/midi_capture_1", "system:midi_capture_2|alsa_pcm:TVCOM/midi_capture_2"}
        << QStringList{"TVCOM", expander};
    // jackd's alsarawmidi driver: "system_midi:capture_<n>", the alias "system:<card + 1>-<device +
    // 1> <device's name> <subdevice + 1> in".
    QTest::newRow("jackd's alsarawmidi driver")
        << jack << true
        << QStringList{"system_midi:capture_1|system:2-1 Keystation 1 in",
                       "system_midi:capture_2|system:3-1 Trevalon 1 in",
                       "system_midi:capture_3|system:3-1 Trevalon 2 in",
                       "system_midi:capture_4|system:4-1 USB Synth MIDI 1 1 in"}
        << QStringList{"Keystation MIDI 1", controlSurface, expander, "USB Synth MIDI 1"};
    QTest::newRow("jackd's alsarawmidi driver: destinations, a second controller")
        << jack << false
        << QStringList{"system_midi:playback_1|system:3-1 Trevalon 1 out",
                       "system_midi:playback_2|system:5-1 Trevalon 2 out",
                       "system_midi:playback_3|system:3-1 Trevalon 2 out"}
        << QStringList{controlSurface, "Trevalon MIDI 2", expander};
    QTest::newRow("jackd's driver: other devices")
        << jack << true
        << QStringList{"system:midi_capture_1|alsa_pcm:Trevalon-Pro/midi_capture_1|Trevalon-Pro:midi/capture_1"}
        << QStringList{"Trevalon Pro MIDI 1"};
    QTest::newRow("pipewire's bridge")
        << jack << true
        << QStringList{"Midi-Bridge:Midi Through:(capture_0) Midi Through Port-0",
                       "Midi-Bridge:Trevalon 1:(capture_0) Trevalon MIDI 1",
                       "Midi-Bridge:Trevalon 1:(capture_1) Trevalon MIDI 2"}
        << QStringList{"Midi Through Port-0", controlSurface, expander};
    QTest::newRow("pipewire's bridge without card numbers")
        << jack << false << QStringList{"Midi-Bridge:Trevalon:(playback_0) Trevalon MIDI 1"} << QStringList{controlSurface};
    QTest::newRow("pipewire's bridge: two controllers")
        << jack << true
        << QStringList{"Midi-Bridge:Trevalon 1:(capture_0) Trevalon MIDI 1",
                       "Midi-Bridge:Trevalon 2:(capture_0) Trevalon MIDI 1"}
        << QStringList{controlSurface, "Trevalon MIDI 1"};
    // PipeWire 0.3's bridge as Debian 12 configures it: the card's long name as the kernel's USB
    // audio driver makes it ("<maker> <product> at <USB path>, <speed> speed"), every character
    // but letters, digits and " /_:()[]" made "-".
    const QString at = QStringLiteral(" at usb-0000:00:14-0-2- full speed");
    const auto bridge =
        [](const QString &card, const QString &direction, int id, const QString &port) {
        return QStringLiteral("Midi-Bridge:%1:(%2_%3) %4")
            .arg(card, direction, QString::number(id), port);
    };
    QTest::newRow("pipewire's long names")
        << jack << true
        << QStringList{bridge("Midi Through", "capture", 0, "Midi Through Port-0"),
                       bridge("Orvanta Instruments Trevalon" + at, "capture", 0, "Trevalon MIDI 1"),
                       bridge("Orvanta Instruments Trevalon" + at, "capture", 1, "Trevalon MIDI 2")}
        << QStringList{"Midi Through Port-0", controlSurface, expander};
    QTest::newRow("pipewire's long names: destinations")
        << jack << false
        << QStringList{bridge("Orvanta Instruments Trevalon" + at, "playback", 0,
                              "Trevalon MIDI 1"),
                       bridge("Orvanta Instruments Trevalon" + at, "playback", 1,
                              "Trevalon MIDI 2")}
        << QStringList{controlSurface, expander};
    QTest::newRow("pipewire's long names: bootloader")
        << jack << true
        << QStringList{bridge("Orvanta Trevalon Bootloader" + at, "capture", 0,
                              "Trevalon Bootloader MIDI 1")}
        << QStringList{"Trevalon Bootloader"};
    QTest::newRow("pipewire's long names: old firmware")
        << jack << true
        << QStringList{bridge("Orvanta TVCOM" + at, "capture", 0, "TVCOM MIDI 1"),
                       bridge("Orvanta TVCOM" + at, "capture", 1, "TVCOM MIDI 2")}
        << QStringList{"TVCOM", expander};
    QTest::newRow("pipewire's long names: no maker, other speeds")
        << jack << true
        << QStringList{bridge("Trevalon at usb-0000:00:14-0-2- super speed plus", "capture", 0,
                              "Trevalon MIDI 1"),
                       bridge("Trevalon at usb-0000:00:14-0-2", "capture", 1, "Trevalon MIDI 2")}
        << QStringList{controlSurface, expander};
    // The maker writes what it likes: the bridge's own marker, a colon, a number in brackets.
    QTest::newRow("pipewire's long names: a maker holding the bridge's marks")
        << jack << true
        << QStringList{bridge("Ev:l:(capture_0) [12] Trevalon" + at, "capture", 0,
                              "Trevalon MIDI 1"),
                       bridge("(capture_1) at usb-1-1- full speed:(capture_1) Trevalon" + at,
                              "capture", 1, "Trevalon MIDI 2")}
        << QStringList{controlSurface, expander};
    // UTF-8: the bridge makes each byte other than ASCII letters and digits a "-".
    QTest::newRow("pipewire's long names: a maker in UTF-8")
        << jack << true
        << QStringList{bridge("--rvanta M--ller Trevalon" + at, "capture", 0, "Trevalon MIDI 1"),
                       bridge(QStringLiteral("\u00d8rvanta Trevalon") + at, "capture", 1,
                              "Trevalon MIDI 2")}
        << QStringList{controlSurface, expander};
    // Longer than the kernel makes a long name: read all the same.
    const QString longMaker =
        QString(255 - QStringLiteral(" Trevalon").size() - at.size(), QLatin1Char('m'));
    QTest::newRow("pipewire's long names: 255 characters")
        << jack << true
        << QStringList{bridge(longMaker + " Trevalon" + at, "capture", 0, "Trevalon MIDI 1")}
        << QStringList{controlSurface};
    // The kernel keeps 79 bytes of a long name: a long maker's name leaves the speed, the USB path
    // or " at usb-" cut short.
    const QStringList cut{
        "Orvanta Musikinstrumente und Elektronik GmbH Trevalon at usb-0000:00:14-0-2- fu",
        "Orvanta Musikinstrumente und Elektronik GmbH KG Trevalon at usb-0000:00:14-0-2-",
        "Orvanta Musikinstrumente und Elektronik GmbH Hamburg-1 Trevalon at usb-0000:00:",
        "Orvanta Musikinstrumente und Elektronik GmbH Hamburg Altona Ost 22 Trevalon at "};
    for (const QString &card : cut) {
        QVERIFY(card.size() == 79);
        QTest::addRow("pipewire's long names cut by the kernel: ...%s", qPrintable(card.right(12)))
            << jack << true
            << QStringList{bridge(card, "capture", 0, "Trevalon MIDI 1"),
                           bridge(card, "capture", 1, "Trevalon MIDI 2")}
            << QStringList{controlSurface, expander};
    }
    // Cut inside the product's name: only the bridge's alias names the controller.
    const QString product = QStringLiteral(
        "Orvanta Musikinstrumente und Elektronik GmbH Hamburg Altona Ost 22765 HH Treval");
    QTest::newRow("pipewire's long names cut in the product, with the alias")
        << jack << true
        << QStringList{bridge(product, "capture", 0, "Trevalon MIDI 1")
                           + "|alsa:seq:default:client_24:capture_0|Trevalon:Trevalon MIDI 1",
                       bridge(product, "capture", 1, "Trevalon MIDI 2")
                           + "|alsa:seq:default:client_24:capture_1|Trevalon:Trevalon MIDI 2"}
        << QStringList{controlSurface, expander};
    QTest::newRow("pipewire's long names cut in the product, no alias")
        << jack << true
        << QStringList{bridge(product, "capture", 0, "Trevalon MIDI 1"),
                       bridge(product, "capture", 1, "Trevalon MIDI 2")}
        << QStringList{"Trevalon MIDI 1", "Trevalon MIDI 2"};
    // The unit is the first by its USB path, whatever order the listing holds them in.
    QTest::newRow("pipewire's long names: two controllers, one plugged in elsewhere")
        << jack << true
        << QStringList{bridge("Orvanta Trevalon at usb-0000:00:14-0-4- full speed", "capture", 0,
                              "Trevalon MIDI 1"),
                       bridge("Orvanta Trevalon" + at, "capture", 0, "Trevalon MIDI 1"),
                       bridge("Orvanta Trevalon" + at, "capture", 1, "Trevalon MIDI 2"),
                       bridge("Orvanta Trevalon at usb-0000:00:14-0-4- full speed", "capture", 1,
                              "Trevalon MIDI 2")}
        << QStringList{"Trevalon MIDI 1", controlSurface, expander, "Trevalon MIDI 2"};
    QTest::newRow("pipewire's long names: other devices")
        << jack << true
        << QStringList{bridge("Acme Super Trevalon" + at, "capture", 0, "Super Trevalon MIDI 1"),
                       bridge("Trevalon Synth" + at, "capture", 0, "Synth MIDI 1"),
                       bridge("Acme Trevalon Pro" + at, "capture", 0, "Trevalon Pro MIDI 1"),
                       bridge("Acme Trevalon" + at, "capture", 2, "Trevalon MIDI 3"),
                       bridge("Acme Trevalons" + at, "capture", 0, "Trevalons MIDI 1")}
        << QStringList{"Super Trevalon MIDI 1", "Synth MIDI 1", "Trevalon Pro MIDI 1",
                       "Trevalon MIDI 3", "Trevalons MIDI 1"};
    // PipeWire 1.x prints the client's and the port's name (the client's taken off the port's
    // start) and the direction, the client and port ids in front unless long names are off; its
    // libjack numbers a port whose name another bears already.
    QTest::newRow("pipewire 1.x") << jack << true
                                  << QStringList{"Midi-Bridge:Midi Through Port-0 (capture)",
                                                 "Midi-Bridge:Trevalon MIDI 1 (capture)",
                                                 "Midi-Bridge:Trevalon MIDI 2 (capture)"}
                                  << QStringList{"Midi Through Port-0", controlSurface, expander};
    QTest::newRow("pipewire 1.x: destinations, bootloader, old firmware, others")
        << jack << false
        << QStringList{"Midi-Bridge:Trevalon Bootloader MIDI 1 (playback)",
                       "Midi-Bridge:TVCOM MIDI 1 (playback)",
                       "Midi-Bridge:Trevalon Pro MIDI 1 (playback)",
                       "Midi-Bridge:Trevalon MIDI 1 (playback)"}
        << QStringList{"Trevalon Bootloader", "TVCOM", "Trevalon Pro MIDI 1", controlSurface};
    // A second controller's port named after its device is a second port of the controller's name.
    QTest::newRow("pipewire 1.x: long names")
        << jack << true
        << QStringList{"Midi-Bridge:[14:0] Midi Through Port-0 (capture)",
                       "Midi-Bridge:[24:0] Trevalon MIDI 1 (capture)",
                       "Midi-Bridge:[24:1] Trevalon MIDI 2 (capture)",
                       "Midi-Bridge:[28:0] Trevalon (capture)"}
        << QStringList{"Midi Through Port-0", controlSurface, expander, "2- Trevalon"};
    // A second controller's ports among the first's: told apart by their client ids.
    QTest::newRow("pipewire 1.x: long names, two controllers")
        << jack << false
        << QStringList{"Midi-Bridge:[24:0] Trevalon MIDI 1 (playback)",
                       "Midi-Bridge:[28:0] Trevalon MIDI 1 (playback)",
                       "Midi-Bridge:[28:1] Trevalon MIDI 2 (playback)",
                       "Midi-Bridge:[24:1] Trevalon MIDI 2 (playback)"}
        << QStringList{controlSurface, "Trevalon MIDI 1", "Trevalon MIDI 2", expander};
    // From 1.6.4 a colon follows the client's name; the device's ports bear the names 1.4 gave
    // them.
    QTest::newRow("pipewire 1.6")
        << jack << true << QStringList{"Midi-Bridge:Midi Through: Port-0 (capture)",
                                       "Midi-Bridge:Trevalon: MIDI 1 (capture)",
                                       "Midi-Bridge:[24:1] Trevalon: MIDI 2 (capture)",
                                       "Midi-Bridge:USB Synth: MIDI 1 (capture)",
                                       "Midi-Bridge:Ev:l Synth: MIDI 1 (capture)",
                                       "Midi-Bridge:Ev: l Synth: MIDI 1 (capture)",
                                       "Midi-Bridge:Trevalon Bootloader: (capture)"}
        << QStringList{"Midi Through Port-0", controlSurface,      expander,
                       "USB Synth MIDI 1",    "Ev:l Synth MIDI 1", "Ev: l Synth MIDI 1",
                       "Trevalon Bootloader"};
    QTest::newRow("pipewire 1.x: a name numbered by the server")
        << jack << true
        << QStringList{"Midi-Bridge:Trevalon MIDI 1 (capture)",
                       "Midi-Bridge:Trevalon MIDI 1 (capture)-57"}
        << QStringList{controlSurface, "Trevalon MIDI 1"};
    // The aliases (PipeWire 0.3 gives them always, 1.x where jack.fill-aliases is set): the
    // object path's client id tells two controllers apart, "<client>:<port>" names a port printed
    // in no form read here.
    QTest::newRow("pipewire: the bridge's alias")
        << jack << true
        << QStringList{"Midi-Bridge:a form not read|alsa:seq:default:client_24:capture_0|Trevalon:Trevalon MIDI 1",
                       "Midi-Bridge:another|alsa:seq:default:client_20:capture_0|Synth:Synth MIDI 1",
                       "Midi-Bridge:a third|alsa:seq:default:client_28:capture_1|Trevalon:Trevalon MIDI 2",
                       "Midi-Bridge:a fourth|alsa:seq:default:client_24:capture_1|Trevalon:Trevalon MIDI 2"}
        << QStringList{controlSurface, "Synth MIDI 1", "Trevalon MIDI 2", expander};
    // The forms are read on the clients that print them only.
    QTest::newRow("jack: bridges' forms on other clients")
        << jack << true
        << QStringList{"synth:Trevalon MIDI 1 (capture)",
                       "synth:Synth [20] (capture): Synth MIDI 1"}
        << QStringList{"Trevalon MIDI 1 (capture)", "Synth [20] (capture): Synth MIDI 1"};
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

namespace {
// The names the port list knows a listing's ports by ("" for those it does not list), the other
// direction listing `other`.
QStringList knownNames(int api, bool sources, const QStringList &listed,
                       const QStringList &other = {})
{
    FakeMidiBackend midi;
    ZEL_Ports ports(nullptr, &midi);
    QStringList known;
    const Listing otherListing = listing(other);
    for (const QString &agreed : MidiPortNames::agreedNames(
             MidiSystemApi(api), sources, listing(listed), nullptr, &otherListing))
        known << (agreed.isEmpty() ? QString() : ports.normalizePortName(agreed));
    return known;
}
} // namespace

// Another device's port as each system prints it among sources and among destinations, and after
// the device was plugged in again (another client id, card number, USB socket or driver count):
// one name, the one the device gives its port, as on ALSA. Two devices of one name: the second
// numbered, alike in both directions.
void tst_LinuxPorts::otherDevicesBearOneName_data()
{
    QTest::addColumn<int>("api");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("destinations");
    QTest::addColumn<QStringList>("replugged");
    QTest::addColumn<QStringList>("known");

    const int alsa = int(MidiSystemApi::Alsa);
    const int jack = int(MidiSystemApi::Jack);
    const QStringList synth{"USB Synth MIDI 1"};
    QTest::newRow("alsa") << alsa << QStringList{"USB Synth:USB Synth MIDI 1 20:0"}
                          << QStringList{"USB Synth:USB Synth MIDI 1 20:0"}
                          << QStringList{"USB Synth:USB Synth MIDI 1 28:0"} << synth;
    QTest::newRow("a2jmidid") << jack
                              << QStringList{"a2j:USB Synth [20] (capture): USB Synth MIDI 1"}
                              << QStringList{"a2j:USB Synth [20] (playback): USB Synth MIDI 1"}
                              << QStringList{"a2j:USB Synth [28] (capture): USB Synth MIDI 1"}
                              << synth;
    QTest::newRow("a2jmidid -u") << jack << QStringList{"a2j:USB Synth (capture): USB Synth MIDI 1"}
                                 << QStringList{"a2j:USB Synth (playback): USB Synth MIDI 1"}
                                 << QStringList{"a2j-01:USB Synth (capture): USB Synth MIDI 1"}
                                 << synth;
    QTest::newRow("pipewire: long names")
        << jack
        << QStringList{"Midi-Bridge:Acme USB Synth at usb-0000:00:14-0-2- full speed:(capture_0) USB Synth MIDI 1"}
        << QStringList{"Midi-Bridge:Acme USB Synth at usb-0000:00:14-0-2- full speed:(playback_0) USB Synth MIDI 1"}
        << QStringList{"Midi-Bridge:Acme USB Synth at usb-0000:00:14-0-4- full speed:(capture_0) USB Synth MIDI 1"}
        << synth;
    QTest::newRow("pipewire: card numbers")
        << jack << QStringList{"Midi-Bridge:USB Synth 1:(capture_0) USB Synth MIDI 1"}
        << QStringList{"Midi-Bridge:USB Synth 1:(playback_0) USB Synth MIDI 1"}
        << QStringList{"Midi-Bridge:USB Synth 3:(capture_0) USB Synth MIDI 1"} << synth;
    QTest::newRow("pipewire 1.x") << jack << QStringList{"Midi-Bridge:USB Synth MIDI 1 (capture)"}
                                  << QStringList{"Midi-Bridge:USB Synth MIDI 1 (playback)"}
                                  << QStringList{"Midi-Bridge-48:USB Synth MIDI 1 (capture)"}
                                  << synth;
    QTest::newRow("jackd's seq driver")
        << jack
        << QStringList{"system:midi_capture_3|alsa_pcm:USB-Synth/midi_capture_1|USB-Synth:midi/capture_1"}
        << QStringList{"system:midi_playback_2|alsa_pcm:USB-Synth/midi_playback_1|USB-Synth:midi/playback_1"}
        << QStringList{"system:midi_capture_7|alsa_pcm:USB-Synth/midi_capture_1|USB-Synth:midi/capture_1"}
        << synth;
    QTest::newRow("jackd's alsarawmidi driver")
        << jack << QStringList{"system_midi:capture_3|system:2-1 USB Synth 1 in"}
        << QStringList{"system_midi:playback_2|system:2-1 USB Synth 1 out"}
        << QStringList{"system_midi:capture_5|system:3-1 USB Synth 1 in"} << synth;
    QTest::newRow("pipewire 1.x: long names")
        << jack << QStringList{"Midi-Bridge:[20:0] USB Synth MIDI 1 (capture)"}
        << QStringList{"Midi-Bridge:[20:0] USB Synth MIDI 1 (playback)"}
        << QStringList{"Midi-Bridge:[24:0] USB Synth MIDI 1 (capture)"} << synth;
    QTest::newRow("jackd's raw driver")
        << jack << QStringList{"system:midi_capture_3|in-hw-1-0-0-USB-Synth-MIDI-1"}
        << QStringList{"system:midi_playback_2|out-hw-1-0-0-USB-Synth-MIDI-1"}
        << QStringList{"system:midi_capture_5|in-hw-2-0-0-USB-Synth-MIDI-1"} << synth;
    QTest::newRow("a2jmidid with port ids")
        << jack << QStringList{"a2j:USB Synth [20] (capture): [0] USB Synth MIDI 1"}
        << QStringList{"a2j:USB Synth [20] (playback): [0] USB Synth MIDI 1"}
        << QStringList{"a2j:USB Synth [28] (capture): [0] USB Synth MIDI 1"} << synth;
    QTest::newRow("pipewire 1.6") << jack << QStringList{"Midi-Bridge:USB Synth: MIDI 1 (capture)"}
                                  << QStringList{"Midi-Bridge:USB Synth: MIDI 1 (playback)"}
                                  << QStringList{"Midi-Bridge-48:USB Synth: MIDI 1 (capture)"}
                                  << synth;
    QTest::newRow("pipewire 1.6: long names")
        << jack << QStringList{"Midi-Bridge:[20:0] USB Synth: MIDI 1 (capture)"}
        << QStringList{"Midi-Bridge:[20:0] USB Synth: MIDI 1 (playback)"}
        << QStringList{"Midi-Bridge:[24:0] USB Synth: MIDI 1 (capture)"} << synth;
    // A name's own "-<digits>" is kept where the listing holds no port of the name without them,
    // and "-0" always: the server numbers from 1.
    QTest::newRow("pipewire: names ending in digits of their own")
        << jack
        << QStringList{"Midi-Bridge:Midi Through:(capture_0) Midi Through Port-0",
                       "Midi-Bridge:Pad:(capture_0) Pad-12", "Midi-Bridge:Drum:(capture_0) Drum",
                       "Midi-Bridge:Drum:(capture_0) Drum-0"}
        << QStringList{"Midi-Bridge:Midi Through:(playback_0) Midi Through Port-0",
                       "Midi-Bridge:Pad:(playback_0) Pad-12", "Midi-Bridge:Drum:(playback_0) Drum",
                       "Midi-Bridge:Drum:(playback_0) Drum-0"}
        << QStringList{"Midi-Bridge:Midi Through:(capture_0) Midi Through Port-0",
                       "Midi-Bridge-48:Pad:(capture_0) Pad-12", "Midi-Bridge:Drum:(capture_0) Drum",
                       "Midi-Bridge:Drum:(capture_0) Drum-0"}
        << QStringList{"Midi Through Port-0", "Pad-12", "Drum", "Drum-0"};
    QTest::newRow("alsa: two synths of one name")
        << alsa << QStringList{"USB Synth:USB Synth MIDI 1 20:0", "USB Synth:USB Synth MIDI 1 28:0"}
        << QStringList{"USB Synth:USB Synth MIDI 1 20:0", "USB Synth:USB Synth MIDI 1 28:0"}
        << QStringList{"USB Synth:USB Synth MIDI 1 24:0", "USB Synth:USB Synth MIDI 1 32:0"}
        << QStringList{"USB Synth MIDI 1", "2- USB Synth MIDI 1"};
    QTest::newRow("a2jmidid: two synths of one name")
        << jack
        << QStringList{"a2j:USB Synth [20] (capture): USB Synth MIDI 1",
                       "a2j:USB Synth [28] (capture): USB Synth MIDI 1"}
        << QStringList{"a2j:USB Synth [20] (playback): USB Synth MIDI 1",
                       "a2j:USB Synth [28] (playback): USB Synth MIDI 1"}
        << QStringList{"a2j:USB Synth [24] (capture): USB Synth MIDI 1",
                       "a2j:USB Synth [32] (capture): USB Synth MIDI 1"}
        << QStringList{"USB Synth MIDI 1", "2- USB Synth MIDI 1"};
    // Printed alike where long names are off; PipeWire's libjack numbers the second port of a
    // name, with another serial in each direction and at every replug.
    QTest::newRow("pipewire: two synths of one name, numbered by the server")
        << jack
        << QStringList{"Midi-Bridge:USB Synth:(capture_0) USB Synth MIDI 1",
                       "Midi-Bridge:USB Synth:(capture_0) USB Synth MIDI 1-57"}
        << QStringList{"Midi-Bridge:USB Synth:(playback_0) USB Synth MIDI 1",
                       "Midi-Bridge:USB Synth:(playback_0) USB Synth MIDI 1-58"}
        << QStringList{"Midi-Bridge:USB Synth:(capture_0) USB Synth MIDI 1",
                       "Midi-Bridge:USB Synth:(capture_0) USB Synth MIDI 1-93"}
        << QStringList{"USB Synth MIDI 1", "2- USB Synth MIDI 1"};
    // ALSA clients without a card (two copies of one program), through the bridge.
    QTest::newRow("pipewire: two copies of one program")
        << jack
        << QStringList{"Midi-Bridge:Arp:(capture_0) Arp port",
                       "Midi-Bridge:Arp:(capture_0) Arp port-61"}
        << QStringList{"Midi-Bridge:Arp:(playback_0) Arp port",
                       "Midi-Bridge:Arp:(playback_0) Arp port-62"}
        << QStringList{"Midi-Bridge:Arp:(capture_0) Arp port",
                       "Midi-Bridge:Arp:(capture_0) Arp port-70"}
        << QStringList{"Arp port", "2- Arp port"};
}

void tst_LinuxPorts::otherDevicesBearOneName()
{
    QFETCH(int, api);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, destinations);
    QFETCH(QStringList, replugged);
    QFETCH(QStringList, known);
    QCOMPARE(knownNames(api, true, sources, destinations), known);
    QCOMPARE(knownNames(api, false, destinations, sources), known);
    QCOMPARE(knownNames(api, true, replugged), known);
}

// A second device's port of a name is numbered alike among sources and destinations on JACK,
// whichever direction lacks a port of the name and whatever order either lists them in: the MIDI
// THRU, which opens a name's output and input, opens one device's pair. Other programs' ports come
// first, numbered in each listing's order as always (a name stored before devices bore the same
// names still names the program's port), then devices by their client id, card or socket. ALSA
// keeps the names it always had, numbered in each listing's order: stored choices rely on them.
void tst_LinuxPorts::numberedAlikeInBothDirections_data()
{
    QTest::addColumn<int>("api");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<QStringList>("destinations");
    QTest::addColumn<QStringList>("knownSources");
    QTest::addColumn<QStringList>("knownDestinations");

    const int alsa = int(MidiSystemApi::Alsa);
    const int jack = int(MidiSystemApi::Jack);
    const QString one = QStringLiteral("USB MIDI MIDI 1");
    const QString two = QStringLiteral("2- USB MIDI MIDI 1");
    QTest::newRow("a2jmidid: a device among destinations only")
        << jack << QStringList{"a2j:USB MIDI [24] (capture): USB MIDI MIDI 1"}
        << QStringList{"a2j:USB MIDI [20] (playback): USB MIDI MIDI 1",
                       "a2j:USB MIDI [24] (playback): USB MIDI MIDI 1"}
        << QStringList{two} << QStringList{one, two};
    QTest::newRow("a2jmidid: listed in other orders")
        << jack
        << QStringList{"a2j:USB MIDI [24] (capture): USB MIDI MIDI 1",
                       "a2j:USB MIDI [20] (capture): USB MIDI MIDI 1"}
        << QStringList{"a2j:USB MIDI [20] (playback): USB MIDI MIDI 1",
                       "a2j:USB MIDI [24] (playback): USB MIDI MIDI 1"}
        << QStringList{two, one} << QStringList{one, two};
    QTest::newRow("pipewire: a device among sources only")
        << jack
        << QStringList{"Midi-Bridge:USB MIDI 3:(capture_0) USB MIDI MIDI 1",
                       "Midi-Bridge:USB MIDI 1:(capture_0) USB MIDI MIDI 1"}
        << QStringList{"Midi-Bridge:USB MIDI 3:(playback_0) USB MIDI MIDI 1"}
        << QStringList{two, one} << QStringList{two};
    // PipeWire 1.x prints both synths alike; its libjack numbers the second port of a name.
    QTest::newRow("pipewire 1.x: two synths of one name, numbered by the server")
        << jack
        << QStringList{"Midi-Bridge:USB MIDI MIDI 1 (capture)",
                       "Midi-Bridge:USB MIDI MIDI 1 (capture)-61"}
        << QStringList{"Midi-Bridge:USB MIDI MIDI 1 (playback)-62",
                       "Midi-Bridge:USB MIDI MIDI 1 (playback)"}
        << QStringList{one, two} << QStringList{two, one};
    // The server's serial on a second name: another in each direction, the device without one
    // first in both.
    QTest::newRow("pipewire: two synths of one name, numbered by the server")
        << jack
        << QStringList{"Midi-Bridge:USB MIDI:(capture_0) USB MIDI MIDI 1",
                       "Midi-Bridge:USB MIDI:(capture_0) USB MIDI MIDI 1-57"}
        << QStringList{"Midi-Bridge:USB MIDI:(playback_0) USB MIDI MIDI 1-58",
                       "Midi-Bridge:USB MIDI:(playback_0) USB MIDI MIDI 1"}
        << QStringList{one, two} << QStringList{two, one};
    QTest::newRow("pipewire: three units of one name, numbered by the server")
        << jack
        << QStringList{"Midi-Bridge:USB MIDI:(capture_0) USB MIDI MIDI 1-63",
                       "Midi-Bridge:USB MIDI:(capture_0) USB MIDI MIDI 1",
                       "Midi-Bridge:USB MIDI:(capture_0) USB MIDI MIDI 1-57"}
        << QStringList{"Midi-Bridge:USB MIDI:(playback_0) USB MIDI MIDI 1-58",
                       "Midi-Bridge:USB MIDI:(playback_0) USB MIDI MIDI 1-64",
                       "Midi-Bridge:USB MIDI:(playback_0) USB MIDI MIDI 1"}
        << QStringList{"3- USB MIDI MIDI 1", one, two}
        << QStringList{two, "3- USB MIDI MIDI 1", one};
    // Two controllers: one unit's input and output are the controller's, whatever order each
    // direction lists the units in; the other unit keeps its own names in both.
    QTest::newRow("a2jmidid: two controllers listed in other orders")
        << jack
        << QStringList{"a2j:Trevalon [28] (capture): [0] Trevalon MIDI 1",
                       "a2j:Trevalon [24] (capture): [0] Trevalon MIDI 1",
                       "a2j:Trevalon [24] (capture): [1] Trevalon MIDI 2",
                       "a2j:Trevalon [28] (capture): [1] Trevalon MIDI 2"}
        << QStringList{"a2j:Trevalon [24] (playback): [0] Trevalon MIDI 1",
                       "a2j:Trevalon [28] (playback): [0] Trevalon MIDI 1",
                       "a2j:Trevalon [28] (playback): [1] Trevalon MIDI 2",
                       "a2j:Trevalon [24] (playback): [1] Trevalon MIDI 2"}
        << QStringList{"Trevalon MIDI 1", "Trevalon Control Surface", "Trevalon Expander",
                       "Trevalon MIDI 2"}
        << QStringList{"Trevalon Control Surface", "Trevalon MIDI 1", "Trevalon MIDI 2",
                       "Trevalon Expander"};
    // A unit listed in one direction only (its other port not there yet) is still the one taken:
    // the other unit's port is not taken for the controller's meanwhile.
    QTest::newRow("pipewire 1.x: two controllers, one listed in one direction only")
        << jack
        << QStringList{"Midi-Bridge:[28:0] Trevalon MIDI 1 (capture)",
                       "Midi-Bridge:[24:0] Trevalon MIDI 1 (capture)"}
        << QStringList{"Midi-Bridge:[28:0] Trevalon MIDI 1 (playback)"}
        << QStringList{"Trevalon MIDI 1", "Trevalon Control Surface"}
        << QStringList{"Trevalon MIDI 1"};
    QTest::newRow("a program's port of a device's name")
        << jack << QStringList{"a2j:Synth [20] (capture): Synth MIDI 1"}
        << QStringList{"qsynth:Synth MIDI 1", "a2j:Synth [20] (playback): Synth MIDI 1"}
        << QStringList{"2- Synth MIDI 1"} << QStringList{"Synth MIDI 1", "2- Synth MIDI 1"};
    // A program may put its input and its output on clients of different names: programs' ports
    // keep the names each listing gave them.
    QTest::newRow("two programs, one among sources only")
        << jack << QStringList{"synth-b:out"} << QStringList{"synth-a:out", "synth-b:out"}
        << QStringList{"out"} << QStringList{"out", "2- out"};
    QTest::newRow("a program's input and output on two clients")
        << jack << QStringList{"sim-out:Synth", "a2j:Synth [20] (capture): Synth"}
        << QStringList{"a2j:Synth [20] (playback): Synth", "sim-in:Synth"}
        << QStringList{"Synth", "2- Synth"} << QStringList{"2- Synth", "Synth"};
    QTest::newRow("alsa: each listing in its order")
        << alsa << QStringList{"USB MIDI:USB MIDI MIDI 1 24:0"}
        << QStringList{"USB MIDI:USB MIDI MIDI 1 20:0", "USB MIDI:USB MIDI MIDI 1 24:0"}
        << QStringList{one} << QStringList{one, two};
}

void tst_LinuxPorts::numberedAlikeInBothDirections()
{
    QFETCH(int, api);
    QFETCH(QStringList, sources);
    QFETCH(QStringList, destinations);
    QFETCH(QStringList, knownSources);
    QFETCH(QStringList, knownDestinations);
    QCOMPARE(knownNames(api, true, sources, destinations), knownSources);
    QCOMPARE(knownNames(api, false, destinations, sources), knownDestinations);
    if (api != int(MidiSystemApi::Jack))
        return;

    // The port list's scan names them alike: a name's input and output are one device's.
    FakeMidiBackend midi;
    midi.jack = true;
    midi.jackSources = listing(sources);
    midi.jackDestinations = listing(destinations);
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    const auto isDevice = [](const QString &port) {
        const QString client = MidiPortNames::clientOf(port);
        return client == QLatin1String("a2j") || client == QLatin1String("Midi-Bridge");
    };
    for (const QString &name : ports.inputMap().keys()) {
        const int output = ports.outputMap().value(name, -1);
        const int input = ports.inputMap().value(name);
        if (output < 0 || !isDevice(sources.at(input)))
            continue;
        QVERIFY(isDevice(destinations.at(output)));
        const auto device = [](const QString &port) {
            return port.section(QLatin1Char(':'), 1).section(QLatin1Char('('), 0, 0);
        };
        QCOMPARE(device(sources.at(input)), device(destinations.at(output)));
    }
}

// A choice stored in the form earlier releases gave a port on JACK is found by the port's name
// now, through the port list (on a JACK listing as the fake backend plays it): the very port that
// bore it where it is still listed, else the name it bears in the present form.
void tst_LinuxPorts::storedNamesFound_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("present");

    QTest::newRow("a2jmidid, plugged in again") << "Synth [20] (playback): Synth MIDI 1"
                                                << "Synth MIDI 1";
    QTest::newRow("a2jmidid, the second synth itself") << "Synth [28] (playback): Synth MIDI 1"
                                                       << "2- Synth MIDI 1";
    QTest::newRow("a2jmidid -u") << "Synth (playback): Synth MIDI 1"
                                 << "Synth MIDI 1";
    QTest::newRow("a2jmidid -u, the second synth") << "2- Synth (playback): Synth MIDI 1"
                                                   << "2- Synth MIDI 1";
    QTest::newRow("pipewire, card number") << "Synth 1:(playback_0) Synth MIDI 1"
                                           << "Synth MIDI 1";
    QTest::newRow("pipewire, long name")
        << "Acme Synth at usb-0000:00:14-0-2- full speed:(playback_0) Synth MIDI 1"
        << "Synth MIDI 1";
    QTest::newRow("pipewire 1.x") << "Pad MIDI 1 (playback)"
                                  << "Pad MIDI 1";
    QTest::newRow("jackd's driver, while the server runs") << "midi_playback_4"
                                                           << "Keys MIDI 1";
    QTest::newRow("a port gone, in an earlier form") << "Gone [20] (playback): Gone MIDI 1"
                                                     << "Gone MIDI 1";
    QTest::newRow("a port gone, in today's form") << "Gone MIDI 1"
                                                  << "Gone MIDI 1";
    QTest::newRow("today's form") << "Synth MIDI 1"
                                  << "Synth MIDI 1";
    QTest::newRow("another program's port") << "out"
                                            << "out";
    QTest::newRow("None") << "None"
                          << "None";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_LinuxPorts::storedNamesFound()
{
    QFETCH(QString, stored);
    QFETCH(QString, present);
    FakeMidiBackend midi;
    midi.jack = true;
    midi.jackDestinations =
        listing({"a2j:Synth [24] (playback): Synth MIDI 1",
                 "a2j:Synth [28] (playback): Synth MIDI 1", "Midi-Bridge:Pad MIDI 1 (playback)",
                 "system:midi_playback_4|alsa_pcm:Keys/midi_playback_1|Keys:midi/playback_1",
                 "synth-app:out"});
    midi.jackSources = listing({"a2j:Synth [24] (capture): Synth MIDI 1"});
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    QCOMPARE(ports.outputMap().keys(),
             QStringList({"2- Synth MIDI 1", "Keys MIDI 1", "Pad MIDI 1", "Synth MIDI 1", "out"}));
    QCOMPARE(ports.presentOutputName(stored), present);
    // Both directions of the device bear the name: the input of an earlier output's name is found.
    if (present == QLatin1String("Synth MIDI 1"))
        QCOMPARE(ports.inputPortIndex(ports.presentOutputName(stored)), 0);
}

// The windows ask for the name now of a stored choice at every output the scan announces: the
// answer comes from the scan's own listing, whatever the stored text, without listing the MIDI
// system again (each listing walks the server's ports on JACK).
void tst_LinuxPorts::storedNamesFoundWithoutAskingTheSystem()
{
    FakeMidiBackend midi;
    midi.jack = true;
    QStringList destinations;
    for (int id = 20; id < 36; ++id)
        destinations << QStringLiteral("a2j:Synth %1 [%1] (playback): Synth %1 MIDI 1").arg(id);
    destinations << "system:midi_playback_4|alsa_pcm:Keys/midi_playback_1";
    midi.jackDestinations = listing(destinations);
    midi.jackSources = listing({"a2j:Synth 20 [20] (capture): Synth 20 MIDI 1"});
    ZEL_Ports ports(nullptr, &midi);
    const QStringList stored{"None",
                             "",
                             "Synth 24 MIDI 1",
                             "Synth 31 [31] (playback): Synth 31 MIDI 1",
                             "midi_playback_4",
                             "Gone [40] (playback): Gone MIDI 1"};
    const QStringList present{"None",        "",           "Synth 24 MIDI 1", "Synth 31 MIDI 1",
                              "Keys MIDI 1", "Gone MIDI 1"};
    QStringList found;
    QObject::connect(&ports, &ZEL_Ports::signalPortUpdated, &ports,
                     [&](const QString &, uchar direction, uchar, int) {
        if (direction != ZEL_Ports::Out)
            return;
        found.clear();
        for (const QString &choice : stored)
            found << ports.presentOutputName(choice);
    });
    const int queries = midi.countQueries;
    ports.slotPollDevices();
    QCOMPARE(ports.outputMap().size(), destinations.size());
    QCOMPARE(found, present);
    // One listing of each direction for the whole scan.
    QCOMPARE(midi.countQueries - queries, 2);
}

// Old firmware without a bootloader: its first port is the controller's, "TVCOM". A second such
// unit is another device, and neither unit's other port is ever taken for it, whatever the order.
void tst_LinuxPorts::oldFirmwareUnitsStayTwo_data()
{
    QTest::addColumn<int>("api");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<PortMap>("known");

    const int alsa = int(MidiSystemApi::Alsa);
    const int jack = int(MidiSystemApi::Jack);
    QTest::newRow("alsa") << alsa
                          << QStringList{"TVCOM:TVCOM MIDI 1 24:0", "TVCOM:TVCOM MIDI 2 24:1",
                                         "TVCOM:TVCOM MIDI 1 28:0", "TVCOM:TVCOM MIDI 2 28:1"}
                          << PortMap{{"TVCOM", 0},
                                     {expander, 1},
                                     {"TVCOM MIDI 1", 2},
                                     {"TVCOM MIDI 2", 3}};
    // The unit is the first by its client id, wherever the listing holds it.
    QTest::newRow("a2jmidid") << jack
                              << QStringList{"a2j:TVCOM [28] (capture): TVCOM MIDI 1",
                                             "a2j:TVCOM [24] (capture): TVCOM MIDI 1",
                                             "a2j:TVCOM [24] (capture): TVCOM MIDI 2",
                                             "a2j:TVCOM [28] (capture): TVCOM MIDI 2"}
                              << PortMap{{"TVCOM MIDI 1", 0},
                                         {"TVCOM", 1},
                                         {expander, 2},
                                         {"TVCOM MIDI 2", 3}};
    QTest::newRow("pipewire")
        << jack
        << QStringList{"Midi-Bridge:Orvanta TVCOM at usb-1-2- full speed:(capture_0) TVCOM MIDI 1",
                       "Midi-Bridge:Orvanta TVCOM at usb-1-2- full speed:(capture_1) TVCOM MIDI 2",
                       "Midi-Bridge:Orvanta TVCOM at usb-1-3- full speed:(capture_0) TVCOM MIDI 1",
                       "Midi-Bridge:Orvanta TVCOM at usb-1-3- full speed:(capture_1) TVCOM MIDI 2"}
        << PortMap{{"TVCOM", 0}, {expander, 1}, {"TVCOM MIDI 1", 2}, {"TVCOM MIDI 2", 3}};
    // A driver that prints the card: the second unit's port 2 listed before the first's is its own.
    QTest::newRow("jackd's raw driver")
        << jack
        << QStringList{"system:midi_capture_1|in-hw-1-0-0-TVCOM-MIDI-1",
                       "system:midi_capture_2|in-hw-2-0-0-TVCOM-MIDI-1",
                       "system:midi_capture_3|in-hw-2-0-1-TVCOM-MIDI-2",
                       "system:midi_capture_4|in-hw-1-0-1-TVCOM-MIDI-2"}
        << PortMap{{"TVCOM", 0}, {"TVCOM MIDI 1", 1}, {"TVCOM MIDI 2", 2}, {expander, 3}};
    // Under the maker's driver's names (the second unit numbered as Windows numbers it).
    QTest::newRow("the maker's driver")
        << jack
        << QStringList{"a:TVCOM Port 1", "b:TVCOM Port 2", "c:2- TVCOM Port 1", "d:2- TVCOM Port 2"}
        << PortMap{
               {"TVCOM", 0}, {"TVCOM Port 2", 1}, {"2- TVCOM Port 1", 2}, {"2- TVCOM Port 2", 3}};
}

void tst_LinuxPorts::oldFirmwareUnitsStayTwo()
{
    QFETCH(int, api);
    QFETCH(QStringList, listed);
    QFETCH(PortMap, known);
    FakeMidiBackend midi;
    midi.rawInputs = MidiPortNames::agreedNames(MidiSystemApi(api), true, listing(listed));
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    QCOMPARE(ports.inputMap(), known);
    QCOMPARE(ports.inputPortIndex(QStringLiteral("TVCOM")), known.value(QStringLiteral("TVCOM")));
    int controllers = 0;
    for (const QString &name : ports.inputMap().keys())
        controllers += ControllerPorts::isController(name) ? 1 : 0;
    QCOMPARE(controllers, 1);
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

// An open the MIDI library refuses says the system's reason, without the library's function name.
// Where ALSA's sequencer refuses the connection to a device's port (its raw MIDI device is held by
// another program: jackd with raw MIDI, amidi), the text adds that another program may hold the
// device; any other reason is not about other programs. RtMidi's texts, through the fake backend.
void tst_LinuxPorts::failedOpenSaysTheReason_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("told");

    const QString held = QStringLiteral(
        "\nAnother program may hold the device: jackd with raw MIDI (-X raw), amidi, or a "
        "program using the raw MIDI device.");
    QTest::newRow("input: connection refused")
        << false << "MidiInAlsa::openPort: ALSA error making port connection."
        << "ALSA error making port connection." + held;
    QTest::newRow("output: connection refused")
        << true << "MidiOutAlsa::openPort: ALSA error making port connection."
        << "ALSA error making port connection." + held;
    QTest::newRow("the sequencer's own words")
        << false << "snd_seq_subscribe_port: Device or resource busy"
        << "snd_seq_subscribe_port: Device or resource busy" + held;
    QTest::newRow("no client left")
        << false << "MidiInAlsa::initialize: error creating ALSA sequencer client object."
        << "error creating ALSA sequencer client object.";
    QTest::newRow("no port of its own")
        << false << "MidiInAlsa::openPort: ALSA error creating input port."
        << "ALSA error creating input port.";
    QTest::newRow("no subscription")
        << true << "MidiOutAlsa::openPort: error allocating port subscription."
        << "error allocating port subscription.";
    QTest::newRow("no thread") << false << "MidiInAlsa::openPort: error starting MIDI input thread!"
                               << "error starting MIDI input thread!";
    QTest::newRow("a port number gone")
        << false << "MidiInAlsa::openPort: the 'portNumber' argument (3) is invalid."
        << "the 'portNumber' argument (3) is invalid.";
    QTest::newRow("jack") << true << "MidiOutJack::openPort: JACK error creating port"
                          << "JACK error creating port";
}

void tst_LinuxPorts::failedOpenSaysTheReason()
{
    QFETCH(bool, output);
    QFETCH(QString, error);
    QFETCH(QString, told);
    FakeMidiBackend midi;
    midi.alsa = true;
    midi.seqClients = {device(24, "Trevalon", {"Trevalon MIDI 1"})};
    midi.openError = error;
    ZEL_Ports ports(nullptr, &midi);
    ports.slotPollDevices();
    MidiDeviceManager endpoint(nullptr, 11, QStringLiteral("Trevalon"), &ports, &midi);
    QVERIFY(output ? !endpoint.openOutputPort(controlSurface, 0)
                   : !endpoint.openInputPort(controlSurface, 0));
    QCOMPARE(
        PortMessages::openFailed(output, controlSurface, endpoint.lastOpenError()),
        QStringLiteral("ERROR: MIDI %1 port \"Trevalon Control Surface\"\ncould not be opened:\n%2")
            .arg(output ? QStringLiteral("output") : QStringLiteral("input"), told));
}

QTEST_MAIN(tst_LinuxPorts)
#include "tst_linuxports.moc"

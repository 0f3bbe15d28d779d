// MIDI port names, which other programs and devices choose: the names the MIDI library lists
// (for ALSA or JACK) made into the project's rig, then scanned by the port list again and again
// as ports come and go, and looked up by name. Every port reported must be one of those listed.
// (A name need not lead back to its port: one product's two ports are told apart by the order
// they are seen in.) Each line also stands for a stored choice, found again through the port list.
//
// Input: scans separated by an empty line; each line of a scan is one port name as the library
// lists it, with JACK's aliases of the port after "|". Byte 0 chooses the library's naming (even
// ALSA, odd JACK); the ports of a scan are both inputs and outputs.
#include "device/midi/midiport.h"
#include "device/zel_ports.h"
#include "fuzz/support/fuzzsupport.h"
#include "tests/device/fakemidibackend.h"

namespace {

void requireListed(ZEL_Ports &ports, const QMap<QString, int> &map, int count, bool input)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() < 0 || it.value() >= count)
            FuzzSupport::fail("the port list holds a port that is not listed");
        const int found = input ? ports.inputPortIndex(it.key()) : ports.outputPortIndex(it.key());
        if (found < -1 || found >= count)
            FuzzSupport::fail("a name lookup gave a port that is not listed");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const MidiSystemApi api = data[0] % 2 ? MidiSystemApi::Jack : MidiSystemApi::Alsa;
    FakeMidiBackend midi;
    ZEL_Ports ports(nullptr, &midi);
    QObject::connect(&ports, &ZEL_Ports::signalPortUpdated, &ports, [&midi](QString, uchar, uchar event, int port) {
        if (event != ZEL_Ports::Disconnect && (port < 0 || port >= int(midi.inputCount())))
            FuzzSupport::fail("a port was reported at an index that is not listed");
    });

    const QString text = QString::fromUtf8(FuzzSupport::bytes(data + 1, size - 1));
    for (const QString &scan : text.split(QStringLiteral("\n\n"))) {
        QList<MidiPortNames::ListedPort> listing;
        for (const QString &line : scan.split(QLatin1Char('\n'))) {
            const QStringList parts = line.split(QLatin1Char('|'));
            listing.append({parts.first(), parts.mid(1), false});
        }
        const QStringList listed = MidiPortNames::agreedNames(api, true, listing);
        for (qsizetype i = 0; i < listed.size(); ++i) {
            if (!listed.at(i).isEmpty() && !listed.at(i).endsWith(QLatin1Char(' ') + QString::number(i)))
                FuzzSupport::fail("a listed name does not end with its index");
        }
        // An empty name stands for one of the program's own ports, which are never listed.
        midi.rawInputs = listed;
        midi.rawOutputs = listed;
        ports.slotPollDevices();
        requireListed(ports, ports.inputMap(), int(midi.inputCount()), true);
        requireListed(ports, ports.outputMap(), int(midi.outputCount()), false);
        // A line is a stored choice too (the settings store holds names of earlier releases):
        // the name it stands for now is its own or a listed port's.
        for (const MidiPortNames::ListedPort &port : std::as_const(listing)) {
            const QString stored = port.name.mid(MidiPortNames::clientOf(port.name).size() + 1);
            const QString present = ports.presentInputName(stored);
            if (present != stored && !ports.inputMap().contains(present)
                && present != MidiPortNames::presentForm(stored))
                FuzzSupport::fail("a stored name stands for a name no port bears");
        }
    }
    return 0;
}

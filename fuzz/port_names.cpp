// MIDI port names, which other programs and devices choose: the names the MIDI library lists
// (for ALSA or JACK) made into the project's rig, then scanned by the port list again and again
// as ports come and go, and looked up by name. Every port reported must be one of those listed.
// (A name need not lead back to its port: one product's two ports are told apart by the order
// they are seen in.) On ALSA a name does not hang on the other direction's listing. On JACK, a
// listing whose lines each print "capture" once (and "playback" nowhere) is also read as the
// destinations' listing of the same devices, "capture" made "playback": each port bears one name
// in both directions, the controller's second port aside ("MIDIIN2" among sources, "MIDIOUT2"
// among destinations).
//
// Input: scans separated by an empty line; each line of a scan is one port name as the library
// lists it, with JACK's aliases of the port after "|". Byte 0 chooses the library's naming (even
// ALSA, odd JACK); the ports of a scan are both inputs and outputs.
#include "device/midi/midiport.h"
#include "device/midi/portnames.h"
#include "device/zel_ports.h"
#include "fuzz/support/fuzzsupport.h"
#include "tests/device/fakemidibackend.h"

#include <algorithm>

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

// The listing as the other direction lists the same ports: each line's one "capture" made
// "playback"; empty where some line does not print "capture" exactly once, or prints "playback".
QList<MidiPortNames::ListedPort> otherDirection(const QList<MidiPortNames::ListedPort> &listing)
{
    const QLatin1String capture("capture");
    const QLatin1String playback("playback");
    QList<MidiPortNames::ListedPort> other;
    for (const MidiPortNames::ListedPort &port : listing) {
        MidiPortNames::ListedPort mirrored = port;
        int seen = port.name.count(capture);
        for (const QString &alias : port.aliases)
            seen += alias.count(capture);
        if (seen != 1 || port.name.contains(playback)
            || std::any_of(port.aliases.cbegin(), port.aliases.cend(),
                           [&](const QString &alias) { return alias.contains(playback); }))
            return {};
        mirrored.name.replace(capture, playback);
        for (QString &alias : mirrored.aliases)
            alias.replace(capture, playback);
        other.append(mirrored);
    }
    return other;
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
        const QList<MidiPortNames::ListedPort> other = otherDirection(listing);
        if (api == MidiSystemApi::Alsa) {
            if (MidiPortNames::agreedNames(api, true, listing, nullptr, &listing) != listed)
                FuzzSupport::fail("an ALSA name changed with the other direction's listing");
        } else if (!other.isEmpty()) {
            const QStringList sources =
                MidiPortNames::agreedNames(api, true, listing, nullptr, &other);
            const QStringList destinations =
                MidiPortNames::agreedNames(api, false, other, nullptr, &listing);
            for (qsizetype i = 0; i < sources.size(); ++i) {
                // A name that prints "capture" itself is another in the other direction.
                if (sources.at(i).contains(QLatin1String("capture")))
                    continue;
                QString destination = destinations.at(i);
                destination.replace(QLatin1String("MIDIOUT2 ("), QLatin1String("MIDIIN2 ("));
                if (sources.at(i) != destination)
                    FuzzSupport::fail("a port bears two names, one per direction");
            }
        }
        // An empty name stands for one of the program's own ports, which are never listed.
        midi.rawInputs = listed;
        midi.rawOutputs = listed;
        ports.slotPollDevices();
        requireListed(ports, ports.inputMap(), int(midi.inputCount()), true);
        requireListed(ports, ports.outputMap(), int(midi.outputCount()), false);
    }
    return 0;
}

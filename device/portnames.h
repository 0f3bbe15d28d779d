#pragma once

#include "device/midiapi.h"

#include <QList>
#include <QString>
#include <QStringList>

// The ports of a MIDI system under the names the port list takes them by: "<name> <index>", the
// form ZEL_Ports::normalizePortName reads.
//
// Other devices' ports keep the port's own name, as the system's own tools show it: ALSA's
// "client:port clientId:portId" gives "port", JACK's "client:port" gives "port". The controller is
// recognised by its device's name and its port's number however the system prints them, and named
// as the port list knows its ports ("Trevalon", "MIDIIN2 (Trevalon)" among sources and
// "MIDIOUT2 (Trevalon)" among destinations, "Trevalon Bootloader", "TVCOM Port 1"):
//   ALSA's sequencer     client "Trevalon", port "Trevalon MIDI 2" (or a port named after the
//                        device)
//   a2jmidid on JACK     "a2j:Trevalon [24] (capture): Trevalon MIDI 2" ("(playback)" for a
//                        destination; the client id is left out when it runs with -u)
//   jackd's MIDI driver  "system:midi_capture_3", the device in an alias:
//                        "alsa_pcm:Trevalon/midi_capture_2" (-X seq),
//                        "alsa_pcm:in-hw-1-0-1-Trevalon-MIDI-2/midi_capture_3" (-X raw)
//   PipeWire's bridge    "Midi-Bridge:Trevalon 1:(capture_1) Trevalon MIDI 2" (the device's card
//                        number after its name unless the bridge leaves it out)
// Only the first controller of a listing is the controller: a second device of the same name keeps
// its own names. A name that an earlier port of the listing bears already is numbered as Windows
// numbers a second device of one name ("2- USB Synth MIDI 1"), so that two devices stay two ports.
namespace MidiPortNames {

// One port as the MIDI system lists it.
struct ListedPort
{
    // ALSA (through RtMidi): "client:port clientId:portId"; JACK: "client:port".
    QString name;
    // JACK's aliases of the port: jackd's own MIDI driver names the device there.
    QStringList aliases;
    // One of the program's own ports: never listed.
    bool own = false;
};

// The names of one direction's listing, in its order: "<name> <index>", or an empty text for the
// program's own ports and ports without a name. `sources` is the listing of ports an input reads
// from (the controller's second port is "MIDIIN2 (...)" there, "MIDIOUT2 (...)" among
// destinations).
QStringList agreedNames(MidiSystemApi api, bool sources, const QList<ListedPort> &ports);

// One port's name in a listing of its own.
QString agreedName(MidiSystemApi api, const QString &libraryName, unsigned index, bool sources = true);

// The sequencer address at the end of an ALSA port's library name ("... 24:0"): false, with
// both numbers untouched, for a name that ends in none.
bool alsaAddress(const QString &libraryName, int *client, int *port);

// The client of a port's library name: what comes before its first colon.
QString clientOf(const QString &libraryName);

// True for the client name of the program's own virtual ports, also as JACK renames a second
// client of that name ("<name>-01").
bool isOwnVirtualClient(const QString &client);

// The name the program's MIDI clients bear where the MIDI system shows clients (ALSA's sequencer):
// the application's name ("Trevalon Advanced Editor", "Trevalon Basic Editor").
QString programClientName();

} // namespace MidiPortNames

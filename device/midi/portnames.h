#pragma once

#include "device/midi/midiapi.h"

#include <QList>
#include <QString>
#include <QStringList>

// The ports of a MIDI system under the names the port list takes them by: "<name> <index>", the
// form ZEL_Ports::normalizePortName reads.
//
// Other devices' ports bear the name the device gives its port, the same among sources and among
// destinations and after a replug or a reboot, as ALSA's own tools show it: ALSA's
// "client:port clientId:portId" gives "port"; on JACK, a bridge's port of a USB device gives the
// device's port name ("Synth MIDI 1") however the bridge prints it, and any other JACK port the
// part after its client ("client:port" gives "port"). The controller is recognised by its device's
// name and its port's number however the system prints them, and named as the port list knows its
// ports ("Trevalon", "MIDIIN2 (Trevalon)" among sources and "MIDIOUT2 (Trevalon)" among
// destinations, "Trevalon Bootloader", "TVCOM Port 1"):
//   ALSA's sequencer     client "Trevalon", port "Trevalon MIDI 2" (or a port named after the
//                        device)
//   a2jmidid on JACK     "a2j:Trevalon [24] (capture): Trevalon MIDI 2" ("(playback)" for a
//                        destination; the client id is left out when it runs with -u)
//   jackd's MIDI driver  "system:midi_capture_3", the device in an alias:
//                        "alsa_pcm:Trevalon/midi_capture_2" (-X seq),
//                        "in-hw-1-0-1-Trevalon-MIDI-2" (-X raw)
//   PipeWire's bridge    0.3: "Midi-Bridge:<card>:(capture_1) Trevalon MIDI 2", <card> the card's
//                        long name ("<maker> Trevalon at usb-0000:00:14-0-2- full speed"), or
//                        "Trevalon 1" or "Trevalon" where the bridge does not use it; newer:
//                        "Midi-Bridge:Trevalon MIDI 2 (capture)"; its alias "Trevalon:Trevalon MIDI
//                        2"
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
// `earlier`, when given, gets the name each port bore in earlier releases of the program where it
// bears another now (JACK's bridges and jackd's driver: the part after the client), else an empty
// text: stored choices in that form are still found.
QStringList agreedNames(MidiSystemApi api, bool sources, const QList<ListedPort> &ports,
                        QStringList *earlier = nullptr);

// One port's name in a listing of its own.
QString agreedName(MidiSystemApi api, const QString &libraryName, unsigned index, bool sources = true);

// A port name as earlier releases stored it for a bridge's port on JACK (a2jmidid's
// "Synth [20] (playback): Synth MIDI 1", PipeWire 0.3's "Synth 1:(playback_0) Synth MIDI 1") to the
// name such a port bears now ("Synth MIDI 1"); any other name unchanged.
QString presentForm(const QString &name);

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

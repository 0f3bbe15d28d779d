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
// "client:port clientId:portId" gives "port"; on JACK, a bridge's or a driver's port of a USB
// device gives the device's port name ("Synth MIDI 1") however it is printed, and any other JACK
// port the part after its client ("client:port" gives "port"). The controller is recognised by its
// device's name and its port's number however the system prints them, and named as the port list
// knows its ports ("Trevalon", "MIDIIN2 (Trevalon)" among sources and "MIDIOUT2 (Trevalon)" among
// destinations, "Trevalon Bootloader", "TVCOM Port 1"):
//   ALSA's sequencer     client "Trevalon", port "Trevalon MIDI 2" (or a port named after the
//                        device)
//   a2jmidid on JACK     "a2j:Trevalon [24] (capture): [1] Trevalon MIDI 2" ("(playback)" for a
//                        destination; releases before 2019 print no port id, "[1] ", and -u
//                        leaves out both ids)
//   jackd's MIDI drivers "system:midi_capture_3" or "system_midi:capture_3", the device in an
//                        alias: "alsa_pcm:Trevalon/midi_capture_2" (-X seq),
//                        "in-hw-1-0-1-Trevalon-MIDI-2" (-X raw), "system:2-1 Trevalon 2 in"
//                        (-X alsarawmidi)
//   PipeWire's bridge    0.3: "Midi-Bridge:<card>:(capture_1) Trevalon MIDI 2", <card> the card's
//                        long name ("<maker> Trevalon at usb-0000:00:14-0-2- full speed", cut
//                        where the kernel cuts it), or "Trevalon 1" or "Trevalon" where the bridge
//                        does not use it; 1.x: "Midi-Bridge:Trevalon MIDI 2 (capture)" (from
//                        1.6.4 "Trevalon: MIDI 2"), or "Midi-Bridge:[24:1] Trevalon MIDI 2
//                        (capture)"; a second port of a name taken "-<serial>"; its aliases
//                        "Trevalon:Trevalon MIDI 2" and "alsa:seq:default:client_24:capture_1"
// One unit is the controller, the same in both directions where its names tell units apart: a
// second device of the same name keeps its own names. Two ports of one name are numbered as
// Windows numbers a second device of one name ("2- USB Synth MIDI 1"), so that two devices stay
// two ports.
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
// bears another now (JACK's bridges and jackd's drivers: the part after the client), else an empty
// text: stored choices in that form are still found.
// A second port of a name is numbered. On ALSA by its place in the listing, as the port list always
// has. On JACK the controller's port first and other programs' ports next, in the listing's order
// as always; then the ports of devices (behind a bridge or a driver), ranked alike in both
// directions from this listing and `otherDirection` (the other direction's listing, where there
// is one), so that a name is one device's among sources and among destinations: after as many
// ports as either direction gives the controller and programs, by what tells devices apart (ALSA's
// client id, the card's number or USB socket), whatever order either listing holds them in.
QStringList agreedNames(MidiSystemApi api, bool sources, const QList<ListedPort> &ports,
                        QStringList *earlier = nullptr,
                        const QList<ListedPort> *otherDirection = nullptr);

// Whether the aliases of a JACK port (its full name) name the device behind it: ports of PipeWire's
// bridge and of jackd's own MIDI drivers. Other ports' aliases are not read.
bool aliasesNameDevice(const QString &jackName);

// One port's name in a listing of its own.
QString agreedName(MidiSystemApi api, const QString &libraryName, unsigned index, bool sources = true);

// A port name as earlier releases stored it for a bridge's port on JACK (a2jmidid's
// "Synth [20] (playback): Synth MIDI 1", PipeWire 0.3's "Synth 1:(playback_0) Synth MIDI 1") to the
// name such a port bears now ("Synth MIDI 1"), a second device's count kept ("2- "); any other name
// unchanged.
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

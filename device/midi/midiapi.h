#pragma once

#include <QString>

// Which MIDI backend every RtMidi client of the program uses. Chosen once per process:
// TREVALON_MIDI_API ("alsa" or "jack") forces one; otherwise ALSA when its sequencer
// works (Linux desktops) and JACK when it does not.
enum class MidiSystemApi { Alsa, Jack };

namespace MidiApiChooser {

// The API in use; decided on first call and kept for the process.
MidiSystemApi current();

// The decision itself, separated so tests can run it with any environment value.
// `forced` is the value of TREVALON_MIDI_API (empty when unset); `alsaWorks` probes ALSA.
// `message` receives the text logged for an unknown value or a failed forced ALSA.
MidiSystemApi choose(const QString &forced, bool (*alsaWorks)(QString *error), QString *message);

// True when an ALSA sequencer client can be created on this machine.
bool probeAlsa(QString *error);

QString apiName(MidiSystemApi api);

} // namespace MidiApiChooser

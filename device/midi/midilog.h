#pragma once

#include <QDebug>
#include <QLoggingCategory>

// The MIDI systems' layer (device/midi/: the ports, JACK, ALSA's SysEx watch) writes its lines in a
// category of its own, "trevalon.midi", so that they can be read with or without the controller's.
Q_DECLARE_LOGGING_CATEGORY(lcMidi)

// Its debug lines are written as one text: no quotes, no added blanks.
#define midiDebug() qCDebug(lcMidi).noquote().nospace()

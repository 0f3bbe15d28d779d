/*
 * Holds the one definition of the log category its header declares.
 */
#include "device/midi/midilog.h"

Q_LOGGING_CATEGORY(lcMidi, "trevalon.midi")

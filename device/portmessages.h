#pragma once

#include <QString>

// What the windows tell the user about MIDI ports.
namespace PortMessages {

// A port that did not open. Neither of the MIDI systems the programs run on (ALSA's sequencer,
// JACK) lets one program hold a port alone, so the text gives the system's reason on a line of its
// own (`reason`, or that the port is not there when it is empty), never that another program uses
// the port. Reasons are short enough for the programs' message dialog.
QString openFailed(bool output, const QString &portName, const QString &reason);

} // namespace PortMessages

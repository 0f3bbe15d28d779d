#pragma once

#include <QString>

// What the windows tell the user about MIDI ports.
namespace PortMessages {

// A port that did not open. On JACK, whose ports are never held by one program alone, the text
// gives JACK's reason on a line of its own (`reason`, or that the port is not there when it is
// empty); elsewhere it says that another program holds the port, the usual cause where ports are
// held alone. Reasons are short enough for the programs' message dialog.
QString openFailed(bool output, const QString &portName, const QString &reason);

} // namespace PortMessages

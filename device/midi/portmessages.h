#pragma once

#include <QString>

// What the windows tell the user about MIDI ports.
namespace PortMessages {

// A port that did not open: the system's reason on a line of its own (`reason`, or that the port
// is not there when it is empty). Ports themselves are shared on ALSA's sequencer and on JACK, but
// a USB device's sequencer port opens the kernel's raw MIDI device when it is subscribed, and that
// device takes one reader (and one writer) only: where the sequencer refuses the connection, the
// text adds that another program may hold the device. Reasons are short enough for the programs'
// message dialog.
QString openFailed(bool output, const QString &portName, const QString &reason);

// Whether `reason` is the MIDI system refusing a connection to a device, as it does when another
// program holds the device.
bool deviceMayBeHeld(const QString &reason);

} // namespace PortMessages

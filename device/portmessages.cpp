#include "device/portmessages.h"

#include "device/midiapi.h"

namespace PortMessages {

QString openFailed(bool output, const QString &portName, const QString &reason)
{
    if (MidiApiChooser::current() == MidiSystemApi::Jack) {
        const QString why = reason.isEmpty() ? QStringLiteral("the port is not there") : reason;
        return output ? QStringLiteral("ERROR: MIDI output port \"%1\"\ncould not be opened:\n%2").arg(portName, why)
                      : QStringLiteral("ERROR: MIDI input port \"%1\"\ncould not be opened:\n%2").arg(portName, why);
    }
    return output ? QStringLiteral("ERROR: MIDI output port \"%1\"\nis currently being used by another program or process!").arg(portName)
                  : QStringLiteral("ERROR: MIDI input port \"%1\"\nis currently being used by another program or process!").arg(portName);
}

} // namespace PortMessages

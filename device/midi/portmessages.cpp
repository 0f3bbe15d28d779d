#include "device/midi/portmessages.h"

#include <QRegularExpression>

namespace PortMessages {

bool deviceMayBeHeld(const QString &reason)
{
    // RtMidi's ALSA input and output say this when the subscription fails; the sequencer's own
    // reason for a held device is EBUSY ("Device or resource busy").
    return reason.contains(QLatin1String("error making port connection"))
           || reason.contains(QLatin1String("Device or resource busy"));
}

QString openFailed(bool output, const QString &portName, const QString &reason)
{
    // The MIDI library puts the function that failed before its text
    // ("MidiInAlsa::openPort: ALSA error making port connection."): the user gets the text.
    static const QRegularExpression where(QStringLiteral("^\\w+::\\w+: "));
    QString why = reason.trimmed();
    why.remove(where);
    if (why.isEmpty())
        why = QStringLiteral("the port is not there");
    if (deviceMayBeHeld(why))
        why +=
            QStringLiteral("\nAnother program may hold the device: jackd with raw MIDI (-X raw), "
                           "amidi, or a program using the raw MIDI device.");
    return output ? QStringLiteral("ERROR: MIDI output port \"%1\"\ncould not be opened:\n%2").arg(portName, why)
                  : QStringLiteral("ERROR: MIDI input port \"%1\"\ncould not be opened:\n%2").arg(portName, why);
}

} // namespace PortMessages

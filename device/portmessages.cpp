#include "device/portmessages.h"

#include <QRegularExpression>

namespace PortMessages {

QString openFailed(bool output, const QString &portName, const QString &reason)
{
    // The MIDI library puts the function that failed before its text
    // ("MidiInAlsa::openPort: ALSA error making port connection."): the user gets the text.
    static const QRegularExpression where(QStringLiteral("^\\w+::\\w+: "));
    QString why = reason.trimmed();
    why.remove(where);
    if (why.isEmpty())
        why = QStringLiteral("the port is not there");
    return output ? QStringLiteral("ERROR: MIDI output port \"%1\"\ncould not be opened:\n%2").arg(portName, why)
                  : QStringLiteral("ERROR: MIDI input port \"%1\"\ncould not be opened:\n%2").arg(portName, why);
}

} // namespace PortMessages

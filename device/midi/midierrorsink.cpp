/*
 * Sorts each library report, under one mutex, into a failure of the current call or a log note.
 */
#include "device/midi/midierrorsink.h"

#include "device/midi/midilog.h"

#include <RtMidi.h>

#include <QMutexLocker>

void MidiErrorSink::begin(bool sending)
{
    QMutexLocker lock(&m_mutex);
    m_sending = sending;
    // m_lastNote is kept, so a note repeated back to back over several calls is logged once.
    m_error.clear();
}

void MidiErrorSink::report(int libraryType, const QString &text)
{
    const QString message = text.trimmed();
    QMutexLocker lock(&m_mutex);
    const bool warning = libraryType == RtMidiError::WARNING;
    const bool note = libraryType == RtMidiError::DEBUG_WARNING
                      || (warning && (!m_sending || message.contains(QLatin1String("incomplete message"))));
    if (!note) {
        // The first failure since begin() is the one kept; later ones are dropped.
        if (m_error.isEmpty())
            m_error = message;
        return;
    }
    if (message != m_lastNote)
        midiDebug() << "MIDI library: " << message;
    m_lastNote = message;
}

bool MidiErrorSink::failed(QString *error) const
{
    QMutexLocker lock(&m_mutex);
    if (m_error.isEmpty())
        return false;
    if (error)
        *error = m_error;
    return true;
}

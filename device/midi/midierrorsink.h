#pragma once

#include <QMutex>
#include <QString>

// What the MIDI library reports through its error callback, so that no library error becomes an
// exception and every warning reaches the log instead of stderr; and whether the call it came
// from failed.
//
// The library reports a send that its ALSA output could not hand to the sequencer (the message
// could not be encoded, or the sequencer refused it: its pool is full behind a slow interface or a
// reader that does not keep up) as a warning, not as an error: during a send such a warning fails
// the send. Its only other warning there, that a message is incomplete, leaves the bytes with the
// library's encoder until the rest of the message follows (a SysEx message sent in pieces), and
// fails nothing. Outside a send, warnings are notes.
class MidiErrorSink
{
public:
    // A call into the library begins; `sending` when it hands the system a message.
    void begin(bool sending);
    // One report of the library's error callback: RtMidi's error type, as its number, and text.
    void report(int libraryType, const QString &text);
    // True, with the library's text in `error`, when a report since begin() failed the call.
    bool failed(QString *error) const;

private:
    mutable QMutex m_mutex;
    bool m_sending = false;
    QString m_error;
    QString m_lastNote;
};

#pragma once

#include "device/midiport.h"

#include <QByteArray>
#include <QList>
#include <QMutex>

// Collects what an input port receives on the MIDI library's thread, for tests to read.
class MidiCapture
{
public:
    static void callback(double, std::vector<unsigned char> *message, void *user);

    QList<QByteArray> messages() const;
    QByteArray stream() const;
    int count() const;
    void clear();

private:
    mutable QMutex m_mutex;
    QList<QByteArray> m_messages;
};

namespace MidiTestPorts {
// Index of the first port whose agreed name is "<name> <index>", or -1 (the list is read
// again on every call: indexes shift as clients come and go).
int findInput(MidiInPort &port, const QString &name);
int findOutput(MidiOutPort &port, const QString &name);
// Waits at most `timeoutMs` for the ports named `inName` and `outName` to appear, then opens
// `in` on the first with `capture` collecting what arrives and `out` on the second.
bool openPair(MidiInPort &in, const QString &inName, MidiOutPort &out, const QString &outName,
              MidiCapture *capture, int timeoutMs = 5000);
} // namespace MidiTestPorts

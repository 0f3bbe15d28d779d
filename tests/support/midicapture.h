#pragma once

#include "device/midi/midiport.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <memory>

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
// Waits at most `timeoutMs` for the port named `name` to appear, opens `in` on it with `capture`
// (if any) collecting what arrives, and lets the new connection settle; false with the reason
// in `error` (if given).
bool openInput(MidiInPort &in, const QString &name, MidiCapture *capture, QString *error = nullptr,
               int timeoutMs = 5000);
// The same for an output: `out` opened on the port named `name`.
bool openOutput(MidiOutPort &out, const QString &name, QString *error = nullptr, int timeoutMs = 5000);
// Waits at most `timeoutMs` for the ports named `inName` and `outName` to appear, then opens
// `in` on the first with `capture` collecting what arrives and `out` on the second.
bool openPair(MidiInPort &in, const QString &inName, MidiOutPort &out, const QString &outName,
              MidiCapture *capture, int timeoutMs = 5000);
// A new connection carries MIDI from the server's next graph change on: lets a few periods pass,
// so a message sent at once does not go into a port nobody is connected to yet.
void settleNewConnection();
} // namespace MidiTestPorts

// One port of the test's own, seen by a program as an output (the test reads what arrives in
// `capture`) or as an input (the test sends), or a writer connected to a port another client
// offers.
struct TestPort
{
    std::unique_ptr<MidiInPort> reader;
    std::unique_ptr<MidiOutPort> writer;
    MidiCapture capture;

    // Opens a virtual port `name`: a reader when `readable`, a writer when `writable`; false with
    // the reason in `error` (if given).
    bool open(const QString &name, bool readable, bool writable, QString *error = nullptr);
    // Waits at most `timeoutMs` for another client's port `name` and opens the writer on it;
    // false with the reason in `error`.
    bool writeTo(const QString &name, QString *error, int timeoutMs = 5000);
    bool send(const QByteArray &bytes);
};

#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <memory>

// Another program on the machine: a JACK client of its own that lists ports by the names JACK
// gives them and connects to them, with none of this project's MIDI layer in between. A MIDI
// library error is logged; the call then does nothing.
class OtherProgram
{
public:
    OtherProgram();
    ~OtherProgram();
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    QStringList sources();
    QStringList sinks();
    void listenTo(int source);
    // Closes the connection listenTo made, so that the program can listen to another source (or
    // to the same one once it is back).
    void stopListening();
    void writeTo(int sink);
    void send(const QByteArray &bytes);
    // Everything read since the start (or the last clearReceived), as one byte stream.
    QByteArray received() const;
    // The same, one entry per message as the MIDI library handed it over: on JACK one per event.
    QList<QByteArray> messages() const;
    void clearReceived();

    // The position of the one name in `names` that matches `pattern`; -1 when none or several do.
    static int onlyMatch(const QStringList &names, const QRegularExpression &pattern);

private:
    struct Clients;
    std::unique_ptr<Clients> m_clients;
};

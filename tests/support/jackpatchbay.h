#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

typedef struct _jack_client jack_client_t;

// A patchbay of the test's own, as a user's connects ports: one libjack client, opened once and
// kept, and activated only to count the server's periods, that lists MIDI ports by JACK's full names and connects them by name.
// Unlike an RtMidi client, which opens a port by its index in a list, it is not misled when
// another client's ports come and go between the listing and the connection.
//
// Open it before anything makes clients come and go, and let it go only after: libjack frees
// every client of a process when one of its opens is refused, and its jack_client_close can wait
// for ever when another client comes or goes at that moment. Once the server has sent its
// shutdown notice the client is never called again, as the program treats its own: it is left
// to libjack, which frees it when the process next tries to reach a server.
class JackPatchbay
{
public:
    JackPatchbay() = default;
    ~JackPatchbay();
    JackPatchbay(const JackPatchbay &) = delete;
    JackPatchbay &operator=(const JackPatchbay &) = delete;

    // False, with libjack's status in `error`, when no server takes the client.
    bool open(QString *error);
    // The MIDI ports whose full names match the extended regular expression `pattern`: outputs
    // (sources) or inputs (destinations).
    QStringList ports(const QString &pattern, bool outputs) const;
    // The full names of the ports `port` is connected to.
    QStringList connections(const QString &port) const;
    // Connects `source` to `destination`; true when they are connected (already or now).
    bool connect(const QString &source, const QString &destination, QString *error);
    // The periods the server runs in the next `ms` milliseconds: none when it has stalled.
    unsigned long periodsIn(int ms) const;
    // The server the client was on has sent its shutdown notice: the client is gone.
    bool serverEnded() const { return m_serverEnded.load(); }

private:
    static int process(unsigned, void *self);
    // The client, while it may be called.
    jack_client_t *client() const { return m_serverEnded.load() ? nullptr : m_client; }

    jack_client_t *m_client = nullptr;
    std::atomic<unsigned long> m_periods{0};
    std::atomic<bool> m_serverEnded{false};
};

#pragma once

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>

// Another program on the machine: one JACK client of its own, on libjack with none of this
// project's MIDI layer in between, that lists ports by the names JACK gives them, connects to
// them, and offers two ports of its own that programs can connect to as well: "sink" (what
// arrives there is received()) and "source" (what send() hands over leaves there).
//
// The client is opened once with both ports and kept: stopping to listen or writing elsewhere
// only disconnects, and it leaves the server as a whole at destruction (deactivated, then
// closed). libjack walks a client's port list without a lock at every latency notification, so
// a port unregistered while the client is active can be freed under that walk.
//
// Where no JACK server takes the client, each call logs why and does nothing.
class OtherProgram
{
public:
    explicit OtherProgram(const QString &clientName = QStringLiteral("other-program"));
    // With other names for "source" and "sink" (jackd's MIDI driver's "midi_capture_1", say).
    OtherProgram(const QString &clientName, const QString &sourceName, const QString &sinkName);
    ~OtherProgram();
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    // Every JACK MIDI port that gives MIDI out (sources) or takes it in (sinks), this client's
    // own among them, as "client:port" in the server's order.
    QStringList sources();
    QStringList sinks();
    // Connects sources()[source] to this client's "sink" (instead of the source listened to
    // before) and returns once a message sent from there can arrive: JACK shows the connection
    // and this client's process callback has begun two periods since.
    void listenTo(int source);
    // Ends the connection listenTo made, so that the program can listen to another source (or
    // to the same one once it is back).
    void stopListening();
    // Connects this client's "source" to sinks()[sink] (instead of the sink written to before)
    // and returns once what send() hands over reaches it, as listenTo does.
    void writeTo(int sink);
    // Hands `bytes` to the next period as one JACK event.
    void send(const QByteArray &bytes);
    // Everything read since the start (or the last clearReceived), as one byte stream.
    QByteArray received() const;
    // The same, one entry per JACK event.
    QList<QByteArray> messages() const;
    // When each of those events was due: its frame (the server's count since it started), its
    // frame within its period, and the length of its period in microseconds.
    struct Arrival
    {
        quint32 frame = 0;
        quint32 offset = 0;
        qint64 periodUs = 0;
    };
    QList<Arrival> arrivals() const;
    // This client's periods as its process thread met them: the frame each starts at, its length,
    // the moment the thread was woken for it on the steady clock, in microseconds, the moment
    // the server says the period began (jack_get_cycle_times, by the server's own clock, brought
    // onto the steady clock; 0 where it does not say), and the start the server measured for it
    // (jack_frames_since_cycle_start: on jackd its driver's wakeup, never after this thread's;
    // whole frames, so never before it either). The last 4,096 are kept, whatever clearReceived()
    // clears.
    struct Wake
    {
        quint32 firstFrame = 0;
        quint32 frames = 0;
        qint64 wokeUs = 0;
        qint64 serverUs = 0;
        qint64 startedUs = 0;
    };
    QList<Wake> wakes() const;
    // Asks the server for another period, as a user's patchbay does (jack_set_buffer_size); true
    // once this client's periods have that many frames.
    bool setPeriod(unsigned frames);
    // How many times the server told this client that it ran late and skipped (an XRun), since
    // the client opened.
    unsigned xruns() const;
    // When the last of them came, on the steady clock in microseconds; 0 before the first.
    qint64 lastXrunUs() const;
    // The system's id of the thread that runs this client's periods (Linux's thread id, as
    // /proc/self/task/ names it); 0 before its first period.
    qint64 processThread() const;
    void clearReceived();

    // How many connections the port named `port` ("client:port") has, as a patchbay sees them;
    // -1 when there is no such port.
    int connections(const QString &port) const;

    // Gives "source" and "sink" an alias each, as jackd's own MIDI driver names the device behind
    // its ports; false when JACK refuses one.
    bool setAliases(const QString &sourceAlias, const QString &sinkAlias);
    // Takes these aliases off "source" and "sink": an alias set after them keeps its slot, the
    // second; false when JACK refuses one.
    bool unsetAliases(const QString &sourceAlias, const QString &sinkAlias);
    // Takes every alias off "source" and "sink".
    void clearAliases();

    // The position of the one name in `names` that matches `pattern`; -1 when none or several do.
    static int onlyMatch(const QStringList &names, const QRegularExpression &pattern);

private:
    void connectTo(int index, bool ownIsSource);
    struct Client;
    std::unique_ptr<Client> m_client;
};

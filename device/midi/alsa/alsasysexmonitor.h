#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// libasound's types, named here without its headers.
struct snd_seq_event;
struct snd_midi_event;
struct _snd_seq;

namespace AlsaSysEx {

// What RtMidi's ALSA input holds of a SysEx message after one more event of its port, `held`
// bytes before it. Its thread decodes each event to MIDI bytes (`bytes`, `size`; none for an event
// that decodes to nothing) and joins SysEx pieces while none has ended in F7; the first event of
// any other kind, or a piece ending in F7, ends the message, and it hands over what it joined.
std::size_t heldAfter(std::size_t held, bool sysEx, const unsigned char *bytes, std::size_t size);

} // namespace AlsaSysEx

// The bytes RtMidi's ALSA input holds of each watched source's SysEx message, counted from the same
// events as its thread reads them: each event is decoded as the library decodes it (libasound's
// decoder, without running status) and put through AlsaSysEx::heldAfter. The program's ports take
// timing and sensing messages, so every event that decodes to bytes counts. Not thread-safe: the
// monitor feeds it under its lock; the counts themselves are read at any time.
class AlsaSysExCounts
{
public:
    struct Source
    {
        std::atomic<std::size_t> held{0};
        int users = 0;
    };

    AlsaSysExCounts();
    ~AlsaSysExCounts();
    AlsaSysExCounts(const AlsaSysExCounts &) = delete;
    AlsaSysExCounts &operator=(const AlsaSysExCounts &) = delete;

    using Address = std::pair<int, int>;

    // The count of the source at client:port, made at 0 for its first user.
    std::shared_ptr<Source> add(int client, int port);
    // One user fewer; true when that was its last, and the source is no longer counted.
    bool remove(int client, int port);

    // The count of a port of the program's own that other programs write to (a virtual input):
    // RtMidi joins what every sender sends there into one message, whoever sent it, so the
    // events of all of the port's senders make one count.
    std::shared_ptr<Source> addDestination(int client, int port);
    // The destination is no longer counted; the senders it was fed by, which feed it no more.
    std::vector<Address> removeDestination(int client, int port);
    // From now on the events of `sender` count for the destination too (or no longer); true when
    // that changed anything.
    bool forward(Address sender, Address destination, bool on);
    // Who feeds a destination now; which destinations a sender feeds.
    std::vector<Address> sendersOf(Address destination) const;
    std::vector<Address> destinationsOf(Address sender) const;
    bool isDestination(Address destination) const { return m_destinations.count(destination) > 0; }
    bool hasDestinations() const { return !m_destinations.empty(); }

    // Counts one event for its source and the destinations it feeds; events of sources not
    // counted are passed over.
    void feed(const snd_seq_event &event);
    // Every count to 0: events were lost, and what they held is not known.
    void resetAll();

private:
    std::map<Address, std::shared_ptr<Source>> m_sources;
    std::map<Address, std::shared_ptr<Source>> m_destinations;
    // Each sender's destinations.
    std::map<Address, std::vector<Address>> m_forwards;
    snd_midi_event *m_decoder = nullptr;
    std::vector<unsigned char> m_buffer;
};

// The sources the watch's port is subscribed to, and how many counts read each: a device's port
// read for an input port of the program and writing to the program's own port as well is one
// subscription, ended when neither reads it any more. It follows what the sequencer announces of
// who writes to the program's own ports (AlsaSysExCounts::addDestination): a subscription to one
// adds its sender, an unsubscription or the sender's port leaving takes it off. The subscriptions
// themselves go through `link` (the sequencer's result). Not thread-safe: the monitor uses it
// under its lock.
class AlsaSysExLinks
{
public:
    using Address = AlsaSysExCounts::Address;
    using Link = std::function<int(Address source, bool subscribed)>;

    AlsaSysExLinks(AlsaSysExCounts &counts, Link link);

    // The watch's own client: what its clients send is the program's, never read.
    void setOwnClient(int client) { m_ownClient = client; }

    // One count more reads `source` (its subscription made for the first); the sequencer's error
    // (below 0) where it cannot be subscribed, and nothing changed.
    int acquire(Address source);
    // One count fewer reads it (unsubscribed after the last).
    void release(Address source);
    // How many counts read it.
    int users(Address source) const;

    // The sender writes to the destination from now on (or no longer), its events counted for it.
    void follow(Address sender, Address destination, bool on);
    // One event the sequencer announced (from its client 0): subscriptions to and from ports,
    // ports leaving. Other events change nothing.
    void announced(const snd_seq_event &event);

private:
    AlsaSysExCounts &m_counts;
    Link m_link;
    int m_ownClient = -1;
    std::map<Address, int> m_users;
};

// A sequencer client of the program's own, with one port that reads what the sources of the
// program's ALSA input ports send, so that the SysEx bytes RtMidi's input thread holds (a message
// without end grows there, out of the program's reach) are known. One is shared by every ALSA
// input port of the process: it starts with the first watch and ends with the last, its reader
// thread woken and joined.
class AlsaSysExMonitor : public std::enable_shared_from_this<AlsaSysExMonitor>
{
public:
    using Address = AlsaSysExCounts::Address;

    // While it lives, the monitor reads one source for one input port, or what every sender
    // writes to one of the program's own ports.
    class Watch
    {
    public:
        Watch(std::shared_ptr<AlsaSysExMonitor> monitor,
              std::shared_ptr<AlsaSysExCounts::Source> source, int client, int port,
              bool destination = false);
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

        // The bytes held of the source's message now (0 when none is under way).
        std::size_t held() const;
        // The source's message starts over: its port was opened again.
        void reset();
        // For a port of the program's own: the ports that write to it now.
        std::vector<Address> senders() const;

    private:
        std::shared_ptr<AlsaSysExMonitor> m_monitor;
        std::shared_ptr<AlsaSysExCounts::Source> m_source;
        int m_client;
        int m_port;
        bool m_destination;
    };

    // A watch on the source at client:port through the process's monitor, which starts now if
    // none runs. Null where the monitor cannot be had (no sequencer: told once per process) or
    // the sequencer refuses the subscription (told); the port then works as before.
    static std::unique_ptr<Watch> watch(int client, int port);

    // A watch on the program's own input port named `portName` (a virtual port other programs
    // write to), found in the sequencer among this process's clients: its senders are read as
    // they connect and disconnect (the sequencer announces it). `reconnect` are senders to connect
    // to the port first (those of the port it replaces). Null as for watch().
    static std::unique_ptr<Watch> watchOwnInput(const QString &portName,
                                                const std::vector<Address> &reconnect = {});

    // A monitor of its own; null, with the sequencer's reason in `error`, where none can start.
    static std::shared_ptr<AlsaSysExMonitor> start(QString *error);

    ~AlsaSysExMonitor();
    AlsaSysExMonitor(const AlsaSysExMonitor &) = delete;
    AlsaSysExMonitor &operator=(const AlsaSysExMonitor &) = delete;

    // The monitor's own sequencer address.
    int clientId() const { return m_clientId; }
    int portId() const { return m_portId; }

private:
    AlsaSysExMonitor() = default;

    // The process's monitor, started now if none runs; null (told once) where none can start.
    static std::shared_ptr<AlsaSysExMonitor> shared();

    std::shared_ptr<AlsaSysExCounts::Source> subscribe(int client, int port, QString *error);
    void unsubscribe(int client, int port);
    std::shared_ptr<AlsaSysExCounts::Source> subscribeOwn(const QString &portName,
                                                          const std::vector<Address> &reconnect,
                                                          Address *found, QString *error);
    void unsubscribeOwn(int client, int port);
    std::vector<Address> sendersOf(Address destination);
    // Subscribes (or unsubscribes) the watch's port to the source `client:port`; the sequencer's
    // result.
    int link(int client, int port, bool subscribed);
    void reset(AlsaSysExCounts::Source &source);
    void run();
    // Counts what the sequencer has for the monitor; false once it can read no more.
    bool drain();

    std::mutex m_mutex; // the sequencer handle and the counts
    _snd_seq *m_seq = nullptr;
    int m_clientId = -1;
    int m_portId = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    AlsaSysExCounts m_counts;
    // The sources the watch's port is subscribed to; under the lock.
    AlsaSysExLinks m_links{m_counts, [this](Address source, bool subscribed) {
                               return link(source.first, source.second, subscribed);
                           }};
    // The watch's port reads the sequencer's announcements while a port of the program's own is
    // watched.
    bool m_announced = false;
    std::thread m_reader;
};

/*
 * Counts, alongside RtMidi's ALSA input, how many bytes of an unfinished SysEx message are held
 * for a watched port. A Watch takes the shared monitor, which subscribes its own sequencer port to
 * the source; a reader thread polls the sequencer, drains its events and feeds them to the counts.
 * Sources are counted by their address, while a port of the program's own is counted by the
 * senders forwarded to it, kept up to date from the sequencer's announcements. The subscriptions
 * are shared through a tally of users per source. One mutex guards the sequencer handle, the
 * tables and all writes to the counts once the reader runs, while reading a count takes no lock.
 * The reader starts last and is joined before the descriptors and the sequencer are closed.
 */
#include "device/midi/alsa/alsasysexmonitor.h"

#include "device/midi/midilog.h"
#include "device/midi/portnames.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace AlsaSysEx {

// Pieces add up until the message ends: with 256 held, a 256-byte piece without F7 at its end
// gives 512, and a following 10-byte piece ending in F7 gives 0. A note in between gives 0 as
// well, since it ends the message too.
std::size_t heldAfter(std::size_t held, bool sysEx, const unsigned char *bytes, std::size_t size)
{
    // An event that decodes to nothing leaves the library's message as it was.
    if (!bytes || size == 0)
        return held;
    // Only the last byte is looked at; the check above for an empty event makes the index valid.
    const bool continues = sysEx && bytes[size - 1] != 0xF7;
    return continues ? held + size : 0;
}

} // namespace AlsaSysEx

namespace {
// The library's decoding buffer holds any event but SysEx; it grows for a SysEx piece.
constexpr std::size_t decodeBufferBytes = 256;
// The sequencer's most events queued for one client (a 256-byte SysEx piece takes about ten).
constexpr std::size_t inputPoolEvents = 2000;
} // namespace

AlsaSysExCounts::AlsaSysExCounts()
    : m_buffer(decodeBufferBytes)
{
    // Fails only without memory; then nothing decodes and every count stays 0.
    if (snd_midi_event_new(0, &m_decoder) < 0) {
        // A null decoder is the mark that feed() and the destructor test.
        m_decoder = nullptr;
        return;
    }
    snd_midi_event_init(m_decoder);
    // Without running status each channel message decodes with its own status byte, so what one
    // port sent last does not change how the next port's event decodes, though all share this
    // decoder.
    snd_midi_event_no_status(m_decoder, 1);
}

AlsaSysExCounts::~AlsaSysExCounts()
{
    if (m_decoder)
        snd_midi_event_free(m_decoder);
}

// The lookup makes an empty pointer for a new address, which is filled at once. Later users get
// the same Source, so they share one count and a reset by one shows for all.
std::shared_ptr<AlsaSysExCounts::Source> AlsaSysExCounts::add(int client, int port)
{
    std::shared_ptr<Source> &source = m_sources[{client, port}];
    if (!source)
        source = std::make_shared<Source>();
    ++source->users;
    return source;
}

bool AlsaSysExCounts::remove(int client, int port)
{
    const auto it = m_sources.find({client, port});
    if (it == m_sources.end())
        return false;
    // The count outlives its entry here for as long as a Watch still holds the shared pointer; it
    // is just no longer fed.
    if (--it->second->users > 0)
        return false;
    m_sources.erase(it);
    return true;
}

// Destinations have a table apart from the sources, so an address present in both would have two
// independent counts.
std::shared_ptr<AlsaSysExCounts::Source> AlsaSysExCounts::addDestination(int client, int port)
{
    std::shared_ptr<Source> &source = m_destinations[{client, port}];
    if (!source)
        source = std::make_shared<Source>();
    ++source->users;
    return source;
}

// Gives back an empty list both for an unknown port and while other users remain, so the caller
// releases nothing in either case.
std::vector<AlsaSysExCounts::Address> AlsaSysExCounts::removeDestination(int client, int port)
{
    const Address destination{client, port};
    const auto it = m_destinations.find(destination);
    if (it == m_destinations.end() || --it->second->users > 0)
        return {};
    m_destinations.erase(it);
    // A copy of the list, since forward() edits m_forwards during the loop. The links must go
    // along with the destination, because feed() looks up each forwarded destination and expects
    // to find it.
    const std::vector<Address> senders = sendersOf(destination);
    for (const Address &sender : senders)
        forward(sender, destination, false);
    return senders;
}

// Its result keeps the subscription tally right: a link announced twice changes nothing the second
// time, so AlsaSysExLinks::follow() does not acquire the sender twice.
bool AlsaSysExCounts::forward(Address sender, Address destination, bool on)
{
    // This makes an empty entry for a sender not seen before; the check for an empty list below
    // takes it away again if nothing was added.
    std::vector<Address> &destinations = m_forwards[sender];
    const auto found = std::find(destinations.begin(), destinations.end(), destination);
    // A link is added only to a destination that is counted, so addDestination() has to come
    // before the first forward() to it. Taking a link off needs no such entry, which lets
    // removeDestination() erase the destination first.
    const bool changed = on ? found == destinations.end() && m_destinations.count(destination) > 0
                            : found != destinations.end();
    if (on && changed)
        destinations.push_back(destination);
    else if (!on && changed)
        destinations.erase(found);
    // No sender stays with an empty list: feed() takes an entry here to mean that the sender's
    // events count for something.
    if (destinations.empty())
        m_forwards.erase(sender);
    return changed;
}

// Returned by value, so that a caller can loop over it while follow() changes the table.
std::vector<AlsaSysExCounts::Address> AlsaSysExCounts::destinationsOf(Address sender) const
{
    const auto it = m_forwards.find(sender);
    return it == m_forwards.end() ? std::vector<Address>() : it->second;
}

// The table is kept by sender, the order feed() needs, so the reverse question walks all of it.
std::vector<AlsaSysExCounts::Address> AlsaSysExCounts::sendersOf(Address destination) const
{
    std::vector<Address> senders;
    for (const auto &entry : m_forwards) {
        if (std::find(entry.second.cbegin(), entry.second.cend(), destination)
            != entry.second.cend())
            senders.push_back(entry.first);
    }
    return senders;
}

// The event is decoded once, however many counts it goes to. If one sender leaves 256 bytes
// unfinished at a destination and another then sends 100 unfinished bytes there, the destination
// holds 356, while a direct count of either sender sees its own bytes alone.
void AlsaSysExCounts::feed(const snd_seq_event &event)
{
    const Address sender{event.source.client, event.source.port};
    const auto direct = m_sources.find(sender);
    const auto forwarded = m_forwards.find(sender);
    if ((direct == m_sources.end() && forwarded == m_forwards.end()) || !m_decoder)
        return;
    const bool sysEx = event.type == SND_SEQ_EVENT_SYSEX;
    // The buffer grows to the largest piece met and is not shrunk, so later pieces of that size
    // need no allocation.
    if (sysEx && event.data.ext.len > m_buffer.size())
        m_buffer.resize(event.data.ext.len);
    const long decoded = snd_midi_event_decode(m_decoder, m_buffer.data(), long(m_buffer.size()), &event);
    // A decoding error counts as no bytes, which leaves the held count as it was.
    const std::size_t size = decoded > 0 ? std::size_t(decoded) : 0;
    // The load and the store are two steps, not one atomic addition. That is enough because
    // writers hold the monitor's lock; the atomic serves the readers that do not.
    const auto count = [&](Source &source) {
        const std::size_t held = source.held.load(std::memory_order_relaxed);
        source.held.store(AlsaSysEx::heldAfter(held, sysEx, m_buffer.data(), size),
                          std::memory_order_relaxed);
    };
    if (direct != m_sources.end())
        count(*direct->second);
    if (forwarded != m_forwards.end()) {
        // at() throws for a missing destination; forward() and removeDestination() together keep
        // the two tables in step so that this does not happen.
        for (const Address &destination : forwarded->second)
            count(*m_destinations.at(destination));
    }
}

// Leaves the users and the links alone, so the watches can still be taken down in the usual way
// afterwards.
void AlsaSysExCounts::resetAll()
{
    for (auto &entry : m_sources)
        entry.second->held.store(0, std::memory_order_relaxed);
    for (auto &entry : m_destinations)
        entry.second->held.store(0, std::memory_order_relaxed);
}

namespace {
// The process's monitor, while any watch holds it.
std::mutex g_sharedMutex;
// Weak, so that this global does not keep the monitor alive: the watches own it, and the last one
// to go ends it.
std::weak_ptr<AlsaSysExMonitor> g_shared;
std::atomic<bool> g_toldUnavailable{false};

QString alsaError(int code)
{
    return QString::fromLocal8Bit(snd_strerror(code));
}
} // namespace

// The lock is held through start(), so two ports opened at once cannot each start a monitor. One
// whose last owner has gone can no longer be locked here, and a new one is started in its place.
std::shared_ptr<AlsaSysExMonitor> AlsaSysExMonitor::shared()
{
    std::lock_guard<std::mutex> lock(g_sharedMutex);
    std::shared_ptr<AlsaSysExMonitor> monitor = g_shared.lock();
    if (monitor)
        return monitor;
    QString error;
    monitor = start(&error);
    if (!monitor) {
        // exchange() returns the earlier value, so the warning is given for the first failure and
        // later ones are silent; starting is still tried again each time.
        if (!g_toldUnavailable.exchange(true))
            qCWarning(lcMidi).noquote().nospace()
                << "ALSA: the SysEx watch did not start (" << error
                << "): MIDI input works, and a SysEx message without end is bounded only as it is handed over";
        return nullptr;
    }
    g_shared = monitor;
    return monitor;
}

// If the subscription is refused, the local pointer was perhaps the monitor's last owner, and
// returning then ends it again.
std::unique_ptr<AlsaSysExMonitor::Watch> AlsaSysExMonitor::watch(int client, int port)
{
    std::shared_ptr<AlsaSysExMonitor> monitor = shared();
    if (!monitor)
        return nullptr;
    QString error;
    std::shared_ptr<AlsaSysExCounts::Source> source = monitor->subscribe(client, port, &error);
    if (!source) {
        qCWarning(lcMidi).noquote().nospace()
            << "ALSA: the SysEx of port " << client << ':' << port << " is not watched: " << error;
        return nullptr;
    }
    return std::make_unique<Watch>(std::move(monitor), std::move(source), client, port);
}

// The address is not known beforehand: subscribeOwn() finds it by the name and hands it back, and
// the Watch keeps it to unsubscribe with.
std::unique_ptr<AlsaSysExMonitor::Watch>
AlsaSysExMonitor::watchOwnInput(const QString &portName, const std::vector<Address> &reconnect)
{
    std::shared_ptr<AlsaSysExMonitor> monitor = shared();
    if (!monitor)
        return nullptr;
    QString error;
    Address found{-1, -1};
    std::shared_ptr<AlsaSysExCounts::Source> source =
        monitor->subscribeOwn(portName, reconnect, &found, &error);
    if (!source) {
        qCWarning(lcMidi).noquote().nospace() << "ALSA: the SysEx written to the program's port \""
                                              << portName << "\" is not watched: " << error;
        return nullptr;
    }
    return std::make_unique<Watch>(std::move(monitor), std::move(source), found.first, found.second,
                                   true);
}

// Each early return drops the half-built monitor, and its destructor closes just what was opened
// so far, as the members start out as null or -1. No lock is needed in here because the reader
// thread is started last.
std::shared_ptr<AlsaSysExMonitor> AlsaSysExMonitor::start(QString *error)
{
    std::shared_ptr<AlsaSysExMonitor> monitor(new AlsaSysExMonitor);
    snd_seq_t *seq = nullptr;
    // Non-blocking, so that drain() gets -EAGAIN once the queue is empty instead of waiting with
    // the mutex held.
    int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (result < 0) {
        if (error)
            *error = alsaError(result);
        return nullptr;
    }
    // Owned from here: the destructor closes it.
    monitor->m_seq = seq;
    snd_seq_set_client_name(seq, MidiPortNames::programClientName().toUtf8().constData());
    monitor->m_clientId = snd_seq_client_id(seq);
    // Must be set before any sender is followed, so that the watch's own client is left out.
    monitor->m_links.setOwnClient(monitor->m_clientId);
    // Writable only by subscriptions the monitor makes itself: no other program lists it or
    // connects to it.
    result = snd_seq_create_simple_port(seq, "SysEx watch", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (result < 0) {
        if (error)
            *error = alsaError(result);
        return nullptr;
    }
    monitor->m_portId = result;
    // Room for a flood's pieces while the reader is not running; the default would lose them.
    snd_seq_set_client_pool_input(seq, inputPoolEvents);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    monitor->m_wakeRead = wake[0];
    monitor->m_wakeWrite = wake[1];
    AlsaSysExMonitor *self = monitor.get();
    // The thread gets a plain pointer: a shared one would keep the monitor alive from its own
    // thread, and the destructor that stops it would never run. The pointer stays valid because
    // the destructor joins the thread.
    monitor->m_reader = std::thread([self] { self->run(); });
    return monitor;
}

AlsaSysExMonitor::~AlsaSysExMonitor()
{
    if (m_reader.joinable()) {
        // The reader leaves at its next wake-up: a byte in the pipe it polls.
        const char stop = 0;
        // The reader never takes the byte out, so a stop written before it gets to poll() still
        // wakes it there.
        while (::write(m_wakeWrite, &stop, 1) < 0 && errno == EINTR) {
        }
        // Joined before anything is closed, since the reader uses the pipe and the sequencer
        // handle until it returns.
        m_reader.join();
    }
    if (m_wakeRead >= 0)
        ::close(m_wakeRead);
    if (m_wakeWrite >= 0)
        ::close(m_wakeWrite);
    if (m_seq)
        snd_seq_close(m_seq);
}

// The subscription is asked for by the first user alone; a later one finds the count running and
// joins it, with whatever it holds at that moment.
std::shared_ptr<AlsaSysExCounts::Source> AlsaSysExMonitor::subscribe(int client, int port, QString *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::shared_ptr<AlsaSysExCounts::Source> source = m_counts.add(client, port);
    if (source->users > 1)
        return source;
    // Counted before it is subscribed, so that its first event counts.
    const int result = m_links.acquire({client, port});
    if (result < 0) {
        // Takes back the user just added, which was the only one, so a refused source leaves no
        // entry behind and can be tried again.
        m_counts.remove(client, port);
        if (error)
            *error = alsaError(result);
        return nullptr;
    }
    return source;
}

// The last watch on a source does not always end the subscription. If the same port also writes to
// a watched port of the program's own, the tally goes from 2 to 1 and the events keep coming.
void AlsaSysExMonitor::unsubscribe(int client, int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_counts.remove(client, port))
        m_links.release({client, port});
}

std::shared_ptr<AlsaSysExCounts::Source>
AlsaSysExMonitor::subscribeOwn(const QString &portName, const std::vector<Address> &reconnect,
                               Address *found, QString *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The port is one of this process's clients' (the program's clients bear its name, and a second
    // copy of the program has its own process), named as it was opened, that others write to; a
    // port watched already is another of the same name (the one a port opened again replaces).
    const QByteArray wanted = portName.toUtf8();
    snd_seq_client_info_t *client = nullptr;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_t *port = nullptr;
    snd_seq_port_info_alloca(&port);
    const unsigned writable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    Address own{-1, -1};
    // The sequencer's queries look for the next number above the one set, so -1 starts with the
    // first client, and likewise with the first port below.
    snd_seq_client_info_set_client(client, -1);
    while (own.first < 0 && snd_seq_query_next_client(m_seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == m_clientId || snd_seq_client_info_get_pid(client) != ::getpid())
            continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(m_seq, port) >= 0) {
            const Address address{id, snd_seq_port_info_get_port(port)};
            if (wanted == snd_seq_port_info_get_name(port)
                && (snd_seq_port_info_get_capability(port) & writable) == writable
                && !m_counts.isDestination(address)) {
                own = address;
                break;
            }
        }
    }
    if (own.first < 0) {
        if (error)
            *error = QStringLiteral("the sequencer lists no such port of the program's");
        return nullptr;
    }
    // Asked for before the present senders are listed, so that one connecting in between is not
    // missed. A sender that turns up both in the list and in an announcement is counted once, as
    // forward() reports no change the second time. A failure here has nothing to undo, since the
    // port is not counted yet.
    if (!m_announced) {
        // Who connects to the port and who leaves it, as it happens.
        const int result = snd_seq_connect_from(m_seq, m_portId, SND_SEQ_CLIENT_SYSTEM,
                                                SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        if (result < 0) {
            if (error)
                *error = alsaError(result);
            return nullptr;
        }
        m_announced = true;
    }
    // Before any follow(), which would otherwise drop the senders because the destination is
    // unknown.
    std::shared_ptr<AlsaSysExCounts::Source> source =
        m_counts.addDestination(own.first, own.second);
    // The senders of the port it replaces write to it again, as they did to that one.
    for (const Address &sender : reconnect) {
        snd_seq_port_subscribe_t *subscription = nullptr;
        snd_seq_port_subscribe_alloca(&subscription);
        const snd_seq_addr_t from{static_cast<unsigned char>(sender.first),
                                  static_cast<unsigned char>(sender.second)};
        const snd_seq_addr_t to{static_cast<unsigned char>(own.first),
                                static_cast<unsigned char>(own.second)};
        snd_seq_port_subscribe_set_sender(subscription, &from);
        snd_seq_port_subscribe_set_dest(subscription, &to);
        const int result = snd_seq_subscribe_port(m_seq, subscription);
        // -EBUSY means that the connection exists already, which is what was wanted. Other
        // failures are told and the remaining senders are still tried.
        if (result < 0 && result != -EBUSY)
            qCWarning(lcMidi).noquote().nospace()
                << "ALSA: port " << sender.first << ':' << sender.second
                << " could not be connected to \"" << portName << "\" again: " << alsaError(result);
    }
    // Those writing to it now.
    snd_seq_query_subscribe_t *query = nullptr;
    snd_seq_query_subscribe_alloca(&query);
    const snd_seq_addr_t root{static_cast<unsigned char>(own.first),
                              static_cast<unsigned char>(own.second)};
    snd_seq_query_subscribe_set_root(query, &root);
    snd_seq_query_subscribe_set_type(query, SND_SEQ_QUERY_SUBS_WRITE);
    snd_seq_query_subscribe_set_index(query, 0);
    // Walks the subscribers by index, from 0 up, until the query fails for an index past the last.
    while (snd_seq_query_port_subscribers(m_seq, query) >= 0) {
        const snd_seq_addr_t *sender = snd_seq_query_subscribe_get_addr(query);
        m_links.follow({sender->client, sender->port}, own, true);
        snd_seq_query_subscribe_set_index(query, snd_seq_query_subscribe_get_index(query) + 1);
    }
    *found = own;
    return source;
}

void AlsaSysExMonitor::unsubscribeOwn(int client, int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // One release for each link that removeDestination() took off, matching the acquire that
    // follow() made for it.
    for (const Address &sender : m_counts.removeDestination(client, port))
        m_links.release(sender);
    // The announcements are needed by destinations alone, so they end with the last one and
    // subscribeOwn() asks for them anew.
    if (m_announced && !m_counts.hasDestinations()) {
        snd_seq_disconnect_from(m_seq, m_portId, SND_SEQ_CLIENT_SYSTEM,
                                SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        m_announced = false;
    }
}

std::vector<AlsaSysExMonitor::Address> AlsaSysExMonitor::sendersOf(Address destination)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts.sendersOf(destination);
}

// Keeps a reference to the counts, which must therefore outlive this object; the monitor declares
// its counts before its links for that.
AlsaSysExLinks::AlsaSysExLinks(AlsaSysExCounts &counts, Link link)
    : m_counts(counts)
    , m_link(std::move(link))
{
}

// A source read already just gets one more user and no call to the sequencer, so a failure can
// come from the first user only.
int AlsaSysExLinks::acquire(Address source)
{
    const auto [it, added] = m_users.try_emplace(source, 0);
    if (!added) {
        ++it->second;
        return 0;
    }
    // The sequencer's addresses are single bytes, and link() casts to them: without this check
    // client 256 would become client 0.
    const int result =
        source.first < 0 || source.first > 255 || source.second < 0 || source.second > 255
            ? -EINVAL
            : m_link(source, true);
    if (result < 0) {
        // Without this the next acquire() would find the entry and report success with no
        // subscription behind it.
        m_users.erase(it);
        return result;
    }
    it->second = 1;
    return 0;
}

// Each successful acquire() needs one release(): with two users the first call leaves the
// subscription, the second ends it. An unknown source is passed over.
void AlsaSysExLinks::release(Address source)
{
    const auto it = m_users.find(source);
    if (it == m_users.end() || --it->second > 0)
        return;
    m_users.erase(it);
    // A source that went away took its subscription with it: the sequencer's answer is moot.
    m_link(source, false);
}

int AlsaSysExLinks::users(Address source) const
{
    const auto it = m_users.find(source);
    return it == m_users.end() ? 0 : it->second;
}

// forward() comes first and decides whether anything is new, so repeated news of one connection
// neither adds nor takes a user.
void AlsaSysExLinks::follow(Address sender, Address destination, bool on)
{
    // The watch reads no port of the program's own: their events are its own clients'.
    if (sender.first == m_ownClient || !m_counts.forward(sender, destination, on))
        return;
    if (!on) {
        release(sender);
        return;
    }
    const int result = acquire(sender);
    if (result < 0) {
        // Takes the link back, so that a later unsubscription finds no change and does not release
        // a user that was never acquired.
        m_counts.forward(sender, destination, false);
        qCWarning(lcMidi).noquote().nospace()
            << "ALSA: the SysEx port " << sender.first << ':' << sender.second
            << " writes to the program is not watched: " << alsaError(result);
    }
}

void AlsaSysExLinks::announced(const snd_seq_event &event)
{
    // Only the system client's events are believed; another client could send an event of the same
    // type to a port.
    if (event.source.client != SND_SEQ_CLIENT_SYSTEM)
        return;
    switch (event.type) {
    case SND_SEQ_EVENT_PORT_SUBSCRIBED:
    case SND_SEQ_EVENT_PORT_UNSUBSCRIBED: {
        const Address destination{event.data.connect.dest.client, event.data.connect.dest.port};
        // The sequencer announces connections between any ports, most of no concern here.
        if (m_counts.isDestination(destination))
            follow({event.data.connect.sender.client, event.data.connect.sender.port}, destination,
                   event.type == SND_SEQ_EVENT_PORT_SUBSCRIBED);
        break;
    }
    case SND_SEQ_EVENT_PORT_EXIT: {
        // A sender that went away took its connections with it.
        const Address gone{event.data.addr.client, event.data.addr.port};
        for (const Address &destination : m_counts.destinationsOf(gone))
            follow(gone, destination, false);
        break;
    }
    default:
        break;
    }
}

// Called through the links, with the mutex held. The subscription is a second one beside the
// sender's own connections, which go on receiving the same events.
int AlsaSysExMonitor::link(int client, int port, bool subscribed)
{
    snd_seq_port_subscribe_t *subscription = nullptr;
    snd_seq_port_subscribe_alloca(&subscription);
    snd_seq_addr_t sender{static_cast<unsigned char>(client), static_cast<unsigned char>(port)};
    snd_seq_addr_t dest{static_cast<unsigned char>(m_clientId), static_cast<unsigned char>(m_portId)};
    snd_seq_port_subscribe_set_sender(subscription, &sender);
    snd_seq_port_subscribe_set_dest(subscription, &dest);
    return subscribed ? snd_seq_subscribe_port(m_seq, subscription) : snd_seq_unsubscribe_port(m_seq, subscription);
}

// Watches on the same source share its count, so all of them see the 0.
void AlsaSysExMonitor::reset(AlsaSysExCounts::Source &source)
{
    // Under the lock, so that an event counted at this moment does not undo it.
    std::lock_guard<std::mutex> lock(m_mutex);
    source.held.store(0, std::memory_order_relaxed);
}

// Body of the reader thread. However it stops on a fault, it sets the counts to 0 first, and as
// nothing feeds them afterwards they stay there rather than show a stale number.
void AlsaSysExMonitor::run()
{
    const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
    // Slot 0 is the wake-up pipe and the sequencer's descriptors follow, so a failed descriptor
    // count still leaves a thread that can be stopped.
    std::vector<pollfd> fds(std::size_t(count > 0 ? count : 0) + 1);
    fds[0] = {m_wakeRead, POLLIN, 0};
    if (count > 0)
        snd_seq_poll_descriptors(m_seq, fds.data() + 1, unsigned(count), POLLIN);
    for (;;) {
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            qCWarning(lcMidi).noquote()
                << "ALSA: the SysEx watch stopped:" << QString::fromLocal8Bit(std::strerror(errno));
            std::lock_guard<std::mutex> lock(m_mutex);
            m_counts.resetAll();
            return;
        }
        // Looked at before the sequencer, so that a steady stream of events cannot hold up the
        // join. The counts are left alone, as the monitor is being destroyed.
        if (fds[0].revents != 0)
            return;
        // Runs before the check for faults, so events still queued are read first. On false the
        // counts have been reset already.
        if (!drain())
            return;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                // A descriptor that reports a fault would wake the reader at once for ever.
                qCWarning(lcMidi).noquote()
                    << "ALSA: the SysEx watch stopped: the sequencer reported a fault";
                std::lock_guard<std::mutex> lock(m_mutex);
                m_counts.resetAll();
                return;
            }
        }
    }
}

// Holds the mutex until the queue is empty, so subscribing and resetting wait for a whole batch,
// not for one event.
bool AlsaSysExMonitor::drain()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (;;) {
        snd_seq_event_t *event = nullptr;
        const int result = snd_seq_event_input(m_seq, &event);
        if (result == -ENOSPC) {
            // The sequencer dropped events for this client under a flood. RtMidi reads past such
            // a loss and goes on joining, and so does the count: a flood is what it is for.
            continue;
        }
        // The queue is empty: back to poll() for more.
        if (result == -EAGAIN)
            return true;
        if (result < 0) {
            // Nothing more can be read: no count is kept, as where the watch never started.
            qCWarning(lcMidi).noquote() << "ALSA: the SysEx watch stopped:" << alsaError(result);
            m_counts.resetAll();
            return false;
        }
        if (!event)
            continue;
        // In the order of the queue, and before the counting, so that the links are up to date for
        // the events behind this one.
        if (m_announced)
            m_links.announced(*event);
        m_counts.feed(*event);
    }
}

// Takes over a subscription made already; creating a Watch subscribes to nothing itself, but its
// end unsubscribes, so there must be one Watch for each successful subscribe.
AlsaSysExMonitor::Watch::Watch(std::shared_ptr<AlsaSysExMonitor> monitor,
                               std::shared_ptr<AlsaSysExCounts::Source> source, int client,
                               int port, bool destination)
    : m_monitor(std::move(monitor))
    , m_source(std::move(source))
    , m_client(client)
    , m_port(port)
    , m_destination(destination)
{
}

// This body runs before the members go, so the monitor is still alive for the call even when this
// is its last owner.
AlsaSysExMonitor::Watch::~Watch()
{
    if (m_destination)
        m_monitor->unsubscribeOwn(m_client, m_port);
    else
        m_monitor->unsubscribe(m_client, m_port);
}

// Needs no lock, so asking does not wait for the reader in the middle of a flood.
std::size_t AlsaSysExMonitor::Watch::held() const
{
    return m_source->held.load(std::memory_order_relaxed);
}

void AlsaSysExMonitor::Watch::reset()
{
    m_monitor->reset(*m_source);
}

// Empty for an ordinary source. The list suits watchOwnInput()'s `reconnect`, and has to be
// fetched while this watch lives, since its end removes the links it is made from.
std::vector<AlsaSysExMonitor::Address> AlsaSysExMonitor::Watch::senders() const
{
    return m_destination ? m_monitor->sendersOf({m_client, m_port}) : std::vector<Address>();
}

#include "device/midi/jack/jacklibquirks.h"

#include "device/midi/midilog.h"

#include <jack/midiport.h>
#include <jack/session.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// libjack's lines, handed from any of its threads (the process thread included) to the thread that
// delivers input: a bounded queue of fixed cells that many threads fill and one empties, without a
// lock or an allocation. A line that finds the queue full is counted, not kept.
class LineQueue
{
public:
    static constexpr std::size_t cellCount = 64;
    static constexpr std::size_t lineBytes = 240;

    LineQueue()
    {
        for (std::size_t i = 0; i < cellCount; ++i)
            m_cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    void push(const char *text)
    {
        std::size_t position = m_pushAt.load(std::memory_order_relaxed);
        Cell *cell = nullptr;
        for (;;) {
            cell = &m_cells[position % cellCount];
            const std::size_t sequence = cell->sequence.load(std::memory_order_acquire);
            const auto lead = std::ptrdiff_t(sequence) - std::ptrdiff_t(position);
            if (lead == 0) {
                if (m_pushAt.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                    break;
            } else if (lead < 0) {
                m_left.fetch_add(1, std::memory_order_relaxed);
                return;
            } else {
                position = m_pushAt.load(std::memory_order_relaxed);
            }
        }
        std::size_t length = 0;
        while (text && length < lineBytes - 1 && text[length] != '\0')
            ++length;
        std::memcpy(cell->text, text ? text : "", length);
        cell->text[length] = '\0';
        cell->sequence.store(position + 1, std::memory_order_release);
    }

    // One thread only.
    bool pop(char *into)
    {
        Cell &cell = m_cells[m_popAt % cellCount];
        if (cell.sequence.load(std::memory_order_acquire) != m_popAt + 1)
            return false;
        std::memcpy(into, cell.text, lineBytes);
        cell.sequence.store(m_popAt + cellCount, std::memory_order_release);
        ++m_popAt;
        return true;
    }

    unsigned takeLeftOut() { return m_left.exchange(0, std::memory_order_relaxed); }

private:
    struct Cell
    {
        std::atomic<std::size_t> sequence{0};
        char text[lineBytes];
    };
    std::array<Cell, cellCount> m_cells;
    std::atomic<std::size_t> m_pushAt{0};
    std::size_t m_popAt = 0;
    std::atomic<unsigned> m_left{0};
};

LineQueue &lines()
{
    static LineQueue *const queue = new LineQueue;
    return *queue;
}

// Wakes the thread that takes the lines (set once, before libjack can call the hooks).
std::atomic<void (*)()> g_wakeReader{nullptr};

void jackLine(const char *text)
{
    lines().push(text);
    if (void (*wake)() = g_wakeReader.load(std::memory_order_acquire))
        wake();
}

} // namespace

#if defined(__SANITIZE_THREAD__)
#define TREVALON_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TREVALON_TSAN 1
#endif
#endif

#ifdef TREVALON_TSAN
extern "C" void AnnotateIgnoreReadsBegin(const char *file, int line);
extern "C" void AnnotateIgnoreReadsEnd(const char *file, int line);
extern "C" void AnnotateIgnoreWritesBegin(const char *file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char *file, int line);
#endif

namespace JackQuirks {

#ifdef TREVALON_TSAN
PortBytes::PortBytes(jack_client_t *client)
    : m_scratch(std::max<std::size_t>(jack_port_type_get_buffer_size(client, JACK_DEFAULT_MIDI_TYPE), 1))
{
}

const unsigned char *PortBytes::from(const unsigned char *event, std::size_t size)
{
    size = std::min(size, m_scratch.size());
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    std::memcpy(m_scratch.data(), event, size);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
    return m_scratch.data();
}

unsigned char *PortBytes::to(unsigned char *)
{
    return m_scratch.data();
}

void PortBytes::written(unsigned char *event, std::size_t size)
{
    size = std::min(size, m_scratch.size());
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
    std::memcpy(event, m_scratch.data(), size);
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
}
#else
PortBytes::PortBytes(jack_client_t *) {}

const unsigned char *PortBytes::from(const unsigned char *event, std::size_t)
{
    return event;
}

unsigned char *PortBytes::to(unsigned char *event)
{
    return event;
}

void PortBytes::written(unsigned char *, std::size_t) {}
#endif

void installLines(void (*wakeReader)())
{
    static std::once_flag once;
    std::call_once(once, [wakeReader] {
        // Made before libjack can call the hooks.
        lines();
        g_wakeReader.store(wakeReader, std::memory_order_release);
        jack_set_error_function(&jackLine);
        jack_set_info_function(&jackLine);
    });
}

void takeJackLines()
{
    char text[LineQueue::lineBytes];
    while (lines().pop(text))
        qCDebug(lcMidi).noquote() << "JACK:" << text;
    if (const unsigned left = lines().takeLeftOut())
        qCDebug(lcMidi).noquote() << "JACK:" << left << "more lines left out";
}

Library library()
{
    static const Library which = libraryVersion().find("PipeWire") != std::string::npos ? Library::PipeWire
                                                                                          : Library::Jackd;
    return which;
}

std::string libraryVersion()
{
    const char *version = jack_get_version_string();
    return version ? std::string(version) : std::string();
}

bool unregisterLeaves()
{
    return library() != Library::Jackd;
}

unsigned periodsBeforeDisconnect()
{
    return library() == Library::Jackd ? 0 : 2;
}

namespace {
// Whether the server's client named `name` is `client` itself (and no other client came first).
bool bearsItsNameAlone(jack_client_t *client, const std::string &name)
{
    const std::string own = clientUuid(client);
    char *found = jack_get_uuid_for_client_name(client, name.c_str());
    const bool alone = found && !own.empty() && own == found;
    if (found)
        jack_free(found);
    return alone;
}

// "name", "name-01", "name-02", ...: jackd's numbering of a taken name.
std::string clientName(const std::string &name, int n)
{
    if (n == 0)
        return name;
    char number[16];
    std::snprintf(number, sizeof number, "-%02d", n);
    return name + number;
}

// As many copies of the program as a machine may sensibly run.
constexpr int clientNamesTried = 32;
} // namespace

jack_client_t *openClient(const std::string &name, jack_client_t *lookWith, jack_status_t *status)
{
    *status = jack_status_t(0);
    if (library() == Library::Jackd)
        return jack_client_open(name.c_str(), JackNoStartServer, status);
    for (int n = 0; n < clientNamesTried; ++n) {
        const std::string candidate = clientName(name, n);
        if (lookWith) {
            char *taken = jack_get_uuid_for_client_name(lookWith, candidate.c_str());
            if (taken) {
                jack_free(taken);
                continue;
            }
        }
        jack_client_t *client = jack_client_open(candidate.c_str(), JackNoStartServer, status);
        if (!client)
            return nullptr;
        if (bearsItsNameAlone(client, candidate))
            return client;
        jack_client_close(client);
    }
    *status = jack_status_t(JackFailure | JackNameNotUnique);
    return nullptr;
}

namespace {
void infoShutdown(jack_status_t, const char *, void *arg)
{
    const auto *watch = static_cast<const std::pair<void (*)(void *), void *> *>(arg);
    watch->first(watch->second);
}

void shutdown(void *arg)
{
    infoShutdown(jack_status_t(0), nullptr, arg);
}
} // namespace

void watchLoss(jack_client_t *client, void (*notice)(void *), void *arg)
{
    // Lives as long as the client, which is never freed while the program runs.
    auto *watch = new std::pair<void (*)(void *), void *>(notice, arg);
    jack_on_info_shutdown(client, &infoShutdown, watch);
    jack_on_shutdown(client, &shutdown, watch);
}

bool lossToldOnlyWhenActive()
{
    return library() == Library::PipeWire;
}

bool lossNeedsChecking()
{
    return library() == Library::PipeWire;
}

std::string clientUuid(jack_client_t *client)
{
    char *uuid = jack_client_get_uuid(client);
    const std::string text = uuid ? std::string(uuid) : std::string();
    if (uuid)
        jack_free(uuid);
    return text;
}

ClientsFound lookForClients(const std::string &lookerName, const std::vector<ClientId> &clients)
{
    ClientsFound found;
    found.listed.assign(clients.size(), false);
    jack_status_t status = jack_status_t(0);
    jack_client_t *looker = jack_client_open(lookerName.c_str(), JackNoStartServer, &status);
    if (!looker) {
        found.refused = !(status & JackServerFailed);
        return found;
    }
    found.serverAnswered = true;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        const ClientId &client = clients[i];
        if (client.uuid.empty())
            continue;
        // By the uuid, which no other client bears: a name may be borne by several (12). A server
        // started anew may give the uuid to a client of its own, which bears another name.
        char *name = jack_get_client_name_by_uuid(looker, client.uuid.c_str());
        found.listed[i] = name && client.name == name;
        if (name)
            jack_free(name);
    }
    jack_client_close(looker);
    return found;
}

bool closesUnusedClients()
{
    return library() == Library::PipeWire;
}

bool keepClosed(jack_client_t *client, jack_port_t *port)
{
    // Not guarded by jack_port_connected: PipeWire's answers 0 for ports other programs list links
    // to, and a disconnect of a port without links does nothing.
    return jack_port_disconnect(client, port) == 0;
}

namespace {
std::string numbered(const std::string &name, int n)
{
    return n == 1 ? name : name + ' ' + std::to_string(n);
}
// As many numbers as a client has ports.
constexpr int namesTried = 64;

// Whether the client carries a port of the name (a renamed port's included).
bool carries(jack_client_t *client, const std::string &name)
{
    const std::string full = std::string(jack_get_client_name(client)) + ':' + name;
    return jack_port_by_name(client, full.c_str()) != nullptr;
}
} // namespace

bool renameAway(jack_client_t *client, jack_port_t *port, const std::string &awayName)
{
    const bool disconnected = keepClosed(client, port);
    return !renameTo(client, port, awayName).empty() && disconnected;
}

std::string renameTo(jack_client_t *client, jack_port_t *port, const std::string &name)
{
    if (name == jack_port_short_name(port))
        return name;
    // The server renames a port to a name the client carries already without a word, and then
    // lists two ports of one name: the free name is looked for here.
    for (int n = 1; n <= namesTried; ++n) {
        const std::string candidate = numbered(name, n);
        if (carries(client, candidate))
            continue;
        return jack_port_rename(client, port, candidate.c_str()) == 0 ? candidate : std::string();
    }
    return std::string();
}

namespace {
// Port calls the server refused although it may have done them, wholly or in part (19).
std::atomic<unsigned> g_refusedPortCalls{0};

// How often a name is registered on PipeWire before the registration fails (19).
constexpr int registrationsTried = 3;

// How long a port the client unregistered may still be listed by it (PipeWire).
constexpr std::chrono::milliseconds lingerWait{200};

// Whether the client no longer lists the port `full` within `wait`.
bool goneWithin(jack_client_t *client, const std::string &full, std::chrono::milliseconds wait)
{
    const auto until = std::chrono::steady_clock::now() + wait;
    while (jack_port_by_name(client, full.c_str())) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A port of the client that none of the program's opens holds, left on the server by a
// registration the server refused (19): it goes, under the turn the listing takes with
// unregistrations (22).
bool removeStray(jack_client_t *client, jack_port_t *port, const std::string &full,
                 std::timed_mutex &unregistering, const std::function<bool(jack_port_t *)> &held)
{
    if (!port || !jack_port_is_mine(client, port) || held(port))
        return false;
    midiDebug() << "MIDI system: JACK refused to register the port " << QString::fromStdString(full)
                << " but kept it; it goes again";
    const std::lock_guard<std::timed_mutex> turn(unregistering);
    jack_port_unregister(client, port);
    return true;
}
} // namespace

jack_port_t *registerNamed(jack_client_t *client, const std::string &name, bool input,
                           std::timed_mutex &unregistering,
                           const std::function<bool(jack_port_t *)> &held)
{
    const unsigned long flags = input ? JackPortIsInput : JackPortIsOutput;
    for (int n = 1; n <= namesTried; ++n) {
        // jackd refuses a name the client carries; PipeWire's libjack registers a second port of
        // it, which others then see numbered by the server.
        const std::string candidate = numbered(name, n);
        if (library() == Library::Jackd) {
            if (carries(client, candidate))
                continue;
            if (jack_port_t *port =
                    jack_port_register(client, candidate.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0))
                return port;
            continue;
        }
        // On PipeWire a port of the name that no open holds may be one the client unregistered
        // a moment ago and still lists: it is given a little time to go. One that stays, and is
        // the client's own, was left by a refused registration the client saw only later (19):
        // it goes. A name that stays taken makes the port a numbered one, as a port an open holds
        // does.
        const std::string full = std::string(jack_get_client_name(client)) + ':' + candidate;
        if (jack_port_t *bearer = jack_port_by_name(client, full.c_str())) {
            if (held(bearer))
                continue;
            if (!goneWithin(client, full, lingerWait)
                && !(removeStray(client, jack_port_by_name(client, full.c_str()), full,
                                 unregistering, held)
                     && goneWithin(client, full, lingerWait))) {
                // One the library no longer counts as the client's own cannot be unregistered
                // through it: the server keeps it as long as the client lives (19).
                jack_port_t *const stays = jack_port_by_name(client, full.c_str());
                const bool stranded = stays && !jack_port_is_mine(client, stays);
                midiDebug() << "MIDI system: the port " << QString::fromStdString(full)
                            << " stays, although no open holds it"
                            << (stranded ? " and JACK no longer counts it as the client's own"
                                         : "");
                continue;
            }
        }
        // A refused registration may have left the port on the server, under this very name: it
        // is looked up by its full name and unregistered (which frees it, whatever the answer)
        // before the name is registered again, so that a refusal never makes the port a numbered
        // one.
        for (int tried = 0; tried < registrationsTried; ++tried) {
            if (jack_port_t *port =
                    jack_port_register(client, candidate.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0))
                return port;
            countRefusedPortCall();
            removeStray(client, jack_port_by_name(client, full.c_str()), full, unregistering, held);
        }
        return nullptr;
    }
    return nullptr;
}

void countRefusedPortCall()
{
    g_refusedPortCalls.fetch_add(1);
}

unsigned refusedPortCalls()
{
    return g_refusedPortCalls.load();
}

bool unregisterFreesAlways()
{
    return library() == Library::PipeWire;
}

bool listingMeetsUnregistration()
{
    return library() == Library::PipeWire;
}

bool listingAfterNoticesCrashes()
{
    return library() == Library::PipeWire;
}

unsigned periodsBeforeLinkCarries()
{
    return library() == Library::PipeWire ? 2 : 0;
}

bool waitForConnection(jack_port_t *port, std::chrono::steady_clock::time_point deadline,
                       const std::function<bool()> &giveUp,
                       const std::function<unsigned()> &periods,
                       const std::function<void(unsigned)> &reportedIn)
{
    const auto pending = [&] { return giveUp() || std::chrono::steady_clock::now() >= deadline; };
    while (jack_port_connected(port) <= 0) {
        if (pending())
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    const unsigned reported = periods();
    reportedIn(reported);
    while (periods() - reported < periodsBeforeLinkCarries()) {
        if (pending())
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

} // namespace JackQuirks

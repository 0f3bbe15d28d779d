#include "tests/device/jackprocessprobe.h"

#include <jack/jack.h>
#include <jack/metadata.h>
#include <jack/session.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

// The name alone is enough to declare the lock function below, so PipeWire's headers are not
// needed.
struct pw_thread_loop;

#if defined(__SANITIZE_THREAD__)
#define TREVALON_PROBE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TREVALON_PROBE_TSAN 1
#endif
#endif

namespace {

// The functions counted, in the order of the counters: libjack's that lock or walk the graph, then
// the locks themselves.
enum Query {
    PortConnected,
    PortConnectedTo,
    PortGetConnections,
    PortGetAllConnections,
    GetPorts,
    PortByName,
    PortById,
    UuidForClientName,
    ClientNameByUuid,
    Connect,
    Disconnect,
    PortDisconnect,
    PortRegister,
    PortUnregister,
    PortRename,
    PortSetAlias,
    PortUnsetAlias,
    PortGetAliases,
    RecomputeTotalLatencies,
    RequestMonitorByName,
    ClientOpen,
    ClientClose,
    Activate,
    Deactivate,
    SetBufferSize,
    GetProperty,
    GetProperties,
    GetAllProperties,
    SetProperty,
    RemoveProperty,
    RemoveProperties,
    RemoveAllProperties,
    MutexLock,
    MutexTrylock,
    MutexTimedlock,
    RwlockRdlock,
    RwlockWrlock,
    ThreadLoopLock,
    // Not a function but the number of them, which sizes the arrays of names and counters.
    QueryCount
};

// Indexed by Query, so the order must match the enum. Each name is both the symbol looked up for
// the real function and the text in callsSeen; a name out of place would send calls to a function
// with other parameters.
const char *const queryNames[QueryCount] = {
    "jack_port_connected",
    "jack_port_connected_to",
    "jack_port_get_connections",
    "jack_port_get_all_connections",
    "jack_get_ports",
    "jack_port_by_name",
    "jack_port_by_id",
    "jack_get_uuid_for_client_name",
    "jack_get_client_name_by_uuid",
    "jack_connect",
    "jack_disconnect",
    "jack_port_disconnect",
    "jack_port_register",
    "jack_port_unregister",
    "jack_port_rename",
    "jack_port_set_alias",
    "jack_port_unset_alias",
    "jack_port_get_aliases",
    "jack_recompute_total_latencies",
    "jack_port_request_monitor_by_name",
    "jack_client_open",
    "jack_client_close",
    "jack_activate",
    "jack_deactivate",
    "jack_set_buffer_size",
    "jack_get_property",
    "jack_get_properties",
    "jack_get_all_properties",
    "jack_set_property",
    "jack_remove_property",
    "jack_remove_properties",
    "jack_remove_all_properties",
    "pthread_mutex_lock",
    "pthread_mutex_trylock",
    "pthread_mutex_timedlock",
    "pthread_rwlock_rdlock",
    "pthread_rwlock_wrlock",
    "pw_thread_loop_lock",
};

// A process callback as the process set it, and the client it belongs to; kept for the client's
// life (never freed).
struct Wrapped
{
    JackProcessCallback callback;
    void *arg;
    // Copied when the callback is set, so the period's thread can compare it without asking
    // libjack.
    std::string client;
    std::atomic<unsigned> periods{0};
};

// Never destroyed: libjack's threads may still run callbacks while the process's statics go.
struct Counts
{
    std::atomic<int> calls[QueryCount] = {};
    // Where the first call of each kind came from (its return address).
    std::atomic<void *> firstFrom[QueryCount] = {};
    // Periods of all watched clients together; each Wrapped has its own count as well.
    std::atomic<unsigned> periods{0};
    // Set once, before the clients to watch open.
    std::atomic<const std::string *> prefix{nullptr};
    // Every callback wrapped so far, oldest first.
    static constexpr int maxWrapped = 256;
    // Callbacks beyond the last slot are still wrapped and counted in the totals, but
    // periodsPerClient does not list them.
    std::atomic<Wrapped *> wrapped[maxWrapped] = {};
    std::atomic<int> wrappedCount{0};

    // While set, jack_port_connected answers 0 for watched ports outside the callbacks.
    std::atomic<bool> linksHidden{false};
    // The kernel id of the thread whose jack_port_connected last found a link on a watched port; 0
    // until one has.
    std::atomic<long> lastLinkSeenOn{0};
    // How many jack_port_connected calls on watched ports, outside the callbacks, have entered and
    // not yet left. A close reads it to learn whether it overlaps one.
    std::atomic<int> linkQueriesInside{0};
    std::atomic<int> closesDuringLinkQuery{0};
    std::atomic<int> watchedCloses{0};
    // The held link query, under `mutex`.
    std::mutex mutex;
    // Signalled when a query becomes held, when the hold ends, when the test releases it, and when
    // a watched client closes during a query.
    std::condition_variable changed;
    bool holdNext = false;
    bool held = false;
    bool released = false;
    bool closedWhileHeld = false;
    // Watched clients closed, by their names, under `mutex`.
    std::vector<std::string> closedNames;
};
Counts &counts()
{
    static Counts *const instance = new Counts;
    return *instance;
}

// Connections made by watched clients and the queries of a watched port's links that wait for the
// graph (outside the process callbacks), in the order they were made: enough to tell, once the
// test is done, which thread asked about links while an open waited for its own connection.
struct LinkEvent
{
    enum Kind { Connect, Query };
    Kind kind = Query;
    long thread = 0;
    char port[160] = {};
};
struct LinkEvents
{
    // Room for 65536 events. The array is fixed so that threads can write without a lock and no
    // event ever moves.
    static constexpr int capacity = 1 << 16;
    LinkEvent events[capacity];
    // Hands out the slots, and goes on rising past the capacity, which is how a reader learns that
    // events were dropped.
    std::atomic<int> count{0};
    // Set once a slot is fully written, since a slot is counted before it is filled.
    std::atomic<int> ready[capacity] = {};
};
LinkEvents &linkEvents()
{
    static LinkEvents *const instance = new LinkEvents;
    return *instance;
}

// Whether this thread is inside a watched client's process callback.
thread_local bool t_inWatchedPeriod = false;
// Whether this thread is looking up a function the probe stands in for.
thread_local bool t_resolving = false;

void note(Query query, void *from)
{
    // Leaving first on the thread's own flag keeps the locks of other threads, some taken very
    // early in the process, away from counts(), whose first use constructs an object.
    if (!t_inWatchedPeriod)
        return;
    Counts &c = counts();
    c.calls[query].fetch_add(1, std::memory_order_relaxed);
    void *none = nullptr;
    // Succeeds only while the slot is still null, so the first caller's address stays.
    c.firstFrom[query].compare_exchange_strong(none, from, std::memory_order_relaxed);
}

// The next definition of `name` after the probe's (the sanitizer's or the C library's), looked up
// once. The dynamic linker's own lock, which a lookup takes, is the C library's internal one, not
// these functions: a lookup that came back here could take no lock at all, and ends the test.
template<typename Function>
Function resolved(std::atomic<Function> &slot, const char *name)
{
    // Two threads may both find the slot empty and look the name up; they store the same address,
    // so no lock is needed.
    Function function = slot.load(std::memory_order_acquire);
    if (function)
        return function;
    if (t_resolving) {
        static const char message[] =
            "jackprocessprobe: a lock was taken while a lock function was looked up\n";
        (void)!write(2, message, sizeof message - 1);
        abort();
    }
    t_resolving = true;
    function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    t_resolving = false;
    slot.store(function, std::memory_order_release);
    return function;
}

// For the libjack functions, whose callers keep the result in a local static. The lock functions
// use resolved instead, because the guard of such a static could itself need a lock.
template<typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Works for client names and for full port names, because a JACK port name begins with its
// client's name: the prefix "Trev" fits both "Trevalon" and "Trevalon:in". False for a null name,
// and for every name until watch has been called.
bool startsWithPrefix(const char *name)
{
    const std::string *prefix = counts().prefix.load(std::memory_order_acquire);
    return prefix && name && std::strncmp(name, prefix->c_str(), prefix->size()) == 0;
}

// What libjack calls each period in place of the client's own callback, with the Wrapped as its
// argument. The prefix is read anew each time, so a callback set before watch is called is watched
// from its next period on.
int wrappedProcess(jack_nframes_t frames, void *arg)
{
    auto *wrapped = static_cast<Wrapped *>(arg);
    const std::string *prefix = counts().prefix.load(std::memory_order_acquire);
    const bool watched = prefix && wrapped->client.compare(0, prefix->size(), *prefix) == 0;
    // The flag belongs to this thread, so calls made meanwhile by other threads are not counted as
    // the period's.
    t_inWatchedPeriod = watched;
    const int result = wrapped->callback(frames, wrapped->arg);
    t_inWatchedPeriod = false;
    if (watched) {
        // Counted after the callback has returned. The release pairs with the acquire in the
        // readers, so a test that sees a period counted also sees the calls noted during it.
        wrapped->periods.fetch_add(1, std::memory_order_release);
        counts().periods.fetch_add(1, std::memory_order_release);
    }
    return result;
}

long threadId()
{
    return long(syscall(SYS_gettid));
}

// Adds one event without a lock: the atomic increment reserves a slot for this thread alone, the
// slot is filled, and the ready mark goes last. Events inside a watched callback and those of
// other clients' ports are left out.
void noteLinkEvent(LinkEvent::Kind kind, const char *port)
{
    if (t_inWatchedPeriod || !startsWithPrefix(port))
        return;
    LinkEvents &log = linkEvents();
    const int at = log.count.fetch_add(1, std::memory_order_seq_cst);
    if (at >= LinkEvents::capacity)
        return;
    LinkEvent &event = log.events[at];
    event.kind = kind;
    event.thread = threadId();
    // Cuts a name longer than 159 characters and still ends it with a null, so comparing the
    // stored names stays valid.
    std::snprintf(event.port, sizeof event.port, "%s", port);
    log.ready[at].store(1, std::memory_order_release);
}

// A query of the links of a watched port that waits for a pending graph change on jackd's libjack.
void noteLinkQuery(const jack_port_t *port)
{
    // Tested before jack_port_name is called, so that a watched callback makes no extra libjack
    // call on the probe's account.
    if (!t_inWatchedPeriod && port)
        noteLinkEvent(LinkEvent::Query, jack_port_name(port));
}

} // namespace

#define PROBE_FROM __builtin_return_address(0)

extern "C" {

// Replaces the callback with wrappedProcess and hands libjack a new Wrapped that holds the
// client's own callback and argument. A null callback is passed on as it is, since there is
// nothing to wrap.
int jack_set_process_callback(jack_client_t *client, JackProcessCallback callback, void *arg)
{
    using Set = int (*)(jack_client_t *, JackProcessCallback, void *);
    static const Set set = real<Set>("jack_set_process_callback");
    if (!callback)
        return set(client, callback, arg);
    // Asked from libjack rather than taken from the open, because JACK may change a requested name
    // to make it unique.
    const char *name = jack_get_client_name(client);
    auto *wrapped = new Wrapped{callback, arg, name ? name : "", {}};
    Counts &c = counts();
    // Each call takes a new slot, so a client that sets its callback twice is listed twice. The
    // number is reserved before the pointer is stored, so a reader can find a counted slot still
    // null.
    const int slot = c.wrappedCount.fetch_add(1);
    if (slot < Counts::maxWrapped)
        c.wrapped[slot].store(wrapped, std::memory_order_release);
    return set(client, &wrappedProcess, wrapped);
}

// The one link query that can be held or made to answer 0. For a watched port outside the
// callbacks it announces itself in linkQueriesInside, waits if a hold is armed, asks libjack, and
// remembers the thread if it found a link. Other calls are noted and go straight through.
int jack_port_connected(const jack_port_t *port)
{
    using F = int (*)(const jack_port_t *);
    static const F f = real<F>(queryNames[PortConnected]);
    note(PortConnected, PROBE_FROM);
    noteLinkQuery(port);
    // A watched callback must never reach the hold below, which would stop its period.
    if (t_inWatchedPeriod || !startsWithPrefix(jack_port_name(port)))
        return f(port);
    Counts &c = counts();
    // Raised before the hold, so a close on another thread finds this query inside and can wake
    // it. Each way out below has to lower it again.
    c.linkQueriesInside.fetch_add(1, std::memory_order_seq_cst);
    {
        std::unique_lock<std::mutex> lock(c.mutex);
        if (c.holdNext) {
            // One arming holds one query; the next ones pass.
            c.holdNext = false;
            c.held = true;
            // Both flags may be left over from earlier, and either would end this hold at once.
            c.released = false;
            c.closedWhileHeld = false;
            c.changed.notify_all();
            // The wait gives up the mutex, so the test can ask linkQueryHeld or release it and a
            // close can set its flag. If neither happens within 20 seconds, the query goes on to
            // libjack as usual.
            c.changed.wait_for(lock, std::chrono::seconds(20),
                               [&c] { return c.released || c.closedWhileHeld; });
            c.held = false;
            c.changed.notify_all();
            // The client closed while the call was held: libjack has freed what it would read.
            if (c.closedWhileHeld) {
                c.linkQueriesInside.fetch_sub(1, std::memory_order_seq_cst);
                return 0;
            }
        }
    }
    // Hidden links are answered without asking libjack, and lastLinkSeenOn then keeps its old
    // value.
    const int links = c.linksHidden.load() ? 0 : f(port);
    if (links > 0)
        c.lastLinkSeenOn.store(threadId());
    c.linkQueriesInside.fetch_sub(1, std::memory_order_seq_cst);
    return links;
}

int jack_port_connected_to(const jack_port_t *port, const char *portName)
{
    using F = int (*)(const jack_port_t *, const char *);
    static const F f = real<F>(queryNames[PortConnectedTo]);
    note(PortConnectedTo, PROBE_FROM);
    // Logged before the real call, so the event's place in the log shows when the query began, not
    // when it was answered.
    noteLinkQuery(port);
    return f(port, portName);
}

const char **jack_port_get_connections(const jack_port_t *port)
{
    using F = const char **(*)(const jack_port_t *);
    static const F f = real<F>(queryNames[PortGetConnections]);
    note(PortGetConnections, PROBE_FROM);
    noteLinkQuery(port);
    return f(port);
}

const char **jack_port_get_all_connections(const jack_client_t *client, const jack_port_t *port)
{
    using F = const char **(*)(const jack_client_t *, const jack_port_t *);
    static const F f = real<F>(queryNames[PortGetAllConnections]);
    note(PortGetAllConnections, PROBE_FROM);
    noteLinkQuery(port);
    return f(client, port);
}

const char **jack_get_ports(jack_client_t *client, const char *portNamePattern,
                            const char *typeNamePattern, unsigned long flags)
{
    using F = const char **(*)(jack_client_t *, const char *, const char *, unsigned long);
    static const F f = real<F>(queryNames[GetPorts]);
    note(GetPorts, PROBE_FROM);
    return f(client, portNamePattern, typeNamePattern, flags);
}

jack_port_t *jack_port_by_name(jack_client_t *client, const char *portName)
{
    using F = jack_port_t *(*)(jack_client_t *, const char *);
    static const F f = real<F>(queryNames[PortByName]);
    note(PortByName, PROBE_FROM);
    return f(client, portName);
}

jack_port_t *jack_port_by_id(jack_client_t *client, jack_port_id_t portId)
{
    using F = jack_port_t *(*)(jack_client_t *, jack_port_id_t);
    static const F f = real<F>(queryNames[PortById]);
    note(PortById, PROBE_FROM);
    return f(client, portId);
}

char *jack_get_uuid_for_client_name(jack_client_t *client, const char *clientName)
{
    using F = char *(*)(jack_client_t *, const char *);
    static const F f = real<F>(queryNames[UuidForClientName]);
    note(UuidForClientName, PROBE_FROM);
    return f(client, clientName);
}

char *jack_get_client_name_by_uuid(jack_client_t *client, const char *clientUuid)
{
    using F = char *(*)(jack_client_t *, const char *);
    static const F f = real<F>(queryNames[ClientNameByUuid]);
    note(ClientNameByUuid, PROBE_FROM);
    return f(client, clientUuid);
}

int jack_connect(jack_client_t *client, const char *sourcePort, const char *destinationPort)
{
    using F = int (*)(jack_client_t *, const char *, const char *);
    static const F f = real<F>(queryNames[Connect]);
    note(Connect, PROBE_FROM);
    // Files the connection under the client's own port, whichever side that is: with the prefix
    // "Trev", linking "synth:out" to "Trevalon:in" is logged as "Trevalon:in". Later queries of
    // that port then carry the same name. If neither port fits the prefix, noteLinkEvent drops it.
    if (!t_inWatchedPeriod && client && startsWithPrefix(jack_get_client_name(client)))
        noteLinkEvent(LinkEvent::Connect,
                      startsWithPrefix(sourcePort) ? sourcePort : destinationPort);
    // The event is already logged here, so queries made while libjack works on the connection come
    // after it in the log.
    return f(client, sourcePort, destinationPort);
}

int jack_disconnect(jack_client_t *client, const char *sourcePort, const char *destinationPort)
{
    using F = int (*)(jack_client_t *, const char *, const char *);
    static const F f = real<F>(queryNames[Disconnect]);
    note(Disconnect, PROBE_FROM);
    return f(client, sourcePort, destinationPort);
}

int jack_port_disconnect(jack_client_t *client, jack_port_t *port)
{
    using F = int (*)(jack_client_t *, jack_port_t *);
    static const F f = real<F>(queryNames[PortDisconnect]);
    note(PortDisconnect, PROBE_FROM);
    return f(client, port);
}

jack_port_t *jack_port_register(jack_client_t *client, const char *portName, const char *portType,
                                unsigned long flags, unsigned long bufferSize)
{
    using F =
        jack_port_t *(*)(jack_client_t *, const char *, const char *, unsigned long, unsigned long);
    static const F f = real<F>(queryNames[PortRegister]);
    note(PortRegister, PROBE_FROM);
    return f(client, portName, portType, flags, bufferSize);
}

int jack_port_unregister(jack_client_t *client, jack_port_t *port)
{
    using F = int (*)(jack_client_t *, jack_port_t *);
    static const F f = real<F>(queryNames[PortUnregister]);
    note(PortUnregister, PROBE_FROM);
    return f(client, port);
}

int jack_port_rename(jack_client_t *client, jack_port_t *port, const char *portName)
{
    using F = int (*)(jack_client_t *, jack_port_t *, const char *);
    static const F f = real<F>(queryNames[PortRename]);
    note(PortRename, PROBE_FROM);
    return f(client, port, portName);
}

int jack_port_set_alias(jack_port_t *port, const char *alias)
{
    using F = int (*)(jack_port_t *, const char *);
    static const F f = real<F>(queryNames[PortSetAlias]);
    note(PortSetAlias, PROBE_FROM);
    return f(port, alias);
}

int jack_port_unset_alias(jack_port_t *port, const char *alias)
{
    using F = int (*)(jack_port_t *, const char *);
    static const F f = real<F>(queryNames[PortUnsetAlias]);
    note(PortUnsetAlias, PROBE_FROM);
    return f(port, alias);
}

int jack_port_get_aliases(const jack_port_t *port, char *const aliases[2])
{
    using F = int (*)(const jack_port_t *, char *const[2]);
    static const F f = real<F>(queryNames[PortGetAliases]);
    note(PortGetAliases, PROBE_FROM);
    return f(port, aliases);
}

int jack_recompute_total_latencies(jack_client_t *client)
{
    using F = int (*)(jack_client_t *);
    static const F f = real<F>(queryNames[RecomputeTotalLatencies]);
    note(RecomputeTotalLatencies, PROBE_FROM);
    return f(client);
}

int jack_port_request_monitor_by_name(jack_client_t *client, const char *portName, int onoff)
{
    using F = int (*)(jack_client_t *, const char *, int);
    static const F f = real<F>(queryNames[RequestMonitorByName]);
    note(RequestMonitorByName, PROBE_FROM);
    return f(client, portName, onoff);
}

jack_client_t *jack_client_open(const char *clientName, jack_options_t options,
                                jack_status_t *status, ...)
{
    using F = jack_client_t *(*)(const char *, jack_options_t, jack_status_t *, ...);
    static const F f = real<F>(queryNames[ClientOpen]);
    note(ClientOpen, PROBE_FROM);
    // Without this option the caller passes no fourth argument, so none may be read.
    if (!(options & JackServerName))
        return f(clientName, options, status);
    va_list arguments;
    va_start(arguments, status);
    const char *serverName = va_arg(arguments, const char *);
    va_end(arguments);
    return f(clientName, options, status, serverName);
}

// Records the close of a watched client and wakes a held link query before the real close runs.
// The name has to be read first, because the client no longer exists afterwards.
int jack_client_close(jack_client_t *client)
{
    using F = int (*)(jack_client_t *);
    static const F f = real<F>(queryNames[ClientClose]);
    note(ClientClose, PROBE_FROM);
    if (client && startsWithPrefix(jack_get_client_name(client))) {
        Counts &c = counts();
        c.watchedCloses.fetch_add(1);
        {
            std::lock_guard<std::mutex> lock(c.mutex);
            c.closedNames.push_back(jack_get_client_name(client));
        }
        // A query inside at this moment overlaps the close, whether it is held or running in
        // libjack.
        if (c.linkQueriesInside.load(std::memory_order_seq_cst) > 0) {
            c.closesDuringLinkQuery.fetch_add(1);
            {
                std::lock_guard<std::mutex> lock(c.mutex);
                // Set under the mutex, so a query about to wait cannot miss it. It may be set with
                // no query held; the next hold clears it.
                c.closedWhileHeld = true;
            }
            c.changed.notify_all();
        }
    }
    return f(client);
}

int jack_activate(jack_client_t *client)
{
    using F = int (*)(jack_client_t *);
    static const F f = real<F>(queryNames[Activate]);
    note(Activate, PROBE_FROM);
    return f(client);
}

int jack_deactivate(jack_client_t *client)
{
    using F = int (*)(jack_client_t *);
    static const F f = real<F>(queryNames[Deactivate]);
    note(Deactivate, PROBE_FROM);
    return f(client);
}

int jack_set_buffer_size(jack_client_t *client, jack_nframes_t frames)
{
    using F = int (*)(jack_client_t *, jack_nframes_t);
    static const F f = real<F>(queryNames[SetBufferSize]);
    note(SetBufferSize, PROBE_FROM);
    return f(client, frames);
}

// No client is passed here and none is needed, since note goes by the thread's flag alone.
int jack_get_property(jack_uuid_t subject, const char *key, char **value, char **type)
{
    using F = int (*)(jack_uuid_t, const char *, char **, char **);
    static const F f = real<F>(queryNames[GetProperty]);
    note(GetProperty, PROBE_FROM);
    return f(subject, key, value, type);
}

int jack_get_properties(jack_uuid_t subject, jack_description_t *description)
{
    using F = int (*)(jack_uuid_t, jack_description_t *);
    static const F f = real<F>(queryNames[GetProperties]);
    note(GetProperties, PROBE_FROM);
    return f(subject, description);
}

int jack_get_all_properties(jack_description_t **descriptions)
{
    using F = int (*)(jack_description_t **);
    static const F f = real<F>(queryNames[GetAllProperties]);
    note(GetAllProperties, PROBE_FROM);
    return f(descriptions);
}

int jack_set_property(jack_client_t *client, jack_uuid_t subject, const char *key,
                      const char *value, const char *type)
{
    using F = int (*)(jack_client_t *, jack_uuid_t, const char *, const char *, const char *);
    static const F f = real<F>(queryNames[SetProperty]);
    note(SetProperty, PROBE_FROM);
    return f(client, subject, key, value, type);
}

int jack_remove_property(jack_client_t *client, jack_uuid_t subject, const char *key)
{
    using F = int (*)(jack_client_t *, jack_uuid_t, const char *);
    static const F f = real<F>(queryNames[RemoveProperty]);
    note(RemoveProperty, PROBE_FROM);
    return f(client, subject, key);
}

int jack_remove_properties(jack_client_t *client, jack_uuid_t subject)
{
    using F = int (*)(jack_client_t *, jack_uuid_t);
    static const F f = real<F>(queryNames[RemoveProperties]);
    note(RemoveProperties, PROBE_FROM);
    return f(client, subject);
}

int jack_remove_all_properties(jack_client_t *client)
{
    using F = int (*)(jack_client_t *);
    static const F f = real<F>(queryNames[RemoveAllProperties]);
    note(RemoveAllProperties, PROBE_FROM);
    return f(client);
}

// Every lock, however it is taken. These run on every thread of the process from its start, the C
// library's and the sanitizer's own included: no static object that needs constructing. Not under
// ThreadSanitizer: its own lock functions tell a call from a library it leaves out (Qt's) by the
// caller, which a function in between would hide, and it then reports that library's locks as
// taken twice.
#if !defined(TREVALON_PROBE_TSAN)

int pthread_mutex_lock(pthread_mutex_t *mutex)
{
    using F = int (*)(pthread_mutex_t *);
    // An atomic that starts as a constant null is ready when the program is loaded, so even the
    // first lock of the process can pass through here.
    static std::atomic<F> slot{nullptr};
    // Noted before the lock is taken, so a call that then blocks is already counted.
    note(MutexLock, PROBE_FROM);
    return resolved<F>(slot, queryNames[MutexLock])(mutex);
}

// Counted even when it returns busy, since what is noted is the attempt and not its outcome.
int pthread_mutex_trylock(pthread_mutex_t *mutex)
{
    using F = int (*)(pthread_mutex_t *);
    static std::atomic<F> slot{nullptr};
    note(MutexTrylock, PROBE_FROM);
    return resolved<F>(slot, queryNames[MutexTrylock])(mutex);
}

int pthread_mutex_timedlock(pthread_mutex_t *mutex, const struct timespec *until)
{
    using F = int (*)(pthread_mutex_t *, const struct timespec *);
    static std::atomic<F> slot{nullptr};
    note(MutexTimedlock, PROBE_FROM);
    return resolved<F>(slot, queryNames[MutexTimedlock])(mutex, until);
}

int pthread_rwlock_rdlock(pthread_rwlock_t *lock)
{
    using F = int (*)(pthread_rwlock_t *);
    static std::atomic<F> slot{nullptr};
    // Readers count too, because a read lock waits while a writer has it.
    note(RwlockRdlock, PROBE_FROM);
    return resolved<F>(slot, queryNames[RwlockRdlock])(lock);
}

int pthread_rwlock_wrlock(pthread_rwlock_t *lock)
{
    using F = int (*)(pthread_rwlock_t *);
    static std::atomic<F> slot{nullptr};
    note(RwlockWrlock, PROBE_FROM);
    return resolved<F>(slot, queryNames[RwlockWrlock])(lock);
}

// PipeWire's own, which its libjack takes around most of its calls (only PipeWire's libjack loads
// the library that defines it).
void pw_thread_loop_lock(struct pw_thread_loop *loop)
{
    using F = void (*)(struct pw_thread_loop *);
    static std::atomic<F> slot{nullptr};
    note(ThreadLoopLock, PROBE_FROM);
    // Null when no later library defines the function. That result is not kept as an answer, so
    // the next call looks it up again.
    if (const F f = resolved<F>(slot, queryNames[ThreadLoopLock]))
        f(loop);
}
#endif

} // extern "C"

namespace JackProcessProbe {

// Has to run before the clients to watch open, as connections and closes made earlier are not
// recorded. The copy is never freed, because other threads may be reading it at any time.
void watch(const std::string &prefix)
{
    counts().prefix.store(new std::string(prefix), std::memory_order_release);
}

int lockingCalls()
{
    int total = 0;
    for (const std::atomic<int> &calls : counts().calls)
        total += calls.load(std::memory_order_relaxed);
    return total;
}

// Lists each function called inside a watched period, such as "jack_get_ports x 2 (first from
// libexample.so+0x1a2b, in run)", separated by commas. Empty when nothing was noted.
std::string callsSeen()
{
    std::string seen;
    for (int i = 0; i < QueryCount; ++i) {
        const int calls = counts().calls[i].load(std::memory_order_relaxed);
        if (!calls)
            continue;
        if (!seen.empty())
            seen += ", ";
        seen += std::string(queryNames[i]) + " x " + std::to_string(calls);
        Dl_info info{};
        void *from = counts().firstFrom[i].load(std::memory_order_relaxed);
        // The address may belong to no known library; the entry then has only its name and count.
        if (from && dladdr(from, &info) && info.dli_fname) {
            char offset[32];
            std::snprintf(
                offset, sizeof offset, "+0x%zx",
                std::size_t(static_cast<char *>(from) - static_cast<char *>(info.dli_fbase)));
            seen += std::string(" (first from ") + info.dli_fname + offset
                    + (info.dli_sname ? std::string(", in ") + info.dli_sname : std::string())
                    + ")";
        }
    }
    return seen;
}

unsigned watchedPeriods()
{
    return counts().periods.load(std::memory_order_acquire);
}

// Leaves out clients that do not fit the prefix. A client with a count of 0 has set its callback,
// but no watched period of it has finished.
std::vector<std::pair<std::string, unsigned>> periodsPerClient()
{
    std::vector<std::pair<std::string, unsigned>> clients;
    Counts &c = counts();
    // The count also rises for callbacks that found no slot, so it is limited to the array's size:
    // with 300 set, the first 256 are read.
    const int count = std::min(c.wrappedCount.load(), Counts::maxWrapped);
    for (int i = 0; i < count; ++i) {
        const Wrapped *wrapped = c.wrapped[i].load(std::memory_order_acquire);
        if (wrapped && startsWithPrefix(wrapped->client.c_str()))
            clients.emplace_back(wrapped->client, wrapped->periods.load(std::memory_order_acquire));
    }
    return clients;
}

void hideLinks(bool hidden)
{
    counts().linksHidden.store(hidden);
}

long lastLinkSeenOn()
{
    return counts().lastLinkSeenOn.load();
}

// Arms the hold for the next jack_port_connected on a watched port outside the callbacks. The test
// then waits until linkQueryHeld is true, and either closes the client or calls releaseLinkQuery.
void holdNextLinkQuery()
{
    std::lock_guard<std::mutex> lock(counts().mutex);
    counts().holdNext = true;
}

bool linkQueryHeld()
{
    std::lock_guard<std::mutex> lock(counts().mutex);
    return counts().held;
}

void releaseLinkQuery()
{
    Counts &c = counts();
    {
        std::lock_guard<std::mutex> lock(c.mutex);
        // Also disarms a hold that no query has met yet, so a later one is not stopped by
        // surprise.
        c.holdNext = false;
        c.released = true;
    }
    c.changed.notify_all();
}

int closesDuringLinkQuery()
{
    return counts().closesDuringLinkQuery.load();
}

int watchedCloses()
{
    return counts().watchedCloses.load();
}

// Returns a copy made under the mutex, so closes that follow cannot change it while the caller
// reads.
std::vector<std::string> closedClients()
{
    std::lock_guard<std::mutex> lock(counts().mutex);
    return counts().closedNames;
}

// Counts how often the given thread asked about links while an open was waiting for its own
// connection. It reads the log as far as it is filled, finds for each connection the stretch in
// which its thread waited, and counts the given thread's queries in it. Meant for when the watched
// clients are at rest, since later events are not seen.
LinkLooks linkLooksDuringOwnConnections(long thread)
{
    LinkLooks looks;
    LinkEvents &log = linkEvents();
    const int count = std::min(log.count.load(std::memory_order_seq_cst), LinkEvents::capacity);
    // Exactly 65536 events are still complete; with one more the last was dropped, and the counts
    // may be too low.
    looks.complete = log.count.load() <= LinkEvents::capacity;
    std::vector<const LinkEvent *> events;
    for (int i = 0; i < count; ++i) {
        // A slot that is reserved but not yet written is skipped.
        if (log.ready[i].load(std::memory_order_acquire))
            events.push_back(&log.events[i]);
    }
    for (std::size_t c = 0; c < events.size(); ++c) {
        const LinkEvent &connect = *events[c];
        if (connect.kind != LinkEvent::Connect)
            continue;
        // Each connection counts as one open, including those during which nobody asked.
        ++looks.opens;
        // The open waits from its connection until its thread's last query of the port's links,
        // before that thread connects anything else.
        std::size_t end = c;
        for (std::size_t i = c + 1; i < events.size(); ++i) {
            const LinkEvent &event = *events[i];
            // Only the connecting thread's own events mark the end of its wait; others are counted
            // further down.
            if (event.thread != connect.thread)
                continue;
            if (event.kind == LinkEvent::Connect)
                break;
            if (std::strcmp(event.port, connect.port) == 0)
                end = i;
        }
        int during = 0;
        // Example: thread 1 connects at 0 and asks at 2 and 4, thread 2 asks at 1, 3 and 5. The
        // end is 4, so for thread 2 the queries at 1 and 3 count and the one at 5 does not.
        for (std::size_t i = c + 1; i < end; ++i) {
            const LinkEvent &event = *events[i];
            // The port is not compared, so a query of any watched port counts.
            if (event.kind == LinkEvent::Query && event.thread == thread)
                ++during;
        }
        if (during == 0)
            continue;
        // When the waits of two threads overlap, one query can count for both.
        looks.count += during;
        looks.seen += std::string(looks.seen.empty() ? "" : "; ") + std::to_string(during)
                      + " while " + connect.port + " waited";
    }
    return looks;
}

} // namespace JackProcessProbe

#include "tests/device/jackprocessprobe.h"

#include <jack/jack.h>
#include <jack/session.h>

#include <atomic>
#include <cstring>
#include <string>

#include <dlfcn.h>

namespace {

// The functions counted, in the order of the counters.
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
    PortRename,
    PortSetAlias,
    PortUnsetAlias,
    PortGetAliases,
    RecomputeTotalLatencies,
    RequestMonitorByName,
    QueryCount
};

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
    "jack_port_rename",
    "jack_port_set_alias",
    "jack_port_unset_alias",
    "jack_port_get_aliases",
    "jack_recompute_total_latencies",
    "jack_port_request_monitor_by_name",
};

// Never destroyed: libjack's threads may still run callbacks while the process's statics go.
struct Counts
{
    std::atomic<int> calls[QueryCount] = {};
    std::atomic<unsigned> periods{0};
    // Set once, before the clients to watch open.
    std::atomic<const std::string *> prefix{nullptr};
};
Counts &counts()
{
    static Counts *const instance = new Counts;
    return *instance;
}

// Whether this thread is inside a watched client's process callback.
thread_local bool t_inWatchedPeriod = false;

void note(Query query)
{
    if (t_inWatchedPeriod)
        counts().calls[query].fetch_add(1, std::memory_order_relaxed);
}

template<typename Function>
Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// A process callback as the process set it, and the client it belongs to; kept for the client's
// life (never freed).
struct Wrapped
{
    JackProcessCallback callback;
    void *arg;
    std::string client;
};

int wrappedProcess(jack_nframes_t frames, void *arg)
{
    const auto *wrapped = static_cast<const Wrapped *>(arg);
    const std::string *prefix = counts().prefix.load(std::memory_order_acquire);
    const bool watched = prefix && wrapped->client.compare(0, prefix->size(), *prefix) == 0;
    t_inWatchedPeriod = watched;
    const int result = wrapped->callback(frames, wrapped->arg);
    t_inWatchedPeriod = false;
    if (watched)
        counts().periods.fetch_add(1, std::memory_order_release);
    return result;
}

} // namespace

extern "C" {

int jack_set_process_callback(jack_client_t *client, JackProcessCallback callback, void *arg)
{
    using Set = int (*)(jack_client_t *, JackProcessCallback, void *);
    static const Set set = real<Set>("jack_set_process_callback");
    if (!callback)
        return set(client, callback, arg);
    const char *name = jack_get_client_name(client);
    auto *wrapped = new Wrapped{callback, arg, name ? name : ""};
    return set(client, &wrappedProcess, wrapped);
}

int jack_port_connected(const jack_port_t *port)
{
    using F = int (*)(const jack_port_t *);
    static const F f = real<F>(queryNames[PortConnected]);
    note(PortConnected);
    return f(port);
}

int jack_port_connected_to(const jack_port_t *port, const char *portName)
{
    using F = int (*)(const jack_port_t *, const char *);
    static const F f = real<F>(queryNames[PortConnectedTo]);
    note(PortConnectedTo);
    return f(port, portName);
}

const char **jack_port_get_connections(const jack_port_t *port)
{
    using F = const char **(*)(const jack_port_t *);
    static const F f = real<F>(queryNames[PortGetConnections]);
    note(PortGetConnections);
    return f(port);
}

const char **jack_port_get_all_connections(const jack_client_t *client, const jack_port_t *port)
{
    using F = const char **(*)(const jack_client_t *, const jack_port_t *);
    static const F f = real<F>(queryNames[PortGetAllConnections]);
    note(PortGetAllConnections);
    return f(client, port);
}

const char **jack_get_ports(jack_client_t *client, const char *portNamePattern,
                            const char *typeNamePattern, unsigned long flags)
{
    using F = const char **(*)(jack_client_t *, const char *, const char *, unsigned long);
    static const F f = real<F>(queryNames[GetPorts]);
    note(GetPorts);
    return f(client, portNamePattern, typeNamePattern, flags);
}

jack_port_t *jack_port_by_name(jack_client_t *client, const char *portName)
{
    using F = jack_port_t *(*)(jack_client_t *, const char *);
    static const F f = real<F>(queryNames[PortByName]);
    note(PortByName);
    return f(client, portName);
}

jack_port_t *jack_port_by_id(jack_client_t *client, jack_port_id_t portId)
{
    using F = jack_port_t *(*)(jack_client_t *, jack_port_id_t);
    static const F f = real<F>(queryNames[PortById]);
    note(PortById);
    return f(client, portId);
}

char *jack_get_uuid_for_client_name(jack_client_t *client, const char *clientName)
{
    using F = char *(*)(jack_client_t *, const char *);
    static const F f = real<F>(queryNames[UuidForClientName]);
    note(UuidForClientName);
    return f(client, clientName);
}

char *jack_get_client_name_by_uuid(jack_client_t *client, const char *clientUuid)
{
    using F = char *(*)(jack_client_t *, const char *);
    static const F f = real<F>(queryNames[ClientNameByUuid]);
    note(ClientNameByUuid);
    return f(client, clientUuid);
}

int jack_connect(jack_client_t *client, const char *sourcePort, const char *destinationPort)
{
    using F = int (*)(jack_client_t *, const char *, const char *);
    static const F f = real<F>(queryNames[Connect]);
    note(Connect);
    return f(client, sourcePort, destinationPort);
}

int jack_disconnect(jack_client_t *client, const char *sourcePort, const char *destinationPort)
{
    using F = int (*)(jack_client_t *, const char *, const char *);
    static const F f = real<F>(queryNames[Disconnect]);
    note(Disconnect);
    return f(client, sourcePort, destinationPort);
}

int jack_port_disconnect(jack_client_t *client, jack_port_t *port)
{
    using F = int (*)(jack_client_t *, jack_port_t *);
    static const F f = real<F>(queryNames[PortDisconnect]);
    note(PortDisconnect);
    return f(client, port);
}

jack_port_t *jack_port_register(jack_client_t *client, const char *portName, const char *portType,
                                unsigned long flags, unsigned long bufferSize)
{
    using F =
        jack_port_t *(*)(jack_client_t *, const char *, const char *, unsigned long, unsigned long);
    static const F f = real<F>(queryNames[PortRegister]);
    note(PortRegister);
    return f(client, portName, portType, flags, bufferSize);
}

int jack_port_rename(jack_client_t *client, jack_port_t *port, const char *portName)
{
    using F = int (*)(jack_client_t *, jack_port_t *, const char *);
    static const F f = real<F>(queryNames[PortRename]);
    note(PortRename);
    return f(client, port, portName);
}

int jack_port_set_alias(jack_port_t *port, const char *alias)
{
    using F = int (*)(jack_port_t *, const char *);
    static const F f = real<F>(queryNames[PortSetAlias]);
    note(PortSetAlias);
    return f(port, alias);
}

int jack_port_unset_alias(jack_port_t *port, const char *alias)
{
    using F = int (*)(jack_port_t *, const char *);
    static const F f = real<F>(queryNames[PortUnsetAlias]);
    note(PortUnsetAlias);
    return f(port, alias);
}

int jack_port_get_aliases(const jack_port_t *port, char *const aliases[2])
{
    using F = int (*)(const jack_port_t *, char *const[2]);
    static const F f = real<F>(queryNames[PortGetAliases]);
    note(PortGetAliases);
    return f(port, aliases);
}

int jack_recompute_total_latencies(jack_client_t *client)
{
    using F = int (*)(jack_client_t *);
    static const F f = real<F>(queryNames[RecomputeTotalLatencies]);
    note(RecomputeTotalLatencies);
    return f(client);
}

int jack_port_request_monitor_by_name(jack_client_t *client, const char *portName, int onoff)
{
    using F = int (*)(jack_client_t *, const char *, int);
    static const F f = real<F>(queryNames[RequestMonitorByName]);
    note(RequestMonitorByName);
    return f(client, portName, onoff);
}

} // extern "C"

namespace JackProcessProbe {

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

std::string callsSeen()
{
    std::string seen;
    for (int i = 0; i < QueryCount; ++i) {
        if (const int calls = counts().calls[i].load(std::memory_order_relaxed)) {
            if (!seen.empty())
                seen += ", ";
            seen += std::string(queryNames[i]) + " x " + std::to_string(calls);
        }
    }
    return seen;
}

unsigned watchedPeriods()
{
    return counts().periods.load(std::memory_order_acquire);
}

} // namespace JackProcessProbe

#pragma once

#include <string>
#include <utility>
#include <vector>

// Stands between a test and libjack on the program's JACK threads.
//
// On the process threads: counts every call of libjack's functions that take the client's lock or
// walk the server's graph (on PipeWire's libjack they take its context mutex, which the client's
// registry thread and every other query hold too; opening, closing, activating a client, ports
// registered and unregistered, the period's length and the metadata besides), and every lock the
// thread takes however it takes it (pthread_mutex_lock, _trylock, _timedlock, a read-write lock,
// PipeWire's pw_thread_loop_lock; not under ThreadSanitizer, whose own lock functions must be
// reached straight from the library that calls them), made inside the process callback of a client
// whose name begins with the watched prefix. A process callback must make none: a period that
// waits on a lock stalls the graph.
//
// On the other threads, for a test that shows who learns of a link and when the program's clients
// may close: jack_port_connected of a watched client's port can be made to answer 0 without asking
// libjack (hideLinks()), the thread that saw such a port's link last is kept, one such call can be
// held inside the probe until the test lets it go, and a close of a watched client while such a
// call is inside is counted (and the call then returns 0 without asking libjack, so that the test
// reads no freed memory).
//
// Linked as objects into a test, its definitions take the place of libjack's (jackd's or
// PipeWire's) for the test and for the libraries it loads; each calls libjack's own, and each lock
// the C library's (or the sanitizer's in its place). It wraps every process callback the process
// sets, to know the thread it runs on. It defines jack_client_open, jack_activate,
// jack_client_close and jack_port_unregister, as tests/device/jackopenprobe.* does: a test links
// one of the two.
namespace JackProcessProbe {

// Clients whose names begin with `prefix` are watched from their next period on.
void watch(const std::string &prefix);
// Calls counted so far, and what they were ("jack_port_connected x 12, pthread_mutex_lock x 3
// (first from libjack.so.0+0x1234), ..."; empty when none).
int lockingCalls();
std::string callsSeen();
// Periods (process callbacks) of watched clients that have ended so far, in all and per client
// (each client by the name it bore as it set its callback).
unsigned watchedPeriods();
std::vector<std::pair<std::string, unsigned>> periodsPerClient();

// While hidden, jack_port_connected of a watched client's port answers 0 without asking libjack.
void hideLinks(bool hidden);
// The thread (Linux's id) on which jack_port_connected last found a watched port linked, outside
// the process callbacks; 0 before it did.
long lastLinkSeenOn();
// Once armed, the next jack_port_connected of a watched port made outside the process callbacks
// stays inside the probe until released, or until a watched client closes (20 s at most).
void holdNextLinkQuery();
bool linkQueryHeld();
void releaseLinkQuery();
// Closes of watched clients made while a thread was inside jack_port_connected of a watched port
// (outside the process callbacks), and closes of watched clients in all.
int closesDuringLinkQuery();
int watchedCloses();
// The watched clients closed so far, by the names they bore, in order.
std::vector<std::string> closedClients();

// The queries of a watched port's links that can sleep on jackd's libjack (jack_port_connected,
// jack_port_connected_to, jack_port_get_connections, jack_port_get_all_connections: 1.1 period
// while a graph change is pending, on any thread but a process thread) that `thread` made while an
// open waited for its own connection: from a watched client's jack_connect until the last query of
// that port's links by the thread that connected it (before it connects anything else).
struct LinkLooks
{
    int opens = 0;
    int count = 0;
    std::string seen;
    // False when more calls came than the probe keeps.
    bool complete = true;
};
LinkLooks linkLooksDuringOwnConnections(long thread);

} // namespace JackProcessProbe

#pragma once

#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// What the program's JACK backend does because of how libjack behaves, all in one place. Each was
// met with the libjack of jackd2 1.9.21 (Debian 12), most of them as crashes or hangs in tests:
//
// 1. A refused jack_client_open frees every other client of the process ("Jack server was closed
//    but clients are still allocated, cleanup..."); the next call on any of them reads freed
//    memory. -> The program opens its clients once, off the GUI thread, and holds them for its
//    life (jacksession.cpp); no other open happens while they live.
// 2. jack_client_close can wait for ever on libjack's process lock when another client of the
//    server comes or goes at that moment (its notification thread is cancelled holding the lock).
//    -> No client is closed while the program runs; at its end the close gets a deadline and the
//    process ends without the rest of its end when libjack keeps it (jacksession.cpp).
// 3. A client's notification thread walks the client's list of ports without a lock at every
//    latency notification, and a connection made or undone anywhere on the server sets one off;
//    jack_port_unregister takes the port off that list and frees it during such a walk (a crash in
//    JackClient::HandleLatencyCallback). -> No port is unregistered while its client lives: a
//    closed port is disconnected and kept for the next open (keepClosed()); a port other programs
//    find by its name (the "Trevalon Share" pair) is renamed away instead (renameAway()). Renaming
//    and disconnecting leave the list alone.
// 4. libjack cancels its own threads as a client closes, and calls the program's error and info
//    hooks on them: a thread cancelled inside the program's log call unwinds through code that
//    cannot be unwound and ends the process. Its hooks also run on the process thread, which must
//    not wait. -> The hooks only copy the line into a lock-free queue (no cancellation point, no
//    lock, no allocation); the thread that delivers input writes it to the log (takeJackLines()).
// 5. An output port's MIDI buffer is sent again at every period until the client clears it. ->
//    The process thread clears the buffer of every registered output at every period, open or not.
// 6. JACK takes a new connection into its graph only at the start of a later period: what is
//    written to an output before then reaches nobody, and an input hears nothing yet. -> An open
//    that connects waits (on the backend's own thread) until libjack reports the connection
//    (waitForConnection()), and an output holds its messages until the connection is reported to
//    its process thread (by the backend's own thread, or after that wait by the delivering thread:
//    see 17).
// 7. After the server's shutdown notice, every call into the clients it had is a call into freed
//    or dead state. -> A lost session's clients and ports are never called again (jacksession.cpp).
// 8. JACK hands a port's buffer from one client's process thread to the next through the server's
//    own synchronisation, which ThreadSanitizer cannot see: it reports every read of an input's
//    buffer against the other client's write of it. -> Under ThreadSanitizer the process thread
//    copies a port's bytes through a scratch buffer, out of its view (PortBytes); the rings' own
//    copies stay in it. Other builds copy straight between the port and the ring.
//
// PipeWire's libjack (Debian 12: pipewire-jack 0.3.65), which a JACK program meets on most Linux
// desktops, differs; the library says which it is in its version string (library()):
// 9. When its daemon ends, it calls the callback given to jack_on_shutdown, not the one given to
//    jack_on_info_shutdown, and only for a client that is activated. -> Both are given, and on
//    PipeWire each client is activated as it opens (watchLoss()).
// 10. jack_port_rename answers 0, but other clients keep seeing the old name. -> The program's
//    own virtual ports leave by being unregistered on PipeWire (unregisterLeaves()): libjack's
//    unlocked walk of 3 is jackd's own libjack's.
// 11. jack_port_connected of a client's own port can answer 0 while other programs list links
//    to it. -> A closed port is disconnected whatever the count says (keepClosed()).
// 12. It lets a client take a name another client bears (JackUseExactName or not), and then names
//    that client's ports after the other's (jack_port_name), so that connecting, disconnecting
//    and counting connections by them reach the other client's ports, and its ports cannot be
//    renamed or disconnected. Its second client of one process is such a client, as is a second
//    copy of the program. -> On PipeWire each client is opened under the first name no other
//    client bears, numbered as jackd numbers them ("name-01", "name-02"), asked of the server; one
//    that finds its name taken after all is closed again at once (openClient()).
// 13. jack_port_rename does not show (10), so a port taken again under another name would keep
//    its old name for others. -> On PipeWire such a port is unregistered and registered anew.
// 14. It calls that shutdown callback (9) also at an error the server reports on the client's
//    connection that is not its end (a request about a port that went meanwhile, as ports come
//    and go quickly: "unknown resource"), and the client goes on working; and it calls it for the
//    one client whose node the server took off its graph while it runs on (a user removing it in
//    a patchbay). -> On PipeWire a notice is checked before the session counts as lost: a fresh
//    client of the program looks for both of the program's clients on the server by their uuids
//    (lookForClients()); a server that ended, one started anew, or one that dropped either client
//    no longer lists it. Asking for the first client alone left the program on a second client
//    that was gone. (Another client of the program's name, a second copy of the program as it
//    opens, answers for neither: the library numbers a name two clients bear, in each looking
//    client's view, for the one the server made later, "<name>-<node id>", and the program's
//    clients take only names no other client bears.) The notices are counted, not flagged:
//    notices that come while a check runs make another check once it ends (the daemon that ended
//    while a check of a stray notice ran gave its notices then, and they were thrown away: the
//    program stayed on a dead server for good), which waits behind the backend's other calls: a
//    check that looked again at once for as long as notices came held every open and close up.
//    A notice to a try that was refused halfway is not checked: that session was never used, and
//    its clients have left (18). A server that only stalls tells nothing at all.
// 15. It reports a new link (jack_port_connected, the other clients' lists) as soon as the link's
//    ports have agreed on it, and sets up the buffers the link carries MIDI through a moment later
//    (2 ms measured; longer while the port's links come and go quickly): what either end writes
//    in a period between the two reaches nobody. The first message after an open, and a message
//    sent the moment the peer saw the connection, were lost now and then. -> On PipeWire a new
//    link is taken to carry only once the port's client has run two periods after libjack
//    reported it (periodsBeforeLinkCarries()): an open waits for that (waitForConnection()), and
//    an output holds its messages until then.
// 16. What a process callback writes to an output port can be lost when the port is disconnected
//    in the next period or the one after (measured: the last messages before a close, gone about
//    one close in ten at 1,024-frame periods). -> A close waits two more of the client's periods
//    after the one that took its last message before it disconnects (periodsBeforeDisconnect()).
// 17. Most of its query functions (jack_port_connected, jack_get_ports, jack_port_by_name,
//    jack_port_get_all_connections, ...) take the client's context mutex and walk every object of
//    the server; its registry thread, the port list's listing and the MIDI layer's own thread hold
//    the same mutex. A process callback that asked whether a new output's link was there waited on
//    it every period until the link came (a virtual port's output, which nobody may link to, asked
//    for a whole hosted spell). -> The process thread calls none of them, on either library: an
//    output that does not wait for its link never asks, and one that does learns of it from the
//    MIDI layer's own thread (waitForConnection()) or, after that wait, from the thread that
//    delivers input, which looks when the process thread asks it to (an atomic flag and the
//    delivering thread's wakeup, neither of which waits), through an atomic of the port's open.
// 18. A refused open frees no other client of the process (1 is jackd's alone), and closing a
//    client does not wait on the others' coming and going (2). -> On PipeWire the clients of a
//    session the program no longer uses (its server judged gone, or a try that opened one client
//    and was refused the other) leave the server (closesUnusedClients()), once no thread of the
//    program is inside them: before, they stayed on the graph with their ports (a second "Trevalon
//    Share" pair under its name among them) while the program's new clients came up numbered
//    anew. Not a client whose node the server took off its graph: its jack_client_close crashes
//    inside jack_deactivate, so it is left alone, as every unused client is on jackd. (At the
//    program's end, on either library, the clients close only once no thread of the program is
//    inside a call into them: the close frees what such a call reads.)
//
// 19. While another client registers and unregisters ports quickly (its ports go before every
//    client has bound them: 14), a call that waits for the server's answer gets that error as its
//    answer although the server did what was asked: jack_port_register returns NULL but the port
//    stays on the server (other clients list it; 503 of 504 such refusals, measured with libjack
//    alone), and jack_port_unregister returns an error but has freed the port (201 of 202). The
//    backend used to put the freed port back into its slot (the next hosted spell then had the
//    process thread ask jack_port_get_buffer of it), and to register "Trevalon Share 2" beside the
//    one left. -> An unregistration counts as done whatever it answers (unregisterFreesAlways()),
//    and a NULL registration looks the port up by its full name and unregisters what it finds
//    before it registers the name again (registerNamed()); an open whose registration or
//    connection is refused while such notices came tries once more. Left: now and then the
//    server keeps a port of the client that the client's library has lost track of, after such
//    refusals: either jack_port_by_name() finds it and jack_port_is_mine() is false, or the client
//    does not list it at all while other clients do (a second port of the name, which they see as
//    "<name>-<serial>"). No call through that library takes it off, and it stays beside the
//    program's own port of the name until the client ends (the first kind is logged as it is met).
//    Seen in 12 of 82 runs of tst_jackserverloss's hosted spells beside such a churn on two cores
//    kept busy, in none of 5 on an idle machine. refusedPortCalls() counts the refusals. In 3 of
//    those runs the library had also let go of a port the program still held, and
//    jack_port_name() crashed on it at its unregistration: a port the library no longer finds
//    under its slot's name is forgotten without a call into it.
// 20. During the same churn jack_client_open is refused with JackFailure|JackInitFailure (0x101)
//    although the server runs (62 of 111 fresh clients, measured with libjack alone); only
//    JackServerFailed says that no server answers. -> A check of a notice (14) whose looking
//    client is refused looks again a little later, a few times, and never takes a refusal for the
//    server's end (lookForClients()); a session is given up only when no server answers, or one
//    answers and lists neither client (or, one of them taken off its graph, lists only the other).
//    At the program's end, where notices wait for a check, only the clients the server still
//    lists are closed (18).
// 22. Its jack_get_ports crashes (inside the sort of the ports it found) when another thread
//    unregisters a port of the same client meanwhile, and when it is called in the moments after
//    the lesser errors of 14 (a neighbour's ports coming and going quickly). Measured without the
//    program: one thread listing and another registering and unregistering one port every 2 ms
//    crashed within 8 s in 3 of 3 runs (registering alone, or unregistering on another client of
//    the process, did not); a client listing in a tight loop beside a neighbour churning eight
//    ports crashed in 4 of 12 runs of 10 s, and in none of 14 where it listed nothing for a
//    second after each notice. The port list lists through the program's first client every
//    100 ms, and a hosted spell's end unregisters the pair's input there (10). -> The listing and
//    the unregistrations of the client's ports take turns (a lock of the client's,
//    ClientContext::portTable), the listing waiting a little at most
//    (MidiConstants::jackListTurnMs), and nothing is listed within
//    MidiConstants::jackListQuietMs of a notice (listingMeetsUnregistration(),
//    listingAfterNoticesCrashes()); a scan that may not list keeps its last listing.
//
// Both libraries:
// 21. jack_get_cycle_times gives the server's filtered estimate of when a period began, not when
//    it did: jackd's lags its driver by the driver's mean delay on a busy machine (measured
//    0.2 to 0.55 ms late at 1,024 frames), and a whole old period after the period changed.
//    jack_frames_since_cycle_start counts from the start the server measured (jackd's driver's
//    wakeup, PipeWire's driver's clock; within 0.1 ms of the true start in the same runs, where
//    a client's first wakeups after its activation came 0.1 to 6 ms late), and takes no lock on
//    either library (PipeWire's reads its clock and the shared position; jackd's the timer state
//    jack_last_frame_time reads). PipeWire's counts the difference of the two clocks unsigned: a
//    driver's moment after the thread's reading gives a huge count. -> The process thread
//    reckons its periods (FrameAnchor) from the earlier of its wakeup and the start the server
//    measured, read after the period's first frame (a period that began meanwhile gives a later
//    start, never an earlier one), and leaves out a start 16 periods or more before its wakeup.
namespace JackQuirks {

// The libjack the process runs on, as it tells itself (jack_get_version_string()).
enum class Library { Jackd, PipeWire };
Library library();
// The library's own version string, for the log.
std::string libraryVersion();
// Whether a port other programs find by its name leaves by being unregistered (a library without
// libjack's unlocked walk of its ports, where a rename may not show to others), rather than by
// being renamed away (jackd's libjack).
bool unregisterLeaves();
// Whole periods of the client that an output's port stays connected after the period that took
// its last message, before a close disconnects it (16): none on jackd, whose next graph begins
// with the next period.
unsigned periodsBeforeDisconnect();
// Opens a client of the program named `name` (JackNoStartServer), or as close to it as the
// server allows: jackd numbers a name already taken itself; on PipeWire the first name no other
// client bears is chosen here. `lookWith` (may be null) is a client of the program that already
// looks at the server. Null when the server refuses, with its status.
jack_client_t *openClient(const std::string &name, jack_client_t *lookWith, jack_status_t *status);
// Has libjack tell `notice(arg)` when the client's server ends, however the library tells it.
void watchLoss(jack_client_t *client, void (*notice)(void *), void *arg);
// Whether the library tells of its server's end only to an activated client.
bool lossToldOnlyWhenActive();
// Whether the library's notice of its server's end may also come at a lesser error, and is to be
// checked with lookForClients().
bool lossNeedsChecking();
// One of the program's clients, as the server knows it.
struct ClientId
{
    std::string name;
    std::string uuid;
};
// What a fresh client named `lookerName` finds of `clients` on the server: whether the server
// answered it, and which of them it still lists, each found by its uuid and bearing its name there.
// A server that answers and lists them all still runs and still holds them; another client of the
// same name (a second copy of the program opening, on PipeWire) changes nothing. A server that
// answers but refuses the fresh client (not JackServerFailed: PipeWire refuses clients with
// JackFailure|JackInitFailure while another client's ports come and go quickly, 20) tells nothing
// of them: `refused`. The fresh client leaves again at once. Only where a refused open frees no
// other client of the process (not on jackd's libjack).
struct ClientsFound
{
    bool serverAnswered = false;
    bool refused = false;
    std::vector<bool> listed;
    bool all() const
    {
        return serverAnswered && std::find(listed.begin(), listed.end(), false) == listed.end();
    }
    bool none() const
    {
        return serverAnswered && std::find(listed.begin(), listed.end(), true) == listed.end();
    }
    // No server answers at all: it has ended.
    bool noServer() const { return !serverAnswered && !refused; }
};
ClientsFound lookForClients(const std::string &lookerName, const std::vector<ClientId> &clients);
// Whether the clients of a session the program no longer uses (its server judged gone, or a try
// that failed halfway) may leave the server while the program runs: where a refused open frees no
// other client of the process and a close does not wait on the server's other clients (not on
// jackd's libjack: 1, 2). Not a client the server took off its graph while it runs on (PipeWire's
// jack_client_close crashes in jack_deactivate on one), which the program then never calls again.
bool closesUnusedClients();
// The uuid the server gave `client`; empty where the library gives none.
std::string clientUuid(jack_client_t *client);

class PortBytes
{
public:
    // Room for the longest event of a port of `client` (made on the worker thread, as the client
    // opens).
    explicit PortBytes(jack_client_t *client);
    // The bytes of an event read from a port's buffer, for the ring to copy.
    const unsigned char *from(const unsigned char *event, std::size_t size);
    // Where the ring copies an event that goes to a port's buffer at `event`; written() then puts
    // it there.
    unsigned char *to(unsigned char *event);
    void written(unsigned char *event, std::size_t size);

private:
    std::vector<unsigned char> m_scratch;
};

// Routes libjack's error and info lines through the lock-free queue, and has each line wake
// `wakeReader` (from any thread, the process thread included: it must not wait), the thread that
// calls takeJackLines(); once per process.
void installLines(void (*wakeReader)());
// Writes the lines libjack handed over since the last call to the device's debug lines (with a
// count of lines the full queue left out). Called by the thread that delivers input.
void takeJackLines();

// Disconnects a closed port from everything and keeps it registered. False when JACK refused.
bool keepClosed(jack_client_t *client, jack_port_t *port);
// Disconnects a closed port other programs find by its name and renames it away from that name,
// to `awayName` (unique on the client). False when JACK refused either.
bool renameAway(jack_client_t *client, jack_port_t *port, const std::string &awayName);
// Gives `port` the name `name`, numbered ("name 2") where the client carries it already; the name
// it got, or an empty text when JACK refused.
std::string renameTo(jack_client_t *client, jack_port_t *port, const std::string &name);
// Registers a MIDI port named `name`, numbered where a port the program `held` bears the name
// already (not where a refused registration left it: 19, which goes); null when the server refused
// it. A port it unregisters goes while it holds `unregistering` (22).
jack_port_t *registerNamed(jack_client_t *client, const std::string &name, bool input,
                           std::timed_mutex &unregistering,
                           const std::function<bool(jack_port_t *)> &held);
// A port registration or unregistration the server refused, which it may have done wholly or in
// part (19), is counted; so is a port the library let go of by itself, found at its
// unregistration. Both are how the library comes to lose track of a port the server keeps.
void countRefusedPortCall();
unsigned refusedPortCalls();
// Whether jack_port_unregister has freed the port whatever it answers (19): the port must not be
// used again after an error either.
bool unregisterFreesAlways();
// Whether listing a client's ports must not meet an unregistration of one of its ports, nor
// follow a notice of the server's end closely (22).
bool listingMeetsUnregistration();
bool listingAfterNoticesCrashes();
// How many periods of a port's client must begin after libjack reports a new link on the port
// before the link carries MIDI: none where the graph takes a link in at a period's start, two on
// PipeWire's libjack (15), so that the period written in begins a whole period after the report.
unsigned periodsBeforeLinkCarries();
// Waits until libjack reports a connection on `port` (and tells `reported` the periods the port's
// client had run by then) and then until `periods` (the periods it has run) has moved on by
// periodsBeforeLinkCarries(), until `deadline` at most; whether the connection carries by then.
// Gives up early once `giveUp` says so (a server gone).
bool waitForConnection(jack_port_t *port, std::chrono::steady_clock::time_point deadline,
                       const std::function<bool()> &giveUp,
                       const std::function<unsigned()> &periods,
                       const std::function<void(unsigned)> &reported);

} // namespace JackQuirks

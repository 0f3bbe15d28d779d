#pragma once

#include "device/midi/callbackgate.h"
#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/jack/jackslots.h"
#include "device/midi/jack/periodtiming.h"
#include "device/midi/midiport.h"
#include "device/midi/midiring.h"
#include "device/midi/sysexassembler.h"
#include "foundation/duereport.h"

#include <QString>
#include <QStringList>

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The inside of the program's JACK backend (see jackmidi.h): one reach of the server (a session)
// with the program's clients and their ports, the thread that makes every call into libjack, JACK's
// process thread and the thread that delivers input.
//
// Four threads meet at a port:
//   the owner (the GUI thread, for the managers) opens and closes it and writes an output's ring;
//   the worker (one thread of this backend) registers, connects, disconnects and renames ports;
//   JACK's process thread of the port's client moves MIDI between the port and its ring;
//   the delivering thread takes what arrived at inputs and hands it to their callbacks, and asks
//   libjack whether a new output's link is there when the process thread wants to know (the
//   process thread itself calls nothing in libjack that takes a lock or walks the graph).
// Who may touch what is held by the slot's state (jackslots.h): the process and delivering threads
// use what an open brought (PortUse) only while the slot is Active, and a slot is taken again only
// once both are seen to have left the pass they may have been in when it closed.
namespace JackBackend {

// Ports one client carries: the Advanced Editor opens at most 24 (twelve managers, two directions),
// the tests' windows a few more.
constexpr std::size_t slotsPerClient = 64;
// Bytes waiting to leave one output, or to be taken from one input (each message costs four bytes
// more). JACK empties an output's ring at every period, some 32 KB of events at most.
constexpr std::size_t ringBytes = 64 * 1024;
// The longest event written: longer messages (SysEx) leave in pieces of this size.
constexpr std::size_t maxEventBytes = MidiPacing::maxPieceBytes;

// What a closed virtual port is renamed to ("closed 3"), so that other programs no longer find it
// under the name they look for; a later open of any name may take it.
inline const std::string spareName = "closed";

// What one open of a port brings, for the threads that carry its messages. It lives as long as
// its owner holds it or its slot does, and its slot holds it until the slot is taken again, that
// is until no thread can be inside it any more.
struct PortUse
{
    PortUse(bool isInput, std::shared_ptr<CallbackGate> callbackGate);

    const bool input;
    // Inputs: the process thread writes, the delivering thread reads. Outputs: the owner writes,
    // the process thread reads.
    MidiRing ring;
    std::atomic<bool> sysExAccepted{true};
    // An output opened towards a listed port holds its messages until JACK's graph carries the
    // connection: what is written before then goes nowhere. An output that does not wait (a
    // virtual port's) never looks at its links.
    std::atomic<bool> awaitConnection{false};
    std::atomic<bool> connected{false};
    // Whether libjack has reported the output's connection, and how many periods its client had
    // run by then (see JackQuirks::periodsBeforeLinkCarries()): told by a thread that may ask
    // libjack (the worker, or the delivering thread when the process thread asks for a look), never
    // found out by the process thread, which must not take libjack's locks. `linkReportedIn` is
    // stored before `linkReported`.
    std::atomic<bool> linkReported{false};
    std::atomic<unsigned> linkReportedIn{0};
    // The client's pass mark (PassCounter::mark(), odd) of the last period that wrote this
    // output's bytes into its port; 0 while none has. Stored before the bytes leave the ring, so
    // that a close which sees the ring empty sees the period that emptied it.
    std::atomic<unsigned> lastWrittenIn{0};
    DueReport dropped;
    // SysEx tails and data without a message, dropped (process and delivering threads).
    DueReport strays;
    // Process thread only: an input that takes no SysEx is inside one it leaves out.
    bool skippingSysEx = false;

    // Delivering thread only, but the gate (set and cleared by the owner under its own lock) and
    // the assembler's held count and restart (atomic).
    const std::shared_ptr<CallbackGate> gate;
    SysExAssembler assembler;
    std::vector<unsigned char> event;
    SteadyClock::time_point lastDelivery{};
};

// The port registered on a slot, as the process and delivering threads see it.
struct SlotPort
{
    // Set as the slot's port is registered (with `input` written before it), and kept for the
    // client's life; only a port that leaves the server where the library allows it (see
    // JackQuirks::unregisterLeaves()) is taken away again, and unregistered once the threads that
    // pass over the ports are seen to have left it.
    std::atomic<jack_port_t *> port{nullptr};
    bool input = false;
    // What the slot's open brought; set before the slot turns Active.
    std::atomic<PortUse *> use{nullptr};
    // Worker thread: keeps `use` alive until the slot is taken again.
    std::shared_ptr<PortUse> kept;
};

struct Session;

// One of the program's clients with its ports.
struct ClientContext
{
    Session *session = nullptr;
    jack_client_t *client = nullptr;
    std::string name;
    // The server's uuid of the client, set as it opens.
    std::string uuid;
    bool activated = false; // worker thread only
    // The port list's listing through the client and the unregistration of its ports take turns
    // (JackQuirks::listingMeetsUnregistration()).
    std::timed_mutex portTable;
    // The process thread's periods, and how long the last one was (0 before the first).
    PassCounter periods;
    std::atomic<std::int64_t> periodUs{0};
    std::unique_ptr<JackSlots> slotStates;
    std::unique_ptr<SlotPort[]> slotPorts;
    // Periods to pass after a new link is reported before it carries (set as the client opens).
    unsigned settlePeriods = 0;
    // Set by the process thread when an output of the client waits for a link libjack has not
    // been seen to report yet: the delivering thread looks (see lookForLinks()).
    std::atomic<bool> linkLookWanted{false};
    // Process thread only.
    std::unique_ptr<JackQuirks::PortBytes> portBytes;
    FrameAnchor anchor;
};

// One reach of the server: the program's clients as one try opened them. A session whose clients
// opened is never destroyed (the process thread may still be inside it), and its clients are
// never closed while the program uses them; once it no longer does (its server judged gone, or a
// try that failed halfway), they leave the server where the library allows it
// (JackQuirks::closesUnusedClients()), and are never called again where it does not.
struct Session
{
    std::string wantedName;
    bool wantPair = true;

    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    bool usableAtEnd = false;
    QString failure;

    std::atomic<bool> ready{false};
    std::atomic<bool> lost{false};
    // Notices of the server's end that no check has answered yet (JackQuirks::lossNeedsChecking()):
    // the first starts a check, and those that come while it runs make another once it ends, behind
    // the worker's other tasks.
    std::atomic<int> lossNotices{0};
    // When libjack last gave one of the session's clients a notice of the server's end, in
    // microseconds of the steady clock (OutputStamp::now()); 0 before the first.
    std::atomic<std::int64_t> lastNoticeUs{0};
    // Threads other than the worker inside a call into the session's clients (the port list's
    // listing), each counted while it is (ClientCall): the clients do not leave the server
    // meanwhile.
    std::atomic<int> callers{0};
    // Why the session was given up, set before `lost`: the server went away, or, while it runs
    // on, took one of the program's clients off its graph (a patchbay removed it): `removedClient`
    // names that client (read only once `lost` is seen).
    std::atomic<bool> clientRemoved{false};
    std::string removedClient;
    // Worker thread only: the program no longer uses the clients, and those it may close have
    // left the server, or are still to leave once no thread of the program is inside them (see
    // JackQuirks::closesUnusedClients()).
    bool clientsLeft = false;
    bool mainToLeave = false;
    bool pairToLeave = false;
    ClientContext main;
    ClientContext pair;

    bool hasFinished()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }
    bool usable() const { return ready.load() && !lost.load(); }
    ClientContext &forVirtualOutput() { return pair.client ? pair : main; }
    // What a port of a lost session tells its owner, and the port list the user.
    QString lossText() const;
};

// A call into a session's clients from a thread other than the worker (the port list's): counted
// while it lasts, and allowed only while the session is usable. The count is taken before the
// session's state is read, and the worker marks a session lost before it reads the count: either
// the caller sees it lost, or the worker sees the caller and waits for it.
class ClientCall
{
public:
    explicit ClientCall(Session &session)
        : m_session(session)
    {
        m_session.callers.fetch_add(1, std::memory_order_seq_cst);
        m_allowed = m_session.usable();
    }
    ~ClientCall() { m_session.callers.fetch_sub(1, std::memory_order_seq_cst); }
    ClientCall(const ClientCall &) = delete;
    ClientCall &operator=(const ClientCall &) = delete;
    bool allowed() const { return m_allowed; }

private:
    Session &m_session;
    bool m_allowed = false;
};

// The thread that makes every call that can wait on the server, one after the other. It is never
// joined: a call that libjack keeps waiting must not hold the program's end.
class Worker
{
public:
    static Worker &instance();
    // Whether instance() has been called: the program asked something of JACK.
    static bool made();
    // False when no thread could be made for it.
    bool post(std::function<void()> task);
    // The task joins the queue once `delay` has passed (behind what was posted meanwhile); it
    // counts as pending from now on.
    bool postAfter(std::chrono::milliseconds delay, std::function<void()> task);
    // Tasks posted with a delay that has not passed yet are dropped (the program ends).
    void dropDelayed();
    // Waits at most `ms` until every task posted has ended.
    bool waitIdle(int ms);
    // Tasks posted (delayed ones included) that have not ended.
    int pending();

private:
    Worker();
    void run();

    struct Delayed
    {
        SteadyClock::time_point due;
        std::function<void()> task;
    };

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    std::vector<Delayed> m_delayed;
    int m_pending = 0;
    bool m_running = false;
};

// The delivering thread's passes over the inputs.
PassCounter &deliveryPasses();
// Wakes the delivering thread (from any thread, the process thread included).
void wakeDelivery();
// Starts the delivering thread, once per process.
void startDelivery();
// JACK's process callback of each of the program's clients (`arg`: its ClientContext).
int process(jack_nframes_t frames, void *arg);

// An open that waits for its own connection, from before it connects (or disconnects) its port
// until its wait for the connection ends (worker thread): meanwhile the delivering thread looks
// at no link, and the process thread asks it for no look. jackd's libjack sleeps 1.1 period in
// jack_port_connected (and the other queries that wait for the graph) on any thread but the
// process thread while a graph change is pending, and the open's own connection makes one: a look
// then held up every input's delivery. The wait begins once the delivering thread is seen to have
// left a look it may have been in.
class ConnectionWait
{
public:
    ConnectionWait();
    ~ConnectionWait();
    ConnectionWait(const ConnectionWait &) = delete;
    ConnectionWait &operator=(const ConnectionWait &) = delete;
};
// Whether an open waits for its own connection now (any thread, the process thread included).
bool opensConnecting();

// The name the program's clients bear, and whether it holds the second client for the output of a
// virtual pair, as the program set them; a program that sets nothing is named after its
// application name and holds the second client.
void setProgram(const QString &clientName, bool pairClient);
struct ProgramChoice
{
    std::string name;
    bool pairClient = true;
};
ProgramChoice programChoice();
// The session ports open on, or the try to reach the server under way; null before the first try.
std::shared_ptr<Session> currentSession();
void makeCurrent(std::shared_ptr<Session> session);
// Sessions whose clients opened: never destroyed.
std::vector<std::shared_ptr<Session>> keptSessions();
void keep(std::shared_ptr<Session> session);
// The names the program's clients bear on the server now; empty while it has reached none.
QStringList clientNames();

// Called on the program's process threads for each open port in every period, once the thread has
// taken what the port's open brought and before it uses it: for tests that hold a period up.
void setProcessHook(void (*hook)());
// Called on the program's process threads as each period's callback begins, before anything else
// in it: for tests that tell the program's part of a period from what comes before it.
void setPeriodBeginHook(void (*hook)());
// Called on a caller's thread whenever its wait for the server (an open, a try to reach the
// server, what a closing output accepted) ends at its deadline rather than with what it waited
// for: for tests that count how often a caller waited in vain.
void setRanOutHook(void (*hook)(SteadyClock::time_point deadline));
void ranOut(SteadyClock::time_point deadline);

} // namespace JackBackend

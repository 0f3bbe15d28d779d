#pragma once

#include "device/midi/callbackgate.h"
#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/jack/jackslots.h"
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

using SteadyClock = std::chrono::steady_clock;

// Ports one client carries: the Advanced Editor opens at most 24 (twelve managers, two directions),
// the tests' windows a few more.
constexpr std::size_t slotsPerClient = 64;
// Bytes waiting to leave one output, or to be taken from one input (each message costs four bytes
// more). JACK empties an output's ring at every period, some 32 KB of events at most.
constexpr std::size_t ringBytes = 64 * 1024;
// The longest event written: longer messages (SysEx) leave in pieces of this size.
constexpr std::size_t maxEventBytes = MidiPacing::maxPieceBytes;
// What goes before each message in an output's ring: the moment a paced message was handed over
// (MidiOutPort::sendPacedMessage), in microseconds of the steady clock, or `none`.
namespace OutputStamp {
inline constexpr std::size_t bytes = sizeof(std::int64_t);
inline constexpr std::int64_t none = 0;
inline std::int64_t now()
{
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now().time_since_epoch());
    return us.count() > 0 ? us.count() : 1;
}
} // namespace OutputStamp

// Where a JACK client's periods lie on the steady clock of the stamps, from what each pass of its
// process thread saw: the moment the thread was woken, and the moment the server says it began
// the period (jack_frames_since_cycle_start: the server's own measure of its cycle's start,
// jackd's driver's and PipeWire's). Neither is ever before the period was due, so the earliest
// of them over the last second marks when the periods are due (a busy machine can wake the thread
// late for many periods in a row). The server's moment is what a pass can trust from the first
// period on: nothing runs before the server in a period, while the client's thread is woken after
// it, and after the clients ahead of it in the graph, by as much as a busy machine delays them all
// (measured right after a client was activated on jackd: its first wakeups 0.1 to 6 ms late, the
// server's moment of those periods within 0.1 ms). An anchor that had only wakeups would reckon
// late by as much until a prompt wakeup came, and then move the pace of a transfer under way. A
// server's moment that lies 16 periods or more before the wakeup is not this period's (PipeWire's
// library gives a huge count where its clock lies ahead of the thread's) and is left out.
// Each pass gives the frame its period starts at (jack_last_frame_time). The server's frame count
// may fall behind the clock: as the period changes (jackd's and PipeWire's fall a whole old period
// behind), the reckoning starts afresh; when the server was held up or skipped periods without
// counting their frames, moments from before then would reckon every later frame due too early
// (and paced messages held back by as much), so they count for a second of wall time at most, and
// none once a whole span of them lies more than a period after them. It uses none of the server's
// estimates of a period's moments (jack_get_cycle_times' filtered figures), which lag a busy
// server by hundreds of microseconds and, on jackd after the period changed, a whole old period.
// Process thread only.
class FrameAnchor
{
public:
    // The moment the period that starts at `firstFrame` was due, in microseconds of the steady
    // clock, from the moment the pass began (`ranUs`) and the moment the server says the period
    // began (`beganUs`; 0 where it does not say).
    std::int64_t pass(std::uint32_t firstFrame, std::uint32_t frames, std::uint32_t sampleRate,
                      std::int64_t ranUs, std::int64_t beganUs);

    // The wakeups looked at lie in this many spans of this length: a span counts while it began
    // less than a second ago.
    static constexpr int spans = 8;
    static constexpr std::int64_t spanUs = 125000;

private:
    // The earliest moment frame m_firstFrame was due by the spans that count at `nowUs`, leaving
    // out the newest `skip` of them; infinity where none is left.
    double earliest(std::int64_t nowUs, int skip) const;

    std::uint32_t m_sampleRate = 0;
    std::uint32_t m_frames = 0;
    std::uint32_t m_firstFrame = 0;
    // For each span: when it began, and the earliest moment frame m_firstFrame was due by the
    // wakeups in it.
    std::int64_t m_spanStartUs[spans] = {};
    double m_spanZeroUs[spans] = {};
    int m_span = 0;
    int m_spansSeen = 0;
};

// The period the process thread fills: the moment whose messages go at its first frame (the start
// of the period before) and how many frames a microsecond holds. Unknown without a sample rate.
struct PeriodClock
{
    bool known = false;
    std::int64_t fromUs = 0;
    double framesPerUs = 0.0;
    std::uint32_t frames = 0;
};

// The frame of the period at which an output message goes, given the last frame written so far
// (frames only grow within a period). A paced message keeps the spacing it was handed over with:
// it goes as far into the period as it was handed over after the clock's moment: one period after
// it was handed over. One that is late (a period missed) goes at once, in order, and so does one
// that the clock puts more than 16 periods ahead (a clock gone wrong must not hold messages). Plain messages go at once. -1: the message belongs to a later period (it was
// handed over after this one's messages were due), and so does everything behind it.
long placeInPeriod(const PeriodClock &clock, std::int64_t stamp, std::uint32_t last);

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
    // Threads other than the worker inside a call into the session's clients (the port list's
    // listing), each counted while it is (ClientCall): the clients do not leave the server
    // meanwhile.
    std::atomic<int> callers{0};
    // Worker thread only: the clients have left the server while the program runs (see
    // JackQuirks::closesUnusedClients()).
    bool clientsLeft = false;
    ClientContext main;
    ClientContext pair;

    bool hasFinished()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }
    bool usable() const { return ready.load() && !lost.load(); }
    ClientContext &forVirtualOutput() { return pair.client ? pair : main; }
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
    // False when no thread could be made for it.
    bool post(std::function<void()> task);
    // Waits at most `ms` until every task posted has ended.
    bool waitIdle(int ms);

private:
    Worker();
    void run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    int m_pending = 0;
    bool m_running = false;
};

// The delivering thread's passes over the inputs.
PassCounter &deliveryPasses();
// Wakes the delivering thread (from any thread, the process thread included).
void wakeDelivery();

void setProgram(const QString &clientName, bool pairClient);
std::shared_ptr<Session> currentSession();
// Sessions whose clients opened: never destroyed.
std::vector<std::shared_ptr<Session>> keptSessions();
// A new try to reach the server, made current.
std::shared_ptr<Session> startTry();
// Waits until the try has ended, until `deadline` at most; whether it reached the server.
bool awaitTry(Session &session, SteadyClock::time_point deadline);
// The session ports open on, or null with the reason (see jackmidi.cpp).
std::shared_ptr<Session> readySession(SteadyClock::time_point deadline, QString *error);
// The program's clients leave the server, within DeviceConstants::jackQuitWaitMs; where libjack
// keeps the worker longer, the process ends at once with `exitCode`, without the rest of its end.
void closeClientsOrEnd(int exitCode);

// Port lists made and not yet gone: while one exists, it decides when to try the server again.
void portListMade();
void portListGone();
int portLists();

int triesRunning();
unsigned serverLosses();
void forgetSession();
// Called on the program's process threads for each open port in every period, once the thread has
// taken what the port's open brought and before it uses it: for tests that hold a period up.
void setProcessHook(void (*hook)());
// Called on a caller's thread whenever its wait for the server (an open, a try to reach the
// server, what a closing output accepted) ends at its deadline rather than with what it waited
// for: for tests that count how often a caller waited in vain.
void setRanOutHook(void (*hook)(SteadyClock::time_point deadline));
void ranOut(SteadyClock::time_point deadline);
// Called on the worker as each check of a notice of the server's end has its answer (whether the
// server still holds the program's clients), before the check looks at the notices that came
// while it ran: for tests that hold a check at its end.
void setLossCheckHook(void (*hook)(bool serverHolds));
// How many notices of a server's end libjack has given, since the program started.
unsigned serverEndNotices();
// A notice of the server's end for the current session, as libjack gives one: for tests.
void noticeServerEnd();

} // namespace JackBackend

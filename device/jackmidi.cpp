#include "device/jackmidi.h"

#include "device/callbackgate.h"
#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "foundation/clock.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

using SteadyClock = std::chrono::steady_clock;

// Ports one client carries at once: the Advanced Editor opens at most 24 (twelve managers, two
// directions), the tests' windows a few more.
constexpr std::size_t slotsPerClient = 64;
// Bytes waiting to leave one output, or to be taken from one input (each message costs four
// bytes more). JACK empties an output's ring at every period, some 32 KB of events at most.
constexpr std::size_t ringBytes = 64 * 1024;
// The longest event written: longer messages (SysEx) leave in pieces of this size.
constexpr std::size_t maxEventBytes = MidiPacing::maxPieceBytes;
constexpr std::size_t headerBytes = sizeof(std::uint32_t);

// libjack writes its errors and notes to stderr, once a second and five lines at a time while
// no server runs: they go to the device's debug lines instead. libjack calls this on its own
// threads too, and cancels them as a client closes: cancelled inside the log's write, such a
// thread would unwind through code that cannot be unwound and end the process. The line is
// written with cancellation held off; it takes effect at libjack's next cancellation point.
void jackLine(const char *text)
{
    int previous = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &previous);
    qCDebug(lcDevice).noquote() << "JACK:" << text;
    pthread_setcancelstate(previous, nullptr);
}

void installJackLines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function(&jackLine);
        jack_set_info_function(&jackLine);
    });
}

// ---------------------------------------------------------------------------------------------
// The thread that makes every call that can wait on the server, one after the other. It is never
// joined: a call that libjack keeps waiting must not hold the program's end (see finish()).
class Worker
{
public:
    static Worker &instance()
    {
        static Worker *const worker = new Worker;
        return *worker;
    }

    // False when no thread could be made for it.
    bool post(std::function<void()> task)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running)
            return false;
        m_tasks.push_back(std::move(task));
        ++m_pending;
        m_wake.notify_one();
        return true;
    }

    bool waitIdle(int ms)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_idle.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_pending == 0; });
    }

private:
    Worker()
    {
        try {
            std::thread([this] { run(); }).detach();
            m_running = true;
        } catch (const std::system_error &e) {
            qCWarning(lcDevice).noquote() << "MIDI system: no thread for JACK's calls:" << e.what();
        }
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return !m_tasks.empty(); });
            std::function<void()> task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            task();
            task = nullptr;
            lock.lock();
            if (--m_pending == 0)
                m_idle.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    int m_pending = 0;
    bool m_running = false;
};

enum SlotState : int {
    SlotFree,         // nobody's; only the thread that takes it touches it
    SlotOpening,      // taken by an open that is under way
    SlotActive,       // registered: the process and delivering threads use it
    SlotClosing,      // closed: an output's buffer is still cleared, nothing is written or read
    SlotHeld,         // closed and disconnected; its port stays registered for the next open of
                      // its name. An output's buffer is cleared at every period.
    SlotReclaimed     // closing, and promised to an open of its name that runs once it is held
};

using Ring = std::shared_ptr<jack_ringbuffer_t>;

// One port of a client. Its fields are written while it is free or opening, and read by the
// process and delivering threads only while it is active.
struct Slot
{
    std::atomic<int> state{SlotFree};
    std::atomic<jack_port_t *> port{nullptr};
    // The name the port is registered under; written while the slot is opening, read by an open
    // that finds the slot held.
    std::string registeredName;
    bool input = false;
    // A port other programs find by its name: it leaves the server as it closes.
    bool virtualPort = false;
    // Inputs: the process thread writes, the delivering thread reads. Outputs: the owner's
    // thread writes, the process thread reads. Every open brings a ring of its own, so that no
    // thread that still reads the ring of the slot's last use meets a new owner's writes.
    Ring ring;
    std::atomic<bool> sysExAccepted{true};
    // An output opened towards a listed port holds its messages until JACK's graph carries the
    // connection: what is written before then goes nowhere.
    std::atomic<bool> awaitConnection{false};
    std::atomic<bool> connected{false};
    std::atomic<unsigned> dropped{0};
    // Process thread only: an input that takes no SysEx is inside one it leaves out.
    bool skippingSysEx = false;

    // Delivering thread only, but `held` and `restart`, which the owner reads and sets.
    std::shared_ptr<CallbackGate> gate;
    std::vector<unsigned char> event;
    std::vector<unsigned char> message;
    bool assembling = false;
    bool discarding = false;
    std::atomic<std::size_t> held{0};
    std::atomic<bool> restart{false};
    SteadyClock::time_point lastDropReport{};
    SteadyClock::time_point lastDelivery{};
};

struct Session;

// One of the program's clients with its ports. The process thread runs `cycles` up by one as it
// enters and as it leaves a period, so that an odd count means it is inside one.
struct ClientContext
{
    Session *session = nullptr;
    jack_client_t *client = nullptr;
    std::string name;
    bool activated = false; // worker thread only
    std::atomic<unsigned> cycles{0};
    // Latency notifications the client's notification thread has handled.
    std::atomic<unsigned> latencyCalls{0};
    std::unique_ptr<std::array<Slot, slotsPerClient>> portSlots;
};

// One reach of the server: the program's clients as one try opened them. A session whose clients
// opened is never destroyed (the process thread may still be inside it), and its clients are never
// closed.
struct Session
{
    std::string server;
    std::string wantedName;
    bool wantPair = true;

    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    bool usableAtEnd = false;
    QString failure;

    std::atomic<bool> ready{false};
    std::atomic<bool> lost{false};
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

// ---------------------------------------------------------------------------------------------
// Process-wide state.

std::atomic<unsigned> g_serverLosses{0};
std::atomic<int> g_triesRunning{0};
std::atomic<int> g_portLists{0};
// Opens whose caller stopped waiting and whose calls have not ended yet: while one remains, the
// server is slow to answer, and further opens hand their calls over without waiting for them.
std::atomic<int> g_late{0};
// The delivering thread's periods, counted as the process thread's.
std::atomic<unsigned> g_deliveryCycles{0};
sem_t g_inputReady;

struct Registry
{
    std::mutex mutex;
    std::shared_ptr<Session> current;
    // Sessions whose clients opened: never destroyed.
    std::vector<std::shared_ptr<Session>> kept;
    QString programName;
    bool pairClient = true;
    bool programSet = false;
    // When a port open, with no port list to ask, last tried to reach the server.
    SteadyClock::time_point lastOpenTry{};
    bool openTried = false;
};

Registry &registry()
{
    static Registry *const instance = new Registry;
    return *instance;
}

std::shared_ptr<Session> currentSession()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.current;
}

std::vector<std::shared_ptr<Session>> keptSessions()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.kept;
}

// ---------------------------------------------------------------------------------------------
// JACK's process thread: no allocation, no lock, no log line.

// Whether a whole message waits in `ring` (its size first, then its bytes), and its size.
bool nextMessage(jack_ringbuffer_t *ring, std::uint32_t *size)
{
    const std::size_t available = jack_ringbuffer_read_space(ring);
    if (available < headerBytes)
        return false;
    jack_ringbuffer_peek(ring, reinterpret_cast<char *>(size), headerBytes);
    return available >= headerBytes + *size;
}

bool takeInput(Slot &slot, void *buffer)
{
    bool wrote = false;
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || !event.buffer)
            continue;
        const unsigned char first = event.buffer[0];
        if (!slot.sysExAccepted.load(std::memory_order_relaxed)) {
            if (first == 0xF0 || (slot.skippingSysEx && first < 0x80)) {
                slot.skippingSysEx = event.buffer[event.size - 1] != 0xF7;
                continue;
            }
            if (first < 0xF8)
                slot.skippingSysEx = false;
        }
        const std::uint32_t size = std::uint32_t(event.size);
        if (jack_ringbuffer_write_space(slot.ring.get()) < headerBytes + size) {
            slot.dropped.fetch_add(1, std::memory_order_relaxed);
            wrote = true;
            continue;
        }
        jack_ringbuffer_write(slot.ring.get(), reinterpret_cast<const char *>(&size), headerBytes);
        jack_ringbuffer_write(slot.ring.get(), reinterpret_cast<const char *>(event.buffer), size);
        wrote = true;
    }
    return wrote;
}

void giveOutput(Slot &slot, jack_port_t *port, void *buffer)
{
    if (!slot.connected.load(std::memory_order_relaxed)) {
        if (jack_port_connected(port) > 0)
            slot.connected.store(true, std::memory_order_release);
        else if (slot.awaitConnection.load(std::memory_order_relaxed))
            return;
    }
    std::uint32_t size = 0;
    while (nextMessage(slot.ring.get(), &size)) {
        // What does not fit into this period's buffer leaves in the next.
        if (size > jack_midi_max_event_size(buffer))
            return;
        jack_midi_data_t *event = jack_midi_event_reserve(buffer, 0, size);
        if (!event)
            return;
        jack_ringbuffer_read_advance(slot.ring.get(), headerBytes);
        jack_ringbuffer_read(slot.ring.get(), reinterpret_cast<char *>(event), size);
    }
}

int process(jack_nframes_t frames, void *arg)
{
    auto *context = static_cast<ClientContext *>(arg);
    context->cycles.fetch_add(1, std::memory_order_acq_rel);
    bool arrived = false;
    for (Slot &slot : *context->portSlots) {
        const int state = slot.state.load(std::memory_order_acquire);
        if (state != SlotActive && state != SlotClosing && state != SlotHeld && state != SlotReclaimed)
            continue;
        jack_port_t *port = slot.port.load(std::memory_order_acquire);
        void *buffer = port ? jack_port_get_buffer(port, frames) : nullptr;
        if (!buffer)
            continue;
        if (slot.input) {
            if (state == SlotActive)
                arrived = takeInput(slot, buffer) || arrived;
        } else {
            // An output's buffer is sent again at every period until it is cleared.
            jack_midi_clear_buffer(buffer);
            if (state == SlotActive)
                giveOutput(slot, port, buffer);
        }
    }
    context->cycles.fetch_add(1, std::memory_order_release);
    if (arrived)
        sem_post(&g_inputReady);
    return 0;
}

// On the client's notification thread, once libjack has walked the client's ports for a latency
// notification.
void latencyHandled(jack_latency_callback_mode_t, void *arg)
{
    static_cast<ClientContext *>(arg)->latencyCalls.fetch_add(1, std::memory_order_release);
}

void serverGone(jack_status_t, const char *, void *arg)
{
    auto *session = static_cast<Session *>(arg);
    if (!session->lost.exchange(true))
        ++g_serverLosses;
}

// ---------------------------------------------------------------------------------------------
// The delivering thread: takes what the process thread put into the inputs' rings, puts SysEx
// messages together from their pieces and hands each message to its port's callback.

void deliver(Slot &slot, const std::vector<unsigned char> &message)
{
    const auto now = SteadyClock::now();
    const double delta = slot.lastDelivery == SteadyClock::time_point{}
                             ? 0.0
                             : std::chrono::duration<double>(now - slot.lastDelivery).count();
    slot.lastDelivery = now;
    std::shared_ptr<CallbackGate> gate = slot.gate;
    if (!gate)
        return;
    std::vector<unsigned char> copy = message;
    gate->pass(delta, &copy);
}

void dropHeldSysEx(Slot &slot)
{
    slot.message.clear();
    slot.assembling = false;
    slot.held.store(0, std::memory_order_relaxed);
}

void takeEvent(Slot &slot, const std::vector<unsigned char> &event)
{
    if (slot.restart.exchange(false)) {
        dropHeldSysEx(slot);
        slot.discarding = false;
    }
    const unsigned char first = event.front();
    const bool ends = event.back() == 0xF7;
    if (first >= 0xF8) {
        // Real-time messages may come inside a SysEx message and do not end it.
        deliver(slot, event);
        return;
    }
    if (first == 0xF0) {
        slot.discarding = false;
        slot.message = event;
        slot.assembling = !ends;
    } else if (first < 0x80 && (slot.assembling || slot.discarding)) {
        if (slot.discarding) {
            slot.discarding = !ends;
            return;
        }
        slot.message.insert(slot.message.end(), event.begin(), event.end());
        slot.assembling = !ends;
    } else {
        // Any other status byte ends a SysEx message cut short; what was held of it goes.
        dropHeldSysEx(slot);
        slot.discarding = false;
        deliver(slot, event);
        return;
    }
    if (slot.assembling) {
        if (slot.message.size() > std::size_t(DeviceConstants::maxHeldSysExBytes)) {
            qCWarning(lcDevice).noquote().nospace()
                << "MIDI input: a SysEx message of over " << DeviceConstants::maxHeldSysExBytes
                << " bytes without end is dropped";
            dropHeldSysEx(slot);
            slot.discarding = true;
            return;
        }
        slot.held.store(slot.message.size(), std::memory_order_relaxed);
        return;
    }
    slot.held.store(0, std::memory_order_relaxed);
    deliver(slot, slot.message);
    slot.message.clear();
}

void drainInputs(ClientContext &context)
{
    if (!context.portSlots)
        return;
    for (Slot &slot : *context.portSlots) {
        if (!slot.input || slot.state.load(std::memory_order_acquire) != SlotActive)
            continue;
        std::uint32_t size = 0;
        while (nextMessage(slot.ring.get(), &size)) {
            jack_ringbuffer_read_advance(slot.ring.get(), headerBytes);
            slot.event.resize(size);
            jack_ringbuffer_read(slot.ring.get(), reinterpret_cast<char *>(slot.event.data()), size);
            if (size > 0)
                takeEvent(slot, slot.event);
        }
        const unsigned dropped = slot.dropped.exchange(0, std::memory_order_relaxed);
        if (dropped != 0) {
            const auto now = SteadyClock::now();
            if (now - slot.lastDropReport >= std::chrono::milliseconds(DeviceConstants::droppedInputReportMs)) {
                slot.lastDropReport = now;
                qCWarning(lcDevice).noquote().nospace()
                    << "MIDI input: " << dropped << " messages dropped: they came faster than the program took them";
            } else {
                slot.dropped.fetch_add(dropped, std::memory_order_relaxed);
            }
        }
    }
}

void startDelivery()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sem_init(&g_inputReady, 0, 0);
        try {
            std::thread([] {
                for (;;) {
                    while (sem_wait(&g_inputReady) != 0 && errno == EINTR) {
                    }
                    const std::vector<std::shared_ptr<Session>> sessions = keptSessions();
                    g_deliveryCycles.fetch_add(1, std::memory_order_acq_rel);
                    for (const std::shared_ptr<Session> &session : sessions) {
                        if (session->usable()) {
                            drainInputs(session->main);
                            drainInputs(session->pair);
                        }
                    }
                    g_deliveryCycles.fetch_add(1, std::memory_order_release);
                }
            }).detach();
        } catch (const std::system_error &e) {
            qCWarning(lcDevice).noquote() << "MIDI system: no thread for MIDI input:" << e.what();
        }
    });
}

// Waits (on the worker thread) until a thread that counts its periods as `cycles` does has left
// the period it may be inside, or has begun `periods` further ones; at most `ms`, since a server
// that stopped runs no more periods.
void waitPeriods(const std::atomic<unsigned> &cycles, unsigned periods, int ms, const Session &session)
{
    const unsigned start = cycles.load(std::memory_order_acquire);
    // Whole periods that begin after this call: the one under way (odd count) does not count.
    const unsigned target = start + ((start & 1u) ? 1u : 0u) + 2u * periods;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const unsigned now = cycles.load(std::memory_order_acquire);
        if (periods == 0 ? (now != start || (now & 1u) == 0) : int(now - target) >= 0)
            return;
        if (session.lost.load() || SteadyClock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// ---------------------------------------------------------------------------------------------
// Reaching the server (worker thread).

QString failureText(jack_status_t status)
{
    if (status & JackServerFailed)
        return QStringLiteral("no JACK server answers");
    if (status & JackVersionError)
        return QStringLiteral("the JACK server speaks another protocol version");
    if (status & JackShmFailure)
        return QStringLiteral("JACK's shared memory cannot be reached");
    if (status & JackNameNotUnique)
        return QStringLiteral("the JACK server has a client of that name already");
    return QStringLiteral("the JACK server refused the client (status 0x%1)").arg(unsigned(status), 0, 16);
}

bool openClient(Session &session, ClientContext &context, QString *failure)
{
    jack_status_t status = jack_status_t(0);
    jack_client_t *client = jack_client_open(session.wantedName.c_str(), JackNoStartServer, &status);
    if (!client) {
        *failure = failureText(status);
        return false;
    }
    context.session = &session;
    context.client = client;
    context.name = jack_get_client_name(client);
    context.portSlots = std::make_unique<std::array<Slot, slotsPerClient>>();
    jack_on_info_shutdown(client, &serverGone, &session);
    jack_set_latency_callback(client, &latencyHandled, &context);
    if (jack_set_process_callback(client, &process, &context) != 0) {
        *failure = QStringLiteral("the JACK server refused the client's process callback");
        return false;
    }
    return true;
}

void runTry(const std::shared_ptr<Session> &session)
{
    installJackLines();
    QString failure;
    bool ok = openClient(*session, session->main, &failure);
    if (ok && session->wantPair)
        ok = openClient(*session, session->pair, &failure);
    if (session->main.client) {
        Registry &r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.kept.push_back(session);
    }
    // A client that opened while a later one was refused is never called again: libjack may free
    // it at the next open.
    if (ok && session->lost.load()) {
        ok = false;
        failure = QStringLiteral("the JACK server went away");
    }
    if (ok)
        session->ready.store(true);
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        session->finished = true;
        session->usableAtEnd = ok;
        session->failure = failure;
    }
    session->finishedChanged.notify_all();
    --g_triesRunning;
}

// The program's end: its clients leave the server. A client that is still taking part in JACK's
// periods when its process ends holds a synchronous server up until the server gives up on it
// (five seconds), and every other program's MIDI with it. Worker thread.
void closeClients()
{
    for (const std::shared_ptr<Session> &session : keptSessions()) {
        if (!session->usable())
            continue;
        // No port of the session is used any more.
        session->lost.store(true);
        for (ClientContext *context : {&session->pair, &session->main}) {
            if (context->client)
                jack_client_close(context->client);
        }
    }
}

bool closeClientsWithin(int ms)
{
    if (keptSessions().empty())
        return true;
    if (!Worker::instance().post(&closeClients))
        return false;
    return Worker::instance().waitIdle(ms);
}

// Where the program does not end through JackMidi::endProgram (the tests), the clients leave as
// the application object goes.
void closeClientsAtExit()
{
    if (!closeClientsWithin(DeviceConstants::jackQuitWaitMs))
        qCWarning(lcDevice).noquote() << "MIDI system: the JACK server does not answer; its clients are left to it";
}

// A new try, made current; null when no thread could take it. Callers hold no lock.
std::shared_ptr<Session> startTry()
{
    auto session = std::make_shared<Session>();
    session->server = qEnvironmentVariable("JACK_DEFAULT_SERVER").toStdString();
    Registry &r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        QString name = r.programName;
        if (!r.programSet || name.isEmpty())
            name = QCoreApplication::applicationName();
        if (name.isEmpty())
            name = QStringLiteral("Trevalon");
        session->wantedName = name.toStdString();
        session->wantPair = r.pairClient;
        r.current = session;
    }
    startDelivery();
    static std::once_flag atExit;
    std::call_once(atExit, [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(&closeClientsAtExit);
        else
            std::atexit(&closeClientsAtExit);
    });
    ++g_triesRunning;
    if (!Worker::instance().post([session] { runTry(session); })) {
        --g_triesRunning;
        std::lock_guard<std::mutex> lock(session->mutex);
        session->finished = true;
        session->failure = QStringLiteral("no thread to reach the JACK server");
    }
    return session;
}

// Waits until the try has ended, at most until `deadline`; whether it reached the server.
bool awaitTry(Session &session, SteadyClock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(session.mutex);
    session.finishedChanged.wait_until(lock, deadline, [&session] { return session.finished; });
    return session.finished && session.usableAtEnd && !session.lost.load();
}

// Why no port opens while the program has not reached a server.
QString notReachable(Session *session)
{
    if (!session)
        return QStringLiteral("JACK server not reachable");
    if (session->lost.load())
        return QStringLiteral("the JACK server went away");
    std::lock_guard<std::mutex> lock(session->mutex);
    if (!session->finished)
        return QStringLiteral("the JACK server has not answered yet");
    return session->failure.isEmpty() ? QStringLiteral("JACK server not reachable") : session->failure;
}

// The session ports open on, when the program has reached a server; null with the reason
// otherwise. Where no port list exists, the open itself tries to reach the server (at most once
// a second, waiting until `deadline`); else the port list decides when to try.
std::shared_ptr<Session> readySession(SteadyClock::time_point deadline, QString *error)
{
    std::shared_ptr<Session> session = currentSession();
    if (session && session->usable())
        return session;
    // A try under way may answer in time.
    if (session && !session->hasFinished() && awaitTry(*session, deadline))
        return session;
    if (g_portLists.load() == 0) {
        bool tryNow = false;
        Registry &r = registry();
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            const auto now = SteadyClock::now();
            const bool tryRunning = r.current && !r.current->hasFinished();
            if (!tryRunning
                && (!r.openTried
                    || now - r.lastOpenTry >= std::chrono::milliseconds(DeviceConstants::listingRetryIntervalMs))) {
                r.openTried = true;
                r.lastOpenTry = now;
                tryNow = true;
            }
        }
        if (tryNow)
            session = startTry();
        else
            session = currentSession();
        if (session && awaitTry(*session, deadline))
            return session;
    }
    *error = notReachable(session.get());
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Opening and closing ports.

// The state of one open, shared by its caller and the worker thread.
struct OpenCall
{
    std::shared_ptr<Session> session;
    ClientContext *context = nullptr;
    Slot *slot = nullptr;
    std::string portName;
    std::string target; // the listed port to connect to; empty for a virtual port
    bool input = false;
    Ring ring;
    // Inputs: the owner's callback gate, and whether the port takes SysEx (the owner may change
    // it until the slot is set up).
    std::shared_ptr<CallbackGate> gate;
    std::atomic<bool> sysExAccepted{true};

    std::mutex mutex;
    std::condition_variable changed;
    // Whether the call has ended, and with the port registered (and connected); the port's owner
    // reads them without the lock.
    std::atomic<bool> decided{false};
    std::atomic<bool> ok{false};
    bool live = false;
    // The caller stopped waiting before the call ended (counted in g_late until it does).
    bool late = false;
    // The port was closed before the call ended: what the call made goes again.
    bool abandoned = false;
    QString error;
};

// Gives a slot back: held where it has a registered port, free otherwise. A slot an open has
// reclaimed while it closed goes to that open instead.
void releaseSlot(Slot &slot)
{
    slot.gate.reset();
    int expected = SlotReclaimed;
    if (slot.state.compare_exchange_strong(expected, SlotOpening))
        return;
    slot.state.store(slot.port.load(std::memory_order_acquire) ? SlotHeld : SlotFree, std::memory_order_release);
}

// Worker thread: readies a slot an open has taken for its port, once no thread uses the slot's
// last use any more.
void prepareSlot(Slot &slot, const OpenCall &call)
{
    slot.ring = call.ring;
    slot.input = call.input;
    slot.virtualPort = call.target.empty();
    slot.sysExAccepted.store(call.sysExAccepted.load());
    slot.connected.store(false);
    slot.awaitConnection.store(!call.target.empty());
    slot.dropped.store(0);
    slot.skippingSysEx = false;
    slot.gate = call.gate;
    slot.event.reserve(256);
    slot.message.clear();
    slot.message.reserve(256);
    slot.assembling = false;
    slot.discarding = false;
    slot.held.store(0);
    slot.restart.store(false);
    slot.lastDelivery = {};
}

// Waits (on the worker thread) until the client's notification thread has handled `count` more
// latency notifications than `since`, and then until none has come for a little while; at most
// `ms` in all.
void awaitLatencyQuiet(const Session &session, const ClientContext &context, unsigned since, unsigned count, int ms)
{
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(ms);
    while (context.latencyCalls.load(std::memory_order_acquire) - since < count && !session.lost.load()
           && SteadyClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    unsigned seen = context.latencyCalls.load(std::memory_order_acquire);
    auto quietSince = SteadyClock::now();
    while (!session.lost.load() && SteadyClock::now() < deadline
           && SteadyClock::now() - quietSince < std::chrono::milliseconds(DeviceConstants::jackLatencyQuietMs)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const unsigned now = context.latencyCalls.load(std::memory_order_acquire);
        if (now != seen) {
            seen = now;
            quietSince = SteadyClock::now();
        }
    }
}

// Worker thread: takes a virtual port off the server. libjack takes the port out of a list of the
// client's ports that its notification thread walks, without a lock, at every latency notification
// (which a connection made or undone anywhere on the server sets off); a port freed under that walk
// crashes it. So the port's connections go first, and the port itself only once the notifications
// that set off have been handled and none has come for a moment.
void unregisterVirtual(const Session &session, ClientContext &context, jack_port_t *port)
{
    const unsigned before = context.latencyCalls.load(std::memory_order_acquire);
    const bool connected = jack_port_connected(port) > 0;
    if (connected)
        jack_port_disconnect(context.client, port);
    // One notification for each direction of latency follows a change of the graph.
    awaitLatencyQuiet(session, context, before, connected ? 2 : 0, DeviceConstants::jackLatencyWaitMs);
    if (!session.lost.load() && jack_port_unregister(context.client, port) != 0)
        qCDebug(lcDevice).noquote() << "MIDI system: JACK did not unregister the port"
                                    << QString::fromUtf8(jack_port_name(port));
}

// Worker thread: a closed port leaves all its connections. A port of a manager stays registered
// for the next open under its name: unregistering ports as managers open and close them (often,
// and beside other clients' connections) would meet the walk unregisterVirtual() waits out.
void retire(const std::shared_ptr<Session> &session, ClientContext &context, Slot &slot)
{
    // A closed output's buffer is cleared once more, so that nothing written before is sent again.
    if (!slot.input)
        waitPeriods(context.cycles, 1, 200, *session);
    waitPeriods(context.cycles, 0, 200, *session);
    jack_port_t *port = slot.port.load(std::memory_order_acquire);
    if (port && !session->lost.load()) {
        if (slot.virtualPort) {
            // The process thread leaves a slot without its port alone.
            slot.port.store(nullptr, std::memory_order_release);
            slot.registeredName.clear();
            waitPeriods(context.cycles, 0, 200, *session);
            unregisterVirtual(*session, context, port);
        } else if (jack_port_disconnect(context.client, port) != 0) {
            qCDebug(lcDevice).noquote() << "MIDI system: JACK did not disconnect the port"
                                        << QString::fromUtf8(jack_port_name(port));
        }
    }
    if (slot.input)
        waitPeriods(g_deliveryCycles, 0, 200, *session);
    releaseSlot(slot);
}

// Whether a port registered as `registered` bears `name`, as itself or numbered ("name 2").
bool bearsName(const std::string &registered, const std::string &name)
{
    if (registered == name)
        return true;
    if (registered.size() <= name.size() + 1 || registered.compare(0, name.size(), name) != 0
        || registered[name.size()] != ' ')
        return false;
    return std::all_of(registered.begin() + std::ptrdiff_t(name.size() + 1), registered.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// Gives a held port of another name the name an open asks for, numbered where the client carries
// that name already.
bool renamePort(ClientContext &context, jack_port_t *port, const std::string &name, QString *error)
{
    for (int n = 1; n <= int(slotsPerClient); ++n) {
        const std::string candidate = n == 1 ? name : name + ' ' + std::to_string(n);
        if (jack_port_rename(context.client, port, candidate.c_str()) == 0)
            return true;
    }
    *error = QStringLiteral("the JACK server refused to rename the port");
    return false;
}

jack_port_t *registerPort(ClientContext &context, const std::string &name, bool input, QString *error)
{
    // A name taken by a held port of the client is numbered too: the open that took a fresh slot
    // found no held port of that name free.
    const unsigned long flags = input ? JackPortIsInput : JackPortIsOutput;
    // A name the client carries already (a second window of the program) is numbered.
    for (int n = 1; n <= int(slotsPerClient); ++n) {
        const std::string candidate = n == 1 ? name : name + ' ' + std::to_string(n);
        if (jack_port_t *port =
                jack_port_register(context.client, candidate.c_str(), JACK_DEFAULT_MIDI_TYPE, flags, 0))
            return port;
    }
    *error = QStringLiteral("the JACK server refused to register the port");
    return nullptr;
}

void runOpen(const std::shared_ptr<OpenCall> &call)
{
    Session &session = *call->session;
    ClientContext &context = *call->context;
    Slot &slot = *call->slot;
    QString error;
    jack_port_t *port = nullptr;
    prepareSlot(slot, *call);
    // The call has ended; a caller that stopped waiting for it is told so by the flags alone.
    const auto end = [&call](bool ok, const QString &text) {
        std::lock_guard<std::mutex> lock(call->mutex);
        if (call->late)
            --g_late;
        call->error = text;
        call->ok.store(ok);
        call->decided.store(true);
        call->live = call->live || !ok;
        call->changed.notify_all();
    };
    const auto fail = [&](const QString &text) {
        if (port && !session.lost.load())
            jack_port_disconnect(context.client, port);
        // The owner sees the failure before the slot can be taken by another port.
        end(false, text);
        releaseSlot(slot);
    };
    const auto abandoned = [&call] {
        std::lock_guard<std::mutex> lock(call->mutex);
        return call->abandoned;
    };
    if (session.lost.load())
        return fail(QStringLiteral("the JACK server went away"));
    if (abandoned())
        return fail(QStringLiteral("closed"));
    if (!context.activated) {
        if (jack_activate(context.client) != 0)
            return fail(QStringLiteral("the JACK server did not activate the program's client"));
        context.activated = true;
    }
    port = slot.port.load(std::memory_order_acquire);
    if (port) {
        // A held port goes only where this open connects it.
        if (!call->target.empty() && jack_port_disconnect(context.client, port) != 0)
            return fail(QStringLiteral("the JACK server did not disconnect the port"));
        if (!bearsName(slot.registeredName, call->portName)) {
            if (!renamePort(context, port, call->portName, &error))
                return fail(error);
            slot.registeredName = jack_port_short_name(port);
        }
    } else {
        port = registerPort(context, call->portName, call->input, &error);
        if (!port)
            return fail(error);
        slot.registeredName = jack_port_short_name(port);
        slot.port.store(port, std::memory_order_release);
    }
    if (!call->target.empty()) {
        const char *own = jack_port_name(port);
        const char *source = call->input ? call->target.c_str() : own;
        const char *destination = call->input ? own : call->target.c_str();
        const int result = jack_connect(context.client, source, destination);
        if (result != 0 && result != EEXIST)
            return fail(QStringLiteral("the JACK server did not make the connection (error %1)").arg(result));
    }
    bool closed = false;
    {
        std::lock_guard<std::mutex> lock(call->mutex);
        closed = call->abandoned;
        // A port closed meanwhile goes again at once; otherwise it takes part from now on.
        slot.state.store(closed ? SlotClosing : SlotActive, std::memory_order_release);
    }
    if (closed) {
        end(false, QStringLiteral("closed"));
        retire(call->session, context, slot);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(call->mutex);
        call->live = call->target.empty();
    }
    end(true, QString());
    if (call->target.empty())
        return;
    // JACK takes a new connection into its graph at the start of a later period: until then,
    // what the peer writes does not reach an input. The open's caller waits for it, for a while.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(DeviceConstants::jackGraphWaitMs);
    while (!session.lost.load() && jack_port_connected(port) <= 0 && SteadyClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    if (!call->input && jack_port_connected(port) > 0)
        slot.connected.store(true, std::memory_order_release);
    std::lock_guard<std::mutex> lock(call->mutex);
    call->live = true;
    call->changed.notify_all();
}

// The listed ports of one direction, in the server's order. `sources` lists the ports an input
// reads from.
QStringList listPorts(Session &session, bool sources)
{
    QStringList names;
    if (!session.usable())
        return names;
    const char **ports = jack_get_ports(session.main.client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        sources ? JackPortIsOutput : JackPortIsInput);
    for (qsizetype i = 0; ports && ports[i]; ++i)
        names.append(QString::fromUtf8(ports[i]));
    if (ports)
        jack_free(ports);
    return names;
}

// The port list's name of one of JACK's ports: none for the program's own ports.
QString agreedName(const Session &session, const QString &jackName, unsigned index)
{
    const QString client = jackName.left(jackName.indexOf(QLatin1Char(':')));
    if (client == QString::fromStdString(session.main.name)
        || (session.pair.client && client == QString::fromStdString(session.pair.name)))
        return QString();
    return MidiPortNames::agreedName(MidiSystemApi::Jack, jackName, index);
}

// A virtual port outlives its server: when the program reaches a server again, the port is
// registered on the new clients under its name, so that other programs find it as before.
class VirtualPort
{
public:
    virtual ~VirtualPort() = default;
    // Registers the port again where its server went away; GUI thread.
    virtual void registerAgain() = 0;
};

class VirtualPorts
{
public:
    static VirtualPorts &instance()
    {
        static VirtualPorts *const ports = new VirtualPorts;
        return *ports;
    }
    void add(VirtualPort *port)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_ports.begin(), m_ports.end(), port) == m_ports.end())
            m_ports.push_back(port);
    }
    void remove(VirtualPort *port)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ports.erase(std::remove(m_ports.begin(), m_ports.end(), port), m_ports.end());
    }
    void registerAgain()
    {
        std::vector<VirtualPort *> ports;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ports = m_ports;
        }
        for (VirtualPort *port : ports)
            port->registerAgain();
    }

private:
    std::mutex m_mutex;
    std::vector<VirtualPort *> m_ports;
};

// What input and output ports share: the session and slot of the open port, and the listing.
template<typename Interface>
class JackPort : public Interface, public VirtualPort
{
public:
    unsigned portCount() override
    {
        m_listing.clear();
        m_listed = true;
        std::shared_ptr<Session> session = currentSession();
        if (!session || !session->usable())
            return 0;
        m_listingSession = session;
        m_listing = listPorts(*session, sources());
        return unsigned(m_listing.size());
    }

    QString portName(unsigned index) override
    {
        if (!m_listed)
            portCount();
        if (!m_listingSession || index >= unsigned(m_listing.size()))
            return QString();
        return agreedName(*m_listingSession, m_listing.at(qsizetype(index)), index);
    }

    bool openPort(unsigned index, QString *error) override
    {
        closePort(nullptr);
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(DeviceConstants::jackCallDeadlineMs);
        QString why;
        std::shared_ptr<Session> session = readySession(deadline, &why);
        if (!session)
            return failed(why, error);
        const QStringList names = listPorts(*session, sources());
        if (index >= unsigned(names.size()))
            return failed(QStringLiteral("MIDI port %1 does not exist (any more)").arg(index), error);
        const std::string own = (m_name + (sources() ? QStringLiteral(" in") : QStringLiteral(" out"))).toStdString();
        return open(session, session->main, own, names.at(qsizetype(index)).toStdString(), deadline, error);
    }

    bool openVirtualPort(const QString &name, QString *error) override
    {
        closePort(nullptr);
        if (!openVirtual(name, error))
            return false;
        m_virtualName = name;
        VirtualPorts::instance().add(this);
        return true;
    }

    void registerAgain() override
    {
        if (m_virtualName.isEmpty() || (m_session && !m_session->lost.load()))
            return;
        dropSlot();
        QString error;
        if (openVirtual(m_virtualName, &error))
            deviceDebug() << "MIDI system: " << m_virtualName << " registered again";
        else
            qCWarning(lcDevice).noquote() << "MIDI system:" << m_virtualName << "not registered again:" << error;
    }

    bool closePort(QString *error) override
    {
        Q_UNUSED(error)
        if (!m_virtualName.isEmpty()) {
            VirtualPorts::instance().remove(this);
            m_virtualName.clear();
        }
        dropSlot();
        return true;
    }

    // An open whose call has not ended yet counts as open: what is sent meanwhile waits for it.
    bool isPortOpen() const override
    {
        return m_slot && !m_session->lost.load() && (!m_call->decided.load() || m_call->ok.load());
    }

protected:
    explicit JackPort(const QString &name)
        : m_name(name)
    {
    }
    ~JackPort() override = default;

    bool openVirtual(const QString &name, QString *error)
    {
        const auto deadline = SteadyClock::now() + std::chrono::milliseconds(DeviceConstants::jackCallDeadlineMs);
        QString why;
        std::shared_ptr<Session> session = readySession(deadline, &why);
        if (!session)
            return failed(why, error);
        ClientContext &context = sources() ? session->main : session->forVirtualOutput();
        return open(session, context, name.toStdString(), std::string(), deadline, error);
    }

    // Gives the port's slot back; a lost server's clients are never called again, the slot just
    // goes with them.
    void dropSlot()
    {
        Slot *slot = std::exchange(m_slot, nullptr);
        std::shared_ptr<Session> session = std::move(m_session);
        ClientContext *context = std::exchange(m_context, nullptr);
        std::shared_ptr<OpenCall> call = std::move(m_call);
        if (!slot || session->lost.load())
            return;
        {
            // A call still under way undoes what it made once it ends; one that failed has given
            // the slot back already.
            std::lock_guard<std::mutex> lock(call->mutex);
            if (!call->decided.load()) {
                call->abandoned = true;
                return;
            }
            if (!call->ok.load())
                return;
        }
        slot->state.store(SlotClosing, std::memory_order_release);
        if (!Worker::instance().post([session, context, slot] { retire(session, *context, *slot); }))
            qCWarning(lcDevice) << "MIDI system: a closed JACK port stays registered";
    }

    // A held port of the name (or of the name numbered, as a second window registered it) where
    // one is free, else a free slot.
    Slot *takeSlot(ClientContext &context, const std::string &portName)
    {
        const auto take = [&context, this](const std::function<bool(const std::string &)> &fits, int from) -> Slot * {
            for (Slot &candidate : *context.portSlots) {
                int expected = candidate.state.load(std::memory_order_acquire);
                if (expected != from && !(from == SlotHeld && expected == SlotClosing))
                    continue;
                if (expected != SlotFree
                    && (candidate.virtualPort || candidate.input != sources() || !fits(candidate.registeredName)))
                    continue;
                if (expected == SlotClosing) {
                    // The port its owner just closed, as the owner opens it again: it goes to
                    // this open once the worker thread has closed it (the open runs after that).
                    if (candidate.state.compare_exchange_strong(expected, SlotReclaimed))
                        return &candidate;
                    if (expected != SlotHeld)
                        continue;
                }
                if (candidate.state.compare_exchange_strong(expected, SlotOpening))
                    return &candidate;
            }
            return nullptr;
        };
        if (Slot *slot = take([&portName](const std::string &name) { return name == portName; }, SlotHeld))
            return slot;
        if (Slot *slot = take([&portName](const std::string &name) { return bearsName(name, portName); }, SlotHeld))
            return slot;
        if (Slot *slot = take([](const std::string &) { return true; }, SlotFree))
            return slot;
        // Every slot has had a port: a held one of another name is renamed.
        return take([](const std::string &) { return true; }, SlotHeld);
    }

    // Gives back a slot that takeSlot() gave and no open came to use.
    static void untake(Slot &slot)
    {
        int expected = SlotReclaimed;
        if (!slot.state.compare_exchange_strong(expected, SlotClosing))
            releaseSlot(slot);
    }

    virtual bool sources() const = 0;
    // Adds what the port's kind brings to an open's call.
    virtual void describe(OpenCall &call) = 0;

    // Takes a slot of `context` and has the worker thread register (and connect) its port; waits
    // until `deadline` at most.
    bool open(const std::shared_ptr<Session> &session, ClientContext &context, const std::string &portName,
              const std::string &target, SteadyClock::time_point deadline, QString *error)
    {
        jack_ringbuffer_t *ring = jack_ringbuffer_create(ringBytes);
        if (!ring)
            return failed(QStringLiteral("no memory for a MIDI port"), error);
        auto call = std::make_shared<OpenCall>();
        call->ring = Ring(ring, &jack_ringbuffer_free);
        call->session = session;
        call->context = &context;
        call->portName = portName;
        call->target = target;
        call->input = sources();
        describe(*call);
        Slot *slot = takeSlot(context, portName);
        if (!slot)
            return failed(QStringLiteral("the program has too many MIDI ports open"), error);
        call->slot = slot;
        if (!Worker::instance().post([call] { runOpen(call); })) {
            untake(*slot);
            return failed(QStringLiteral("no thread for JACK's calls"), error);
        }
        {
            // The window waits for the server a little at most, and not at all while an earlier
            // call is late already: a call that does not end in time goes on, and the port counts
            // as open meanwhile (what is sent waits in its ring).
            std::unique_lock<std::mutex> lock(call->mutex);
            if (g_late.load() == 0)
                call->changed.wait_until(lock, deadline, [&call] {
                    return call->decided.load() && (!call->ok.load() || call->live);
                });
            if (!call->decided.load()) {
                call->late = true;
                ++g_late;
                deviceDebug() << "MIDI system: the JACK server is slow to answer; "
                              << QString::fromStdString(portName) << " opens when it does";
            } else if (!call->ok.load()) {
                return failed(call->error, error);
            }
        }
        m_session = session;
        m_context = &context;
        m_slot = slot;
        m_call = std::move(call);
        return true;
    }

    bool failed(const QString &why, QString *error)
    {
        if (error)
            *error = why;
        return false;
    }

    QString m_name;
    // The name a virtual port was opened under, while it is open.
    QString m_virtualName;
    std::shared_ptr<Session> m_session;
    ClientContext *m_context = nullptr;
    Slot *m_slot = nullptr;
    // The open's call, which may still be under way.
    std::shared_ptr<OpenCall> m_call;
    bool m_listed = false;
    QStringList m_listing;
    std::shared_ptr<Session> m_listingSession;
};

class JackInPort final : public JackPort<MidiInPort>
{
public:
    explicit JackInPort(const QString &name)
        : JackPort(name)
        , m_gate(std::make_shared<CallbackGate>())
    {
    }

    ~JackInPort() override
    {
        cancelCallback();
        closePort(nullptr);
    }

    void setCallback(MidiInCallback callback, void *userData) override { m_gate->set(callback, userData); }
    void cancelCallback() override { m_gate->clear(); }

    void setSysExAccepted(bool accepted) override
    {
        m_sysExAccepted = accepted;
        if (m_call)
            m_call->sysExAccepted.store(accepted);
        if (m_slot)
            m_slot->sysExAccepted.store(accepted);
    }

    std::size_t sysExBytesHeld() const override
    {
        return m_slot ? m_slot->held.load(std::memory_order_relaxed) : 0;
    }

    // The port itself drops a SysEx message that outgrows the bound; what it holds goes at once.
    bool restart(QString *error) override
    {
        Q_UNUSED(error)
        if (m_slot)
            m_slot->restart.store(true);
        return true;
    }

private:
    bool sources() const override { return true; }

    void describe(OpenCall &call) override
    {
        call.sysExAccepted.store(m_sysExAccepted);
        call.gate = m_gate;
    }

    std::shared_ptr<CallbackGate> m_gate;
    bool m_sysExAccepted = true;
};

class JackOutPort final : public JackPort<MidiOutPort>
{
public:
    explicit JackOutPort(const QString &name)
        : JackPort(name)
    {
    }

    ~JackOutPort() override { closePort(nullptr); }

    // Each message is one event (a long SysEx message one per piece); what the period's buffer
    // cannot take leaves in the next one.
    bool sendMessage(const unsigned char *data, std::size_t size, QString *error) override
    {
        if (!data || size == 0) {
            qCWarning(lcDevice) << "MIDI send of an empty message ignored";
            return failed(QStringLiteral("empty MIDI message"), error);
        }
        if (!m_slot)
            return failed(QStringLiteral("no MIDI port open"), error);
        if (m_session->lost.load())
            return failed(QStringLiteral("the JACK server went away"), error);
        if (m_call->decided.load() && !m_call->ok.load())
            return failed(m_call->error, error);
        const std::size_t pieces = (size + maxEventBytes - 1) / maxEventBytes;
        const std::size_t needed = size + pieces * headerBytes;
        jack_ringbuffer_t *ring = m_call->ring.get();
        if (jack_ringbuffer_write_space(ring) < needed)
            return failed(QStringLiteral("the JACK server takes no MIDI from this port now: %1 bytes wait for it")
                              .arg(jack_ringbuffer_read_space(ring)),
                          error);
        for (std::size_t offset = 0; offset < size; offset += maxEventBytes) {
            const std::uint32_t piece = std::uint32_t(std::min(maxEventBytes, size - offset));
            // The size goes in first, then the bytes: the process thread takes a message once the
            // whole of it is there.
            jack_ringbuffer_write(ring, reinterpret_cast<const char *>(&piece), headerBytes);
            jack_ringbuffer_write(ring, reinterpret_cast<const char *>(data + offset), piece);
        }
        return true;
    }

    bool connectionLive() const override
    {
        if (!m_slot)
            return true;
        if (!m_call->decided.load())
            return false;
        return !m_slot->awaitConnection.load() || m_slot->connected.load(std::memory_order_acquire);
    }

private:
    bool sources() const override { return false; }
    void describe(OpenCall &) override {}
};

// ---------------------------------------------------------------------------------------------
// The port list's view of the server: tries to reach it on the clock current at creation, at most
// once a second, and lists through the program's first client.

class Connection
{
public:
    Connection()
        : m_clock(Clock::current())
    {
        ++g_portLists;
        m_lastTryMs = m_clock->nowMs();
        std::shared_ptr<Session> session = currentSession();
        const bool tryRunning = session && !session->hasFinished();
        if (!tryRunning && !(session && session->usable()))
            session = startTry();
        awaitTry(*session, SteadyClock::now() + std::chrono::milliseconds(DeviceConstants::listingFirstWaitMs));
        if (!session->hasFinished())
            deviceDebug()
                << "MIDI system: the JACK server has not answered yet; the ports are listed once it does";
        update();
    }

    ~Connection() { --g_portLists; }

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The session to list through while the server is reached, else null. Tries to reach it
    // again when that is due.
    std::shared_ptr<Session> session()
    {
        update();
        std::shared_ptr<Session> session = currentSession();
        return session && session->usable() ? session : nullptr;
    }

private:
    void update()
    {
        std::shared_ptr<Session> session = currentSession();
        if (session && !session->hasFinished())
            return;
        if (session && session->usable()) {
            if (!m_reached) {
                const QString names = JackMidi::clientNames().join(QStringLiteral(", "));
                if (m_warned)
                    qCInfo(lcDevice).noquote() << "MIDI system: JACK server reached again as" << names;
                else
                    deviceDebug() << "MIDI system: JACK server reached as " << names;
                // The program's own ports are there again before the scan reports the others.
                VirtualPorts::instance().registerAgain();
            }
            m_reached = true;
            m_warned = false;
            m_lastFailure.clear();
            return;
        }
        QString why = QStringLiteral("no JACK server answers");
        if (session) {
            std::lock_guard<std::mutex> lock(session->mutex);
            why = session->lost.load() ? QStringLiteral("the JACK server went away") : session->failure;
        }
        if (!m_warned) {
            // The one line a user sees (warnings are printed) until the server is back.
            qCWarning(lcDevice).noquote().nospace()
                << "MIDI system: " << why << "; the program tries again at most once a second";
            m_warned = true;
        } else if (why != m_lastFailure) {
            deviceDebug() << "MIDI system: " << why;
        }
        m_lastFailure = why;
        m_reached = false;
        if (m_clock->nowMs() - m_lastTryMs >= DeviceConstants::listingRetryIntervalMs) {
            m_lastTryMs = m_clock->nowMs();
            startTry();
        }
    }

    Clock *m_clock;
    qint64 m_lastTryMs = 0;
    bool m_reached = false;
    // Whether the user has been told that no server answers, since it last did.
    bool m_warned = false;
    QString m_lastFailure;
};

class JackLister final : public MidiPortLister
{
public:
    JackLister(std::shared_ptr<Connection> connection, bool sources)
        : m_connection(std::move(connection))
        , m_sources(sources)
    {
    }

    unsigned portCount() override
    {
        m_names.clear();
        m_listed = true;
        m_session = m_connection->session();
        if (!m_session)
            return 0;
        m_names = listPorts(*m_session, m_sources);
        return unsigned(m_names.size());
    }

    QString portName(unsigned index) override
    {
        if (!m_listed)
            portCount();
        if (!m_session || index >= unsigned(m_names.size()))
            return QString();
        return agreedName(*m_session, m_names.at(qsizetype(index)), index);
    }

private:
    std::shared_ptr<Connection> m_connection;
    bool m_sources;
    bool m_listed = false;
    QStringList m_names;
    std::shared_ptr<Session> m_session;
};

} // namespace

namespace JackMidi {

void setProgram(const QString &clientName, bool pairClient)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.programName = clientName;
    r.pairClient = pairClient;
    r.programSet = true;
}

std::unique_ptr<MidiInPort> createIn(const QString &portName)
{
    installJackLines();
    return std::make_unique<JackInPort>(portName);
}

std::unique_ptr<MidiOutPort> createOut(const QString &portName)
{
    installJackLines();
    return std::make_unique<JackOutPort>(portName);
}

MidiBackend::PortListers createListers()
{
    installJackLines();
    auto connection = std::make_shared<Connection>();
    MidiBackend::PortListers listers;
    listers.in = std::make_unique<JackLister>(connection, true);
    listers.out = std::make_unique<JackLister>(connection, false);
    return listers;
}

bool serverReachable()
{
    if (g_portLists.load() == 0)
        return true;
    const std::shared_ptr<Session> session = currentSession();
    return session && session->usable();
}

unsigned serverLosses()
{
    return g_serverLosses.load();
}

bool finish(int ms)
{
    return Worker::instance().waitIdle(ms);
}

int endProgram(int exitCode)
{
    if (closeClientsWithin(DeviceConstants::jackQuitWaitMs))
        return exitCode;
    qCWarning(lcDevice).noquote() << "MIDI system: the JACK server does not answer; the program ends without waiting for it";
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exitCode);
}

QStringList clientNames()
{
    QStringList names;
    const std::shared_ptr<Session> session = currentSession();
    if (!session || !session->usable())
        return names;
    names << QString::fromStdString(session->main.name);
    if (session->pair.client)
        names << QString::fromStdString(session->pair.name);
    return names;
}

void startAfresh()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.current.reset();
    r.openTried = false;
}

int triesRunning()
{
    return g_triesRunning.load();
}

} // namespace JackMidi

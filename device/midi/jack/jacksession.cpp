#include "device/midi/jack/jacksession.h"

#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "device/midi/jack/jacklibquirks.h"
#include "foundation/clock.h"

#include <QCoreApplication>

#include <jack/midiport.h>

#include <pthread.h>
#include <semaphore.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>

namespace JackBackend {

PortUse::PortUse(bool isInput, std::shared_ptr<CallbackGate> callbackGate)
    : input(isInput)
    , ring(ringBytes)
    , gate(std::move(callbackGate))
    , assembler(DeviceConstants::maxHeldSysExBytes)
{
    event.reserve(256);
}

// ---------------------------------------------------------------------------------------------
// The worker.

Worker &Worker::instance()
{
    static Worker *const worker = new Worker;
    return *worker;
}

Worker::Worker()
{
    try {
        std::thread([this] { run(); }).detach();
        m_running = true;
    } catch (const std::system_error &e) {
        qCWarning(lcDevice).noquote() << "MIDI system: no thread for JACK's calls:" << e.what();
    }
}

bool Worker::post(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running)
        return false;
    m_tasks.push_back(std::move(task));
    ++m_pending;
    m_wake.notify_one();
    return true;
}

bool Worker::waitIdle(int ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_pending == 0; });
}

void Worker::run()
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

// ---------------------------------------------------------------------------------------------
// Process-wide state.

namespace {

std::atomic<unsigned> g_serverLosses{0};
std::atomic<unsigned> g_serverEndNotices{0};
std::atomic<void (*)(bool)> g_lossCheckHook{nullptr};
std::atomic<int> g_triesRunning{0};
std::atomic<int> g_portLists{0};
std::atomic<void (*)()> g_processHook{nullptr};
std::atomic<void (*)(SteadyClock::time_point)> g_ranOutHook{nullptr};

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

// The delivering thread sleeps on it; the process thread (and libjack's line hook) wakes it.
struct DeliveryWake
{
    DeliveryWake() { sem_init(&semaphore, 0, 0); }
    sem_t semaphore;
};

DeliveryWake &deliveryWake()
{
    static DeliveryWake *const wake = new DeliveryWake;
    return *wake;
}

} // namespace

PassCounter &deliveryPasses()
{
    static PassCounter *const passes = new PassCounter;
    return *passes;
}

void wakeDelivery()
{
    sem_post(&deliveryWake().semaphore);
}

void setProgram(const QString &clientName, bool pairClient)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.programName = clientName;
    r.pairClient = pairClient;
    r.programSet = true;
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

void portListMade()
{
    ++g_portLists;
}

void portListGone()
{
    --g_portLists;
}

int portLists()
{
    return g_portLists.load();
}

int triesRunning()
{
    return g_triesRunning.load();
}

unsigned serverLosses()
{
    return g_serverLosses.load();
}

void forgetSession()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.current.reset();
    r.openTried = false;
}

void setProcessHook(void (*hook)())
{
    g_processHook.store(hook);
}

void setRanOutHook(void (*hook)(SteadyClock::time_point deadline))
{
    g_ranOutHook.store(hook);
}

void ranOut(SteadyClock::time_point deadline)
{
    if (void (*hook)(SteadyClock::time_point) = g_ranOutHook.load())
        hook(deadline);
}

void setLossCheckHook(void (*hook)(bool serverHolds))
{
    g_lossCheckHook.store(hook);
}

unsigned serverEndNotices()
{
    return g_serverEndNotices.load();
}

std::int64_t FrameAnchor::pass(std::uint32_t firstFrame, std::uint32_t frames,
                               std::uint32_t sampleRate, std::int64_t ranUs, std::int64_t beganUs)
{
    const double usPerFrame = 1e6 / double(sampleRate);
    // The earlier of the two moments, neither of which is ever before the period was due.
    const double periodUs = double(frames) * usPerFrame;
    const double seenUs =
        beganUs > 0 && beganUs < ranUs && double(ranUs - beganUs) < 16.0 * periodUs
            ? double(beganUs)
            : double(ranUs);
    if (sampleRate != m_sampleRate || frames != m_frames) {
        m_sampleRate = sampleRate;
        m_frames = frames;
        m_firstFrame = firstFrame;
        m_spansSeen = 0;
    }
    // Unsigned: the frame count wraps after a day at 48 kHz.
    const double sinceFirst = double(std::uint32_t(firstFrame - m_firstFrame)) * usPerFrame;
    const double zero = seenUs - sinceFirst;
    if (m_spansSeen == 0 || ranUs - m_spanStartUs[m_span] >= spanUs) {
        // Every wakeup of the span that ends here lay more than a period after what the spans
        // before it reckon: the frame count fell behind the clock meanwhile, and those spans would
        // hold paced messages back by as much.
        if (m_spansSeen > 1 && m_spanZeroUs[m_span] - earliest(ranUs, 1) > periodUs)
            m_spansSeen = 1;
        m_span = (m_span + 1) % spans;
        m_spanStartUs[m_span] = ranUs;
        m_spanZeroUs[m_span] = zero;
        m_spansSeen = std::min(m_spansSeen + 1, spans);
    } else {
        m_spanZeroUs[m_span] = std::min(m_spanZeroUs[m_span], zero);
    }
    const std::int64_t dueUs = std::int64_t(earliest(ranUs, 0) + sinceFirst);
    // Counts from this period after an hour, far from where the frame count wraps against the
    // first.
    if (sinceFirst > 3600e6) {
        for (double &moment : m_spanZeroUs)
            moment += sinceFirst;
        m_firstFrame = firstFrame;
    }
    return dueUs;
}

double FrameAnchor::earliest(std::int64_t nowUs, int skip) const
{
    double found = std::numeric_limits<double>::infinity();
    // Newest first: the spans behind one that no longer counts are older still.
    for (int i = skip; i < m_spansSeen; ++i) {
        const int span = (m_span + spans - i) % spans;
        if (i > 0 && nowUs - m_spanStartUs[span] >= std::int64_t(spans) * spanUs)
            break;
        found = std::min(found, m_spanZeroUs[span]);
    }
    return found;
}

long placeInPeriod(const PeriodClock &clock, std::int64_t stamp, std::uint32_t last)
{
    if (stamp == OutputStamp::none || !clock.known || clock.frames == 0)
        return long(last);
    const double due = double(stamp - clock.fromUs) * clock.framesPerUs;
    if (due >= double(clock.frames)) {
        // A message is held for a later period (a pass that ran late found it handed over after
        // its period was due), but not for longer than the clock can be wrong.
        if (due < 16.0 * double(clock.frames))
            return -1;
        return long(last);
    }
    return due <= double(last) ? long(last) : long(due);
}

// ---------------------------------------------------------------------------------------------
// JACK's process thread: no allocation, no lock, no log line.

namespace {

// The moment the server says the current period began, on the steady clock: never before it began
// (the library's count of frames since is whole frames, read between the two moments taken here).
// Read after the period's first frame, so that a period that began meanwhile gives a later moment,
// never an earlier one.
std::int64_t serverBeganUs(jack_client_t *client, jack_nframes_t rate)
{
    const jack_nframes_t since = jack_frames_since_cycle_start(client);
    const std::int64_t afterUs = OutputStamp::now();
    return afterUs - std::int64_t(double(since) * 1e6 / double(rate));
}

// Where this period lies on the steady clock of the stamps (see FrameAnchor). `runUs` is the
// moment this pass began.
PeriodClock periodClock(ClientContext &context, jack_nframes_t frames, std::int64_t runUs)
{
    PeriodClock clock;
    const jack_nframes_t rate = jack_get_sample_rate(context.client);
    if (rate == 0 || frames == 0)
        return clock;
    const jack_nframes_t firstFrame = jack_last_frame_time(context.client);
    const std::int64_t dueUs =
        context.anchor.pass(firstFrame, frames, rate, runUs, serverBeganUs(context.client, rate));
    clock.known = true;
    clock.framesPerUs = double(rate) / 1e6;
    clock.frames = frames;
    clock.fromUs = dueUs - std::int64_t(double(frames) / clock.framesPerUs);
    return clock;
}

bool takeInput(PortUse &use, void *buffer, JackQuirks::PortBytes &portBytes)
{
    bool wrote = false;
    const std::uint32_t count = jack_midi_get_event_count(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || !event.buffer)
            continue;
        const unsigned char *bytes = portBytes.from(event.buffer, event.size);
        const unsigned char first = bytes[0];
        if (!use.sysExAccepted.load(std::memory_order_relaxed)) {
            const bool piece = first < 0x80 || first == 0xF7;
            if (first == 0xF0 || (use.skippingSysEx && piece)) {
                use.skippingSysEx = bytes[event.size - 1] != 0xF7;
                continue;
            }
            // A SysEx tail or data without a message never passes: a reader would take it for
            // running status. The delivering thread tells how many.
            if (piece) {
                use.strays.add();
                continue;
            }
            if (first < 0xF8)
                use.skippingSysEx = false;
        }
        if (!use.ring.write(bytes, event.size))
            use.dropped.add();
        wrote = true;
    }
    return wrote;
}

// Whether an output that waits for its link may write in `period` of its client: once libjack has
// reported the link (as another thread tells) and the periods the library needs have begun since
// (JackQuirks::periodsBeforeLinkCarries()). Until the report, the delivering thread is asked to
// look: no call into libjack that could tell fits in a period (most of PipeWire's take the client's
// lock and walk the server's graph).
bool linkCarries(const PortUse &use, unsigned period, ClientContext &context)
{
    if (!use.linkReported.load(std::memory_order_acquire)) {
        context.linkLookWanted.store(true, std::memory_order_relaxed);
        return false;
    }
    return period - use.linkReportedIn.load(std::memory_order_relaxed) >= context.settlePeriods;
}

void giveOutput(PortUse &use, void *buffer, const PeriodClock &clock, unsigned pass,
                unsigned period, ClientContext &context)
{
    if (use.awaitConnection.load(std::memory_order_relaxed)
        && !use.connected.load(std::memory_order_relaxed)) {
        if (!linkCarries(use, period, context))
            return;
        use.connected.store(true, std::memory_order_release);
    }
    JackQuirks::PortBytes &portBytes = *context.portBytes;
    std::uint32_t last = 0;
    bool marked = false;
    while (const std::size_t framed = use.ring.nextSize()) {
        std::int64_t stamp = OutputStamp::none;
        unsigned char head[OutputStamp::bytes];
        if (framed <= OutputStamp::bytes || !use.ring.peek(head, sizeof head)) {
            use.ring.skip();
            continue;
        }
        std::memcpy(&stamp, head, sizeof stamp);
        const std::size_t size = framed - OutputStamp::bytes;
        // What does not fit into this period's buffer leaves in the next.
        if (size > jack_midi_max_event_size(buffer))
            return;
        const long at = placeInPeriod(clock, stamp, last);
        if (at < 0)
            return;
        jack_midi_data_t *event = jack_midi_event_reserve(buffer, jack_nframes_t(at), size);
        if (!event)
            return;
        last = std::uint32_t(at);
        // Once a period, before its first read frees room in the ring (a release the closer's
        // look at the ring acquires): a close that sees the ring empty sees the period that took
        // its last bytes, or a later one.
        if (!marked) {
            use.lastWrittenIn.store(pass, std::memory_order_seq_cst);
            marked = true;
        }
        use.ring.readFrom(OutputStamp::bytes, portBytes.to(event));
        portBytes.written(event, size);
    }
}

int process(jack_nframes_t frames, void *arg)
{
    auto *context = static_cast<ClientContext *>(arg);
    context->periods.enter();
    // Before any ring is read: what is handed over from now on is for the next pass.
    const PeriodClock clock = periodClock(*context, frames, OutputStamp::now());
    const unsigned period = context->periods.passes();
    const unsigned pass = context->periods.mark();
    if (clock.known)
        context->periodUs.store(std::int64_t(double(frames) / clock.framesPerUs), std::memory_order_relaxed);
    bool arrived = false;
    for (std::size_t i = 0; i < slotsPerClient; ++i) {
        SlotPort &slot = context->slotPorts[i];
        jack_port_t *port = slot.port.load(std::memory_order_acquire);
        if (!port)
            continue;
        void *buffer = jack_port_get_buffer(port, frames);
        if (!buffer)
            continue;
        // An output's buffer is sent again at every period until it is cleared, open or not.
        if (!slot.input)
            jack_midi_clear_buffer(buffer);
        if (!context->slotStates->active(int(i)))
            continue;
        PortUse *use = slot.use.load(std::memory_order_acquire);
        if (!use)
            continue;
        if (void (*hook)() = g_processHook.load(std::memory_order_relaxed))
            hook();
        if (slot.input)
            arrived = takeInput(*use, buffer, *context->portBytes) || arrived;
        else
            giveOutput(*use, buffer, clock, pass, period, *context);
    }
    context->periods.leave();
    if (arrived || context->linkLookWanted.load(std::memory_order_relaxed))
        wakeDelivery();
    return 0;
}

void markLost(Session &session)
{
    if (!session.lost.exchange(true))
        ++g_serverLosses;
}

// Worker thread: waits until no thread of the program but the worker is inside a call into the
// session's clients (the session is no longer usable: from now on none enters one), until
// `deadline` at most. The process threads of its clients, the delivering thread (which asks a
// client about an output's link) and the port list's listing.
bool othersLeft(Session &session, SteadyClock::time_point deadline)
{
    const unsigned mainMark = session.main.periods.mark();
    const unsigned pairMark = session.pair.periods.mark();
    const unsigned deliveryMark = deliveryPasses().mark();
    while (!session.main.periods.leftSince(mainMark) || !session.pair.periods.leftSince(pairMark)
           || !deliveryPasses().leftSince(deliveryMark) || session.callers.load() != 0) {
        if (SteadyClock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Worker thread: the clients of a session the program no longer uses (its server judged gone, or a
// try that failed halfway) leave the server, where the library allows it
// (JackQuirks::closesUnusedClients()), once nothing of the program runs in them: those `leave`
// names, `ClientSet::all` for every client the session opened. Else they stay as they are, never
// called again: on jackd's libjack a refused open has freed them, or will.
struct ClientSet
{
    bool main = true;
    bool pair = true;
};

void letGoOfClients(Session &session, ClientSet leave = {})
{
    if (!JackQuirks::closesUnusedClients() || session.clientsLeft)
        return;
    session.clientsLeft = true;
    if (!(leave.main && session.main.client) && !(leave.pair && session.pair.client))
        return;
    if (!othersLeft(session, SteadyClock::now()
                                 + std::chrono::milliseconds(DeviceConstants::jackLeaveWaitMs))) {
        deviceDebug()
            << "MIDI system: a thread of the program is still inside a JACK client it no longer uses; "
               "the client stays";
        return;
    }
    if (leave.pair && session.pair.client)
        jack_client_close(session.pair.client);
    if (leave.main && session.main.client)
        jack_client_close(session.main.client);
}

// Worker thread: whether notices of the server's end told of one (see
// JackQuirks::lossNeedsChecking()). A fresh client looks for the program's clients. Notices that
// came while it looked may tell of an end that came after it looked: another check is then made,
// behind what else waits for the worker (an open, a close), so that notices that keep coming never
// hold those up. A client the server no longer lists, while it answers, is one it took off its
// graph: the session is lost too, and only the clients it still lists leave.
void checkLoss(Session &session)
{
    const int notices = session.lossNotices.load();
    // Lost meanwhile (the program's end lets its clients go), or never in use (a try that failed:
    // its clients have left, or are never called again): nothing to check, and nothing to lose.
    if (session.lost.load() || !session.ready.load()) {
        session.lossNotices.store(0);
        return;
    }
    std::vector<JackQuirks::ClientId> clients{{session.main.name, session.main.uuid}};
    if (session.pair.client)
        clients.push_back({session.pair.name, session.pair.uuid});
    const JackQuirks::ClientsFound found =
        JackQuirks::lookForClients(session.wantedName + " check", clients);
    const bool holds = found.all();
    if (void (*hook)(bool) = g_lossCheckHook.load())
        hook(holds);
    if (!holds) {
        markLost(session);
        session.lossNotices.store(0);
        if (found.serverAnswered)
            letGoOfClients(session, {found.listed[0], found.listed.size() > 1 && found.listed[1]});
        else
            letGoOfClients(session);
        return;
    }
    int seen = notices;
    if (session.lossNotices.compare_exchange_strong(seen, 0)) {
        deviceDebug()
            << "MIDI system: the JACK server reported an error on the program's connection, "
               "and still holds its clients";
        return;
    }
    // One check stands for every notice that comes until it begins.
    session.lossNotices.store(1);
    Session *const again = &session;
    if (!Worker::instance().post([again] { checkLoss(*again); }))
        markLost(session);
}

// libjack's notice that the server ended (on one of libjack's threads; the session is never
// destroyed once its clients opened).
void serverGone(void *arg)
{
    auto *session = static_cast<Session *>(arg);
    if (!session->lost.load()) {
        if (!JackQuirks::lossNeedsChecking()) {
            markLost(*session);
        } else if (session->lossNotices.fetch_add(1) == 0) {
            // The first notice since the last check ended starts one; later ones make it look
            // again.
            if (!Worker::instance().post([session] { checkLoss(*session); }))
                markLost(*session);
        }
    }
    ++g_serverEndNotices;
}

// ---------------------------------------------------------------------------------------------
// The delivering thread: takes what the process thread put into the inputs' rings, puts SysEx
// messages together from their pieces and hands each message to its port's callback.

void deliver(PortUse &use, const unsigned char *data, std::size_t size)
{
    const auto now = SteadyClock::now();
    const double delta = use.lastDelivery == SteadyClock::time_point{}
                             ? 0.0
                             : std::chrono::duration<double>(now - use.lastDelivery).count();
    use.lastDelivery = now;
    std::vector<unsigned char> copy(data, data + size);
    use.gate->pass(delta, &copy);
}

void drainInput(PortUse &use)
{
    while (const std::size_t size = use.ring.nextSize()) {
        use.event.resize(size);
        use.ring.read(use.event.data());
        const SysExAssembler::Result result = use.assembler.feed(use.event.data(), size);
        if (result.overflowed)
            qCWarning(lcDevice).noquote().nospace()
                << "MIDI input: a SysEx message of over " << DeviceConstants::maxHeldSysExBytes
                << " bytes without end is dropped";
        if (result.strayDropped)
            use.strays.add();
        if (result.size > 0)
            deliver(use, result.data, result.size);
    }
    // SysEx tails and data without a message: a debug line.
    const qint64 nowMs = Clock::system()->nowMs();
    if (const unsigned strays = use.strays.take(nowMs))
        deviceDebug() << "MIDI input: " << strays << " SysEx tail(s) or data without a message dropped";
    if (const unsigned dropped = use.dropped.take(nowMs))
        qCWarning(lcDevice).noquote().nospace()
            << "MIDI input: " << dropped << " messages dropped: they came faster than the program took them";
}

void drainInputs(ClientContext &context)
{
    if (!context.client)
        return;
    for (std::size_t i = 0; i < slotsPerClient; ++i) {
        SlotPort &slot = context.slotPorts[i];
        if (!slot.port.load(std::memory_order_acquire) || !slot.input || !context.slotStates->active(int(i)))
            continue;
        if (PortUse *use = slot.use.load(std::memory_order_acquire))
            drainInput(*use);
    }
}

// An output that waits for its link, unreported yet: the process thread asked for a look.
// libjack's count of the port's links tells; the period count of the moment goes with the report.
// (The thread passes over the session's clients only while it is usable, inside a counted pass:
// neither a close of the port nor the end of its client can come meanwhile.)
void lookForLinks(ClientContext &context)
{
    if (!context.client || !context.linkLookWanted.exchange(false, std::memory_order_relaxed))
        return;
    for (std::size_t i = 0; i < slotsPerClient; ++i) {
        SlotPort &slot = context.slotPorts[i];
        jack_port_t *port = slot.port.load(std::memory_order_acquire);
        if (!port || slot.input || !context.slotStates->active(int(i)))
            continue;
        PortUse *use = slot.use.load(std::memory_order_acquire);
        if (!use || !use->awaitConnection.load()
            || use->linkReported.load(std::memory_order_acquire))
            continue;
        if (jack_port_connected(port) > 0) {
            // Counted after the answer: the link may have come just before it.
            use->linkReportedIn.store(context.periods.passes(), std::memory_order_relaxed);
            use->linkReported.store(true, std::memory_order_release);
        }
    }
}

void startDelivery()
{
    static std::once_flag once;
    std::call_once(once, [] {
        deliveryWake();
        try {
            std::thread([] {
                for (;;) {
                    while (sem_wait(&deliveryWake().semaphore) != 0 && errno == EINTR) {
                    }
                    JackQuirks::takeJackLines();
                    const std::vector<std::shared_ptr<Session>> sessions = keptSessions();
                    deliveryPasses().enter();
                    for (const std::shared_ptr<Session> &session : sessions) {
                        if (session->usable()) {
                            drainInputs(session->main);
                            drainInputs(session->pair);
                            lookForLinks(session->main);
                            lookForLinks(session->pair);
                        }
                    }
                    deliveryPasses().leave();
                }
            }).detach();
        } catch (const std::system_error &e) {
            qCWarning(lcDevice).noquote() << "MIDI system: no thread for MIDI input:" << e.what();
        }
    });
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
    jack_client_t *client = JackQuirks::openClient(session.wantedName, session.main.client, &status);
    if (!client) {
        *failure = failureText(status);
        return false;
    }
    context.session = &session;
    context.client = client;
    context.name = jack_get_client_name(client);
    context.uuid = JackQuirks::clientUuid(client);
    context.slotStates =
        std::make_unique<JackSlots>(slotsPerClient, context.periods, deliveryPasses(), session.lost, spareName);
    context.slotPorts = std::make_unique<SlotPort[]>(slotsPerClient);
    context.portBytes = std::make_unique<JackQuirks::PortBytes>(client);
    context.settlePeriods = JackQuirks::periodsBeforeLinkCarries();
    JackQuirks::watchLoss(client, &serverGone, &session);
    if (jack_set_process_callback(client, &process, &context) != 0) {
        *failure = QStringLiteral("the JACK server refused the client's process callback");
        return false;
    }
    // A library that tells of the server's end only to an activated client gets its clients
    // activated at once: else a program with no port open would not notice a server that ended,
    // and would list the dead server's ports for ever.
    if (JackQuirks::lossToldOnlyWhenActive()) {
        if (jack_activate(client) != 0) {
            *failure = QStringLiteral("the JACK server did not activate the program's client");
            return false;
        }
        context.activated = true;
    }
    return true;
}

void runTry(const std::shared_ptr<Session> &session)
{
    JackQuirks::installLines();
    static std::once_flag told;
    std::call_once(told, [] {
        deviceDebug() << "MIDI system: libjack " << QString::fromStdString(JackQuirks::libraryVersion())
                      << (JackQuirks::library() == JackQuirks::Library::PipeWire ? " (PipeWire's)" : "");
    });
    QString failure;
    // A refused open frees every other client of the process on jackd's libjack: no thread of the
    // program may still be inside one of a session it no longer uses.
    for (const std::shared_ptr<Session> &old : keptSessions()) {
        if (old->lost.load() && !old->clientsLeft
            && !othersLeft(*old, SteadyClock::now()
                                     + std::chrono::milliseconds(DeviceConstants::jackLeaveWaitMs)))
            failure = QStringLiteral(
                "a thread of the program is still inside a JACK client of the server that went away");
    }
    bool ok = failure.isEmpty() && openClient(*session, session->main, &failure);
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
    else
        letGoOfClients(*session);
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        session->finished = true;
        session->usableAtEnd = ok;
        session->failure = failure;
    }
    session->finishedChanged.notify_all();
    --g_triesRunning;
}

// Set by closeClients() when a thread of the program stayed inside a client past the end's wait:
// that client is left open, and the process must not take itself apart around the call.
std::atomic<bool> g_endHeldUp{false};

// The program's end: its clients leave the server. A client that still takes part in JACK's
// periods when its process ends holds a synchronous server up until the server gives up on it
// (five seconds), and every other program's MIDI with it. Worker thread.
void closeClients()
{
    for (const std::shared_ptr<Session> &session : keptSessions()) {
        if (!session->usable())
            continue;
        // No port of the session is used any more, and no thread of the program enters its clients
        // from now on. One that is inside a call into them (the delivering thread asking about an
        // output's link, the port list's listing, a process thread) is let out first: the close
        // frees what the call reads (PipeWire's client and port objects; on jackd the last close
        // unmaps the server's shared memory). A thread that stays longer keeps the clients open:
        // closeClientsOrEnd() then ends the process without waiting.
        session->lost.store(true);
        if (!othersLeft(*session,
                        SteadyClock::now()
                            + std::chrono::milliseconds(DeviceConstants::jackQuitWaitMs))) {
            g_endHeldUp.store(true);
            continue;
        }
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
    return Worker::instance().waitIdle(ms) && !g_endHeldUp.load();
}

// Where the program does not end through JackMidi::endProgram (the tests), the clients leave as
// the application object goes; such an end that libjack holds up counts as failed.
void closeClientsAtExit()
{
    closeClientsOrEnd(EXIT_FAILURE);
}

} // namespace

void closeClientsOrEnd(int exitCode)
{
    if (closeClientsWithin(DeviceConstants::jackQuitWaitMs))
        return;
    // A close libjack keeps waiting must not be left running while the process takes itself
    // apart around it.
    qCWarning(lcDevice).noquote()
        << "MIDI system: the JACK server does not answer; the program ends without waiting for it";
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exitCode);
}

std::shared_ptr<Session> startTry()
{
    auto session = std::make_shared<Session>();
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

bool awaitTry(Session &session, SteadyClock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(session.mutex);
    if (!session.finishedChanged.wait_until(lock, deadline,
                                            [&session] { return session.finished; }))
        ranOut(deadline);
    return session.finished && session.usableAtEnd && !session.lost.load();
}

namespace {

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

} // namespace

// Where no port list exists, the open itself tries to reach the server (at most once a second,
// waiting until `deadline`); else the port list decides when to try.
std::shared_ptr<Session> readySession(SteadyClock::time_point deadline, QString *error)
{
    std::shared_ptr<Session> session = currentSession();
    if (session && session->usable())
        return session;
    // A try under way may answer in time.
    if (session && !session->hasFinished() && awaitTry(*session, deadline))
        return session;
    if (portLists() == 0) {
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
        session = tryNow ? startTry() : currentSession();
        if (session && awaitTry(*session, deadline))
            return session;
    }
    *error = notReachable(session.get());
    return nullptr;
}

void noticeServerEnd()
{
    if (const std::shared_ptr<Session> session = currentSession())
        serverGone(session.get());
}

} // namespace JackBackend

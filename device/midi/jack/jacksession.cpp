#include "device/midi/jack/jacksession.h"

#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/midiconstants.h"
#include "device/midi/midilog.h"
#include "foundation/clock.h"

#include <QCoreApplication>

#include <jack/midiport.h>

#include <semaphore.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

namespace JackBackend {

PortUse::PortUse(bool isInput, std::shared_ptr<CallbackGate> callbackGate)
    : input(isInput)
    , ring(ringBytes)
    , gate(std::move(callbackGate))
    , assembler(MidiConstants::maxHeldSysExBytes)
{
    event.reserve(256);
}

QString Session::lossText() const
{
    if (lost.load() && clientRemoved.load())
        return QStringLiteral("the JACK server took the program's client \"%1\" off its graph")
            .arg(QString::fromStdString(removedClient));
    return QStringLiteral("the JACK server went away");
}

// ---------------------------------------------------------------------------------------------
// The worker.

namespace {
std::atomic<bool> g_workerMade{false};
}

Worker &Worker::instance()
{
    static Worker *const worker = [] {
        auto *made = new Worker;
        g_workerMade.store(true);
        return made;
    }();
    return *worker;
}

bool Worker::made()
{
    return g_workerMade.load();
}

Worker::Worker()
{
    try {
        std::thread([this] { run(); }).detach();
        m_running = true;
    } catch (const std::system_error &e) {
        qCWarning(lcMidi).noquote() << "MIDI system: no thread for JACK's calls:" << e.what();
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

bool Worker::postAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_running)
        return false;
    m_delayed.push_back({SteadyClock::now() + delay, std::move(task)});
    ++m_pending;
    m_wake.notify_one();
    return true;
}

void Worker::dropDelayed()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pending -= int(m_delayed.size());
    m_delayed.clear();
    if (m_pending == 0)
        m_idle.notify_all();
}

int Worker::pending()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending;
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
        // Delayed tasks that are due join the queue, in the order they fell due.
        const auto now = SteadyClock::now();
        std::stable_sort(m_delayed.begin(), m_delayed.end(),
                         [](const Delayed &a, const Delayed &b) { return a.due < b.due; });
        auto firstLater = m_delayed.begin();
        while (firstLater != m_delayed.end() && firstLater->due <= now)
            m_tasks.push_back(std::move((firstLater++)->task));
        m_delayed.erase(m_delayed.begin(), firstLater);
        if (m_tasks.empty()) {
            if (m_delayed.empty())
                m_wake.wait(lock);
            else
                m_wake.wait_until(lock, m_delayed.front().due);
            continue;
        }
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

std::atomic<void (*)()> g_processHook{nullptr};
std::atomic<void (*)()> g_periodBeginHook{nullptr};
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

namespace {

std::atomic<int> g_opensConnecting{0};

// The delivering thread's looks at links, each counted while it lasts.
PassCounter &linkLooks()
{
    static PassCounter *const looks = new PassCounter;
    return *looks;
}

} // namespace

ConnectionWait::ConnectionWait()
{
    // Stored before the mark is taken, both sequentially consistent: a look that begins after the
    // mark sees the open waiting, and one under way at the mark is seen to end.
    g_opensConnecting.fetch_add(1, std::memory_order_seq_cst);
    const unsigned mark = linkLooks().mark();
    const auto deadline =
        SteadyClock::now() + std::chrono::milliseconds(MidiConstants::jackSlotWaitMs);
    while (!linkLooks().leftSince(mark) && SteadyClock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
}

ConnectionWait::~ConnectionWait()
{
    g_opensConnecting.fetch_sub(1, std::memory_order_seq_cst);
}

bool opensConnecting()
{
    return g_opensConnecting.load(std::memory_order_seq_cst) != 0;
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

ProgramChoice programChoice()
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    QString name = r.programName;
    if (!r.programSet || name.isEmpty())
        name = QCoreApplication::applicationName();
    if (name.isEmpty())
        name = QStringLiteral("Trevalon");
    return {name.toStdString(), r.pairClient};
}

void makeCurrent(std::shared_ptr<Session> session)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.current = std::move(session);
}

void keep(std::shared_ptr<Session> session)
{
    Registry &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.kept.push_back(std::move(session));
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

void setProcessHook(void (*hook)())
{
    g_processHook.store(hook);
}

void setPeriodBeginHook(void (*hook)())
{
    g_periodBeginHook.store(hook);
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
        // Not while an open waits for its own connection (see ConnectionWait): asked at a later
        // period.
        if (!opensConnecting())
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

} // namespace

int process(jack_nframes_t frames, void *arg)
{
    if (void (*hook)() = g_periodBeginHook.load(std::memory_order_relaxed))
        hook();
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

// ---------------------------------------------------------------------------------------------
// The delivering thread: takes what the process thread put into the inputs' rings, puts SysEx
// messages together from their pieces and hands each message to its port's callback.

namespace {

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
            qCWarning(lcMidi).noquote().nospace()
                << "MIDI input: a SysEx message of over " << MidiConstants::maxHeldSysExBytes
                << " bytes without end is dropped";
        if (result.strayDropped)
            use.strays.add();
        if (result.size > 0)
            deliver(use, result.data, result.size);
    }
    // SysEx tails and data without a message: a debug line.
    const qint64 nowMs = Clock::system()->nowMs();
    if (const unsigned strays = use.strays.take(nowMs))
        midiDebug() << "MIDI input: " << strays
                    << " SysEx tail(s) or data without a message dropped";
    if (const unsigned dropped = use.dropped.take(nowMs))
        qCWarning(lcMidi).noquote().nospace()
            << "MIDI input: " << dropped
            << " messages dropped: they came faster than the program took them";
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
    // Never while an open waits for its own connection (see ConnectionWait): the look is kept for
    // the next pass.
    if (!context.client || opensConnecting()
        || !context.linkLookWanted.exchange(false, std::memory_order_relaxed))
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

} // namespace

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
                            linkLooks().enter();
                            lookForLinks(session->main);
                            lookForLinks(session->pair);
                            linkLooks().leave();
                        }
                    }
                    deliveryPasses().leave();
                }
            }).detach();
        } catch (const std::system_error &e) {
            qCWarning(lcMidi).noquote() << "MIDI system: no thread for MIDI input:" << e.what();
        }
    });
}

} // namespace JackBackend

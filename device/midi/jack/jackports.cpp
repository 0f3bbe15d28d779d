#include "device/midi/jack/jackports.h"

#include "device/midi/jack/drainstall.h"
#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/jack/jacklisting.h"
#include "device/midi/jack/jacksession.h"
#include "device/midi/jack/sessionend.h"
#include "device/midi/jack/sessionstart.h"
#include "device/midi/midiconstants.h"
#include "device/midi/midilog.h"

#include <jack/jack.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace JackBackend {

namespace {

// Opens whose owner stopped waiting before the call ended or its connection entered JACK's
// graph: while one remains, the server is slow to answer (or runs no period), and further opens
// hand their calls over without waiting for them.
std::atomic<int> g_late{0};

std::string awayName(int index)
{
    return spareName + ' ' + std::to_string(index + 1);
}

// One open of a port, shared by its owner and the worker thread.
struct OpenCall
{
    std::shared_ptr<Session> session;
    ClientContext *context = nullptr;
    std::string portName;
    // The listed port to connect to; empty for a virtual port.
    std::string target;
    std::shared_ptr<PortUse> use;

    std::mutex mutex;
    std::condition_variable changed;
    // Whether the call has ended, and with the port active; the owner reads them without the lock.
    std::atomic<bool> decided{false};
    std::atomic<bool> ok{false};
    // Under the mutex. `live`: the connection is in JACK's graph (or there is none to wait for).
    bool live = false;
    // The owner stopped waiting before the call ended or turned live (counted in g_late until
    // then).
    bool late = false;
    // The owner closed the port before the call ended: what the call made goes again.
    bool abandoned = false;
    // The slot the port took, once the call has ended well.
    int slot = -1;
    QString error;

    bool isVirtual() const { return target.empty(); }
    // The port as a user knows it: the one connected to, or a virtual port's own name.
    QString shownName() const { return QString::fromStdString(isVirtual() ? portName : target); }
    // The call has ended, well or not; with `mutex` held.
    void decide(bool well, const QString &failure)
    {
        error = failure;
        ok.store(well);
        decided.store(true);
        // A listed port's connection has yet to enter JACK's graph after a good end.
        if (!well || isVirtual())
            turnLive();
        changed.notify_all();
    }
    // Nothing more to wait for; with `mutex` held.
    void turnLive()
    {
        live = true;
        if (late) {
            late = false;
            --g_late;
        }
    }
    // Whether the owner has what it waits for: the call's end, and a good one's connection.
    bool settled() const { return decided.load() && (!ok.load() || live); }
    bool wasAbandoned()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return abandoned;
    }
};

// Worker thread: a port no open uses any more goes back as an open finds it, without connections,
// and one that other programs find by its name (a virtual port's) renamed away from it.
void putAway(ClientContext &context, int index, jack_port_t *port, bool renamedAway)
{
    const bool done = renamedAway ? JackQuirks::renameAway(context.client, port, awayName(index))
                                  : JackQuirks::keepClosed(context.client, port);
    if (!done)
        midiDebug() << "MIDI system: JACK did not disconnect or rename the port "
                    << QString::fromUtf8(jack_port_name(port));
    context.slotStates->named(index, jack_port_short_name(port), context.slotPorts[std::size_t(index)].input);
}

// Worker thread: unregisters the slot's port, where the library allows it (see
// JackQuirks::unregisterLeaves()). The threads that pass over the ports stop looking at it first:
// the process thread, which uses the port itself, and the delivering thread, which may still be
// inside what its open brought. False when a thread did not leave in time: the port then stays as
// it was.
bool unregister(ClientContext &context, int index)
{
    SlotPort &slot = context.slotPorts[std::size_t(index)];
    jack_port_t *const port = slot.port.exchange(nullptr, std::memory_order_seq_cst);
    if (!port)
        return false;
    const std::string name =
        std::string(jack_get_client_name(context.client)) + ':' + context.slotStates->name(index);
    const unsigned processMark = context.periods.mark();
    const unsigned deliveryMark = deliveryPasses().mark();
    const auto deadline =
        SteadyClock::now() + std::chrono::milliseconds(MidiConstants::jackLeaveWaitMs);
    while (!context.periods.leftSince(processMark) || !deliveryPasses().leftSince(deliveryMark)) {
        if (context.session->lost.load() || SteadyClock::now() >= deadline) {
            slot.port.store(port, std::memory_order_seq_cst);
            if (!context.session->lost.load())
                midiDebug() << "MIDI system: a thread did not leave the port "
                            << QString::fromStdString(name) << " in time; it stays";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    // PipeWire's library may have let go of a port of its own accord after calls the server
    // refused (JackQuirks::unregisterFreesAlways()): a port it no longer finds under the slot's
    // name is not touched again, only forgotten.
    if (JackQuirks::unregisterFreesAlways()
        && jack_port_by_name(context.client, name.c_str()) != port) {
        JackQuirks::countRefusedPortCall();
        midiDebug() << "MIDI system: JACK's library no longer holds the port "
                    << QString::fromStdString(name) << "; it is forgotten";
        return true;
    }
    int unregistered = 0;
    {
        // Not while the port list lists through the client
        // (JackQuirks::listingMeetsUnregistration()).
        const std::lock_guard<std::timed_mutex> turn(context.portTable);
        unregistered = jack_port_unregister(context.client, port);
    }
    if (unregistered != 0) {
        JackQuirks::countRefusedPortCall();
        midiDebug() << "MIDI system: JACK did not unregister the port "
                    << QString::fromStdString(name);
        // PipeWire's libjack may answer an error and have freed the port all the same: the slot
        // forgets it.
        if (JackQuirks::unregisterFreesAlways())
            return true;
        slot.port.store(port, std::memory_order_seq_cst);
        return false;
    }
    return true;
}

// Worker thread: the slot's port leaves the server, and the slot is free.
bool leave(ClientContext &context, int index)
{
    if (!unregister(context, index))
        return false;
    context.slotStates->forget(index);
    return true;
}

// Worker thread: what a port no open uses any more becomes. A port other programs find by its name
// leaves where it can (the slot is then free: true), else it is renamed away; every other port is
// kept without connections.
bool letGo(ClientContext &context, int index, jack_port_t *port, bool findByName)
{
    if (findByName && JackQuirks::unregisterLeaves() && leave(context, index))
        return true;
    putAway(context, index, port, findByName);
    return false;
}

// Worker thread: whether a port is one of the client's slots' (its open holds it, or keeps it for
// the next).
std::function<bool(jack_port_t *)> heldBy(ClientContext &context)
{
    return [&context](jack_port_t *port) {
        for (std::size_t i = 0; i < slotsPerClient; ++i) {
            if (context.slotPorts[i].port.load(std::memory_order_acquire) == port)
                return true;
        }
        return false;
    };
}

// Worker thread: registers (or takes again, or renames) the call's port, connects it, and hands it
// what the open brought.
void runOpen(const std::shared_ptr<OpenCall> &call)
{
    Session &session = *call->session;
    ClientContext &context = *call->context;
    const bool input = call->use->input;
    int index = -1;
    jack_port_t *port = nullptr;
    // The port bears the name of the call (a virtual port's must not stay so when the call fails).
    bool named = false;

    // A registration or connection refused while notices of the server's end came (PipeWire gives
    // them, and refuses calls, as another client's ports come and go quickly) is made once more.
    const unsigned noticesBefore = serverEndNotices();
    bool triedAgain = false;
    const auto tryAgain = [&] {
        if (triedAgain || session.lost.load() || serverEndNotices() == noticesBefore)
            return false;
        triedAgain = true;
        midiDebug() << "MIDI system: the JACK server refused a call for "
                    << QString::fromStdString(call->portName)
                    << " while it reported errors on the connection; the program tries once more";
        return true;
    };
    // From before the port is connected until the open's wait for its connection ends.
    std::optional<ConnectionWait> connecting;

    const auto fail = [&](const QString &failure) {
        if (index >= 0) {
            if (!port || session.lost.load() || !letGo(context, index, port, call->isVirtual() && named))
                context.slotStates->release(index);
        }
        std::lock_guard<std::mutex> lock(call->mutex);
        call->decide(false, failure);
    };

    if (session.lost.load())
        return fail(session.lossText());
    if (call->wasAbandoned())
        return fail(QStringLiteral("closed"));
    if (!context.activated) {
        if (jack_activate(context.client) != 0)
            return fail(QStringLiteral("the JACK server did not activate the program's client"));
        context.activated = true;
    }
    const JackSlots::Taken taken = context.slotStates->take(
        call->portName, input,
        SteadyClock::now() + std::chrono::milliseconds(MidiConstants::jackSlotWaitMs));
    if (taken.index < 0)
        return fail(session.lost.load()
                        ? session.lossText()
                        : QStringLiteral("the program has too many MIDI ports open"));
    index = taken.index;
    SlotPort &slot = context.slotPorts[std::size_t(index)];
    port = slot.port.load(std::memory_order_acquire);
    switch (taken.fit) {
    case JackSlots::Fit::Fresh:
        port = JackQuirks::registerNamed(context.client, call->portName, input, context.portTable,
                                         heldBy(context));
        if (!port && tryAgain())
            port = JackQuirks::registerNamed(context.client, call->portName, input,
                                             context.portTable, heldBy(context));
        if (!port)
            return fail(QStringLiteral("the JACK server refused to register the port"));
        slot.input = input;
        slot.port.store(port, std::memory_order_release);
        break;
    case JackSlots::Fit::Renamed:
        if (JackQuirks::unregisterLeaves()) {
            // Others would keep seeing the old name: the port goes, and one of the name comes.
            if (!unregister(context, index)) {
                port = nullptr;
                return fail(QStringLiteral("the port the program would take again is still in use"));
            }
            port = JackQuirks::registerNamed(context.client, call->portName, input,
                                             context.portTable, heldBy(context));
            if (!port && tryAgain())
                port = JackQuirks::registerNamed(context.client, call->portName, input,
                                                 context.portTable, heldBy(context));
            if (!port) {
                context.slotStates->forget(index);
                index = -1;
                return fail(QStringLiteral("the JACK server refused to register the port"));
            }
            slot.input = input;
            slot.port.store(port, std::memory_order_release);
        } else if (JackQuirks::renameTo(context.client, port, call->portName).empty()) {
            return fail(QStringLiteral("the JACK server refused to rename the port"));
        }
        break;
    case JackSlots::Fit::Exact:
    case JackSlots::Fit::Numbered:
        break;
    }
    named = true;
    context.slotStates->named(index, jack_port_short_name(port), input);
    if (!call->isVirtual()) {
        connecting.emplace();
        // A port taken again goes only where this open connects it.
        if (!JackQuirks::keepClosed(context.client, port))
            return fail(QStringLiteral("the JACK server did not disconnect the port"));
        const char *own = jack_port_name(port);
        const char *source = input ? call->target.c_str() : own;
        const char *destination = input ? own : call->target.c_str();
        int result = jack_connect(context.client, source, destination);
        if (result != 0 && result != EEXIST && tryAgain())
            result = jack_connect(context.client, source, destination);
        if (result != 0 && result != EEXIST)
            return fail(QStringLiteral("the JACK server did not make the connection (error %1)").arg(result));
    }
    // What the slot held before goes here: no thread can be inside it any more (take() saw to it).
    slot.kept = call->use;
    slot.use.store(call->use.get(), std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(call->mutex);
        if (!call->abandoned) {
            // The port carries messages from the next period on, and its owner learns it at once: a
            // close from now on finds the slot active.
            context.slotStates->activate(index);
            call->slot = index;
            call->decide(true, QString());
        }
    }
    if (!call->ok.load())
        return fail(QStringLiteral("closed"));
    if (call->isVirtual())
        return;
    // JACK takes a new connection into its graph at the start of a later period (PipeWire sets up
    // what carries it a moment after it reports it): until then, what the peer writes does not
    // reach an input. The owner waits for it, for a while.
    // An output learns of its link here (or, once this wait is over, from the delivering thread
    // as its process thread asks): the process thread itself never asks libjack.
    PortUse &use = *call->use;
    const bool connected = JackQuirks::waitForConnection(
        port, SteadyClock::now() + std::chrono::milliseconds(MidiConstants::jackGraphWaitMs),
        [&session] { return session.lost.load(); }, [&context] { return context.periods.passes(); },
        [&use](unsigned periods) {
        use.linkReportedIn.store(periods, std::memory_order_relaxed);
        use.linkReported.store(true, std::memory_order_release);
        });
    if (!input && connected)
        call->use->connected.store(true, std::memory_order_release);
    connecting.reset();
    std::lock_guard<std::mutex> lock(call->mutex);
    call->turnLive();
    call->changed.notify_all();
}

// Worker thread: a closed port leaves all its connections and stays registered; a virtual one is
// also renamed away from the name other programs find it by.
void retire(const std::shared_ptr<Session> &session, ClientContext &context, int index, bool virtualPort)
{
    jack_port_t *port = context.slotPorts[std::size_t(index)].port.load(std::memory_order_acquire);
    if (port && !session->lost.load() && letGo(context, index, port, virtualPort))
        return;
    context.slotStates->retire(index);
}

// Owner's thread, before an active output closes: what the port accepted leaves first. The
// process thread empties the ring within a period or two (a paced message waits one period), and
// the wait lasts until the period that took the last of it has ended (on PipeWire, two periods
// more: JackQuirks::periodsBeforeDisconnect()). It ends early, and what is
// left is dropped with a warning, where nothing more would leave in time: at the server's end, with
// a connection that never entered the graph, once the server has run no period for a while
// (jackDrainStallMs, or three of its periods, beyond the time the machine counted as tasks waiting
// for a processor: see DrainStall), and at `deadline` (the action's one wait).
void drainOutput(OpenCall &call, SteadyClock::time_point deadline)
{
    PortUse &use = *call.use;
    const ClientContext &context = *call.context;
    const PassCounter &periods = context.periods;
    // The worker waits for the connection to enter the graph; once it stops, a port still not
    // connected carries nothing.
    const auto mayLeave = [&call, &use] {
        if (!use.awaitConnection.load() || use.connected.load(std::memory_order_acquire))
            return true;
        std::lock_guard<std::mutex> lock(call.mutex);
        return !call.live;
    };
    DrainStall stall(
        std::max<std::int64_t>(std::int64_t(MidiConstants::jackDrainStallMs) * 1000,
                               3 * std::int64_t(context.periodUs.load(std::memory_order_relaxed))));
    bool emptied = false;
    unsigned emptiedAt = 0;
    auto lastLook = SteadyClock::now() - std::chrono::milliseconds(2);
    for (;;) {
        if (!emptied && use.ring.bytesWaiting() == 0) {
            emptied = true;
            // Counted from the period that took the last bytes, which may be long over: a port
            // that has sent nothing for a while, or nothing at all, closes at once.
            emptiedAt = use.lastWrittenIn.load(std::memory_order_seq_cst);
            if (emptiedAt == 0)
                return;
        }
        // The period that took the last of it has ended, and as many whole periods after it as
        // the library needs (each moves the count on by two).
        if (emptied && periods.leftSince(emptiedAt)
            && periods.mark() - (emptiedAt + (emptiedAt & 1u)) >= 2u * JackQuirks::periodsBeforeDisconnect())
            return;
        if (call.session->lost.load() || (!emptied && !mayLeave()))
            break;
        const auto now = SteadyClock::now();
        // The stall is judged on the time between looks, so a look every few milliseconds tells
        // as much as one per pass, and reads the kernel's pressure file that much less often.
        if (now - lastLook >= std::chrono::milliseconds(2)) {
            lastLook = now;
            if (stall.stalled(
                    periods.mark(),
                    std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch())
                        .count(),
                    DrainStall::cpuWaitTotalUs()))
                break;
        }
        if (now >= deadline) {
            ranOut(deadline);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (const std::size_t waiting = use.ring.bytesWaiting())
        qCWarning(lcMidi).noquote().nospace()
            << "MIDI output: " << waiting << " bytes sent to " << call.shownName()
            << " dropped as its port closed: the JACK server did not take them in time";
}

// A virtual port outlives its server (see registerVirtualPortsAgain()).
class VirtualPort
{
public:
    virtual ~VirtualPort() = default;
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
        // One wait for all of them: the GUI thread is in the middle of a port scan.
        MidiWaitBudget budget(MidiConstants::jackCallDeadlineMs);
        for (VirtualPort *port : ports)
            port->registerAgain();
    }

private:
    std::mutex m_mutex;
    std::vector<VirtualPort *> m_ports;
};

// What input and output ports share: the open's call, and the listing.
template<typename Interface>
class JackPort : public Interface, public VirtualPort
{
public:
    unsigned portCount() override { return m_listing.take(currentSession(), sources()); }

    QString portName(unsigned index) override
    {
        if (!m_listing.taken())
            portCount();
        return m_listing.name(index);
    }

    bool openPort(unsigned index, QString *error) override
    {
        closePort(nullptr);
        const auto deadline = openDeadline();
        QString why;
        std::shared_ptr<Session> session = readySession(deadline, &why);
        if (!session)
            return failed(why, error);
        QStringList names;
        if (!listPorts(*session, sources(), &names))
            return failed(
                QStringLiteral("the JACK server reports errors on the program's connection; "
                               "its ports are not listed now"),
                error);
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
        if (m_virtualName.isEmpty() || (m_call && !m_call->session->lost.load()))
            return;
        drop();
        QString error;
        if (openVirtual(m_virtualName, &error))
            midiDebug() << "MIDI system: " << m_virtualName << " registered again";
        else
            qCWarning(lcMidi).noquote()
                << "MIDI system:" << m_virtualName << "not registered again:" << error;
    }

    bool closePort(QString *error) override
    {
        Q_UNUSED(error)
        if (!m_virtualName.isEmpty()) {
            VirtualPorts::instance().remove(this);
            m_virtualName.clear();
        }
        drop();
        return true;
    }

    // An open whose call has not ended yet counts as open: what is sent meanwhile waits for it.
    bool isPortOpen() const override
    {
        return m_call && !m_call->session->lost.load() && (!m_call->decided.load() || m_call->ok.load());
    }

protected:
    explicit JackPort(const QString &name)
        : m_name(name)
    {
    }
    ~JackPort() override = default;

    static SteadyClock::time_point openDeadline()
    {
        return MidiWaitBudget::deadline(
            SteadyClock::now() + std::chrono::milliseconds(MidiConstants::jackCallDeadlineMs));
    }

    bool openVirtual(const QString &name, QString *error)
    {
        const auto deadline = openDeadline();
        QString why;
        std::shared_ptr<Session> session = readySession(deadline, &why);
        if (!session)
            return failed(why, error);
        ClientContext &context = sources() ? session->main : session->forVirtualOutput();
        return open(session, context, name.toStdString(), std::string(), deadline, error);
    }

    // What the open brought, while the port is open (or its open under way).
    PortUse *use() const { return m_call ? m_call->use.get() : nullptr; }

    // Lets the port go: an open under way undoes what it made once it ends; an active port is
    // closed once what its output accepted has left (see drainOutput), the threads that carry
    // messages leave it alone from their next pass, and the worker disconnects it. A lost
    // server's clients are never called again.
    void drop()
    {
        std::shared_ptr<OpenCall> call = std::move(m_call);
        if (!call || call->session->lost.load())
            return;
        int index = -1;
        {
            std::lock_guard<std::mutex> lock(call->mutex);
            if (!call->decided.load()) {
                call->abandoned = true;
                if (const std::size_t waiting = call->use->input ? 0 : call->use->ring.bytesWaiting())
                    qCWarning(lcMidi).noquote().nospace()
                        << "MIDI output: " << waiting << " bytes sent to " << call->shownName()
                        << " dropped: the port closed before the JACK server had opened it";
                return;
            }
            if (!call->ok.load())
                return;
            index = call->slot;
        }
        ClientContext *context = call->context;
        if (!call->use->input)
            drainOutput(*call, openDeadline());
        if (!context->slotStates->close(index))
            return;
        std::shared_ptr<Session> session = call->session;
        const bool virtualPort = call->isVirtual();
        if (!Worker::instance().post([session, context, index, virtualPort] { retire(session, *context, index, virtualPort); }))
            qCWarning(lcMidi) << "MIDI system: a closed JACK port keeps its connections";
    }

    virtual bool sources() const = 0;
    virtual std::shared_ptr<CallbackGate> gate() const { return nullptr; }
    // Sets up what an open of the port's kind brings.
    virtual void describe(PortUse &use, const std::string &target) = 0;

    // Has the worker thread register (and connect) the port on `context`; waits until `deadline`
    // at most.
    bool open(const std::shared_ptr<Session> &session, ClientContext &context, const std::string &portName,
              const std::string &target, SteadyClock::time_point deadline, QString *error)
    {
        auto call = std::make_shared<OpenCall>();
        call->session = session;
        call->context = &context;
        call->portName = portName;
        call->target = target;
        call->use = std::make_shared<PortUse>(sources(), gate());
        describe(*call->use, target);
        if (!Worker::instance().post([call] { runOpen(call); }))
            return failed(QStringLiteral("no thread for JACK's calls"), error);
        {
            // The window waits for the server a little at most, and not at all while an earlier
            // call is late already: a call that does not end in time goes on, and the port counts
            // as open meanwhile (what is sent waits in its ring).
            std::unique_lock<std::mutex> lock(call->mutex);
            if (g_late.load() == 0
                && !call->changed.wait_until(lock, deadline, [&call] { return call->settled(); }))
                ranOut(deadline);
            // A call that ended well but whose connection is not in the graph yet is as late as
            // one that has not ended: the server runs its periods slowly, if at all.
            if (!call->settled()) {
                call->late = true;
                ++g_late;
                if (!call->decided.load())
                    midiDebug() << "MIDI system: the JACK server is slow to answer; "
                                << QString::fromStdString(portName) << " opens when it does";
                else
                    midiDebug() << "MIDI system: the JACK server has not taken the connection of "
                                << QString::fromStdString(portName) << " into its graph yet";
            } else if (!call->ok.load()) {
                return failed(call->error, error);
            }
        }
        m_call = std::move(call);
        return true;
    }

    static bool failed(const QString &why, QString *error)
    {
        if (error)
            *error = why;
        return false;
    }

    QString m_name;
    // The name a virtual port was opened under, while it is open.
    QString m_virtualName;
    // The open's call, which may still be under way.
    std::shared_ptr<OpenCall> m_call;
    PortListing m_listing;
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
        if (PortUse *open = use())
            open->sysExAccepted.store(accepted);
    }

    std::size_t sysExBytesHeld() const override
    {
        const PortUse *open = use();
        return open ? open->assembler.heldBytes() : 0;
    }

    // The port itself drops a SysEx message that outgrows the bound; what it holds goes at once.
    bool restart(QString *error) override
    {
        Q_UNUSED(error)
        if (PortUse *open = use())
            open->assembler.requestRestart();
        return true;
    }

private:
    bool sources() const override { return true; }
    std::shared_ptr<CallbackGate> gate() const override { return m_gate; }
    void describe(PortUse &open, const std::string &) override { open.sysExAccepted.store(m_sysExAccepted); }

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
        return send(data, size, OutputStamp::none, error);
    }

    // The moment the message was handed over goes with it: the process thread places it that far
    // into the period after (OutputStamp).
    bool sendPacedMessage(const unsigned char *data, std::size_t size, QString *error) override
    {
        return send(data, size, OutputStamp::now(), error);
    }

    bool connectionLive() const override
    {
        if (!m_call)
            return true;
        if (!m_call->decided.load())
            return false;
        const PortUse &open = *m_call->use;
        return !open.awaitConnection.load() || open.connected.load(std::memory_order_acquire);
    }

private:
    bool sources() const override { return false; }
    void describe(PortUse &open, const std::string &target) override { open.awaitConnection.store(!target.empty()); }

    bool send(const unsigned char *data, std::size_t size, std::int64_t stamp, QString *error)
    {
        if (!data || size == 0) {
            qCWarning(lcMidi) << "MIDI send of an empty message ignored";
            return failed(QStringLiteral("empty MIDI message"), error);
        }
        if (!m_call)
            return failed(QStringLiteral("no MIDI port open"), error);
        if (m_call->session->lost.load())
            return failed(m_call->session->lossText(), error);
        if (m_call->decided.load() && !m_call->ok.load())
            return failed(m_call->error, error);
        MidiRing &ring = m_call->use->ring;
        const std::size_t pieces = (size + maxEventBytes - 1) / maxEventBytes;
        if (ring.writeSpace() < size + pieces * (MidiRing::framingBytes + OutputStamp::bytes))
            return failed(QStringLiteral("the JACK server takes no MIDI from this port now: %1 bytes wait for it")
                              .arg(ring.bytesWaiting()),
                          error);
        unsigned char head[OutputStamp::bytes];
        std::memcpy(head, &stamp, sizeof head);
        for (std::size_t offset = 0; offset < size; offset += maxEventBytes)
            ring.write(head, sizeof head, data + offset, std::min(maxEventBytes, size - offset));
        return true;
    }
};

} // namespace

std::unique_ptr<MidiInPort> createInPort(const QString &portName)
{
    return std::make_unique<JackInPort>(portName);
}

std::unique_ptr<MidiOutPort> createOutPort(const QString &portName)
{
    return std::make_unique<JackOutPort>(portName);
}

void registerVirtualPortsAgain()
{
    VirtualPorts::instance().registerAgain();
}

} // namespace JackBackend

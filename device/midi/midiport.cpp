#include "device/midi/midiport.h"

#include "device/midi/alsa/alsasysexmonitor.h"
#include "device/midi/callbackgate.h"
#include "device/midi/jack/jackmidi.h"
#include "device/midi/midierrorsink.h"
#include "device/midi/midilog.h"
#include "foundation/clock.h"

#include <RtMidi.h>

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

RtMidi::Api rtApi(MidiSystemApi api)
{
    return api == MidiSystemApi::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// Destroys retired MIDI clients after a grace period. Destroying a JACK client right after
// its port closed can crash inside JACK's own thread; a few periods of quiet avoid that. JACK's
// periods pass in real time, so the grace period is timed by the system clock whatever clock
// the rest of the program reads.
class ClientReaper
{
public:
    static constexpr qint64 gracePeriodMs = 50;

    static ClientReaper &instance()
    {
        static ClientReaper reaper;
        return reaper;
    }

    template<typename Client>
    void retire(std::unique_ptr<Client> client)
    {
        if (!client)
            return;
        std::shared_ptr<Client> owned(std::move(client));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.push_back(
                {m_clock->nowMs() + gracePeriodMs, [owned]() mutable { owned.reset(); }});
        }
        m_wake.notify_one();
    }

    ~ClientReaper()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_worker.joinable())
            m_worker.join();
    }

private:
    struct Entry
    {
        qint64 dueMs;
        std::function<void()> destroy;
    };

    // The system clock is made before the reaper, so it outlives the reaper's thread.
    ClientReaper()
        : m_clock(Clock::system())
        , m_worker([this] { run(); })
    {
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (m_pending.empty()) {
                if (m_stopping)
                    return;
                m_wake.wait(lock);
                continue;
            }
            const qint64 waitMs = m_pending.front().dueMs - m_clock->nowMs();
            if (waitMs > 0) {
                m_wake.wait_for(lock, std::chrono::milliseconds(waitMs));
                continue;
            }
            std::function<void()> destroy = std::move(m_pending.front().destroy);
            m_pending.pop_front();
            lock.unlock();
            destroy();
            destroy = nullptr;
            lock.lock();
        }
    }

    Clock *const m_clock;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_pending;
    bool m_stopping = false;
    std::thread m_worker;
};

// The library reports through its error callback, never by throwing (midierrorsink.h).
class ErrorSink : public MidiErrorSink
{
public:
    static void callback(RtMidiError::Type type, const std::string &text, void *user)
    {
        static_cast<ErrorSink *>(user)->report(int(type), QString::fromStdString(text));
    }
};

// Runs one library call and reports its error. The call's type is a template parameter, so a
// send wraps nothing on the heap.
template<typename Client, typename Call>
bool guarded(Client *client, ErrorSink &sink, QString *error, Call &&call, bool sending = false)
{
    if (!client) {
        if (error)
            *error = QStringLiteral("no MIDI client");
        return false;
    }
    sink.begin(sending);
    try {
        call();
    } catch (const RtMidiError &e) {
        if (error)
            *error = QString::fromStdString(e.getMessage());
        return false;
    }
    return !sink.failed(error);
}

template<typename Client>
unsigned listedCount(Client *client, ErrorSink &sink)
{
    unsigned count = 0;
    guarded(client, sink, nullptr, [&] { count = client->getPortCount(); });
    return count;
}

// Opens a listed port, whose library name goes to `opened`. The JACK backend "opens" an index
// that no longer exists without an error and connects to nothing, so the index is checked
// against the list first.
template<typename Client>
bool openListed(Client *client, ErrorSink &sink, unsigned index, const std::string &portName,
                QString *error, std::string *opened)
{
    std::string &name = *opened;
    name.clear();
    if (!guarded(client, sink, error, [&] { name = client->getPortName(index); }))
        return false;
    if (name.empty()) {
        if (error)
            *error = QStringLiteral("MIDI port %1 does not exist (any more)").arg(index);
        return false;
    }
    return guarded(client, sink, error, [&] {
               if (portName.empty())
                   client->openPort(index);
               else
                   client->openPort(index, portName);
           }) && client->isPortOpen();
}

// The user callback sits behind a gate (callbackgate.h) that the library's thread passes
// through. The gate is retired together with the client, which may call it until it is destroyed.

// A retired input client with its gate; the client goes first.
struct RetiredIn
{
    std::shared_ptr<CallbackGate> gate;
    std::unique_ptr<RtMidiIn> client;
};

// Keeps a client whose JACK server went away, never destroying it: its destructor would call
// into libjack, which may have freed the client's insides already.
template<typename Kept>
void keepForever(std::unique_ptr<Kept> kept)
{
    static std::mutex mutex;
    static auto *held = new std::vector<std::unique_ptr<Kept>>;
    std::lock_guard<std::mutex> lock(mutex);
    held->push_back(std::move(kept));
}

// Whether a port class holds its library client for its whole life or only while a port is open.
enum class ClientLife { Whole, WhileOpen };

// Listing, opening and closing, alike for input and output clients. The library reports
// through the error sink, never by throwing. A client kept only while a port is open is made by
// the open and given to the reaper by the close (or by a failed open); until then the class
// holds no library client at all, so it costs the MIDI system nothing.
template<typename Interface, typename Client>
class RtMidiPortBase : public Interface
{
public:
    unsigned portCount() override { return takeListing(); }

    QString portName(unsigned index) override
    {
        nameListing();
        return index < unsigned(m_listing.size()) ? m_listing.at(qsizetype(index)) : QString();
    }

    QString earlierName(unsigned index) override
    {
        nameListing();
        return index < unsigned(m_earlier.size()) ? m_earlier.at(qsizetype(index)) : QString();
    }

    void pairWith(MidiPortLister *other) override { m_other = other; }

    QList<MidiPortNames::ListedPort> listedPorts() const override { return m_ports; }

    bool openPort(unsigned index, QString *error) override
    {
        Client *c = client(error);
        const bool opened = c && openListed(c, m_sink, index, m_portName, error, &m_openedName);
        if (!opened)
            releaseWhileOpenClient();
        return opened;
    }

    bool openVirtualPort(const QString &name, QString *error) override
    {
        Client *c = client(error);
        m_virtualOpen = c && guarded(c, m_sink, error, [&] { c->openVirtualPort(name.toStdString()); });
        if (!m_virtualOpen)
            releaseWhileOpenClient();
        return m_virtualOpen;
    }

    bool closePort(QString *error) override
    {
        if (letGoIfServerLost()) {
            m_virtualOpen = false;
            return true;
        }
        const bool closed = guarded(m_client.get(), m_sink, error, [&] { m_client->closePort(); });
        if (closed) {
            m_virtualOpen = false;
            releaseWhileOpenClient();
        }
        return closed;
    }

    // The library counts only connections to listed ports as open, not its virtual ports.
    bool isPortOpen() const override { return m_virtualOpen || (m_client && m_client->isPortOpen()); }

protected:
    // `portName` names the port a listed port's open makes where the MIDI system shows it (ALSA);
    // empty for the library's own name.
    RtMidiPortBase(MidiSystemApi api, const QString &clientName, ClientLife life, const QString &portName)
        : m_api(api)
        , m_clientName(clientName.toStdString())
        , m_portName(portName.toStdString())
        , m_life(life)
    {
    }

    // The system's ports of the port's direction, named all at once: a name tells a port from the
    // ports listed before it. On ALSA the program's own clients bear the program's name.
    unsigned takeListing()
    {
        m_listingTaken = true;
        m_named = false;
        Client *c = client(nullptr);
        const unsigned count = listedCount(c, m_sink);
        const QString program = MidiPortNames::programClientName();
        m_ports.clear();
        m_ports.reserve(qsizetype(count));
        for (unsigned index = 0; index < count; ++index) {
            std::string raw;
            guarded(c, m_sink, nullptr, [&] { raw = c->getPortName(index); });
            const QString name = QString::fromStdString(raw);
            m_ports.append(
                {name,
                 {},
                 m_api == MidiSystemApi::Alsa && MidiPortNames::clientOf(name) == program});
        }
        return count;
    }

    // The names of the listing taken, made once it is asked for: by then the other direction's
    // lister has taken its listing of the same scan.
    void nameListing()
    {
        if (!m_listingTaken)
            takeListing();
        if (m_named)
            return;
        m_named = true;
        const QList<MidiPortNames::ListedPort> other =
            m_other ? m_other->listedPorts() : QList<MidiPortNames::ListedPort>();
        m_listing = MidiPortNames::agreedNames(m_api, std::is_same_v<Interface, MidiInPort>,
                                               m_ports, &m_earlier, m_other ? &other : nullptr);
    }

    // Sets up a new library client before it is used (the input's callback and filters).
    virtual void prepare(Client &client) = 0;
    // Hands a client that is done with to the reaper.
    virtual void retire(std::unique_ptr<Client> client) = 0;
    // Keeps a client whose server went away for the program's life (see letGoIfServerLost).
    virtual void abandon(std::unique_ptr<Client> client) = 0;

    // Lets go of the client, without a call into libjack, when its JACK server has gone away
    // since it was made; a later call makes a new one. True when the port has no client (then).
    bool letGoIfServerLost()
    {
        if (!m_client || m_api != MidiSystemApi::Jack
            || m_serverLosses == JackMidi::serverLosses())
            return !m_client;
        qCWarning(lcMidi).noquote() << "The JACK server went away: MIDI client"
                                    << QString::fromStdString(m_clientName) << "is let go of";
        m_client->setErrorCallback(nullptr, nullptr);
        abandon(std::move(m_client));
        m_virtualOpen = false;
        m_lostServer = true;
        return true;
    }

    // Makes the library client; throws the library's error. While the port list has not reached
    // the JACK server, no other JACK client is tried: the list tries again on its own schedule.
    void create()
    {
        if (m_api == MidiSystemApi::Jack && !JackMidi::serverReachable())
            throw RtMidiError("JACK server not reachable", RtMidiError::DRIVER_ERROR);
        m_serverLosses = JackMidi::serverLosses();
        auto made = std::make_unique<Client>(rtApi(m_api), m_clientName);
        made->setErrorCallback(&ErrorSink::callback, &m_sink);
        prepare(*made);
        m_client = std::move(made);
    }

    // The library client, made now when it is kept only while open; null with the library's
    // text when it cannot be made.
    Client *client(QString *error)
    {
        if (!letGoIfServerLost())
            return m_client.get();
        // A client kept whole is made again only after its server went away.
        if (m_life == ClientLife::Whole && !m_lostServer) {
            if (error)
                *error = QStringLiteral("no MIDI client");
            return nullptr;
        }
        try {
            create();
        } catch (const RtMidiError &e) {
            if (error)
                *error = QString::fromStdString(e.getMessage());
            return nullptr;
        }
        return m_client.get();
    }

    void release()
    {
        if (letGoIfServerLost())
            return;
        m_client->setErrorCallback(nullptr, nullptr);
        retire(std::move(m_client));
    }

    void releaseWhileOpenClient()
    {
        if (m_life == ClientLife::WhileOpen)
            release();
    }

    MidiSystemApi m_api;
    const std::string m_clientName;
    const std::string m_portName;
    ClientLife m_life;
    // The ports of the listing last taken, and their names once made.
    QList<MidiPortNames::ListedPort> m_ports;
    QStringList m_listing;
    QStringList m_earlier;
    bool m_listingTaken = false;
    bool m_named = false;
    MidiPortLister *m_other = nullptr;
    ErrorSink m_sink;
    std::unique_ptr<Client> m_client;
    // The server losses counted when the client was made, and whether one was let go of since.
    unsigned m_serverLosses = 0;
    bool m_lostServer = false;
    bool m_virtualOpen = false;
    // The library's name of the listed port last opened.
    std::string m_openedName;
};

// RtMidi keeps the state of the message it is putting together in its input data, which its
// header declares but does not show to the library's users. A derived class may name those
// members, and the member pointers it takes work on any client.
struct RtMidiInApiOf : RtMidiIn
{
    static const MidiInApi *of(const RtMidiIn &in)
    {
        return static_cast<const MidiInApi *>(in.*(&RtMidiInApiOf::rtapi_));
    }
};

struct RtMidiInDataOf : MidiInApi
{
    static const RtMidiInData &of(const MidiInApi &api)
    {
        return api.*(&RtMidiInDataOf::inputData_);
    }
};

// The bytes of the SysEx message the client is in the middle of, 0 when none. The library's
// thread changes them as it goes, so the figure may be a moment old or, while the message's
// buffer grows, off: the caller only compares it with a bound far beyond any message it takes.
std::size_t heldSysExBytes(const RtMidiIn &client)
{
    const MidiInApi *api = RtMidiInApiOf::of(client);
    if (!api)
        return 0;
    const MidiInApi::RtMidiInData &data = RtMidiInDataOf::of(*api);
    return __atomic_load_n(&data.continueSysex, __ATOMIC_RELAXED) ? data.message.bytes.size() : 0;
}

class RtMidiInPort final : public RtMidiPortBase<MidiInPort, RtMidiIn>
{
public:
    // A client kept whole is made here and throws the library's error.
    RtMidiInPort(MidiSystemApi api, const QString &clientName, ClientLife life, const QString &portName = {})
        : RtMidiPortBase(api, clientName, life, portName)
        , m_gate(std::make_shared<CallbackGate>())
    {
        if (life == ClientLife::Whole)
            create();
    }

    ~RtMidiInPort() override
    {
        cancelCallback();
        closePort(nullptr);
        release();
    }

    void setCallback(MidiInCallback callback, void *userData) override { m_gate->set(callback, userData); }
    void cancelCallback() override { m_gate->clear(); }

    void setSysExAccepted(bool accepted) override
    {
        m_sysExAccepted = accepted;
        if (m_client)
            m_client->ignoreTypes(!accepted, false, false);
    }

    bool openPort(unsigned index, QString *error) override
    {
        if (!RtMidiPortBase::openPort(index, error))
            return false;
        // RtMidi's ALSA input keeps the SysEx it joins to its own thread: the program reads the
        // same source to know how much that is.
        int client = -1;
        int port = -1;
        if (m_api == MidiSystemApi::Alsa
            && MidiPortNames::alsaAddress(QString::fromStdString(m_openedName), &client, &port))
            m_watch = AlsaSysExMonitor::watch(client, port);
        return true;
    }

    bool openVirtualPort(const QString &name, QString *error) override
    {
        return openVirtual(name, {}, error);
    }

    bool closePort(QString *error) override
    {
        const bool closed = RtMidiPortBase::closePort(error);
        if (!isPortOpen()) {
            m_watch.reset();
            m_virtualName.clear();
        }
        return closed;
    }

    // RtMidi's JACK input keeps the message it puts together in its input data; its ALSA input
    // keeps it to its own thread, and the SysEx watch counts the same events (where it runs).
    std::size_t sysExBytesHeld() const override
    {
        if (!m_client)
            return 0;
        if (m_api == MidiSystemApi::Jack)
            return heldSysExBytes(*m_client);
        // A port that ignores SysEx holds none of it, whatever its source sends.
        return m_watch && m_sysExAccepted ? m_watch->held() : 0;
    }

    bool restart(QString *error) override
    {
        if (!isPortOpen())
            return true;
        if (!m_virtualName.isEmpty())
            return restartVirtual(error);
        const std::string name = m_openedName;
        // The watch goes on through the new open of the same source; its count starts over.
        const std::unique_ptr<AlsaSysExMonitor::Watch> watching = std::move(m_watch);
        QString ignored;
        closePort(&ignored);
        // Other clients may have come and gone: the port is found again by its name.
        RtMidiIn *c = client(error);
        const unsigned count = c ? listedCount(c, m_sink) : 0;
        for (unsigned index = 0; index < count; ++index) {
            std::string listed;
            if (guarded(c, m_sink, nullptr, [&] { listed = c->getPortName(index); })
                && listed == name) {
                const bool opened = openPort(index, error);
                if (m_watch)
                    m_watch->reset();
                return opened;
            }
        }
        if (c && error)
            *error = QStringLiteral("MIDI port %1 does not exist any more")
                         .arg(QString::fromStdString(name));
        releaseWhileOpenClient();
        return false;
    }

private:
    // The program's own port that other programs write to. RtMidi's ALSA input joins what they
    // write there as it does a device's: the watch counts what every sender writes to it.
    bool openVirtual(const QString &name, const std::vector<AlsaSysExMonitor::Address> &reconnect,
                     QString *error)
    {
        if (!RtMidiPortBase::openVirtualPort(name, error))
            return false;
        m_virtualName = name;
        if (m_api == MidiSystemApi::Alsa)
            m_watch = AlsaSysExMonitor::watchOwnInput(name, reconnect);
        return true;
    }

    // A virtual port opened again is a new port of a new client: on ALSA the programs that wrote
    // to the old one are connected to it again (the watch knows them).
    bool restartVirtual(QString *error)
    {
        const QString name = m_virtualName;
        // The old watch goes once the new one is made, so the monitor and its subscriptions to
        // the senders carry over.
        const std::unique_ptr<AlsaSysExMonitor::Watch> watching = std::move(m_watch);
        const std::vector<AlsaSysExMonitor::Address> senders =
            watching ? watching->senders() : std::vector<AlsaSysExMonitor::Address>();
        QString ignored;
        closePort(&ignored);
        return openVirtual(name, senders, error);
    }

    void prepare(RtMidiIn &client) override
    {
        client.ignoreTypes(!m_sysExAccepted, false, false);
        guarded(&client, m_sink, nullptr, [&] { client.setCallback(&CallbackGate::forward, m_gate.get()); });
    }

    // The library may call the gate until the client is destroyed, so the gate goes along.
    void retire(std::unique_ptr<RtMidiIn> client) override
    {
        auto retired = std::make_unique<RetiredIn>();
        retired->gate = m_gate;
        retired->client = std::move(client);
        ClientReaper::instance().retire(std::move(retired));
    }

    void abandon(std::unique_ptr<RtMidiIn> client) override
    {
        auto kept = std::make_unique<RetiredIn>();
        kept->gate = m_gate;
        kept->client = std::move(client);
        keepForever(std::move(kept));
    }

    std::shared_ptr<CallbackGate> m_gate;
    bool m_sysExAccepted = true;
    // ALSA: the watch on the open port's source (or on the program's own port's senders); null on
    // JACK and where the watch cannot run.
    std::unique_ptr<AlsaSysExMonitor::Watch> m_watch;
    // The name of the virtual port open; empty for none.
    QString m_virtualName;
};

class RtMidiOutPort final : public RtMidiPortBase<MidiOutPort, RtMidiOut>
{
public:
    RtMidiOutPort(MidiSystemApi api, const QString &clientName, ClientLife life, const QString &portName = {})
        : RtMidiPortBase(api, clientName, life, portName)
        , m_lastRefillMs(m_clock->nowMs())
    {
        if (life == ClientLife::Whole)
            create();
    }

    ~RtMidiOutPort() override
    {
        closePort(nullptr);
        release();
    }

    bool openPort(unsigned index, QString *error) override
    {
        const bool opened = RtMidiPortBase::openPort(index, error);
        if (opened && m_api == MidiSystemApi::Jack)
            m_liveFromMs = m_clock->nowMs() + MidiPacing::jackConnectionSettleMs;
        return opened;
    }

    bool connectionLive() const override { return m_clock->nowMs() >= m_liveFromMs; }

    bool sendMessage(const unsigned char *data, std::size_t size, QString *error) override
    {
        if (!data || size == 0) {
            qCWarning(lcMidi) << "MIDI send of an empty message ignored";
            if (error)
                *error = QStringLiteral("empty MIDI message");
            return false;
        }
        // A client whose server went away is not written to ("no MIDI client").
        letGoIfServerLost();
        for (std::size_t offset = 0; offset < size; offset += MidiPacing::maxPieceBytes) {
            const std::size_t piece = std::min(MidiPacing::maxPieceBytes, size - offset);
            pace(piece);
            if (!guarded(
                    m_client.get(), m_sink, error, [&] { m_client->sendMessage(data + offset, piece); }, true))
                return false;
        }
        return true;
    }

private:
    void prepare(RtMidiOut &) override {}

    void retire(std::unique_ptr<RtMidiOut> client) override
    {
        ClientReaper::instance().retire(std::move(client));
    }

    void abandon(std::unique_ptr<RtMidiOut> client) override { keepForever(std::move(client)); }

    // Token bucket over the backend's buffers: JACK's ring is emptied once per period and what
    // does not fit is lost without an error; ALSA's sequencer refuses what its pool cannot hold
    // (a slow interface, a reader that does not keep up). The buffers empty in real time, so the bucket
    // fills by the system clock whatever clock the rest of the program reads. Refills add up
    // the whole milliseconds between readings, so none is lost to rounding.
    void pace(std::size_t pieceBytes)
    {
        const double cost = double(pieceBytes) + 4.0;
        for (;;) {
            const qint64 nowMs = m_clock->nowMs();
            m_tokens = std::min(MidiPacing::burstBytes,
                                m_tokens + double(nowMs - m_lastRefillMs) * MidiPacing::bytesPerMs);
            m_lastRefillMs = nowMs;
            if (m_tokens >= cost) {
                m_tokens -= cost;
                return;
            }
            m_clock->sleepMs(int(std::ceil((cost - m_tokens) / MidiPacing::bytesPerMs)));
        }
    }

    Clock *const m_clock = Clock::system();
    double m_tokens = MidiPacing::burstBytes;
    qint64 m_lastRefillMs;
    // Before this (the clock's milliseconds) a connection made by openPort may not carry
    // messages yet.
    qint64 m_liveFromMs = std::numeric_limits<qint64>::min();
};

// A client of the chosen API behind its port class; null, with the library's text, when the
// library refuses to create a client kept whole.
template<typename Port>
std::unique_ptr<Port> createClient(const QString &clientName, ClientLife life, const char *direction, QString *error,
                                   const QString &portName = {})
{
    const MidiSystemApi api = MidiApiChooser::current();
    try {
        return std::make_unique<Port>(api, clientName, life, portName);
    } catch (const RtMidiError &e) {
        const QString text = QString::fromStdString(e.getMessage());
        qCWarning(lcMidi).noquote() << "MIDI" << direction << "client not created:" << text;
        if (error)
            *error = text;
        return nullptr;
    }
}

class RtMidiBackend final : public MidiBackend
{
public:
    std::unique_ptr<MidiInPort> createIn(const QString &clientName, QString *error) override
    {
        return createClient<RtMidiInPort>(clientName, ClientLife::Whole, "input", error);
    }

    std::unique_ptr<MidiOutPort> createOut(const QString &clientName, QString *error) override
    {
        return createClient<RtMidiOutPort>(clientName, ClientLife::Whole, "output", error);
    }

    // On JACK the program's ports are registered on the clients it holds (jackmidi.h); the
    // library's clients stay for ALSA, where a client costs nothing while idle.
    std::unique_ptr<MidiInPort> createDeferredIn(const QString &clientName, QString *error) override
    {
        if (MidiApiChooser::current() == MidiSystemApi::Jack)
            return JackMidi::createIn(clientName);
        // RtMidi makes one ALSA client for each of its objects, and each bears the program's
        // name; its port is named after its use, as on JACK ("MIDI THRU in").
        return createClient<RtMidiInPort>(MidiPortNames::programClientName(), ClientLife::WhileOpen, "input",
                                          error, clientName + QStringLiteral(" in"));
    }

    std::unique_ptr<MidiOutPort> createDeferredOut(const QString &clientName, QString *error) override
    {
        if (MidiApiChooser::current() == MidiSystemApi::Jack)
            return JackMidi::createOut(clientName);
        return createClient<RtMidiOutPort>(MidiPortNames::programClientName(), ClientLife::WhileOpen, "output",
                                           error, clientName + QStringLiteral(" out"));
    }

    PortListers createListers(const QString &inClientName, const QString &outClientName,
                              QString *error) override
    {
        if (MidiApiChooser::current() == MidiSystemApi::Jack)
            return JackMidi::createListers();
        return MidiBackend::createListers(inClientName, outClientName, error);
    }
};

} // namespace

namespace {
std::atomic<MidiBackend *> g_testBackend{nullptr};
} // namespace

MidiBackend &MidiBackend::system()
{
    static RtMidiBackend backend;
    MidiBackend *test = g_testBackend.load();
    return test ? *test : backend;
}

void MidiBackend::setSystemForTests(MidiBackend *backend)
{
    g_testBackend.store(backend);
}


namespace {
thread_local MidiWaitBudget *t_budget = nullptr;
} // namespace

MidiWaitBudget::MidiWaitBudget(int ms)
    : m_deadline(deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)))
    , m_outer(t_budget)
{
    t_budget = this;
}

MidiWaitBudget::~MidiWaitBudget()
{
    t_budget = m_outer;
}

std::chrono::steady_clock::time_point MidiWaitBudget::deadline(std::chrono::steady_clock::time_point own)
{
    return t_budget ? std::min(own, t_budget->m_deadline) : own;
}

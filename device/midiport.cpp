#include "device/midiport.h"

#include "device/deviceconstants.h"
#include "device/devicelog.h"

#include <RtMidi.h>

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

RtMidi::Api rtApi(MidiSystemApi api)
{
    return api == MidiSystemApi::Alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// Destroys retired MIDI clients after a grace period. Destroying a JACK client right after
// its port closed can crash inside JACK's own thread; a few periods of quiet avoid that.
class ClientReaper
{
public:
    static constexpr std::chrono::milliseconds gracePeriod{50};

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
            m_pending.push_back({Clock::now() + gracePeriod, [owned]() mutable { owned.reset(); }});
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
        Clock::time_point due;
        std::function<void()> destroy;
    };

    ClientReaper()
        : m_worker([this] { run(); })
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
            const Clock::time_point due = m_pending.front().due;
            if (Clock::now() < due) {
                m_wake.wait_until(lock, due);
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

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Entry> m_pending;
    bool m_stopping = false;
    std::thread m_worker;
};

// Collects what the library reports through its error callback, so that no library error
// becomes an exception and every warning reaches our log instead of stderr.
class ErrorSink
{
public:
    static void callback(RtMidiError::Type type, const std::string &text, void *user)
    {
        auto *self = static_cast<ErrorSink *>(user);
        const QString message = QString::fromStdString(text).trimmed();
        if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) {
            QMutexLocker lock(&self->m_mutex);
            if (message != self->m_lastWarning)
                qCDebug(lcDevice).noquote() << "MIDI library:" << message;
            self->m_lastWarning = message;
            return;
        }
        QMutexLocker lock(&self->m_mutex);
        self->m_error = message;
    }

    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_error.clear();
    }

    // True (and the text in `error`) when the library reported an error since clear().
    bool failed(QString *error)
    {
        QMutexLocker lock(&m_mutex);
        if (m_error.isEmpty())
            return false;
        if (error)
            *error = m_error;
        return true;
    }

private:
    QMutex m_mutex;
    QString m_error;
    QString m_lastWarning;
};

// Runs one library call and reports its error. The call's type is a template parameter, so a
// send wraps nothing on the heap.
template<typename Client, typename Call>
bool guarded(Client *client, ErrorSink &sink, QString *error, Call &&call)
{
    if (!client) {
        if (error)
            *error = QStringLiteral("no MIDI client");
        return false;
    }
    sink.clear();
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
QString listedName(Client *client, ErrorSink &sink, MidiSystemApi api, unsigned index)
{
    std::string raw;
    if (!guarded(client, sink, nullptr, [&] { raw = client->getPortName(index); }))
        return {};
    if (raw.empty())
        return {};
    return MidiPortNames::agreedName(api, QString::fromStdString(raw), index);
}

template<typename Client>
unsigned listedCount(Client *client, ErrorSink &sink)
{
    unsigned count = 0;
    guarded(client, sink, nullptr, [&] { count = client->getPortCount(); });
    return count;
}

// Opens a listed port. The JACK backend "opens" an index that no longer exists without an
// error and connects to nothing, so the index is checked against the list first.
template<typename Client>
bool openListed(Client *client, ErrorSink &sink, unsigned index, QString *error)
{
    std::string name;
    if (!guarded(client, sink, error, [&] { name = client->getPortName(index); }))
        return false;
    if (name.empty()) {
        if (error)
            *error = QStringLiteral("MIDI port %1 does not exist (any more)").arg(index);
        return false;
    }
    return guarded(client, sink, error, [&] { client->openPort(index); }) && client->isPortOpen();
}

// The user callback sits behind a gate that the library's thread passes through: once
// cancelCallback() has returned, no user callback runs any more, so its owner may go away.
// The gate is retired together with the client, which may call it until it is destroyed.
struct CallbackGate
{
    std::mutex mutex;
    MidiInCallback callback = nullptr;
    void *userData = nullptr;

    static void forward(double deltaTime, std::vector<unsigned char> *message, void *user)
    {
        auto *gate = static_cast<CallbackGate *>(user);
        std::lock_guard<std::mutex> lock(gate->mutex);
        if (gate->callback)
            gate->callback(deltaTime, message, gate->userData);
    }
};

// A retired input client with its gate; the client goes first.
struct RetiredIn
{
    std::unique_ptr<CallbackGate> gate;
    std::unique_ptr<RtMidiIn> client;
};

// Listing, opening and closing, alike for input and output clients. The library reports
// through the error sink, never by throwing.
template<typename Interface, typename Client>
class RtMidiPortBase : public Interface
{
public:
    unsigned portCount() override { return listedCount(m_client.get(), m_sink); }
    QString portName(unsigned index) override { return listedName(m_client.get(), m_sink, m_api, index); }

    bool openPort(unsigned index, QString *error) override
    {
        return openListed(m_client.get(), m_sink, index, error);
    }

    bool openVirtualPort(const QString &name, QString *error) override
    {
        m_virtualOpen = guarded(m_client.get(), m_sink, error,
                                [&] { m_client->openVirtualPort(name.toStdString()); });
        return m_virtualOpen;
    }

    bool closePort(QString *error) override
    {
        const bool closed = guarded(m_client.get(), m_sink, error, [&] { m_client->closePort(); });
        if (closed)
            m_virtualOpen = false;
        return closed;
    }

    // The library counts only connections to listed ports as open, not its virtual ports.
    bool isPortOpen() const override { return m_virtualOpen || m_client->isPortOpen(); }

protected:
    RtMidiPortBase(MidiSystemApi api, std::unique_ptr<Client> client)
        : m_api(api)
        , m_client(std::move(client))
    {
        m_client->setErrorCallback(&ErrorSink::callback, &m_sink);
    }

    MidiSystemApi m_api;
    ErrorSink m_sink;
    std::unique_ptr<Client> m_client;
    bool m_virtualOpen = false;
};

class RtMidiInPort final : public RtMidiPortBase<MidiInPort, RtMidiIn>
{
public:
    RtMidiInPort(MidiSystemApi api, std::unique_ptr<RtMidiIn> client)
        : RtMidiPortBase(api, std::move(client))
        , m_gate(std::make_unique<CallbackGate>())
    {
        m_client->ignoreTypes(false, false, false);
        guarded(m_client.get(), m_sink, nullptr, [&] { m_client->setCallback(&CallbackGate::forward, m_gate.get()); });
    }

    ~RtMidiInPort() override
    {
        cancelCallback();
        closePort(nullptr);
        m_client->setErrorCallback(nullptr, nullptr);
        auto retired = std::make_unique<RetiredIn>();
        retired->gate = std::move(m_gate);
        retired->client = std::move(m_client);
        ClientReaper::instance().retire(std::move(retired));
    }

    void setCallback(MidiInCallback callback, void *userData) override
    {
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        m_gate->callback = callback;
        m_gate->userData = userData;
    }

    void cancelCallback() override
    {
        std::lock_guard<std::mutex> lock(m_gate->mutex);
        m_gate->callback = nullptr;
        m_gate->userData = nullptr;
    }

private:
    std::unique_ptr<CallbackGate> m_gate;
};

class RtMidiOutPort final : public RtMidiPortBase<MidiOutPort, RtMidiOut>
{
public:
    RtMidiOutPort(MidiSystemApi api, std::unique_ptr<RtMidiOut> client)
        : RtMidiPortBase(api, std::move(client))
        , m_lastRefill(Clock::now())
    {
    }

    ~RtMidiOutPort() override
    {
        closePort(nullptr);
        m_client->setErrorCallback(nullptr, nullptr);
        ClientReaper::instance().retire(std::move(m_client));
    }

    bool sendMessage(const unsigned char *data, std::size_t size, QString *error) override
    {
        if (!data || size == 0) {
            qCWarning(lcDevice) << "MIDI send of an empty message ignored";
            if (error)
                *error = QStringLiteral("empty MIDI message");
            return false;
        }
        for (std::size_t offset = 0; offset < size; offset += MidiPacing::maxPieceBytes) {
            const std::size_t piece = std::min(MidiPacing::maxPieceBytes, size - offset);
            if (m_api == MidiSystemApi::Jack)
                pace(piece);
            if (!guarded(m_client.get(), m_sink, error,
                         [&] { m_client->sendMessage(data + offset, piece); }))
                return false;
        }
        return true;
    }

private:
    // Token bucket over the JACK backend's ring buffer: it is emptied once per period, and
    // what does not fit is lost without an error.
    void pace(std::size_t pieceBytes)
    {
        const double cost = double(pieceBytes) + 4.0;
        for (;;) {
            const Clock::time_point now = Clock::now();
            const double elapsedMs = std::chrono::duration<double, std::milli>(now - m_lastRefill).count();
            m_tokens = std::min(MidiPacing::burstBytes, m_tokens + elapsedMs * MidiPacing::bytesPerMs);
            m_lastRefill = now;
            if (m_tokens >= cost) {
                m_tokens -= cost;
                return;
            }
            const double waitMs = (cost - m_tokens) / MidiPacing::bytesPerMs;
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(waitMs));
        }
    }

    double m_tokens = MidiPacing::burstBytes;
    Clock::time_point m_lastRefill;
};

// A client of the chosen API behind its port class; null, with the library's text, when the
// library refuses to create it.
template<typename Port, typename Client>
std::unique_ptr<Port> createClient(const QString &clientName, const char *direction, QString *error)
{
    const MidiSystemApi api = MidiApiChooser::current();
    try {
        return std::make_unique<Port>(api, std::make_unique<Client>(rtApi(api), clientName.toStdString()));
    } catch (const RtMidiError &e) {
        const QString text = QString::fromStdString(e.getMessage());
        qCWarning(lcDevice).noquote() << "MIDI" << direction << "client not created:" << text;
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
        return createClient<RtMidiInPort, RtMidiIn>(clientName, "input", error);
    }

    std::unique_ptr<MidiOutPort> createOut(const QString &clientName, QString *error) override
    {
        return createClient<RtMidiOutPort, RtMidiOut>(clientName, "output", error);
    }
};

} // namespace

MidiBackend &MidiBackend::system()
{
    static RtMidiBackend backend;
    return backend;
}

namespace MidiPortNames {

bool isOwnVirtualClient(const QString &client)
{
    const QLatin1String own(DeviceConstants::virtualPortClientName);
    if (client == own)
        return true;
    // JACK gives a second client of the same name "<name>-01", "<name>-02", ...
    if (!client.startsWith(own) || client.size() < own.size() + 2 || client.at(own.size()) != QLatin1Char('-'))
        return false;
    for (qsizetype i = own.size() + 1; i < client.size(); ++i) {
        if (!client.at(i).isDigit())
            return false;
    }
    return true;
}

QString agreedName(MidiSystemApi api, const QString &libraryName, unsigned index)
{
    QString port = libraryName;
    if (api == MidiSystemApi::Alsa) {
        // "client:port clientId:portId": drop the trailing numeric address first.
        const int lastSpace = port.lastIndexOf(QLatin1Char(' '));
        if (lastSpace > 0) {
            const QString address = port.mid(lastSpace + 1);
            const int colon = address.indexOf(QLatin1Char(':'));
            bool clientOk = false;
            bool portOk = false;
            if (colon > 0) {
                address.left(colon).toUInt(&clientOk);
                address.mid(colon + 1).toUInt(&portOk);
            }
            if (clientOk && portOk)
                port.truncate(lastSpace);
        }
    }
    const int colon = port.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        if (isOwnVirtualClient(port.left(colon)))
            return {};
        port = port.mid(colon + 1);
    }
    if (port.startsWith(QLatin1String("RtMidi Input")) || port.startsWith(QLatin1String("RtMidi Output")))
        return {};
    return QStringLiteral("%1 %2").arg(port).arg(index);
}

} // namespace MidiPortNames

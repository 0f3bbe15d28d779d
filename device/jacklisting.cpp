#include "device/jacklisting.h"

#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "foundation/clock.h"

#include <QStringList>

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Port lists alive now, and how many of them have reached the server.
std::atomic<int> g_connections{0};
std::atomic<int> g_reached{0};
// Tries whose thread has not ended yet.
std::atomic<int> g_triesRunning{0};
// Times a server that a port list had reached went away.
std::atomic<unsigned> g_serverLosses{0};

// One try to reach the server, and the two clients it opened. The thread that opens them and the
// connections share it, and whichever lets go of it last closes the clients: a try that is still
// blocked in libjack when its connection goes away ends cleanly whenever it returns. A session
// whose clients reach the server is kept for the program's life (see keptSessions).
struct Session
{
    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;
    jack_client_t *in = nullptr;
    jack_client_t *out = nullptr;
    jack_status_t status = jack_status_t(0);
    // Set on JACK's own thread when the server goes away.
    std::atomic<bool> lost{false};

    ~Session()
    {
        // Never activated, so no JACK thread runs code of ours: they close at once.
        if (out)
            jack_client_close(out);
        if (in)
            jack_client_close(in);
    }

    bool hasFinished()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }

    // Whether both clients reached the server and it has not gone away since; read once the try
    // has finished.
    bool usable() const { return in && out && !lost.load(); }

    static void onServerGone(jack_status_t, const char *, void *session)
    {
        static_cast<Session *>(session)->lost.store(true);
        ++g_serverLosses;
    }
};

jack_client_t *openClient(const std::string &name, Session *session, jack_status_t *status)
{
    jack_client_t *client = jack_client_open(name.c_str(), JackNoStartServer, status);
    if (client)
        jack_on_info_shutdown(client, &Session::onServerGone, session);
    return client;
}

// Runs on a thread of its own: libjack may block here for as long as another process holds its
// lock.
void openSession(const std::shared_ptr<Session> &session, const std::string &inName,
                 const std::string &outName)
{
    jack_status_t status = jack_status_t(0);
    jack_client_t *in = openClient(inName, session.get(), &status);
    jack_client_t *out = in ? openClient(outName, session.get(), &status) : nullptr;
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        session->in = in;
        session->out = out;
        session->status = status;
        session->finished = true;
    }
    session->finishedChanged.notify_all();
    --g_triesRunning;
}

// The sessions of the program by server and clients' names; GUI thread only. Clients that reach
// the server are never closed while the program runs: libjack stops a client's own thread by
// cancelling it, and one cancelled while it holds a lock of libjack's leaves the lock held, so that
// every later open or close in the process waits for ever. So every port list shares the one
// pair, which stays open, and the map is never destroyed (not even at exit).
using KeptSessions = std::map<std::pair<std::string, std::string>, std::shared_ptr<Session>>;
KeptSessions &keptSessions()
{
    static auto *sessions = new KeptSessions;
    return *sessions;
}

// Why a try failed, from libjack's status bits.
QString failureText(jack_status_t status)
{
    if (status & JackServerFailed)
        return QStringLiteral("no JACK server answers");
    if (status & JackVersionError)
        return QStringLiteral("the JACK server speaks another protocol version");
    if (status & JackShmFailure)
        return QStringLiteral("JACK's shared memory cannot be reached");
    return QStringLiteral("JACK refused the client (status 0x%1)").arg(unsigned(status), 0, 16);
}

// The port list's connection to the server: the session in use or being tried, and when to try
// again. GUI thread only.
class Connection
{
public:
    Connection(const QString &inClientName, const QString &outClientName)
        : m_clock(Clock::current())
        , m_inName(inClientName.toStdString())
        , m_outName(outClientName.toStdString())
    {
        ++g_connections;
        tryNow();
        {
            std::unique_lock<std::mutex> lock(m_session->mutex);
            m_session->finishedChanged.wait_for(
                lock, std::chrono::milliseconds(DeviceConstants::listingFirstWaitMs),
                [this] { return m_session->finished; });
        }
        if (!m_session->hasFinished())
            deviceDebug()
                << "MIDI system: the JACK server has not answered yet; the ports are listed once it does";
        update();
    }

    ~Connection()
    {
        setReached(false);
        --g_connections;
    }

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // The client that lists ports of that kind while the server is reached, else null. Tries to
    // reach it again when that is due.
    jack_client_t *client(bool sources)
    {
        update();
        if (!m_reached)
            return nullptr;
        return sources ? m_session->in : m_session->out;
    }

private:
    void update()
    {
        if (m_session) {
            if (!m_session->hasFinished())
                return;
            if (m_session->usable()) {
                if (!m_reached)
                    deviceDebug() << "MIDI system: JACK server reached";
                setReached(true);
                return;
            }
            const QString why = m_session->lost.load() ? QStringLiteral("the JACK server went away")
                                                       : failureText(m_session->status);
            if (m_reached || why != m_lastFailure)
                deviceDebug() << "MIDI system: " << why << "; trying again at most once a second";
            m_lastFailure = why;
            setReached(false);
            m_session.reset();
        }
        if (m_clock->nowMs() - m_lastTryMs >= DeviceConstants::listingRetryIntervalMs)
            tryNow();
    }

    void tryNow()
    {
        m_lastTryMs = m_clock->nowMs();
        // libjack reaches the server the environment names when it opens a client.
        std::shared_ptr<Session> &kept =
            keptSessions()[{qEnvironmentVariable("JACK_DEFAULT_SERVER").toStdString(),
                            m_inName + '\n' + m_outName}];
        // A try still on its way, or clients that reach the server, serve this list as well.
        if (kept && (!kept->hasFinished() || kept->usable())) {
            m_session = kept;
            return;
        }
        auto session = std::make_shared<Session>();
        ++g_triesRunning;
        try {
            std::thread(openSession, session, m_inName, m_outName).detach();
        } catch (const std::system_error &e) {
            --g_triesRunning;
            deviceDebug() << "MIDI system: no thread to reach the JACK server: " << e.what();
            std::lock_guard<std::mutex> lock(session->mutex);
            session->finished = true;
        }
        kept = session;
        m_session = std::move(session);
    }

    void setReached(bool reached)
    {
        if (reached == m_reached)
            return;
        m_reached = reached;
        if (reached)
            ++g_reached;
        else
            --g_reached;
    }

    Clock *m_clock;
    std::string m_inName;
    std::string m_outName;
    std::shared_ptr<Session> m_session;
    qint64 m_lastTryMs = 0;
    bool m_reached = false;
    QString m_lastFailure;
};

// One direction's view of the connection, named as the MIDI library names it. A count takes
// JACK's listing once and the names are read from it, so a scan asks JACK once per direction.
// The listing is asked for as the library asks for it, so the order, and with it every index,
// agrees with the library's opens.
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
        jack_client_t *client = m_connection->client(m_sources);
        if (!client)
            return 0;
        const char **ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                            m_sources ? JackPortIsOutput : JackPortIsInput);
        for (qsizetype i = 0; ports && ports[i]; ++i)
            m_names.append(QString::fromUtf8(ports[i]));
        if (ports)
            jack_free(ports);
        return unsigned(m_names.size());
    }

    QString portName(unsigned index) override
    {
        if (!m_listed)
            portCount();
        if (index >= unsigned(m_names.size()))
            return QString();
        return MidiPortNames::agreedName(MidiSystemApi::Jack, m_names.at(qsizetype(index)), index);
    }

private:
    std::shared_ptr<Connection> m_connection;
    bool m_sources;
    bool m_listed = false;
    QStringList m_names;
};

} // namespace

namespace JackListing {

MidiBackend::PortListers create(const QString &inClientName, const QString &outClientName)
{
    auto connection = std::make_shared<Connection>(inClientName, outClientName);
    MidiBackend::PortListers listers;
    listers.in = std::make_unique<JackLister>(connection, true);
    listers.out = std::make_unique<JackLister>(connection, false);
    return listers;
}

bool serverReachable()
{
    return g_connections.load() == 0 || g_reached.load() > 0;
}

unsigned serverLosses()
{
    return g_serverLosses.load();
}

void startAfresh()
{
    static auto *retired = new std::vector<std::shared_ptr<Session>>;
    for (auto &entry : keptSessions())
        retired->push_back(std::move(entry.second));
    keptSessions().clear();
}

int triesRunning()
{
    return g_triesRunning.load();
}

} // namespace JackListing

#include "device/midi/jack/jacklisting.h"

#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/jack/jacksession.h"
#include "device/midi/jack/sessionstart.h"
#include "device/midi/midiconstants.h"
#include "device/midi/midilog.h"
#include "foundation/clock.h"

#include <jack/jack.h>

#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace JackBackend {

namespace {
// Whether `jackName` ("client:port") is a port of one of the session's own clients.
bool isOwn(const Session &session, const QString &jackName)
{
    const QString client = MidiPortNames::clientOf(jackName);
    return client == QString::fromStdString(session.main.name)
           || (session.pair.client && client == QString::fromStdString(session.pair.name));
}
} // namespace

namespace {
// Whether a notice of the server's end came too lately to list through the session's clients now.
bool noticeTooRecent(const Session &session)
{
    if (!JackQuirks::listingAfterNoticesCrashes())
        return false;
    const std::int64_t last = session.lastNoticeUs.load();
    return last != 0
           && OutputStamp::now() - last < std::int64_t(MidiConstants::jackListQuietMs) * 1000;
}

// The listing's turn with the unregistrations of the client's ports, where the library needs one.
std::unique_lock<std::timed_mutex> listingTurn(ClientContext &context)
{
    if (!JackQuirks::listingMeetsUnregistration())
        return {};
    return std::unique_lock<std::timed_mutex>(
        context.portTable, std::chrono::milliseconds(MidiConstants::jackListTurnMs));
}
} // namespace

bool listPorts(Session &session, bool sources, QStringList *names)
{
    const ClientCall call(session);
    if (!call.allowed()) {
        names->clear();
        return true;
    }
    if (noticeTooRecent(session))
        return false;
    const std::unique_lock<std::timed_mutex> turn = listingTurn(session.main);
    if (JackQuirks::listingMeetsUnregistration() && !turn.owns_lock())
        return false;
    names->clear();
    const char **ports = jack_get_ports(session.main.client, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                        sources ? JackPortIsOutput : JackPortIsInput);
    // The program's own ports are left out of the indexes, which an open of its own would shift
    // otherwise: PipeWire lists a port just registered anywhere among the others.
    for (qsizetype i = 0; ports && ports[i]; ++i) {
        const QString name = QString::fromUtf8(ports[i]);
        if (!isOwn(session, name))
            names->append(name);
    }
    if (ports)
        jack_free(ports);
    return true;
}

namespace {

// A port's aliases: jackd's own MIDI driver names the device there. Read from the client's view
// of the graph, without a call to the server.
QStringList aliasesOf(Session &session, const QString &jackName)
{
    QStringList aliases;
    const ClientCall call(session);
    if (!call.allowed())
        return aliases;
    if (noticeTooRecent(session))
        return aliases;
    const std::unique_lock<std::timed_mutex> turn = listingTurn(session.main);
    if (JackQuirks::listingMeetsUnregistration() && !turn.owns_lock())
        return aliases;
    jack_port_t *port = jack_port_by_name(session.main.client, jackName.toUtf8().constData());
    if (!port)
        return aliases;
    const int size = jack_port_name_size();
    std::vector<char> first(std::size_t(size), '\0');
    std::vector<char> second(std::size_t(size), '\0');
    char *buffers[2] = {first.data(), second.data()};
    // The count says how many slots are set, not which: an alias set second stays in the second
    // slot once the first is unset. The buffers start empty, so a slot left alone reads empty.
    if (jack_port_get_aliases(port, buffers) <= 0)
        return aliases;
    for (const char *alias : buffers) {
        const qsizetype length = qsizetype(qstrnlen(alias, std::size_t(size)));
        if (length > 0)
            aliases.append(QString::fromUtf8(alias, length));
    }
    return aliases;
}

} // namespace

unsigned PortListing::take(std::shared_ptr<Session> session, bool sources)
{
    // A port without aliases is asked again after this many takes (about a second of scans).
    constexpr int aliasRetryTakes = 10;
    m_taken = true;
    m_named = false;
    m_sources = sources;
    m_session = std::move(session);
    if (!m_session) {
        m_ports.clear();
        m_aliases.clear();
        return 0;
    }
    QStringList ports;
    // Where the library may not list now (see listPorts()), the last listing stands until the
    // next scan.
    if (!listPorts(*m_session, sources, &ports))
        return unsigned(m_ports.size());
    m_ports.clear();
    m_ports.reserve(ports.size());
    // jackd's own MIDI drivers name the device behind a port only in its aliases; PipeWire's bridge
    // gives every port the alias "<device>:<port>". Only their aliases are read, once in a port's
    // life where it has any.
    QHash<QString, Aliases> kept;
    for (const QString &port : ports) {
        QStringList aliases;
        if (MidiPortNames::aliasesNameDevice(port)) {
            Aliases known = m_aliases.value(port);
            const bool read =
                !m_aliases.contains(port)
                || (known.aliases.isEmpty() && ++known.takesSinceRead >= aliasRetryTakes);
            if (read)
                known = Aliases{aliasesOf(*m_session, port), 0};
            aliases = known.aliases;
            kept.insert(port, known);
        }
        m_ports.append({port, aliases, isOwn(*m_session, port)});
    }
    // Ports gone are forgotten: a port of that name later is another.
    m_aliases = std::move(kept);
    return unsigned(ports.size());
}

void PortListing::makeNames() const
{
    if (m_named)
        return;
    m_named = true;
    const QList<MidiPortNames::ListedPort> other =
        m_other ? m_other->ports() : QList<MidiPortNames::ListedPort>();
    m_names = MidiPortNames::agreedNames(MidiSystemApi::Jack, m_sources, m_ports, &m_earlier,
                                         m_other ? &other : nullptr);
}

QString PortListing::name(unsigned index) const
{
    makeNames();
    return index < unsigned(m_names.size()) ? m_names.at(qsizetype(index)) : QString();
}

QString PortListing::earlierName(unsigned index) const
{
    makeNames();
    return index < unsigned(m_earlier.size()) ? m_earlier.at(qsizetype(index)) : QString();
}

namespace {

// The port list's view of the server: tries to reach it on the clock current at creation, at most
// once a second, and lists through the program's first client.
class Connection
{
public:
    explicit Connection(std::function<void()> reached)
        : m_clock(Clock::current())
        , m_onReached(std::move(reached))
    {
        portListMade();
        m_lastTryMs = m_clock->nowMs();
        std::shared_ptr<Session> session = currentSession();
        const bool tryRunning = session && !session->hasFinished();
        if (!tryRunning && !(session && session->usable()))
            session = startTry();
        awaitTry(*session,
                 SteadyClock::now() + std::chrono::milliseconds(MidiConstants::listingFirstWaitMs));
        if (!session->hasFinished())
            midiDebug()
                << "MIDI system: the JACK server has not answered yet; the ports are listed once it does";
        update();
    }

    ~Connection() { portListGone(); }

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
                const QString names = clientNames().join(QStringLiteral(", "));
                if (m_warned)
                    qCInfo(lcMidi).noquote()
                        << "MIDI system: JACK server reached again as" << names;
                else
                    midiDebug() << "MIDI system: JACK server reached as " << names;
                // The program's own ports are there again before the scan reports the others.
                if (m_onReached)
                    m_onReached();
            }
            m_reached = true;
            m_warned = false;
            m_lastFailure.clear();
            return;
        }
        QString why = QStringLiteral("no JACK server answers");
        if (session) {
            std::lock_guard<std::mutex> lock(session->mutex);
            why = session->lost.load() ? session->lossText() : session->failure;
        }
        if (!m_warned) {
            // The one line a user sees (warnings are printed) until the server is back.
            qCWarning(lcMidi).noquote().nospace()
                << "MIDI system: " << why << "; the program tries again at most once a second";
            m_warned = true;
        } else if (why != m_lastFailure) {
            midiDebug() << "MIDI system: " << why;
        }
        m_lastFailure = why;
        m_reached = false;
        if (m_clock->nowMs() - m_lastTryMs >= MidiConstants::listingRetryIntervalMs) {
            m_lastTryMs = m_clock->nowMs();
            startTry();
        }
    }

    Clock *m_clock;
    std::function<void()> m_onReached;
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

    unsigned portCount() override { return m_listing.take(m_connection->session(), m_sources); }

    QString portName(unsigned index) override
    {
        if (!m_listing.taken())
            portCount();
        return m_listing.name(index);
    }

    QString earlierName(unsigned index) override
    {
        if (!m_listing.taken())
            portCount();
        return m_listing.earlierName(index);
    }

    void pairWith(MidiPortLister *other) override
    {
        const auto *lister = dynamic_cast<JackLister *>(other);
        m_listing.pairWith(lister ? &lister->m_listing : nullptr);
    }

private:
    std::shared_ptr<Connection> m_connection;
    bool m_sources;
    PortListing m_listing;
};

} // namespace

MidiBackend::PortListers createListers(std::function<void()> reached)
{
    auto connection = std::make_shared<Connection>(std::move(reached));
    MidiBackend::PortListers listers;
    listers.in = std::make_unique<JackLister>(connection, true);
    listers.out = std::make_unique<JackLister>(connection, false);
    return listers;
}

} // namespace JackBackend

/*
 * Plays the part of another MIDI program: a JACK client with one input port and one output port.
 * The constructor opens the client, registers the ports, sets the callbacks and activates it; if a
 * step fails, m_client stays null and the methods return empty, zero or failure values. JACK's
 * process thread and the test's thread exchange data through rings. send() fills one, which the
 * process callback empties into the output port; arrivals and period timings come back through two
 * others, and the reading methods move them into lists under a mutex. Connections are made by
 * index into JACK's current port list.
 */
#include "tests/support/otherprogram.h"

#include "device/midi/midiring.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QMutex>
#include <QTest>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

// Far more than any test sends or reads between two looks: a full ring loses messages, and says so.
constexpr std::size_t ringBytes = 1 << 20;
// How long a new connection may take to appear and carry MIDI on a loaded machine.
constexpr int connectionDeadlineMs = 10000;

} // namespace

// JACK's callbacks hold the address of this object, so it must stay in place and outlive the JACK
// client it belongs to.
struct OtherProgram::Client
{
    Client()
        : toSend(ringBytes)
        , arrived(ringBytes)
        , woke(ringBytes)
    {
    }

    // JACK's process thread: copies what arrived at "sink" into one ring and what waits in the
    // other out of "source", one message per event. It allocates nothing and takes no lock.
    static int process(jack_nframes_t frames, void *self)
    {
        auto *c = static_cast<Client *>(self);
        // Counted at the start of a period, which is what waitUntilCarried() reckons with.
        c->periods.fetch_add(1);
        c->periodFrames.store(frames, std::memory_order_relaxed);
        // The kernel's id of this thread, stored again in each period; it reads 0 until the first
        // one has run.
        c->thread.store(std::int64_t(syscall(SYS_gettid)), std::memory_order_relaxed);

        // Where this period lies: its first frame, when the thread was woken for it, and when the
        // server says the period began (by its own clock, brought onto the steady clock).
        const std::int64_t ranUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count();
        const jack_nframes_t first = jack_last_frame_time(c->client);
        const jack_nframes_t rate = jack_get_sample_rate(c->client);
        const double usPerFrame = rate > 0 ? 1e6 / double(rate) : 0.0;
        const jack_nframes_t since = jack_frames_since_cycle_start(c->client);
        const std::int64_t sinceReadUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count();
        // The last value works out the period's start from the frames that have passed since: 48
        // frames at 48000 Hz are 1000 us, taken off the time read just after the frame count.
        Wake wake{first, frames, ranUs, 0, sinceReadUs - std::int64_t(double(since) * usPerFrame)};
        jack_nframes_t cycleFrame = 0;
        jack_time_t cycleUs = 0;
        jack_time_t nextUs = 0;
        float cyclePeriodUs = 0;
        // The cycle times are used only if they belong to this same period. jack_get_time() runs
        // on JACK's own clock, so just the age of the cycle is taken from it: a cycle that began
        // 300 us ago puts serverUs 300 us before ranUs.
        if (jack_get_cycle_times(c->client, &cycleFrame, &cycleUs, &nextUs, &cyclePeriodUs) == 0
            && cycleFrame == first)
            wake.serverUs = ranUs - (std::int64_t(jack_get_time()) - std::int64_t(cycleUs));
        // A full ring (nobody has read for minutes) leaves a gap in the frames, which a reader
        // sees.
        c->woke.write(reinterpret_cast<const unsigned char *>(&wake), sizeof wake);

        void *in = jack_port_get_buffer(c->sink, frames);
        const std::uint32_t events = jack_midi_get_event_count(in);
        for (std::uint32_t i = 0; i < events; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, in, i) != 0 || event.size == 0)
                continue;
            Arrival arrival;
            // Event times count from the start of the period: time 10 in a period that begins at
            // frame 1024 is frame 1034.
            arrival.frame = first + event.time;
            arrival.offset = event.time;
            arrival.periodUs = std::int64_t(double(frames) * usPerFrame);
            // The Arrival and the message bytes go in as one entry, which takeArrived() splits
            // again. Logging is left to the test's thread, so a loss is just counted here.
            if (!c->arrived.write(reinterpret_cast<const unsigned char *>(&arrival), sizeof arrival, event.buffer,
                                  event.size))
                c->lost.fetch_add(1, std::memory_order_relaxed);
        }

        void *out = jack_port_get_buffer(c->source, frames);
        // JACK wants the output buffer cleared in each period before events are reserved in it;
        // otherwise old contents could go out again.
        jack_midi_clear_buffer(out);
        while (const std::size_t size = c->toSend.nextSize()) {
            if (size > jack_midi_max_event_size(out)) {
                // What does not fit into an empty buffer never will.
                if (jack_midi_get_event_count(out) == 0) {
                    c->toSend.skip();
                    c->tooLarge.fetch_add(1, std::memory_order_relaxed);
                    continue;
                }
                break;   // the next period takes it
            }
            // The events all get time 0, the start of the period, and so keep the order in which
            // they were sent.
            jack_midi_data_t *room = jack_midi_event_reserve(out, 0, size);
            if (!room)
                break;
            // The message leaves the ring only after room was reserved, so one that finds no room
            // stays queued for the next period.
            c->toSend.read(room);
        }
        return 0;
    }

    // Sets a flag and nothing more; closing the client is left to the destructor.
    static void shutdown(void *self) { static_cast<Client *>(self)->serverGone.store(true); }
    static int xrun(void *self)
    {
        auto *c = static_cast<Client *>(self);
        // The time is stored before the count goes up, so a reader who sees the new count also
        // finds a time at least as recent.
        c->lastXrunUs.store(std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
        c->xruns.fetch_add(1);
        return 0;
    }

    bool usable(const char *what) const
    {
        if (!client)
            qWarning() << "other program: cannot" << what << "- no JACK client";
        else if (serverGone.load())
            qWarning() << "other program: cannot" << what << "- the JACK server went away";
        return client && !serverGone.load();
    }

    QStringList ports(unsigned long flags) const
    {
        QStringList names;
        // JACK returns null when no port matches, which the loop takes as an empty list. The names
        // are copied before the array is freed.
        const char **found = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, flags);
        for (const char **name = found; name && *name; ++name)
            names << QString::fromUtf8(*name);
        jack_free(found);
        return names;
    }

    // Waits until JACK shows `own` connected to `other` and this client's process callback has
    // begun two periods since: the period between ran with the connection in the graph.
    bool waitUntilCarried(jack_port_t *own, const QByteArray &other)
    {
        // One deadline covers both waits, so the second gets what the first has left.
        const QDeadlineTimer deadline(connectionDeadlineMs);
        if (!QTest::qWaitFor([&] { return jack_port_connected_to(own, other.constData()) != 0; },
                             int(deadline.remainingTime())))
            return false;
        // If 100 periods have begun, number 100 may have started before the connection. Number 101
        // starts with it, and the start of 102 shows that 101 is over.
        const unsigned long begun = periods.load();
        return QTest::qWaitFor([&] { return periods.load() >= begun + 2; },
                               int(deadline.remainingTime()));
    }

    // Connects `from` to `to` (full names) after ending `previous` (which `own` made); true once
    // the connection carries MIDI.
    bool reconnect(jack_port_t *own, QByteArray *previous, const QByteArray &other, bool ownIsSource)
    {
        const QByteArray ownName = jack_port_name(own);
        // A connection to the same port is left alone, so asking for it twice does not interrupt
        // it.
        if (!previous->isEmpty() && *previous != other) {
            if (ownIsSource)
                jack_disconnect(client, ownName.constData(), previous->constData());
            else
                jack_disconnect(client, previous->constData(), ownName.constData());
        }
        // Forgotten before the attempt, so a refused connection leaves no stale name to disconnect
        // later.
        previous->clear();
        const int result = ownIsSource ? jack_connect(client, ownName.constData(), other.constData())
                                       : jack_connect(client, other.constData(), ownName.constData());
        // EEXIST means the two ports are already connected, which serves as well as a new
        // connection.
        if (result != 0 && result != EEXIST) {
            qWarning() << "other program: JACK did not connect" << ownName << (ownIsSource ? "to" : "from")
                       << other << "- error" << result;
            return false;
        }
        *previous = other;
        // The name is already stored at this point: the connection exists even if it carries
        // nothing in time, and a later call must be able to end it.
        if (!waitUntilCarried(own, other)) {
            qWarning() << "other program: the connection of" << ownName << "and" << other
                       << "did not carry MIDI within" << connectionDeadlineMs << "ms";
            return false;
        }
        return true;
    }

    // Moves what the process thread read into the lists the test reads (the mutex held).
    void takeArrived() const
    {
        while (const std::size_t size = arrived.nextSize()) {
            Arrival arrival;
            // An entry must hold more than its Arrival, as empty events are not recorded. Peeking
            // leaves the entry in the ring, so the message behind the Arrival can still be read.
            if (size <= sizeof arrival || !arrived.peek(reinterpret_cast<unsigned char *>(&arrival), sizeof arrival)) {
                arrived.skip();
                continue;
            }
            QByteArray message(qsizetype(size - sizeof arrival), Qt::Uninitialized);
            arrived.readFrom(sizeof arrival, reinterpret_cast<unsigned char *>(message.data()));
            bytes.append(message);
            messages.append(message);
            arrivals.append(arrival);
        }
        while (const std::size_t size = woke.nextSize()) {
            Wake wake;
            if (size != sizeof wake) {
                woke.skip();
                continue;
            }
            woke.read(reinterpret_cast<unsigned char *>(&wake));
            wakes.append(wake);
        }
        // Drops the oldest entries: of 5000 wakes the first 904 go and the newest 4096 stay.
        if (wakes.size() > keptWakes)
            wakes.remove(0, wakes.size() - keptWakes);
        // Taking the count also resets it, so a loss is reported once.
        if (const unsigned long n = lost.exchange(0, std::memory_order_relaxed))
            qWarning() << "other program:" << n << "messages that arrived were lost: the ring was full";
    }

    jack_client_t *client = nullptr;
    jack_port_t *sink = nullptr;
    jack_port_t *source = nullptr;
    std::atomic<bool> serverGone{false};
    std::atomic<unsigned long> periods{0};
    // Length of the latest period to run; setPeriod() waits for it to change.
    std::atomic<unsigned> periodFrames{0};
    std::atomic<unsigned> xruns{0};
    std::atomic<std::int64_t> lastXrunUs{0};
    std::atomic<std::int64_t> thread{0};
    // Process thread only.
    MidiRing toSend;
    // The process thread pushes, the test's thread (under `mutex`) takes.
    mutable MidiRing arrived;
    // Mutable, like the lists below, because the const readers collect what has arrived before
    // they answer.
    mutable std::atomic<unsigned long> lost{0};
    std::atomic<unsigned long> tooLarge{0};
    // Full name of the port the sink was last connected to, empty when there is none to
    // disconnect; writingTo is the same for the source.
    QByteArray listeningTo;
    QByteArray writingTo;
    // The process thread pushes a Wake for every pass, the test's thread takes them.
    mutable MidiRing woke;
    static constexpr qsizetype keptWakes = 4096;
    mutable QList<Wake> wakes;
    // The test's thread reads what arrived and sends: each side of a ring keeps to the one thread
    // that used it first.
    mutable QMutex mutex;
    // Lets one sender at a time write to toSend, so the ring sees a single producer. It is apart
    // from `mutex`, so sending does not wait for a reader.
    QMutex sending;
    mutable QByteArray bytes;
    mutable QList<QByteArray> messages;
    mutable QList<Arrival> arrivals;
};

bool OtherProgram::setAliases(const QString &sourceAlias, const QString &sinkAlias)
{
    if (!m_client)
        return false;
    // If the source refuses its alias, the sink is not tried. If the sink refuses, the source
    // keeps its new one.
    return jack_port_set_alias(m_client->source, sourceAlias.toUtf8().constData()) == 0
           && jack_port_set_alias(m_client->sink, sinkAlias.toUtf8().constData()) == 0;
}

bool OtherProgram::unsetAliases(const QString &sourceAlias, const QString &sinkAlias)
{
    if (!m_client)
        return false;
    return jack_port_unset_alias(m_client->source, sourceAlias.toUtf8().constData()) == 0
           && jack_port_unset_alias(m_client->sink, sinkAlias.toUtf8().constData()) == 0;
}

void OtherProgram::clearAliases()
{
    if (!m_client)
        return;
    for (jack_port_t *port : {m_client->source, m_client->sink}) {
        const int size = jack_port_name_size();
        // Filled with zeros, so a slot that JACK does not write reads as an empty string below.
        std::vector<char> first(std::size_t(size), '\0');
        std::vector<char> second(std::size_t(size), '\0');
        char *buffers[2] = {first.data(), second.data()};
        // The count says how many slots are set, not which.
        jack_port_get_aliases(port, buffers);
        for (const char *alias : buffers) {
            if (alias[0] != '\0')
                jack_port_unset_alias(port, alias);
        }
    }
}

OtherProgram::OtherProgram(const QString &clientName)
    : OtherProgram(clientName, QStringLiteral("source"), QStringLiteral("sink"))
{
}

OtherProgram::OtherProgram(const QString &clientName, const QString &sourceName, const QString &sinkName)
{
    // Held locally until activation succeeds. On the way out of a failure the JACK client is
    // closed first, while this object still exists.
    auto c = std::make_unique<Client>();
    jack_status_t status{};
    // With JackNoStartServer the call fails if no server is running, instead of starting one.
    c->client = jack_client_open(clientName.toUtf8().constData(), JackNoStartServer, &status);
    if (!c->client) {
        qWarning() << "other program: no JACK client (status" << Qt::hex << unsigned(status) << ")";
        return;
    }
    c->sink = jack_port_register(c->client, sinkName.toUtf8().constData(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    c->source = jack_port_register(c->client, sourceName.toUtf8().constData(), JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (!c->sink || !c->source) {
        qWarning() << "other program: JACK refused its ports";
        jack_client_close(c->client);
        return;
    }
    // The callbacks must be in place before jack_activate(), which starts the process cycle.
    jack_set_process_callback(c->client, &Client::process, c.get());
    jack_on_shutdown(c->client, &Client::shutdown, c.get());
    jack_set_xrun_callback(c->client, &Client::xrun, c.get());
    if (jack_activate(c->client) != 0) {
        qWarning() << "other program: JACK did not activate its client";
        jack_client_close(c->client);
        return;
    }
    // Moving the pointer leaves the Client at the address the callbacks were given.
    m_client = std::move(c);
}

OtherProgram::~OtherProgram()
{
    if (!m_client)
        return;
    // The client leaves as a whole: out of the graph first, then closed, which ends libjack's
    // notification thread before the server lets the ports go.
    if (!m_client->serverGone.load())
        jack_deactivate(m_client->client);
    // Called even when the server has gone, to release the client handle. It must come before
    // m_client is destroyed, since callbacks may use that object until the close returns.
    jack_client_close(m_client->client);
}

QStringList OtherProgram::sources()
{
    // The flags are the only filter, so this client's own source is listed as well and takes up an
    // index.
    return m_client && m_client->usable("list sources") ? m_client->ports(JackPortIsOutput) : QStringList();
}

QStringList OtherProgram::sinks()
{
    return m_client && m_client->usable("list sinks") ? m_client->ports(JackPortIsInput) : QStringList();
}

void OtherProgram::listenTo(int source)
{
    connectTo(source, false);
}

// Connects the client's sink to the source at `index` (as sources() lists them), or its source to
// the sink at `index`.
void OtherProgram::connectTo(int index, bool ownIsSource)
{
    if (!m_client || !m_client->usable(ownIsSource ? "write" : "listen"))
        return;
    // The list is read again here, so an index from an earlier sources() or sinks() call fits only
    // while no port has come or gone.
    const QStringList names = m_client->ports(ownIsSource ? JackPortIsInput : JackPortIsOutput);
    if (index < 0 || index >= names.size()) {
        qWarning() << "other program: no" << (ownIsSource ? "sink" : "source") << index << "among" << names;
        return;
    }
    m_client->reconnect(ownIsSource ? m_client->source : m_client->sink,
                        ownIsSource ? &m_client->writingTo : &m_client->listeningTo, names.at(index).toUtf8(),
                        ownIsSource);
}

void OtherProgram::stopListening()
{
    // With nothing connected this returns quietly, before usable() could warn.
    if (!m_client || m_client->listeningTo.isEmpty() || !m_client->usable("stop listening"))
        return;
    const QByteArray own = jack_port_name(m_client->sink);
    const int result = jack_disconnect(m_client->client, m_client->listeningTo.constData(), own.constData());
    if (result != 0)
        qWarning() << "other program: JACK did not disconnect" << m_client->listeningTo << "- error" << result;
    // Cleared even if JACK refused, so a second call does not try the same port again.
    m_client->listeningTo.clear();
}

void OtherProgram::writeTo(int sink)
{
    connectTo(sink, true);
}

void OtherProgram::send(const QByteArray &bytes)
{
    if (!m_client || !m_client->usable("send"))
        return;
    QMutexLocker lock(&m_client->sending);
    // The process thread only counts messages too large for a period; they are reported here, at
    // the next send.
    if (const unsigned long n = m_client->tooLarge.exchange(0, std::memory_order_relaxed))
        qWarning() << "other program:" << n << "messages were dropped: larger than a JACK period carries";
    // Returns once the message is queued; the process thread sends it in a later pass.
    if (!m_client->toSend.write(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())))
        qWarning() << "other program: a message of" << bytes.size() << "bytes was dropped: the send ring is full";
}

QByteArray OtherProgram::received() const
{
    if (!m_client)
        return {};
    QMutexLocker lock(&m_client->mutex);
    // Empties the ring first, so the answer includes what arrived up to this call. The list keeps
    // growing until clearReceived().
    m_client->takeArrived();
    return m_client->bytes;
}

QList<QByteArray> OtherProgram::messages() const
{
    if (!m_client)
        return {};
    QMutexLocker lock(&m_client->mutex);
    m_client->takeArrived();
    return m_client->messages;
}

QList<OtherProgram::Arrival> OtherProgram::arrivals() const
{
    if (!m_client)
        return {};
    QMutexLocker lock(&m_client->mutex);
    m_client->takeArrived();
    return m_client->arrivals;
}

QList<OtherProgram::Wake> OtherProgram::wakes() const
{
    if (!m_client)
        return {};
    QMutexLocker lock(&m_client->mutex);
    m_client->takeArrived();
    return m_client->wakes;
}

void OtherProgram::clearReceived()
{
    if (!m_client)
        return;
    QMutexLocker lock(&m_client->mutex);
    // Messages still waiting in the ring are fetched first, or they would turn up after the
    // clearing. The wakes are kept.
    m_client->takeArrived();
    m_client->bytes.clear();
    m_client->messages.clear();
    m_client->arrivals.clear();
}

unsigned OtherProgram::xruns() const
{
    return m_client ? m_client->xruns.load() : 0;
}

qint64 OtherProgram::lastXrunUs() const
{
    // 0 stands for no client as well as for no xrun so far.
    return m_client ? m_client->lastXrunUs.load() : 0;
}

qint64 OtherProgram::processThread() const
{
    return m_client ? m_client->thread.load(std::memory_order_relaxed) : 0;
}

bool OtherProgram::setPeriod(unsigned frames)
{
    if (!m_client || !m_client->usable("set the period"))
        return false;
    // The period belongs to the server, so this changes it for all its clients.
    if (jack_set_buffer_size(m_client->client, frames) != 0) {
        qWarning() << "other program: the server refused a period of" << frames << "frames";
        return false;
    }
    // Acceptance is not enough: this waits until the process callback has run with the new length,
    // and gives false if that takes longer than the deadline.
    return QTest::qWaitFor([this, frames] { return m_client->periodFrames.load() == frames; }, connectionDeadlineMs);
}

int OtherProgram::connections(const QString &port) const
{
    if (!m_client || !m_client->usable("look at connections"))
        return -1;
    jack_port_t *found = jack_port_by_name(m_client->client, port.toUtf8().constData());
    // -1 means the port was not found, as opposed to 0 for a port without connections.
    return found ? jack_port_connected(found) : -1;
}

int OtherProgram::onlyMatch(const QStringList &names, const QRegularExpression &pattern)
{
    const QStringList found = names.filter(pattern);
    // An ambiguous pattern counts as no match: among "a:x", "b:y" and "b:z", the pattern "a:"
    // gives 0 and "b:" gives -1.
    return found.size() == 1 ? int(names.indexOf(found.first())) : -1;
}

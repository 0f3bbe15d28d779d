#include "device/alsasysexmonitor.h"

#include "device/devicelog.h"
#include "device/portnames.h"

#include <alsa/asoundlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace AlsaSysEx {

std::size_t heldAfter(std::size_t held, bool sysEx, const unsigned char *bytes, std::size_t size)
{
    // An event that decodes to nothing leaves the library's message as it was.
    if (!bytes || size == 0)
        return held;
    const bool continues = sysEx && bytes[size - 1] != 0xF7;
    return continues ? held + size : 0;
}

} // namespace AlsaSysEx

namespace {
// The library's decoding buffer holds any event but SysEx; it grows for a SysEx piece.
constexpr std::size_t decodeBufferBytes = 256;
// The sequencer's most events queued for one client (a 256-byte SysEx piece takes about ten).
constexpr std::size_t inputPoolEvents = 2000;
} // namespace

AlsaSysExCounts::AlsaSysExCounts()
    : m_buffer(decodeBufferBytes)
{
    // Fails only without memory; then nothing decodes and every count stays 0.
    if (snd_midi_event_new(0, &m_decoder) < 0) {
        m_decoder = nullptr;
        return;
    }
    snd_midi_event_init(m_decoder);
    snd_midi_event_no_status(m_decoder, 1);
}

AlsaSysExCounts::~AlsaSysExCounts()
{
    if (m_decoder)
        snd_midi_event_free(m_decoder);
}

std::shared_ptr<AlsaSysExCounts::Source> AlsaSysExCounts::add(int client, int port)
{
    std::shared_ptr<Source> &source = m_sources[{client, port}];
    if (!source)
        source = std::make_shared<Source>();
    ++source->users;
    return source;
}

bool AlsaSysExCounts::remove(int client, int port)
{
    const auto it = m_sources.find({client, port});
    if (it == m_sources.end())
        return false;
    if (--it->second->users > 0)
        return false;
    m_sources.erase(it);
    return true;
}

void AlsaSysExCounts::feed(const snd_seq_event &event)
{
    const auto it = m_sources.find({event.source.client, event.source.port});
    if (it == m_sources.end() || !m_decoder)
        return;
    const bool sysEx = event.type == SND_SEQ_EVENT_SYSEX;
    if (sysEx && event.data.ext.len > m_buffer.size())
        m_buffer.resize(event.data.ext.len);
    const long decoded = snd_midi_event_decode(m_decoder, m_buffer.data(), long(m_buffer.size()), &event);
    Source &source = *it->second;
    const std::size_t held = source.held.load(std::memory_order_relaxed);
    source.held.store(AlsaSysEx::heldAfter(held, sysEx, m_buffer.data(), decoded > 0 ? std::size_t(decoded) : 0),
                      std::memory_order_relaxed);
}

void AlsaSysExCounts::resetAll()
{
    for (auto &entry : m_sources)
        entry.second->held.store(0, std::memory_order_relaxed);
}

namespace {
// The process's monitor, while any watch holds it.
std::mutex g_sharedMutex;
std::weak_ptr<AlsaSysExMonitor> g_shared;
std::atomic<bool> g_toldUnavailable{false};

QString alsaError(int code)
{
    return QString::fromLocal8Bit(snd_strerror(code));
}
} // namespace

std::unique_ptr<AlsaSysExMonitor::Watch> AlsaSysExMonitor::watch(int client, int port)
{
    std::shared_ptr<AlsaSysExMonitor> monitor;
    {
        std::lock_guard<std::mutex> lock(g_sharedMutex);
        monitor = g_shared.lock();
        if (!monitor) {
            QString error;
            monitor = start(&error);
            if (!monitor) {
                if (!g_toldUnavailable.exchange(true))
                    qCWarning(lcDevice).noquote().nospace()
                        << "ALSA: the SysEx watch did not start (" << error
                        << "): MIDI input works, and a SysEx message without end is bounded only as it is handed over";
                return nullptr;
            }
            g_shared = monitor;
        }
    }
    QString error;
    std::shared_ptr<AlsaSysExCounts::Source> source = monitor->subscribe(client, port, &error);
    if (!source) {
        qCWarning(lcDevice).noquote().nospace()
            << "ALSA: the SysEx of port " << client << ':' << port << " is not watched: " << error;
        return nullptr;
    }
    return std::make_unique<Watch>(std::move(monitor), std::move(source), client, port);
}

std::shared_ptr<AlsaSysExMonitor> AlsaSysExMonitor::start(QString *error)
{
    std::shared_ptr<AlsaSysExMonitor> monitor(new AlsaSysExMonitor);
    snd_seq_t *seq = nullptr;
    int result = snd_seq_open(&seq, "default", SND_SEQ_OPEN_INPUT, SND_SEQ_NONBLOCK);
    if (result < 0) {
        if (error)
            *error = alsaError(result);
        return nullptr;
    }
    // Owned from here: the destructor closes it.
    monitor->m_seq = seq;
    snd_seq_set_client_name(seq, MidiPortNames::programClientName().toUtf8().constData());
    monitor->m_clientId = snd_seq_client_id(seq);
    // Writable only by subscriptions the monitor makes itself: no other program lists it or
    // connects to it.
    result = snd_seq_create_simple_port(seq, "SysEx watch", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (result < 0) {
        if (error)
            *error = alsaError(result);
        return nullptr;
    }
    monitor->m_portId = result;
    // Room for a flood's pieces while the reader is not running; the default would lose them.
    snd_seq_set_client_pool_input(seq, inputPoolEvents);
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    monitor->m_wakeRead = wake[0];
    monitor->m_wakeWrite = wake[1];
    AlsaSysExMonitor *self = monitor.get();
    monitor->m_reader = std::thread([self] { self->run(); });
    return monitor;
}

AlsaSysExMonitor::~AlsaSysExMonitor()
{
    if (m_reader.joinable()) {
        // The reader leaves at its next wake-up: a byte in the pipe it polls.
        const char stop = 0;
        while (::write(m_wakeWrite, &stop, 1) < 0 && errno == EINTR) {
        }
        m_reader.join();
    }
    if (m_wakeRead >= 0)
        ::close(m_wakeRead);
    if (m_wakeWrite >= 0)
        ::close(m_wakeWrite);
    if (m_seq)
        snd_seq_close(m_seq);
}

std::shared_ptr<AlsaSysExCounts::Source> AlsaSysExMonitor::subscribe(int client, int port, QString *error)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::shared_ptr<AlsaSysExCounts::Source> source = m_counts.add(client, port);
    if (source->users > 1)
        return source;
    // Counted before it is subscribed, so that its first event counts.
    const int result = client < 0 || client > 255 || port < 0 || port > 255 ? -EINVAL : link(client, port, true);
    if (result < 0) {
        m_counts.remove(client, port);
        if (error)
            *error = alsaError(result);
        return nullptr;
    }
    return source;
}

void AlsaSysExMonitor::unsubscribe(int client, int port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_counts.remove(client, port))
        return;
    // A source that went away took its subscription with it.
    link(client, port, false);
}

int AlsaSysExMonitor::link(int client, int port, bool subscribed)
{
    snd_seq_port_subscribe_t *subscription = nullptr;
    snd_seq_port_subscribe_alloca(&subscription);
    snd_seq_addr_t sender{static_cast<unsigned char>(client), static_cast<unsigned char>(port)};
    snd_seq_addr_t dest{static_cast<unsigned char>(m_clientId), static_cast<unsigned char>(m_portId)};
    snd_seq_port_subscribe_set_sender(subscription, &sender);
    snd_seq_port_subscribe_set_dest(subscription, &dest);
    return subscribed ? snd_seq_subscribe_port(m_seq, subscription) : snd_seq_unsubscribe_port(m_seq, subscription);
}

void AlsaSysExMonitor::reset(AlsaSysExCounts::Source &source)
{
    // Under the lock, so that an event counted at this moment does not undo it.
    std::lock_guard<std::mutex> lock(m_mutex);
    source.held.store(0, std::memory_order_relaxed);
}

void AlsaSysExMonitor::run()
{
    const int count = snd_seq_poll_descriptors_count(m_seq, POLLIN);
    std::vector<pollfd> fds(std::size_t(count > 0 ? count : 0) + 1);
    fds[0] = {m_wakeRead, POLLIN, 0};
    if (count > 0)
        snd_seq_poll_descriptors(m_seq, fds.data() + 1, unsigned(count), POLLIN);
    for (;;) {
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            qCWarning(lcDevice).noquote() << "ALSA: the SysEx watch stopped:" << QString::fromLocal8Bit(std::strerror(errno));
            std::lock_guard<std::mutex> lock(m_mutex);
            m_counts.resetAll();
            return;
        }
        if (fds[0].revents != 0)
            return;
        if (!drain())
            return;
        for (std::size_t i = 1; i < fds.size(); ++i) {
            if (fds[i].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                // A descriptor that reports a fault would wake the reader at once for ever.
                qCWarning(lcDevice).noquote() << "ALSA: the SysEx watch stopped: the sequencer reported a fault";
                std::lock_guard<std::mutex> lock(m_mutex);
                m_counts.resetAll();
                return;
            }
        }
    }
}

bool AlsaSysExMonitor::drain()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (;;) {
        snd_seq_event_t *event = nullptr;
        const int result = snd_seq_event_input(m_seq, &event);
        if (result == -ENOSPC) {
            // The sequencer dropped events for this client under a flood. RtMidi reads past such
            // a loss and goes on joining, and so does the count: a flood is what it is for.
            continue;
        }
        if (result == -EAGAIN)
            return true;
        if (result < 0) {
            // Nothing more can be read: no count is kept, as where the watch never started.
            qCWarning(lcDevice).noquote() << "ALSA: the SysEx watch stopped:" << alsaError(result);
            m_counts.resetAll();
            return false;
        }
        if (event)
            m_counts.feed(*event);
    }
}

AlsaSysExMonitor::Watch::Watch(std::shared_ptr<AlsaSysExMonitor> monitor,
                               std::shared_ptr<AlsaSysExCounts::Source> source, int client, int port)
    : m_monitor(std::move(monitor))
    , m_source(std::move(source))
    , m_client(client)
    , m_port(port)
{
}

AlsaSysExMonitor::Watch::~Watch()
{
    m_monitor->unsubscribe(m_client, m_port);
}

std::size_t AlsaSysExMonitor::Watch::held() const
{
    return m_source->held.load(std::memory_order_relaxed);
}

void AlsaSysExMonitor::Watch::reset()
{
    m_monitor->reset(*m_source);
}

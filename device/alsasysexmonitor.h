#pragma once

#include <QString>

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// libasound's types, named here without its headers.
struct snd_seq_event;
struct snd_midi_event;
struct _snd_seq;

namespace AlsaSysEx {

// What RtMidi's ALSA input holds of a SysEx message after one more event of its port, `held`
// bytes before it. Its thread decodes each event to MIDI bytes (`bytes`, `size`; none for an event
// that decodes to nothing) and joins SysEx pieces while none has ended in F7; the first event of
// any other kind, or a piece ending in F7, ends the message, and it hands over what it joined.
std::size_t heldAfter(std::size_t held, bool sysEx, const unsigned char *bytes, std::size_t size);

} // namespace AlsaSysEx

// The bytes RtMidi's ALSA input holds of each watched source's SysEx message, counted from the same
// events as its thread reads them: each event is decoded as the library decodes it (libasound's
// decoder, without running status) and put through AlsaSysEx::heldAfter. The program's ports take
// timing and sensing messages, so every event that decodes to bytes counts. Not thread-safe: the
// monitor feeds it under its lock; the counts themselves are read at any time.
class AlsaSysExCounts
{
public:
    struct Source
    {
        std::atomic<std::size_t> held{0};
        int users = 0;
    };

    AlsaSysExCounts();
    ~AlsaSysExCounts();
    AlsaSysExCounts(const AlsaSysExCounts &) = delete;
    AlsaSysExCounts &operator=(const AlsaSysExCounts &) = delete;

    // The count of the source at client:port, made at 0 for its first user.
    std::shared_ptr<Source> add(int client, int port);
    // One user fewer; true when that was its last, and the source is no longer counted.
    bool remove(int client, int port);
    // Counts one event for its source; events of sources not counted are passed over.
    void feed(const snd_seq_event &event);
    // Every count to 0: events were lost, and what they held is not known.
    void resetAll();

private:
    std::map<std::pair<int, int>, std::shared_ptr<Source>> m_sources;
    snd_midi_event *m_decoder = nullptr;
    std::vector<unsigned char> m_buffer;
};

// A sequencer client of the program's own, with one port that reads what the sources of the
// program's ALSA input ports send, so that the SysEx bytes RtMidi's input thread holds (a message
// without end grows there, out of the program's reach) are known. One is shared by every ALSA
// input port of the process: it starts with the first watch and ends with the last, its reader
// thread woken and joined.
class AlsaSysExMonitor : public std::enable_shared_from_this<AlsaSysExMonitor>
{
public:
    // While it lives, the monitor reads one source for one input port.
    class Watch
    {
    public:
        Watch(std::shared_ptr<AlsaSysExMonitor> monitor, std::shared_ptr<AlsaSysExCounts::Source> source,
              int client, int port);
        ~Watch();
        Watch(const Watch &) = delete;
        Watch &operator=(const Watch &) = delete;

        // The bytes held of the source's message now (0 when none is under way).
        std::size_t held() const;
        // The source's message starts over: its port was opened again.
        void reset();

    private:
        std::shared_ptr<AlsaSysExMonitor> m_monitor;
        std::shared_ptr<AlsaSysExCounts::Source> m_source;
        int m_client;
        int m_port;
    };

    // A watch on the source at client:port through the process's monitor, which starts now if
    // none runs. Null where the monitor cannot be had (no sequencer: told once per process) or
    // the sequencer refuses the subscription (told); the port then works as before.
    static std::unique_ptr<Watch> watch(int client, int port);

    // A monitor of its own; null, with the sequencer's reason in `error`, where none can start.
    static std::shared_ptr<AlsaSysExMonitor> start(QString *error);

    ~AlsaSysExMonitor();
    AlsaSysExMonitor(const AlsaSysExMonitor &) = delete;
    AlsaSysExMonitor &operator=(const AlsaSysExMonitor &) = delete;

    // The monitor's own sequencer address.
    int clientId() const { return m_clientId; }
    int portId() const { return m_portId; }

private:
    AlsaSysExMonitor() = default;

    std::shared_ptr<AlsaSysExCounts::Source> subscribe(int client, int port, QString *error);
    void unsubscribe(int client, int port);
    // Subscribes (or unsubscribes) the watch's port to the source `client:port`; the sequencer's
    // result.
    int link(int client, int port, bool subscribed);
    void reset(AlsaSysExCounts::Source &source);
    void run();
    // Counts what the sequencer has for the monitor; false once it can read no more.
    bool drain();

    std::mutex m_mutex; // the sequencer handle and the counts
    _snd_seq *m_seq = nullptr;
    int m_clientId = -1;
    int m_portId = -1;
    int m_wakeRead = -1;
    int m_wakeWrite = -1;
    AlsaSysExCounts m_counts;
    std::thread m_reader;
};

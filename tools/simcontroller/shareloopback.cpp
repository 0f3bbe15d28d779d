/*
 * Echoes every non-empty message written to a virtual MIDI input out of a virtual output of the
 * same name. The MIDI library's callback only queues a copy; a worker thread owned by the relay
 * takes the copies in order and sends them. The callback holds a plain pointer to the relay and
 * the relay one to the output, which dictates the order of opening and closing.
 */
#include "tools/simcontroller/shareloopback.h"

#include "device/midi/midiport.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Hands each message from the MIDI library's thread to a thread of its own that sends it on:
// a send may wait for room in the backend, which the library's thread must never do.
struct ShareLoopback::Relay
{
    explicit Relay(MidiOutPort *out)
        : out(out)
        , worker([this] { run(); })
    {
    }

    // Ends the worker after the send in progress, if there is one; messages still queued are
    // dropped, since run() tests the flag before the queue.
    ~Relay()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        worker.join();
    }

    void push(const std::vector<unsigned char> &message)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            pending.push_back(message);
        }
        wake.notify_one();
    }

    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !pending.empty(); });
            if (stopping)
                return;
            const std::vector<unsigned char> message = std::move(pending.front());
            pending.pop_front();
            // Sending without the lock lets push() go on queueing while the output waits for room.
            lock.unlock();
            out->sendMessage(message.data(), message.size(), nullptr);
            lock.lock();
        }
    }

    MidiOutPort *out;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::vector<unsigned char>> pending;
    bool stopping = false;
    // Must stay the last member: the thread starts while the constructor is initialising, and it
    // uses the mutex, condition, queue and flag at once.
    std::thread worker;
};

ShareLoopback::ShareLoopback(const QString &portName)
    : m_portName(portName)
{
}

ShareLoopback::~ShareLoopback()
{
    stop();
}

// The output, relay and callback are in place before the input opens, so the first message already
// has somewhere to go.
bool ShareLoopback::start(QString *error)
{
    stop();
    auto in = MidiBackend::system().createIn(QStringLiteral("trevalon-share-loop-in"), error);
    auto out = MidiBackend::system().createOut(QStringLiteral("trevalon-share-loop-out"), error);
    if (!in || !out || !out->openVirtualPort(m_portName, error))
        return false;
    m_out = std::move(out);
    m_relay = std::make_unique<Relay>(m_out.get());
    in->setCallback(&ShareLoopback::onInput, m_relay.get());
    if (!in->openVirtualPort(m_portName, error)) {
        in->cancelCallback();
        stop();
        return false;
    }
    m_in = std::move(in);
    return true;
}

// The order matters: the input goes first because its callback uses the relay, then the relay
// because its worker uses the output.
void ShareLoopback::stop()
{
    if (m_in)
        m_in->cancelCallback();
    m_in.reset();
    m_relay.reset();
    m_out.reset();
}

// The MIDI library's thread.
void ShareLoopback::onInput(double, std::vector<unsigned char> *message, void *user)
{
    if (message && !message->empty())
        static_cast<Relay *>(user)->push(*message);
}

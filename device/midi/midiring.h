#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

// Hands whole MIDI messages from one thread to another without a lock or an allocation: JACK's
// process thread and the threads beside it meet here. Each message is framed by its size, and the
// reader sees a message only once all of it is there.
//
// One thread writes and one thread reads, each the same one for the ring's life: each side takes
// the thread of its first call, and a call from another thread is refused and counted
// (misuses()), since two writers or two readers would tear the framing.
class MidiRing
{
public:
    // The bytes each message costs beyond its own.
    static constexpr std::size_t framingBytes = sizeof(std::uint32_t);

    // Room for `capacityBytes` bytes of messages and framing, rounded up to a power of two.
    explicit MidiRing(std::size_t capacityBytes);
    MidiRing(const MidiRing &) = delete;
    MidiRing &operator=(const MidiRing &) = delete;

    std::size_t capacity() const { return m_mask + 1; }

    // Writing side. Puts one message of `size` bytes (at least one) in, whole, or nothing when
    // there is no room for all of it.
    bool write(const unsigned char *data, std::size_t size);
    // Puts one message made of `head` and then `data` in, whole, or nothing: for a message that
    // carries a header of its owner's before its bytes.
    bool write(const unsigned char *head, std::size_t headSize, const unsigned char *data, std::size_t size);
    // Bytes a write may take now, framing included.
    std::size_t writeSpace();

    // Reading side. The size of the next whole message, 0 when none waits.
    std::size_t nextSize();
    // Copies the next message to `into` (room for nextSize() bytes) and takes it out; its size, or
    // 0 when none waits.
    std::size_t read(unsigned char *into);
    // Takes the next message out unread; its size, or 0 when none waits.
    std::size_t skip();
    // Copies the first `count` bytes of the next message to `into` and leaves it in; false when
    // none waits or it is shorter.
    bool peek(unsigned char *into, std::size_t count);
    // Copies the next message without its first `from` bytes to `into` (room for nextSize() - from
    // bytes) and takes it out; the bytes copied, or 0 when none waits or it is not longer.
    std::size_t readFrom(std::size_t from, unsigned char *into);

    // Bytes of messages and framing waiting; either side (or another thread) may ask.
    std::size_t bytesWaiting() const;
    // Calls refused because they came from a thread other than the side's own.
    unsigned misuses() const { return m_misuses.load(std::memory_order_relaxed); }

private:
    // The one thread of a side: taken at its first call.
    class Side
    {
    public:
        bool isOwnThread();

    private:
        std::atomic<std::thread::id> m_thread{};
    };

    void copyIn(std::size_t position, const unsigned char *from, std::size_t size);
    void copyOut(std::size_t position, unsigned char *to, std::size_t size) const;
    bool refused();

    std::unique_ptr<unsigned char[]> m_bytes;
    std::size_t m_mask;
    // Positions grow without end and are taken modulo the capacity. The writer publishes a
    // message by storing m_end (release) after its bytes; the reader frees its room by storing
    // m_begin (release) after copying it out.
    alignas(64) std::atomic<std::size_t> m_begin{0};
    alignas(64) std::atomic<std::size_t> m_end{0};
    alignas(64) Side m_writer;
    Side m_reader;
    std::atomic<unsigned> m_misuses{0};
};

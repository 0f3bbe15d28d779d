#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// Whole MIDI messages handed from one thread to one other without a lock and without allocating
// after construction, so that a JACK process callback can be either end. Each message is kept
// as its length and its bytes. The indices are atomics with acquire/release order (unlike
// libjack's own ring), so ThreadSanitizer checks the hand-off. Only one thread may push and
// only one may read at a time.
class MessageRing
{
public:
    // `capacity` bytes, rounded up to a power of two; each message takes its size + 4 of them.
    explicit MessageRing(std::size_t capacity);
    MessageRing(const MessageRing &) = delete;
    MessageRing &operator=(const MessageRing &) = delete;

    // The largest message the ring can ever hold.
    std::size_t largestMessage() const { return m_capacity - headerBytes; }

    // Producer: adds a message of `size` bytes (at least 1); false, adding nothing, when there
    // is no room for it now.
    bool push(const unsigned char *bytes, std::size_t size);

    // Consumer: the size of the oldest message, or 0 when there is none.
    std::size_t nextSize() const;
    // Consumer: copies the oldest message into `out` (nextSize() bytes) and takes it out.
    void pop(unsigned char *out);
    // Consumer: takes the oldest message out unread.
    void drop();

private:
    static constexpr std::size_t headerBytes = sizeof(std::uint32_t);

    void copyIn(std::size_t at, const unsigned char *from, std::size_t size);
    void copyOut(std::size_t at, unsigned char *to, std::size_t size) const;

    const std::size_t m_capacity;
    const std::unique_ptr<unsigned char[]> m_bytes;
    // Running byte counts: what the producer has written and what the consumer has taken.
    std::atomic<std::size_t> m_written{0};
    std::atomic<std::size_t> m_taken{0};
};

/*
 * A byte ring that carries length-prefixed messages from one producer thread to one consumer
 * thread. push() writes the length and the bytes, then publishes them by raising the written
 * count; the consumer reads them and hands the space back by raising the taken count. Both counts
 * run on without being reduced, and the copy helpers turn them into offsets.
 */
#include "tests/support/messagering.h"

#include <algorithm>
#include <cstring>

namespace {

std::size_t powerOfTwoAtLeast(std::size_t n)
{
    // Doubles from 64, so 10 gives 64 and 100 gives 128.
    std::size_t size = 64;
    while (size < n)
        size *= 2;
    return size;
}

} // namespace

MessageRing::MessageRing(std::size_t capacity)
    : m_capacity(powerOfTwoAtLeast(capacity))
    , m_bytes(new unsigned char[m_capacity])
{
}

void MessageRing::copyIn(std::size_t at, const unsigned char *from, std::size_t size)
{
    // The mask replaces a modulo and needs a power of two: with 64 bytes, count 70 lies at offset
    // 6.
    const std::size_t offset = at & (m_capacity - 1);
    // A copy that passes the end goes on at the start: 10 bytes at offset 60 of 64 split into 4
    // and 6.
    const std::size_t first = std::min(size, m_capacity - offset);
    std::memcpy(m_bytes.get() + offset, from, first);
    std::memcpy(m_bytes.get(), from + first, size - first);
}

void MessageRing::copyOut(std::size_t at, unsigned char *to, std::size_t size) const
{
    const std::size_t offset = at & (m_capacity - 1);
    const std::size_t first = std::min(size, m_capacity - offset);
    std::memcpy(to, m_bytes.get() + offset, first);
    std::memcpy(to + first, m_bytes.get(), size - first);
}

bool MessageRing::push(const unsigned char *bytes, std::size_t size)
{
    // An empty message is refused because nextSize() uses 0 for an empty ring.
    if (size == 0 || size > largestMessage())
        return false;
    const std::size_t written = m_written.load(std::memory_order_relaxed);
    // The consumer's release of what it took makes that space free to overwrite.
    const std::size_t taken = m_taken.load(std::memory_order_acquire);
    // The unsigned difference stays right when the counts wrap around.
    if (m_capacity - (written - taken) < headerBytes + size)
        return false;
    const std::uint32_t length = std::uint32_t(size);
    unsigned char header[headerBytes];
    std::memcpy(header, &length, headerBytes);
    copyIn(written, header, headerBytes);
    copyIn(written + headerBytes, bytes, size);
    // Publishes the bytes above with the new count.
    m_written.store(written + headerBytes + size, std::memory_order_release);
    return true;
}

std::size_t MessageRing::nextSize() const
{
    const std::size_t taken = m_taken.load(std::memory_order_relaxed);
    if (m_written.load(std::memory_order_acquire) == taken)
        return 0;
    unsigned char header[headerBytes];
    copyOut(taken, header, headerBytes);
    std::uint32_t length = 0;
    std::memcpy(&length, header, headerBytes);
    return length;
}

void MessageRing::pop(unsigned char *out)
{
    const std::size_t size = nextSize();
    if (size == 0)
        return;
    const std::size_t taken = m_taken.load(std::memory_order_relaxed);
    copyOut(taken + headerBytes, out, size);
    // The space goes back to the producer only once its bytes are read.
    m_taken.store(taken + headerBytes + size, std::memory_order_release);
}

void MessageRing::drop()
{
    const std::size_t size = nextSize();
    if (size == 0)
        return;
    m_taken.store(m_taken.load(std::memory_order_relaxed) + headerBytes + size, std::memory_order_release);
}

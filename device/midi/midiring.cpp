/*
 * Keeps messages in a circular byte buffer as a four-byte size followed by the bytes, between two
 * positions that only grow. A write checks the room, copies size and bytes past the end position,
 * and then moves that position, so a half-copied message stays invisible. The reading calls all go
 * through nextSize(), which checks the thread and finds the frame, and those that consume move the
 * begin position last. Nothing waits: a full ring, an empty one or a wrong thread shows in the
 * return value.
 */
#include "device/midi/midiring.h"

#include <algorithm>
#include <cstring>

namespace {

// A power of two lets a position be reduced with a mask. Doubling starts at 8, so 100 gives 128
// and 0 gives 8.
std::size_t roundedUp(std::size_t bytes)
{
    std::size_t capacity = 2 * MidiRing::framingBytes;
    while (capacity < bytes)
        capacity *= 2;
    return capacity;
}

} // namespace

MidiRing::MidiRing(std::size_t capacityBytes)
    : m_bytes(new unsigned char[roundedUp(capacityBytes)])
    , m_mask(roundedUp(capacityBytes) - 1)
{
}

bool MidiRing::Side::isOwnThread()
{
    const std::thread::id self = std::this_thread::get_id();
    // Relaxed order is enough, since the id guards no other data; the ring's positions do the
    // ordering.
    std::thread::id owner = m_thread.load(std::memory_order_relaxed);
    if (owner == self)
        return true;
    if (owner != std::thread::id())
        return false;
    // The first call takes the side; of two first calls at once, one wins and the other is refused.
    return m_thread.compare_exchange_strong(owner, self, std::memory_order_relaxed) || owner == self;
}

// A call from a thread other than the side's own does nothing.
bool MidiRing::refused()
{
    // The false result lets write() return it directly, while the size calls use it to count the
    // misuse and then give 0.
    m_misuses.fetch_add(1, std::memory_order_relaxed);
    return false;
}

void MidiRing::copyIn(std::size_t position, const unsigned char *from, std::size_t size)
{
    const std::size_t offset = position & m_mask;
    // A range that crosses the buffer's end is split: with capacity 16, position 30 and size 6,
    // two bytes go to offset 14 and four to offset 0.
    const std::size_t first = std::min(size, capacity() - offset);
    std::memcpy(m_bytes.get() + offset, from, first);
    std::memcpy(m_bytes.get(), from + first, size - first);
}

void MidiRing::copyOut(std::size_t position, unsigned char *to, std::size_t size) const
{
    const std::size_t offset = position & m_mask;
    const std::size_t first = std::min(size, capacity() - offset);
    std::memcpy(to, m_bytes.get() + offset, first);
    std::memcpy(to + first, m_bytes.get(), size - first);
}

std::size_t MidiRing::writeSpace()
{
    if (!m_writer.isOwnThread() && !refused())
        return 0;
    // Acquire pairs with the reader's release, so room counted as free has been copied out before
    // it is overwritten.
    const std::size_t begin = m_begin.load(std::memory_order_acquire);
    const std::size_t end = m_end.load(std::memory_order_relaxed);
    return capacity() - (end - begin);
}

bool MidiRing::write(const unsigned char *data, std::size_t size)
{
    return write(nullptr, 0, data, size);
}

bool MidiRing::write(const unsigned char *head, std::size_t headSize, const unsigned char *data, std::size_t size)
{
    if (!m_writer.isOwnThread())
        return refused();
    // Size 0 is refused because nextSize() uses 0 for an empty ring. The head is compared with the
    // capacity first, so that the subtraction cannot wrap.
    if (size == 0 || !data || (headSize > 0 && !head) || headSize > capacity() || size > capacity() - headSize)
        return false;
    const std::size_t total = headSize + size;
    if (total > UINT32_MAX)
        return false;
    const std::size_t begin = m_begin.load(std::memory_order_acquire);
    const std::size_t end = m_end.load(std::memory_order_relaxed);
    if (capacity() - (end - begin) < framingBytes + total)
        return false;
    const std::uint32_t frame = std::uint32_t(total);
    copyIn(end, reinterpret_cast<const unsigned char *>(&frame), framingBytes);
    if (headSize > 0)
        copyIn(end + framingBytes, head, headSize);
    copyIn(end + framingBytes + headSize, data, size);
    m_end.store(end + framingBytes + total, std::memory_order_release);
    return true;
}

std::size_t MidiRing::nextSize()
{
    if (!m_reader.isOwnThread() && !refused())
        return 0;
    const std::size_t begin = m_begin.load(std::memory_order_relaxed);
    const std::size_t end = m_end.load(std::memory_order_acquire);
    if (end - begin < framingBytes)
        return 0;
    std::uint32_t frame = 0;
    copyOut(begin, reinterpret_cast<unsigned char *>(&frame), framingBytes);
    return frame;
}

std::size_t MidiRing::read(unsigned char *into)
{
    const std::size_t size = nextSize();
    if (size == 0)
        return 0;
    const std::size_t begin = m_begin.load(std::memory_order_relaxed);
    copyOut(begin + framingBytes, into, size);
    m_begin.store(begin + framingBytes + size, std::memory_order_release);
    return size;
}

std::size_t MidiRing::skip()
{
    const std::size_t size = nextSize();
    if (size > 0)
        m_begin.store(m_begin.load(std::memory_order_relaxed) + framingBytes + size, std::memory_order_release);
    return size;
}

bool MidiRing::peek(unsigned char *into, std::size_t count)
{
    const std::size_t size = nextSize();
    if (size == 0 || size < count)
        return false;
    copyOut(m_begin.load(std::memory_order_relaxed) + framingBytes, into, count);
    return true;
}

std::size_t MidiRing::readFrom(std::size_t from, unsigned char *into)
{
    // A message of `from` bytes or fewer stays in the ring, so the caller must take it out with
    // skip() or read().
    const std::size_t size = nextSize();
    if (size == 0 || size <= from)
        return 0;
    const std::size_t begin = m_begin.load(std::memory_order_relaxed);
    copyOut(begin + framingBytes + from, into, size - from);
    m_begin.store(begin + framingBytes + size, std::memory_order_release);
    return size - from;
}

std::size_t MidiRing::bytesWaiting() const
{
    // Begin is loaded before end, so the difference cannot go below zero. To a third thread it is
    // only an estimate, as both sides may move between the loads.
    const std::size_t begin = m_begin.load(std::memory_order_acquire);
    const std::size_t end = m_end.load(std::memory_order_acquire);
    return end - begin;
}

#include "device/midi/sysexassembler.h"

namespace {
constexpr unsigned char sysExStart = 0xF0;
constexpr unsigned char sysExEnd = 0xF7;
constexpr unsigned char firstRealTime = 0xF8;
} // namespace

SysExAssembler::SysExAssembler(std::size_t maxHeldBytes)
    : m_maxHeld(maxHeldBytes)
{
    m_message.reserve(256);
}

std::size_t SysExAssembler::eventEnd(const unsigned char *data, std::size_t size, std::size_t from)
{
    const unsigned char first = data[from];
    if (first == sysExEnd)
        return from + 1;
    if (first != sysExStart && first >= 0x80)
        return size;
    std::size_t end = first == sysExStart ? from + 1 : from;
    while (end < size && data[end] < 0x80)
        ++end;
    if (end < size && data[end] == sysExEnd)
        ++end;
    return end;
}

void SysExAssembler::dropHeld()
{
    m_message.clear();
    m_assembling = false;
    m_held.store(0, std::memory_order_relaxed);
}

SysExAssembler::Result SysExAssembler::feed(const unsigned char *data, std::size_t size)
{
    if (m_handedOut) {
        m_message.clear();
        m_handedOut = false;
    }
    if (m_restart.exchange(false, std::memory_order_relaxed)) {
        dropHeld();
        m_discarding = false;
    }
    Result result;
    if (size == 0 || !data)
        return result;
    const unsigned char first = data[0];
    const bool ends = data[size - 1] == sysExEnd;
    if (first >= firstRealTime) {
        // Real-time messages may come inside a SysEx message and do not end it.
        result.data = data;
        result.size = size;
        return result;
    }
    const bool piece = first < 0x80 || first == sysExEnd;
    if (piece && m_discarding) {
        m_discarding = !ends;
        return result;
    }
    if (piece && !m_assembling) {
        // The tail of a message cut short, or data no status byte carries: nobody can read it.
        result.strayDropped = true;
        return result;
    }
    if (first != sysExStart && !piece) {
        // Any other status byte ends a SysEx message cut short; what was held of it goes, and
        // the event passes on.
        dropHeld();
        m_discarding = false;
        result.data = data;
        result.size = size;
        return result;
    }
    if (first == sysExStart) {
        m_discarding = false;
        dropHeld();
        if (ends) {
            // Whole in one event: passed on as it came.
            result.data = data;
            result.size = size;
            return result;
        }
    }
    // The bound is kept before anything is copied, so a piece far beyond it costs no copy.
    if (!ends && m_message.size() + size > m_maxHeld) {
        dropHeld();
        m_discarding = true;
        result.overflowed = true;
        return result;
    }
    m_message.insert(m_message.end(), data, data + size);
    m_assembling = !ends;
    if (m_assembling) {
        m_held.store(m_message.size(), std::memory_order_relaxed);
        return result;
    }
    m_held.store(0, std::memory_order_relaxed);
    m_handedOut = true;
    result.data = m_message.data();
    result.size = m_message.size();
    return result;
}

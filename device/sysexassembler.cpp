#include "device/sysexassembler.h"

SysExAssembler::SysExAssembler(std::size_t maxHeldBytes)
    : m_maxHeld(maxHeldBytes)
{
    m_message.reserve(256);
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
    const bool ends = data[size - 1] == 0xF7;
    if (first >= 0xF8) {
        // Real-time messages may come inside a SysEx message and do not end it.
        result.data = data;
        result.size = size;
        return result;
    }
    if (first == 0xF0) {
        m_discarding = false;
        m_message.assign(data, data + size);
        m_assembling = !ends;
    } else if (first < 0x80 && (m_assembling || m_discarding)) {
        if (m_discarding) {
            m_discarding = !ends;
            return result;
        }
        m_message.insert(m_message.end(), data, data + size);
        m_assembling = !ends;
    } else {
        // Any other status byte (or data without a SysEx message under way) ends a SysEx message
        // cut short; what was held of it goes, and the event passes on.
        dropHeld();
        m_discarding = false;
        result.data = data;
        result.size = size;
        return result;
    }
    if (m_assembling) {
        if (m_message.size() > m_maxHeld) {
            dropHeld();
            m_discarding = true;
            result.overflowed = true;
            return result;
        }
        m_held.store(m_message.size(), std::memory_order_relaxed);
        return result;
    }
    m_held.store(0, std::memory_order_relaxed);
    m_handedOut = true;
    result.data = m_message.data();
    result.size = m_message.size();
    return result;
}

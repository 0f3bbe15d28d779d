#pragma once

#include "device/controllerprotocol.h"

#include <cstdint>

namespace PresetImageCompiler {

// Writes one framed controller packet (header, 7-in-8 packed block chain with lengths and CRCs,
// end byte) into a caller's buffer. Usable at compile time, so fixed packets are built by the
// same code as compiled images.
class ZelWriter
{
public:
    constexpr ZelWriter(unsigned char *buffer, int capacity)
        : m_buffer(buffer), m_capacity(capacity)
    {
    }

    // Starts a new message: F0, the manufacturer identifier and one address group per set flag
    // (targets 01, 14, 19), then eleven zero bytes.
    constexpr void header(const int addressFlags[3])
    {
        constexpr unsigned char targets[3] = {0x01, 0x14, 0x19};
        m_length = 0;
        m_overflow = false;
        putRaw(0xF0);
        putRaw(ControllerProtocol::manufacturerId[0]);
        for (int i = 0; i < 3; ++i) {
            if (addressFlags[i] == 0)
                continue;
            putRaw(ControllerProtocol::manufacturerId[1]);
            putRaw(ControllerProtocol::manufacturerId[2]);
            putRaw(0x7A);
            putRaw(targets[i]);
        }
        for (int i = 0; i < 11; ++i)
            putRaw(0x00);
    }

    // Start marker, then category and type, the first block's length + 4 and their CRC.
    constexpr void openStream(std::uint16_t categoryType, int firstBlockLength)
    {
        putRaw(0x01);
        m_groupCount = 0;
        m_topBits = 0;
        m_crc = ControllerProtocol::crc16Initial;
        putCounted(static_cast<unsigned char>(categoryType >> 8));
        putCounted(static_cast<unsigned char>(categoryType & 0xFF));
        putLength(firstBlockLength);
        putCrc();
    }

    // The first bytes of a block: the CRC starts again.
    constexpr void beginBlock(const unsigned char *bytes, int count)
    {
        m_crc = ControllerProtocol::crc16Initial;
        blockData(bytes, count);
    }

    // Further bytes of the current block.
    constexpr void blockData(const unsigned char *bytes, int count)
    {
        for (int i = 0; i < count; ++i)
            putCounted(bytes[i]);
    }
    constexpr void blockByte(unsigned char byte) { putCounted(byte); }

    // Ends a block: the next block's length + 4 (00 00 when none follows), then the CRC.
    constexpr void closeBlock(int nextBlockLength)
    {
        putLength(nextBlockLength);
        putCrc();
    }

    // Completes the last group with zero data bytes.
    constexpr void flush()
    {
        while (m_groupCount != 0)
            putPacked(0x00);
    }

    constexpr void end() { putRaw(0xF7); }

    constexpr int length() const { return m_length; }
    // True when a byte did not fit: the message in the buffer is incomplete.
    constexpr bool overflowed() const { return m_overflow; }

    // Length of a message with the first address group only and one block of n bytes.
    static constexpr int singleBlockLength(int blockLength)
    {
        const int dataBytes = 6 + blockLength + 4;
        return 17 + 1 + (dataBytes + 6) / 7 * 8 + 1;
    }

private:
    constexpr void putRaw(unsigned char byte)
    {
        // The last place of the buffer is never written: a message may be one byte shorter
        // than the buffer, and one that needs more is marked as overflowed.
        if (m_length >= m_capacity - 1) {
            m_overflow = true;
            return;
        }
        m_buffer[m_length++] = byte;
    }

    constexpr void putPacked(unsigned char byte)
    {
        putRaw(byte & 0x7F);
        if (byte & 0x80)
            m_topBits = static_cast<unsigned char>(m_topBits | (1 << m_groupCount));
        if (++m_groupCount == 7) {
            putRaw(m_topBits);
            m_groupCount = 0;
            m_topBits = 0;
        }
    }

    constexpr void putCounted(unsigned char byte)
    {
        m_crc = ControllerProtocol::crc16Update(m_crc, byte);
        putPacked(byte);
    }

    constexpr void putLength(int blockLength)
    {
        const int field = blockLength == 0 ? 0 : blockLength + 4;
        putCounted(static_cast<unsigned char>((field >> 8) & 0xFF));
        putCounted(static_cast<unsigned char>(field & 0xFF));
    }

    constexpr void putCrc()
    {
        const std::uint16_t crc = m_crc;
        putPacked(static_cast<unsigned char>(crc >> 8));
        putPacked(static_cast<unsigned char>(crc & 0xFF));
    }

    unsigned char *m_buffer;
    int m_capacity;
    int m_length = 0;
    bool m_overflow = false;
    int m_groupCount = 0;
    unsigned char m_topBits = 0;
    std::uint16_t m_crc = ControllerProtocol::crc16Initial;
};

} // namespace PresetImageCompiler

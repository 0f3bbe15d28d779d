/*
 * Turns one SysEx message from the controller back into a category, a type and a payload. The slot
 * checks the manufacturer ID, finds the start marker, then undoes the 7-in-8 packing group by
 * group and feeds each byte to a small state machine driven by its position in the stream. The
 * preamble and the payload each carry their own CRC, and the signal goes out only after both
 * match. Decoding never continues across messages.
 */
#include "device/zel_decode.h"

#include "device/controllerprotocol.h"
#include "device/devicelog.h"

#include <array>

ZEL_Decode::ZEL_Decode(QWidget *parent)
    : QWidget(parent)
{
}

void ZEL_Decode::slotDecodePacket(QByteArray sysExBA)
{
    const int size = int(sysExBA.size());
    const auto raw = [&sysExBA](int i) { return uint8_t(sysExBA.at(i)); };
    // Shorter messages carry no address and no start marker.
    if (size < 7)
        return;
    for (int i = 0; i < 3; ++i)
        if (raw(1 + i) != ControllerProtocol::manufacturerId[i])
            return;
    const uint8_t pid = raw(5);
    m_crc = ControllerProtocol::crc16Initial;
    // Returns inside the unpacking loop leave the fill count at 8, so without this reset the next
    // message would write past the end of m_group.
    m_groupFill = 0;
    m_groupRead = 0;

    int index = 6;
    if (raw(index) != ControllerProtocol::packetStartMarker) {
        // ZEL_Encode, for one, puts five zero bytes between the PID and the marker, so the search
        // runs on until the marker, F7 or the end of the data.
        for (index = 7;; ++index) {
            if (index >= size) {
                deviceDebug() << "ERROR: decodeIndex > length while waiting for decode start, returning\n";
                return;
            }
            if (raw(index) == ControllerProtocol::packetStartMarker)
                break;
            if (raw(index) == 0xF7) {
                deviceDebug() << "ERROR: unexpected end of sysex, returning\n";
                return;
            }
        }
    }

    uint8_t preamble[6] = {};
    std::array<uint8_t, payloadBufferSize> payload{};
    int streamIndex = 0;
    int length = 0;
    uint16_t received = 0;
    for (++index; index < size; ++index) {
        // A closing F7 that follows whole groups only starts a new one, which never fills and so
        // is never unpacked.
        m_group[m_groupFill++] = raw(index);
        if (m_groupFill < 8)
            continue;
        for (m_groupRead = 0; m_groupRead < 7; ++m_groupRead) {
            // Bit n of the eighth byte is the top bit of byte n: with 0x02 there, a 0x05 at
            // position 1 becomes 0x85.
            const uint8_t byte = uint8_t(m_group[m_groupRead] | (((m_group[7] >> m_groupRead) & 0x01) << 7));
            const int k = streamIndex++;
            if (k < 4) {
                preamble[k] = byte;
                m_crc = ControllerProtocol::crc16Update(m_crc, byte);
                // The length is big-endian: 0x01 then 0x2C gives 300.
                if (k == 3)
                    length = (preamble[2] << 8) | preamble[3];
            } else if (k < 6) {
                preamble[k] = byte;
                if (k == 5) {
                    received = uint16_t((preamble[4] << 8) | preamble[5]);
                    deviceDebug() << "msgCategory: " << int(preamble[0]) << " msgType: " << int(preamble[1])
                                  << " payload.lngth: " << length << " dataLength_with_preamble: " << length + 6
                                  << " preambleCRC: " << received << "\n";
                    if (received != m_crc) {
                        deviceDebug() << "ERROR: preambleCRC fail!\n";
                        return;
                    }
                    // The length field can reach 65535, so this must precede the first write to
                    // the payload buffer.
                    if (length > payloadBufferSize) {
                        deviceDebug() << "ERROR: payload length " << length << " exceeds "
                                      << payloadBufferSize << " bytes, returning\n";
                        return;
                    }
                    m_crc = ControllerProtocol::crc16Initial;
                }
            } else if (k < 6 + length) {
                payload[std::size_t(k - 6)] = byte;
                m_crc = ControllerProtocol::crc16Update(m_crc, byte);
            } else if (k == 6 + length) {
                received = uint16_t(byte << 8);
            } else {
                received = uint16_t(received | byte);
                if (received == m_crc)
                    emit signalRxZELPacket(pid, preamble[0], preamble[1], payload.data(), uint16_t(length));
                else
                    deviceDebug() << "ERROR: Payload CRC Fail!\n";
                return;
            }
        }
        m_groupFill = 0;
    }
}

#include "moc_zel_decode.cpp"

#include "device/zel_encode.h"

#include "device/controllerprotocol.h"
#include "device/devicelog.h"

namespace {
// Bytes of a packet with `payload` bytes: header, packed stream, F7.
constexpr int packetBytes(int payload)
{
    const int stream = 6 + (payload > 0 ? payload + 4 : 0);
    return ControllerProtocol::packetShortHeaderLength + 8 * ((stream + 6) / 7) + 1;
}
static_assert(packetBytes(ZEL_Encode::maxPayload) <= ZEL_Encode::bufferSize, "largest packet fits");
static_assert(packetBytes(ZEL_Encode::maxPayload + 1) > ZEL_Encode::bufferSize, "the limit is tight");
} // namespace

ZEL_Encode::ZEL_Encode(uint8_t targetPid, QWidget *parent)
    : QWidget(parent)
    , m_targetPid(targetPid)
{
}

void ZEL_Encode::put(uint8_t byte)
{
    m_buffer[m_writePos++] = byte;
}

// Seven stream bytes go out with bit 7 cleared, then one byte holding their seven top bits.
void ZEL_Encode::pack(uint8_t byte, bool withCrc)
{
    if (withCrc)
        m_crc = ControllerProtocol::crc16Update(m_crc, byte);
    m_topBits = uint8_t((m_topBits | (byte & 0x81)) >> 1);
    put(byte & 0x7F);
    if (++m_groupCount == 7) {
        put(m_topBits);
        m_groupCount = 0;
    }
}

void ZEL_Encode::slotEncodePacket(uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length)
{
    deviceDebug() << "slotEncodePacket called - category: " << int(category) << " type: " << int(type)
                  << " length: " << int(length);
    if (length > maxPayload || (length > 0 && !ptr)) {
        deviceDebug() << "ERROR: slotEncodePacket - payload of " << int(length)
                      << " bytes does not fit a packet, nothing sent";
        return;
    }
    m_writePos = 0;
    put(0xF0);
    for (unsigned char b : ControllerProtocol::manufacturerId)
        put(b);
    put(0x00);
    put(m_targetPid);
    for (int i = 0; i < 5; ++i)
        put(0x00);
    put(ControllerProtocol::packetStartMarker);
    m_crc = ControllerProtocol::crc16Initial;
    m_topBits = 0;
    m_groupCount = 0;

    const uint16_t firstLength = uint16_t(length + 4);
    pack(category, true);
    pack(type, true);
    pack(uint8_t(firstLength >> 8), true);
    pack(uint8_t(firstLength & 0xFF), true);
    const uint16_t preambleCrc = m_crc;
    pack(uint8_t(preambleCrc >> 8), false);
    pack(uint8_t(preambleCrc & 0xFF), false);

    if (length != 0) {
        m_crc = ControllerProtocol::crc16Initial;
        for (uint16_t i = 0; i < length; ++i)
            pack(ptr[i], true);
        pack(0x00, true); // next length: no further block
        pack(0x00, true);
        const uint16_t blockCrc = m_crc;
        pack(uint8_t(blockCrc >> 8), false);
        pack(uint8_t(blockCrc & 0xFF), false);
    }
    while (m_groupCount != 0)
        pack(0x00, false);
    put(0xF7);
    const int written = m_writePos;
    emit signalSendSysEx(m_buffer, written - 1);
    m_writePos = 0;
}

// The codec's meta-object stays in this unit, so a program that does not use the codec does
// not link it.
#include "moc_zel_encode.cpp"

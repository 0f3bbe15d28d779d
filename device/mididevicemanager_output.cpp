// The output queue of MidiDeviceManager: short messages, NRPNs and SysEx are appended to one
// byte queue that a 1 ms timer drains, whole messages while it is short and 48-byte raw chunks
// while it is long.
#include "device/mididevicemanager.h"

#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "device/midiport.h"
#include "device/zel_ports.h"

namespace {
constexpr uchar sysExStart = 0xF0;
constexpr uchar sysExEnd = 0xF7;

bool isChannelVoice3(uchar status)
{
    return status == 0x80 || status == 0x90 || status == 0xA0 || status == 0xB0 || status == 0xE0;
}
} // namespace

void MidiDeviceManager::slotSendMIDI(uchar status)
{
    slotSendMIDI(status, 255, 255, 255);
}

void MidiDeviceManager::slotSendMIDI(uchar status, uchar d1)
{
    slotSendMIDI(status, d1, 255, 255);
}

void MidiDeviceManager::slotSendMIDI(uchar status, uchar d1, uchar d2)
{
    slotSendMIDI(status, d1, d2, 255);
}

void MidiDeviceManager::slotSendMIDI(uchar status, uchar d1, uchar d2, uchar chan)
{
    if (!m_connected)
        return;
    const uchar s = chan < 16 ? uchar(status + chan) : status;
    if (!m_ioGate) {
        deviceDebug() << logPrefix() << "ioGate stopped an incomming MIDI message - status:" << int(status);
        return;
    }
    const bool badChannel = chan >= 0x80 && chan <= 0xFE;
    uchar message[3] = {s, d1, d2};
    int size = 0;
    if (isChannelVoice3(status)) {
        if (badChannel || d1 > 0x7F || d2 > 0x7F)
            return;
        size = 3;
    } else if (status == 0xC0 || status == 0xD0) {
        if (badChannel || d1 > 0x7F)
            return;
        size = 2;
    } else {
        switch (s) {
        case 0xF2:
            if (d1 > 0x7F || d2 > 0x7F)
                return;
            size = 3;
            break;
        case 0xF1:
        case 0xF3:
            if (d1 > 0x7F)
                return;
            size = 2;
            break;
        case 0xF6:
        case 0xF8:
        case 0xFA:
        case 0xFB:
        case 0xFC:
        case 0xFE:
        case 0xFF:
            size = 1;
            break;
        default:
            return;
        }
    }
    if (!m_outputOpen) {
        deviceDebug() << logPrefix() << "ERROR: midi_out is not open, aborting slotSendMIDI! - Status: " << int(status);
        return;
    }
    queueBytes(message, size);
    if (pendingOutputBytes() > DeviceConstants::immediateFlushBytes)
        slotEmptyMIDIBuffer();
}

void MidiDeviceManager::slotSendMIDI_NRPN(int parameter_number, int value, uchar channel)
{
    deviceDebug() << "slotSendMIDI_NRPN called parameter_number: " << parameter_number << " value: " << value
                  << " channel: " << int(channel);
    if (channel > 15)
        return;
    if (parameter_number != int(m_nrpnSendCache[channel])) {
        m_nrpnSendCache[channel] = static_cast<unsigned short>(parameter_number & 0xFFFF);
        slotSendMIDI(0xB0, 99, uchar((parameter_number >> 7) & 0x7F), channel);
        slotSendMIDI(0xB0, 98, uchar(parameter_number & 0x7F), channel);
    }
    slotSendMIDI(0xB0, 6, uchar((value >> 7) & 0x7F), channel);
    slotSendMIDI(0xB0, 38, uchar(value & 0x7F), channel);
}

void MidiDeviceManager::slotSendSysExBA(QByteArray thisSysexArray)
{
    slotSendSysEx(reinterpret_cast<uchar *>(thisSysexArray.data()), int(thisSysexArray.size()));
}

void MidiDeviceManager::slotSendSysEx(uchar *sysEx, int len)
{
    if (!sysEx || len <= 0) {
        deviceDebug() << logPrefix() << "slotSendSysEx: empty SysEx message ignored";
        return;
    }
    std::vector<uchar> message(sysEx, sysEx + len);
    m_ioGate = false;
    if (!m_outputOpen) {
        deviceDebug() << logPrefix() << "ERROR: midi_out is not open, aborting slotSendMIDI!";
        m_ioGate = true;
        return;
    }
    if (message.front() != sysExStart)
        message.insert(message.begin(), sysExStart);
    if (message.back() != sysExEnd)
        message.push_back(sysExEnd);
    queueBytes(message.data(), int(message.size()));
    m_ioGate = true;
}

void MidiDeviceManager::queueBytes(const uchar *data, int size)
{
    m_txBuffer.insert(m_txBuffer.end(), data, data + size);
}

void MidiDeviceManager::consumeOutput(std::size_t count)
{
    m_txHead += count;
    if (m_txHead >= m_txBuffer.size()) {
        m_txBuffer.clear();
        m_txHead = 0;
    } else if (m_txHead >= 4096 && m_txHead * 2 >= m_txBuffer.size()) {
        // Drop the sent front now and then, never on every chunk.
        m_txBuffer.erase(m_txBuffer.begin(), m_txBuffer.begin() + std::ptrdiff_t(m_txHead));
        m_txHead = 0;
    }
}

bool MidiDeviceManager::sendToPort(const uchar *data, std::size_t size, const char *errorFormat, std::size_t queued)
{
    // A port that is not open swallows the message without a word.
    if (!m_midiOut || !m_midiOut->isPortOpen())
        return true;
    QString error;
    if (m_midiOut->sendMessage(data, size, &error))
        return true;
    deviceDebug() << logPrefix() << QString::fromLatin1(errorFormat).arg(error).arg(queued);
    // Empty the queue first, so that the flush inside the output close finds nothing.
    m_txBuffer.clear();
    m_txHead = 0;
    slotCloseMidiIn(true);
    slotCloseMidiOut(true);
    if (m_ports)
        m_ports->slotRefreshPortMaps();
    return false;
}

void MidiDeviceManager::slotEmptyMIDIBuffer()
{
    const std::size_t pending = m_txBuffer.size() - m_txHead;
    if (pending == 0)
        return;
    if (pending > std::size_t(DeviceConstants::txOverflowBytes)) {
        deviceDebug() << logPrefix() << "ERROR: SYSEX TX BUFFER OVERFLOW, DISCARDING";
        m_txBuffer.clear();
        m_txHead = 0;
        return;
    }
    if (pending <= std::size_t(m_chunkSize) && !m_finalChunk) {
        splitAndSend();
        return;
    }
    if (m_chunkTimer.elapsed() < m_chunkInterval)
        return;
    m_chunkTimer.restart();

    const std::size_t length = m_finalChunk ? pending : std::size_t(m_chunkSize);
    const uchar *front = m_txBuffer.data() + m_txHead;
    std::vector<uchar> chunk(front, front + length);
    if (chunk.size() < std::size_t(DeviceConstants::shortFinalChunk) && chunk.back() == sysExEnd)
        chunk.insert(chunk.end() - 1, std::size_t(DeviceConstants::finalChunkPadding), uchar(0));
    if (!sendToPort(chunk.data(), chunk.size(), "MIDI SEND LARGE SYSEX ERR: %1 \n Size: %2", pending))
        return;
    consumeOutput(length);
    if (m_finalChunk) {
        m_finalChunk = false;
        m_txBuffer.clear();
        m_txHead = 0;
    } else {
        const std::size_t left = m_txBuffer.size() - m_txHead;
        m_finalChunk = left > 0 && left < std::size_t(m_chunkSize);
    }
}

// Sends a short queue as whole messages: one per status byte, SysEx from F0 to its end.
void MidiDeviceManager::splitAndSend()
{
    const std::vector<uchar> bytes(m_txBuffer.begin() + std::ptrdiff_t(m_txHead), m_txBuffer.end());
    const std::size_t queued = bytes.size();
    m_txBuffer.clear();
    m_txHead = 0;

    std::vector<uchar> packet;
    auto sendPacket = [&]() {
        const bool sent = sendToPort(packet.data(), packet.size(), "MIDI SEND PACKET ERR: %1 \n Size: %2", queued);
        packet.clear();
        return sent;
    };
    std::size_t i = 0;
    while (i < bytes.size()) {
        const uchar byte = bytes[i];
        if (byte == sysExStart) {
            if (!packet.empty() && !sendPacket())
                return;
            std::vector<uchar> sysEx{sysExStart};
            ++i;
            while (i < bytes.size()) {
                const uchar next = bytes[i];
                if (next == sysExEnd) {
                    ++i;
                    break;
                }
                if (next >= 0x80)
                    break;
                sysEx.push_back(next);
                ++i;
            }
            sysEx.push_back(sysExEnd);
            if (!sendToPort(sysEx.data(), sysEx.size(), "MIDI SEND SMALL SYSEX ERR: %1 \n Size: %2", queued))
                return;
            continue;
        }
        if (byte >= 0x80 && !packet.empty()) {
            if (!sendPacket())
                return;
            deviceDebug() << logPrefix() << "Clear Packet1";
        }
        packet.push_back(byte);
        if (i == bytes.size() - 1 && !sendPacket())
            return;
        ++i;
    }
}

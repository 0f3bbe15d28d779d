// The output queue of MidiDeviceManager: short messages, NRPNs and SysEx are appended to one
// byte queue that a 1 ms timer drains. A short queue leaves at once, a long one a chunk's worth of
// bytes per millisecond; every message leaves whole, as one send, but a long SysEx message towards
// the controller, which leaves in 48-byte pieces, one per millisecond.
#include "device/mididevicemanager.h"

#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"

#include <algorithm>
#include <limits>
#include <vector>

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
    if (canSendAtOnce()) {
        m_lastShortSendMs = m_clock->nowMs();
        sendToPort(message, std::size_t(size), "MIDI SEND PACKET ERR: %1 \n Size: %2", std::size_t(size));
        return;
    }
    queueBytes(message, size);
    if (pendingOutputBytes() > DeviceConstants::immediateFlushBytes)
        slotEmptyMIDIBuffer();
}

// A short message need not wait for the drain timer when nothing is queued, no chunked transfer
// is under way and nothing has left within the chunk interval: it cannot overtake queued bytes
// or crowd a transfer, and the rest of a burst finds that send too recent and queues behind it,
// so bursts keep the queue and its pacing.
bool MidiDeviceManager::canSendAtOnce() const
{
    return m_txHead == m_txBuffer.size() && m_sysExLeft == 0 && m_chunkTimer.elapsed() >= m_chunkInterval
        && m_clock->nowMs() - m_lastShortSendMs >= m_chunkInterval;
}

bool MidiDeviceManager::isOutputLive() const
{
    return m_outputOpen && (!m_midiOut || m_midiOut->connectionLive());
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
    queueSysEx(reinterpret_cast<const uchar *>(thisSysexArray.constData()), int(thisSysexArray.size()));
}

void MidiDeviceManager::slotSendSysEx(uchar *sysEx, int len)
{
    queueSysEx(sysEx, len);
}

// The bytes go into the queue before this returns, so the caller may free its buffer at once;
// F0 and F7 are added where the message lacks them.
void MidiDeviceManager::queueSysEx(const uchar *sysEx, int len)
{
    if (!sysEx || len <= 0) {
        deviceDebug() << logPrefix() << "slotSendSysEx: empty SysEx message ignored";
        return;
    }
    m_ioGate = false;
    if (!m_outputOpen) {
        deviceDebug() << logPrefix() << "ERROR: midi_out is not open, aborting slotSendMIDI!";
        m_ioGate = true;
        return;
    }
    if (sysEx[0] != sysExStart)
        m_txBuffer.push_back(sysExStart);
    queueBytes(sysEx, len);
    if (sysEx[len - 1] != sysExEnd)
        m_txBuffer.push_back(sysExEnd);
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

// `paced`: the queue spaced the message out from the one before (see pacesSysEx()), and the MIDI
// system is to keep that spacing on its way.
bool MidiDeviceManager::sendToPort(const uchar *data, std::size_t size, const char *errorFormat, std::size_t queued,
                                   bool paced)
{
    // A port that is not open swallows the message without a word.
    if (!m_midiOut || !m_midiOut->isPortOpen())
        return true;
    QString error;
    if (paced ? m_midiOut->sendPacedMessage(data, size, &error) : m_midiOut->sendMessage(data, size, &error))
        return true;
    deviceDebug() << logPrefix() << QString::fromLatin1(errorFormat).arg(error, QString::number(queued));
    // Empty the queue first, so that the flush inside the output close finds nothing.
    m_txBuffer.clear();
    m_txHead = 0;
    m_sysExLeft = 0;
    m_finalChunk = false;
    slotCloseMidiIn(true);
    slotCloseMidiOut(true);
    if (m_ports)
        m_ports->slotRefreshPortMaps();
    return false;
}

// Whether a SysEx message longer than a chunk leaves in pieces at the chunk interval, as the
// controller takes it, or whole, as a computer's MIDI system carries every message. What the queue
// spaces out towards the controller (the pieces, and a long queue's messages) keeps its spacing on
// its way (MidiOutPort::sendPacedMessage): a MIDI system that hands over a whole period's events at
// once would bunch them up again. Every other message leaves as early as it can.
bool MidiDeviceManager::pacesSysEx() const
{
    return m_pid != 0;
}

// The bytes of the message that begins at `from`: a status byte and its data bytes, a SysEx
// message up to its F7 or to the status byte that cuts it short (`closed` tells which), or data
// bytes without a status byte before them.
std::size_t MidiDeviceManager::messageLength(std::size_t from, bool *closed) const
{
    const uchar *bytes = m_txBuffer.data();
    const std::size_t end = m_txBuffer.size();
    std::size_t i = from;
    *closed = true;
    if (bytes[i] == sysExStart) {
        ++i;
        while (i < end && bytes[i] < 0x80)
            ++i;
        if (i < end && bytes[i] == sysExEnd)
            return i + 1 - from;
        *closed = false;
        return i - from;
    }
    if (bytes[i] >= 0x80)
        ++i;
    while (i < end && bytes[i] < 0x80)
        ++i;
    return i - from;
}

bool MidiDeviceManager::finishOutput(int deadlineMs)
{
    return finishOutputs({this}, deadlineMs);
}

const char *MidiDeviceManager::outputUnfinished(qint64 deadlineMs) const
{
    // Only a port that carries the bytes is worth the wait: one closed or not connected under
    // the queue would take every piece at the queue's pace and deliver none.
    if (!m_outputOpen || !m_midiOut || !m_midiOut->isPortOpen())
        return "the output is closed";
    if (!isOutputLive())
        return "the output is not connected";
    if (m_clock->nowMs() >= deadlineMs)
        return "no time is left";
    return nullptr;
}

void MidiDeviceManager::abandonOutput(const char *why)
{
    const int left = pendingOutputBytes();
    // A SysEx message cut short after some of its pieces left is ended with its F7: whatever the
    // receiver gets next is then not read as more of it. Nothing else leaves after the drain gave
    // up, so the bytes told are the bytes lost.
    const bool endCut = m_sysExLeft > 0 && m_outputOpen && isOutputLive();
    m_txBuffer.clear();
    m_txHead = 0;
    m_sysExLeft = 0;
    m_finalChunk = false;
    if (endCut) {
        static const uchar end = sysExEnd;
        sendToPort(&end, 1, "MIDI SEND LARGE SYSEX ERR: %1 \n Size: %2", 1, true);
    }
    qCWarning(lcDevice).noquote().nospace()
        << logPrefix() << "output not finished before the close (" << why << "): " << left
        << " bytes not sent" << (endCut ? ", the SysEx message under way ended with F7" : "");
}

bool MidiDeviceManager::finishOutputs(const QList<MidiDeviceManager *> &managers, int deadlineMs)
{
    struct Draining
    {
        MidiDeviceManager *manager;
        qint64 deadlineMs; // on the manager's own clock
    };
    std::vector<Draining> draining;
    for (MidiDeviceManager *manager : managers) {
        const bool listed =
            std::any_of(draining.cbegin(), draining.cend(),
                        [manager](const Draining &d) { return d.manager == manager; });
        if (manager && !listed && manager->pendingOutputBytes() > 0)
            draining.push_back({manager, manager->m_clock->nowMs() + deadlineMs});
    }
    bool whole = true;
    while (!draining.empty()) {
        for (auto it = draining.begin(); it != draining.end();) {
            MidiDeviceManager *manager = it->manager;
            if (manager->pendingOutputBytes() == 0) {
                it = draining.erase(it);
            } else if (const char *unfinished = manager->outputUnfinished(it->deadlineMs)) {
                manager->abandonOutput(unfinished);
                whole = false;
                it = draining.erase(it);
            } else {
                ++it;
            }
        }
        if (draining.empty())
            break;
        // The drain timer's pace: a chunk interval between two pieces of each output; the
        // outputs leave side by side, so the whole end waits for the longest queue alone.
        qint64 wait = std::numeric_limits<qint64>::max();
        for (const Draining &d : draining)
            wait = std::min(wait,
                            qint64(d.manager->m_chunkInterval) - d.manager->m_chunkTimer.elapsed());
        if (wait > 0)
            draining.front().manager->m_clock->sleepMs(int(wait));
        for (auto it = draining.begin(); it != draining.end();) {
            MidiDeviceManager *manager = it->manager;
            manager->slotEmptyMIDIBuffer();
            if (manager->m_outputOpen) {
                ++it;
                continue;
            }
            // A send failed: the queue was emptied and the ports closed.
            qCWarning(lcDevice).noquote().nospace()
                << manager->logPrefix()
                << "output not finished before the close: a send failed, the rest was dropped";
            whole = false;
            it = draining.erase(it);
        }
    }
    return whole;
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
        m_sysExLeft = 0;
        m_finalChunk = false;
        return;
    }
    if (pending <= std::size_t(m_chunkSize) && m_sysExLeft == 0) {
        splitAndSend();
        return;
    }
    if (m_chunkTimer.elapsed() < m_chunkInterval)
        return;
    m_chunkTimer.restart();
    if (m_sysExLeft > 0) {
        sendSysExPiece();
        return;
    }
    // A long queue leaves at the chunk interval, a chunk's worth of whole messages at a time:
    // each message is one send, so that the MIDI system carries it as one event and no message
    // ever shares an event with another.
    std::size_t sent = 0;
    while (m_txHead < m_txBuffer.size() && sent < std::size_t(m_chunkSize)) {
        bool closed = true;
        const std::size_t length = messageLength(m_txHead, &closed);
        const bool sysEx = m_txBuffer[m_txHead] == sysExStart;
        if (sysEx && pacesSysEx() && length > std::size_t(m_chunkSize)) {
            if (sent > 0)
                return;
            m_sysExLeft = length;
            m_sysExClosed = closed;
            sendSysExPiece();
            return;
        }
        const uchar *message = m_txBuffer.data() + m_txHead;
        std::size_t messageSize = length;
        if (sysEx && !closed) {
            m_txScratch.assign(message, message + length);
            m_txScratch.push_back(sysExEnd);
            message = m_txScratch.data();
            messageSize = m_txScratch.size();
        }
        const char *errorFormat =
            sysEx ? "MIDI SEND SMALL SYSEX ERR: %1 \n Size: %2" : "MIDI SEND PACKET ERR: %1 \n Size: %2";
        if (!sendToPort(message, messageSize, errorFormat, m_txBuffer.size() - m_txHead, pacesSysEx()))
            return;
        consumeOutput(length);
        sent += length;
    }
}

// One piece of a SysEx message that leaves in pieces: a chunk of it, or the rest. The last piece
// gets the F7 a message cut short lacks; a last piece of under 6 bytes that ends in F7 and empties
// the queue gets ten zero bytes before that F7, as the controller has always received the end of
// a transfer.
void MidiDeviceManager::sendSysExPiece()
{
    const std::size_t length = std::min(m_sysExLeft, std::size_t(m_chunkSize));
    const bool last = length == m_sysExLeft;
    const bool endsQueue = m_txHead + length == m_txBuffer.size();
    const uchar *piece = m_txBuffer.data() + m_txHead;
    std::size_t pieceLength = length;
    if (last && !m_sysExClosed) {
        m_txScratch.assign(piece, piece + length);
        m_txScratch.push_back(sysExEnd);
        piece = m_txScratch.data();
        pieceLength = m_txScratch.size();
    }
    if (last && endsQueue && pieceLength < std::size_t(DeviceConstants::shortFinalChunk)
        && piece[pieceLength - 1] == sysExEnd) {
        std::vector<uchar> padded(piece, piece + pieceLength - 1);
        padded.insert(padded.end(), std::size_t(DeviceConstants::finalChunkPadding), uchar(0));
        padded.push_back(sysExEnd);
        m_txScratch.swap(padded);
        piece = m_txScratch.data();
        pieceLength = m_txScratch.size();
    }
    if (!sendToPort(piece, pieceLength, "MIDI SEND LARGE SYSEX ERR: %1 \n Size: %2", m_txBuffer.size() - m_txHead,
                    true))
        return;
    consumeOutput(length);
    m_sysExLeft -= length;
    m_finalChunk = m_sysExLeft > 0 && m_sysExLeft <= std::size_t(m_chunkSize);
}

// Sends a short queue as whole messages: one per status byte, SysEx from F0 to its end. Each
// message leaves straight from the queue; only a SysEx message cut short by another status byte
// or by the end of the queue is copied, to close it with F7. A failed send has emptied the queue
// already.
void MidiDeviceManager::splitAndSend()
{
    const uchar *bytes = m_txBuffer.data() + m_txHead;
    const std::size_t queued = m_txBuffer.size() - m_txHead;
    m_lastShortSendMs = m_clock->nowMs();

    std::size_t packet = 0; // the pending packet is bytes[packet, i)
    auto sendPacket = [&](std::size_t end) {
        return sendToPort(bytes + packet, end - packet, "MIDI SEND PACKET ERR: %1 \n Size: %2", queued);
    };
    std::size_t i = 0;
    while (i < queued) {
        const uchar byte = bytes[i];
        if (byte == sysExStart) {
            if (i > packet && !sendPacket(i))
                return;
            const std::size_t start = i++;
            while (i < queued && bytes[i] < 0x80)
                ++i;
            const uchar *sysEx = bytes + start;
            std::size_t sysExLength = i - start;
            if (i < queued && bytes[i] == sysExEnd) {
                ++i;
                ++sysExLength;
            } else {
                m_txScratch.assign(sysEx, sysEx + sysExLength);
                m_txScratch.push_back(sysExEnd);
                sysEx = m_txScratch.data();
                sysExLength = m_txScratch.size();
            }
            if (!sendToPort(sysEx, sysExLength, "MIDI SEND SMALL SYSEX ERR: %1 \n Size: %2", queued))
                return;
            packet = i;
            continue;
        }
        if (byte >= 0x80 && i > packet) {
            if (!sendPacket(i))
                return;
            deviceDebug() << logPrefix() << "Clear Packet1";
            packet = i;
        }
        ++i;
        if (i == queued && !sendPacket(i))
            return;
    }
    m_txBuffer.clear();
    m_txHead = 0;
}

// The input side of MidiDeviceManager: the MIDI library's callback and the parser. The callback
// runs on the library's thread: it copies each message into the manager's inbox, which the GUI
// thread empties, parsing short messages and recognising SysEx there, a few milliseconds at a
// time, so that input however fast never keeps the window's own events waiting. What does not
// fit into the inbox is dropped.
#include "device/mididevicemanager.h"

#include "device/deviceconstants.h"
#include "device/devicelog.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

namespace {

// When input last arrived, when its loss was last reported and how long the GUI thread has
// spent on it are real time, read on the MIDI library's thread too: the system clock, whatever
// clock the manager's windows read.
qint64 steadyMs()
{
    return Clock::system()->nowMs();
}

} // namespace

void MidiDeviceManager::midiInCallback(double, std::vector<unsigned char> *message, void *user)
{
    auto *self = static_cast<MidiDeviceManager *>(user);
    if (!self || !message || message->empty())
        return;
    self->m_lastInputMs.store(steadyMs(), std::memory_order_relaxed);
    if (!self->m_ioGate) {
        deviceDebug() << self->m_managerName << ": " << "ioGate stopped midiInCallback - message size:"
                      << message->size();
        return;
    }
    // What the library hands over is taken apart into its events and its SysEx messages put
    // together (RtMidi's ALSA input joins the event that cuts a SysEx message short onto what it
    // held of it, and hands the rest over without F0): no tail or data without a status byte
    // reaches the parser, which would read it as running status.
    self->m_inputAssembler.feedMessage(message->data(), message->size(), [self, message](const SysExAssembler::Result &result) {
        if (result.overflowed)
            qCWarning(lcDevice).noquote().nospace()
                << self->m_managerName << ": a SysEx message of over " << DeviceConstants::maxHeldSysExBytes
                << " bytes without end is dropped";
        if (result.strayDropped)
            self->reportStrayInput();
        if (result.size > 0)
            self->takeFromLibrary(result.data, result.size, message);
    });
}

void MidiDeviceManager::reportTooLong(std::size_t size) const
{
    deviceDebug() << m_managerName << ": " << "ERROR- MIDI Message greater than 999 bytes (" << size
                  << " bytes) - write some more code to handle this!!";
}

void MidiDeviceManager::reportStrayInput()
{
    const unsigned total = m_strayInput.fetch_add(1, std::memory_order_relaxed) + 1;
    const qint64 now = steadyMs();
    qint64 last = m_strayReportedMs.load(std::memory_order_relaxed);
    if (now - last < DeviceConstants::droppedInputReportMs
        || !m_strayReportedMs.compare_exchange_strong(last, now, std::memory_order_relaxed))
        return;
    deviceDebug() << m_managerName << ": a SysEx tail or data without a message dropped (" << total
                  << " so far)";
}

void MidiDeviceManager::takeFromLibrary(const uchar *data, std::size_t size, std::vector<unsigned char> *message)
{
    // The bound holds for each message as it is taken: a library message may carry an event
    // behind a long piece of SysEx, and pieces put together may come to more.
    if (size >= std::size_t(DeviceConstants::maxInputMessage)) {
        reportTooLong(size);
        return;
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // The library's vector is valid during the callback alone: a message that goes on to the
    // application shows it to signalRxSysEx here (one put together from pieces, a vector of its
    // own, as valid).
    if (data[0] == 0xF0 && sysExKind(bytes) == SysExKind::Other) {
        if (data == message->data() && size == message->size()) {
            emit signalRxSysEx(message);
        } else {
            std::vector<unsigned char> whole(data, data + size);
            emit signalRxSysEx(&whole);
        }
    }
    // Where a test hands the callback a message on the manager's own thread, it is taken at once.
    if (QThread::currentThread() == thread())
        takeInput(bytes);
    else
        queueInput(bytes);
}

void MidiDeviceManager::queueInput(const QByteArray &bytes)
{
    bool post = false;
    unsigned dropped = 0;
    {
        QMutexLocker lock(&m_inboxMutex);
        if (m_inbox.size() >= DeviceConstants::maxQueuedInput) {
            ++m_inputDropped;
            const qint64 now = steadyMs();
            if (now - m_droppedReportedMs >= DeviceConstants::droppedInputReportMs) {
                dropped = m_inputDropped;
                m_inputDropped = 0;
                m_droppedReportedMs = now;
            }
        } else {
            m_inbox.push_back(bytes);
            post = !m_drainPosted;
            m_drainPosted = true;
        }
    }
    // Logging can block: the library's thread writes the line with the inbox open again.
    if (dropped != 0)
        reportDroppedInput(dropped);
    if (post)
        QMetaObject::invokeMethod(
            this, [this] { drainInput(); }, Qt::QueuedConnection);
}

void MidiDeviceManager::reportDroppedInput(unsigned count) const
{
    qCWarning(lcDevice).noquote().nospace()
        << m_managerName << ": input arrives faster than the window takes it: " << count
        << " messages dropped";
}

void MidiDeviceManager::drainInput()
{
    const qint64 drainStartMs = steadyMs();
    for (;;) {
        if (m_inputAt == m_inputTaken.size()) {
            m_inputTaken.clear();
            m_inputAt = 0;
            unsigned dropped = 0;
            {
                QMutexLocker lock(&m_inboxMutex);
                if (m_inbox.empty()) {
                    m_drainPosted = false;
                    // Drops the once-a-second report held back are told once the burst is
                    // over, so that no count waits for a burst that may never come.
                    dropped = m_inputDropped;
                    m_inputDropped = 0;
                    if (dropped != 0)
                        m_droppedReportedMs = steadyMs();
                } else {
                    m_inputTaken.swap(m_inbox);
                }
            }
            if (m_inputTaken.empty()) {
                if (dropped != 0)
                    reportDroppedInput(dropped);
                return;
            }
        }
        while (m_inputAt < m_inputTaken.size()) {
            takeInput(m_inputTaken[m_inputAt++]);
            // The rest waits a moment, so that the window's own events have the GUI thread
            // for at least as long as input had it.
            if (steadyMs() - drainStartMs >= DeviceConstants::inputDrainBudgetMs) {
                Clock::system()->singleShot(DeviceConstants::inputDrainBudgetMs, this,
                                            [this] { drainInput(); });
                return;
            }
        }
    }
}

bool MidiDeviceManager::inputQuietFor(int ms) const
{
    return !inputPending() && inputHandedOverFor(ms);
}

bool MidiDeviceManager::inputHandedOverFor(int ms) const
{
    return steadyMs() - m_lastInputMs.load(std::memory_order_relaxed) >= ms;
}

bool MidiDeviceManager::inputPending() const
{
    if (m_inputAt < m_inputTaken.size())
        return true;
    QMutexLocker lock(&m_inboxMutex);
    return !m_inbox.empty();
}

void MidiDeviceManager::takeInput(const QByteArray &bytes)
{
    if (uchar(bytes.front()) == 0xF0)
        slotProcessSysEx(bytes, nullptr);
    else
        slotParsePacket(bytes);
}

void MidiDeviceManager::slotParsePacket(QByteArray packetArray)
{
    if (packetArray.isEmpty())
        return;
    const auto byteAt = [&](int i) { return i < packetArray.size() ? uchar(packetArray.at(i)) : uchar(0); };
    const uchar first = byteAt(0);
    uchar type = 0;
    uchar channel = 0;
    uchar d1 = 0;
    uchar d2 = 0;
    if (first & 0x80) {
        type = first & 0xF0;
        channel = first & 0x0F;
        m_runningStatus = static_cast<unsigned short>((type << 8) | channel);
        d1 = byteAt(1);
        d2 = byteAt(2);
    } else {
        trafficDebug() << logPrefix() << "running status!";
        const unsigned short running = m_runningStatus;
        type = uchar(running >> 8);
        channel = uchar(running & 0x0F);
        d1 = first;
        d2 = byteAt(1);
    }

    emit signalRxMidi_raw(type, d1, d2, channel);
    switch (type) {
    case 0x80:
        emit signalRxMidi_noteOff(channel, d1, d2);
        return;
    case 0x90:
        emit signalRxMidi_noteOn(channel, d1, d2);
        return;
    case 0xA0:
        emit signalRxMidi_polyAT(channel, d1, d2);
        return;
    case 0xB0:
        emit signalRxMidi_controlChange(channel, d1, d2);
        handleDataEntry(channel, d1, d2);
        return;
    case 0xC0:
        emit signalRxMidi_progChange(channel, d1);
        return;
    case 0xD0:
        emit signalRxMidi_aftertouch(channel, d1);
        return;
    case 0xE0:
        emit signalRxMidi_pitchBend(channel, (int(d2) << 7) | d1);
        return;
    default:
        break;
    }
    switch (type | channel) {
    case 0xF1:
        emit signalRxMidi_MTC(d1, d2);
        break;
    case 0xF2:
        emit signalRxMidi_SongPosition(d1, d2);
        break;
    case 0xF3:
        emit signalRxMidi_SongSelect(d1);
        break;
    case 0xF6:
        emit signalRxMidi_TuneReq();
        break;
    case 0xF8:
        emit signalRxMidi_Clock();
        break;
    case 0xFA:
        emit signalRxMidi_Start();
        break;
    case 0xFB:
        emit signalRxMidi_Continue();
        break;
    case 0xFC:
        emit signalRxMidi_Stop();
        break;
    case 0xFE:
        emit signalRxMidi_ActSense();
        break;
    case 0xFF:
        emit signalRxMidi_SysReset();
        break;
    default:
        break;
    }
}

// RPN and NRPN data entry assembled from control changes (channel `c`).
void MidiDeviceManager::handleDataEntry(uchar c, uchar cc, uchar value)
{
    enum Emit { None, Rpn, Nrpn } what = None;
    int number = 0;
    int data = 0;
    {
        QMutexLocker lock(&m_inputMutex);
        RpnState &s = m_rpn;
        const bool rpn = s.mode == 1;
        const bool nrpn = s.mode == 2;
        // MSB * 128 + LSB, unmasked: an unset byte (0xFF) counts as 255.
        auto compose = [&]() {
            if (rpn) {
                number = (int(s.rpnMsb[c]) << 7) + int(s.rpnLsb[c]);
                data = (int(s.rpnDataMsb[c]) << 7) + int(s.rpnDataLsb[c]);
                what = Rpn;
            } else {
                number = (int(s.nrpnMsb[c]) << 7) + int(s.nrpnLsb[c]);
                data = (int(s.nrpnDataMsb[c]) << 7) + int(s.nrpnDataLsb[c]);
                what = Nrpn;
            }
        };
        uchar *dataLsb = rpn ? &s.rpnDataLsb[c] : &s.nrpnDataLsb[c];
        switch (cc) {
        case 101:
            s.rpnMsb[c] = value;
            s.mode = 1;
            break;
        case 100:
            s.rpnLsb[c] = value;
            s.mode = 1;
            break;
        case 99:
            s.nrpnMsb[c] = value;
            s.mode = 2;
            break;
        case 98:
            s.nrpnLsb[c] = value;
            s.mode = 2;
            break;
        case 6:
            if (rpn)
                s.rpnDataMsb[c] = value;
            else if (nrpn)
                s.nrpnDataMsb[c] = value;
            break;
        case 38:
            if (rpn || nrpn) {
                *dataLsb = value;
                compose();
            }
            break;
        case 96:
            if ((rpn || nrpn) && *dataLsb != 255) {
                ++*dataLsb;
                compose();
            }
            break;
        case 97:
            if ((rpn || nrpn) && *dataLsb != 0) {
                --*dataLsb;
                compose();
            }
            break;
        default:
            break;
        }
    }
    if (what == Rpn)
        emit signalRxMidi_RPN(c, number, data);
    else if (what == Nrpn)
        emit signalRxMidi_NRPN(c, number, data);
}

void MidiDeviceManager::slotInitNRPN()
{
    {
        QMutexLocker lock(&m_inputMutex);
        m_rpn.rpnMsb.fill(0xFF);
        m_rpn.rpnLsb.fill(0xFF);
        m_rpn.nrpnMsb.fill(0xFF);
        m_rpn.nrpnLsb.fill(0xFF);
        m_rpn.rpnDataMsb.fill(0);
        m_rpn.rpnDataLsb.fill(0);
        m_rpn.nrpnDataMsb.fill(0);
        m_rpn.nrpnDataLsb.fill(0);
    }
    m_nrpnSendCache.fill(DeviceConstants::nrpnNone);
}

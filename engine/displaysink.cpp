#include "engine/displaysink.h"

#include "foundation/clock.h"
#include "engine/enginelog.h"
#include "engine/engineoutputconstants.h"

namespace {

// Stands for "nothing sent yet": no real message has these bytes, so the first list always passes.
QList<MIDIPacket> placeholders(int count)
{
    return QList<MIDIPacket>(count, MIDIPacket::make(0xFF, 0xFF, 0xFF));
}

bool isLedMessage(const MIDIPacket &packet, int controller)
{
    return packet.status() == EngineOutput::controlChange && packet.d1() == controller;
}

// The three messages of one LED command start at packets[i], in their order.
bool ledCommandAt(const QList<MIDIPacket> &packets, qsizetype i)
{
    using namespace EngineOutput;
    return i + 2 < packets.size() && isLedMessage(packets.at(i), ledNumberController)
        && isLedMessage(packets.at(i + 1), ledColourController) && isLedMessage(packets.at(i + 2), ledModeController);
}

} // namespace

DisplaySink::DisplaySink(QObject *parent)
    : QObject(parent),
      m_lastLedList(placeholders(3)),
      m_lastAlphaList(placeholders(EngineOutput::displayWidth))
{
    registerMidiPacketMetaTypes();
    Clock *clock = Clock::current();
    m_alphaPoll = clock->createTimer([this] { slotPollAlphaList(); });
    m_drain = clock->createTimer([this] { slotDrainDisplayFIFO(); });
    m_alphaPoll->start(EngineOutput::sinkAlphaPollIntervalMs);
    // The drain runs only while something waits: an idle sink wakes nobody.
}

DisplaySink::~DisplaySink() = default;

bool DisplaySink::isAlphaPollActive() const
{
    return m_alphaPoll->isActive();
}

bool DisplaySink::isDrainActive() const
{
    return m_drain->isActive();
}

QList<MIDIPacket> DisplaySink::pendingMessages() const
{
    using namespace EngineOutput;
    QList<MIDIPacket> out;
    out.reserve(m_queuedMessages);
    for (const Entry &entry : m_outputQueue) {
        if (entry.ledCommand) {
            out << MIDIPacket::make(controlChange, ledNumberController, entry.bytes[0])
                << MIDIPacket::make(controlChange, ledColourController, entry.bytes[1])
                << MIDIPacket::make(controlChange, ledModeController, entry.bytes[2]);
        } else {
            out << MIDIPacket::make(entry.bytes[0], entry.bytes[1], entry.bytes[2]);
        }
    }
    return out;
}

void DisplaySink::slotAddLEDPacket(const QString &, const QList<MIDIPacket> &packetList)
{
    if (sameMessages(packetList, m_lastLedList))
        return;
    enqueue(packetList);
    m_lastLedList = packetList;
}

void DisplaySink::enqueue(const QList<MIDIPacket> &packets)
{
    for (qsizetype i = 0; i < packets.size();) {
        if (ledCommandAt(packets, i)) {
            enqueueLedCommand(packets.at(i).d2(), packets.at(i + 1).d2(), packets.at(i + 2).d2());
            i += 3;
        } else {
            const MIDIPacket &p = packets.at(i);
            m_outputQueue.push_back(Entry{false, {p.status(), p.d1(), p.d2()}});
            ++m_queuedMessages;
            ++i;
        }
    }
    if (!m_outputQueue.empty() && !m_drain->isActive())
        m_drain->start(EngineOutput::sinkDrainIntervalMs);
}

void DisplaySink::enqueueLedCommand(uchar led, uchar colour, uchar mode)
{
    // A command still waiting for the same LED and colour takes the newer mode where it stands,
    // so a fast stream cannot pile up stale states and each LED still reaches its latest state.
    // Nothing moves past a message that is not a whole LED command: the newer mode stays after it.
    for (auto it = m_outputQueue.rbegin(); it != m_outputQueue.rend() && it->ledCommand; ++it) {
        if (it->bytes[0] == led && it->bytes[1] == colour) {
            it->bytes[2] = mode;
            return;
        }
    }
    m_outputQueue.push_back(Entry{true, {led, colour, mode}});
    m_queuedMessages += 3;
}

void DisplaySink::slotAddAlphaPacket(const QString &, const QList<MIDIPacket> &packetList)
{
    qCDebug(lcEngine) << "add alpha packet: " << m_lastAlphaList.size() << packetList.size();
    // A longer list differs; a shorter one equal to the start of the last one does not.
    bool differs = packetList.size() > m_lastAlphaList.size();
    for (qsizetype i = 0; !differs && i < packetList.size(); ++i)
        differs = !packetList.at(i).sameMessage(m_lastAlphaList.at(i));
    if (!differs)
        return;
    m_alphaBuffer = packetList;
    if (!m_alphaPoll->isActive())
        m_alphaPoll->start(EngineOutput::sinkAlphaPollIntervalMs);
    m_lastAlphaList = packetList;
}

void DisplaySink::slotPollAlphaList()
{
    // Only the newest alpha list waiting at a tick is sent.
    if (m_alphaBuffer.isEmpty()) {
        m_alphaPoll->stop();
        return;
    }
    enqueue(m_alphaBuffer);
    m_alphaBuffer.clear();
}

void DisplaySink::slotDrainDisplayFIFO()
{
    // Whole entries only: an LED command's three messages never straddle two ticks. Each entry
    // leaves the queue before it is sent, so a receiver may queue more meanwhile.
    using namespace EngineOutput;
    int budget = sinkDrainBytesPerTick;
    while (!m_outputQueue.empty()) {
        const Entry entry = m_outputQueue.front();
        const int bytes = entry.messageCount() * sinkBytesPerMessage;
        if (bytes > budget)
            return;
        budget -= bytes;
        m_outputQueue.pop_front();
        m_queuedMessages -= entry.messageCount();
        sendEntry(entry);
    }
    m_drain->stop();
}

void DisplaySink::sendEntry(const Entry &entry)
{
    using namespace EngineOutput;
    if (!entry.ledCommand) {
        emit signalSendPacket(entry.bytes[0], entry.bytes[1], entry.bytes[2]);
        return;
    }
    emit signalSendPacket(controlChange, ledNumberController, entry.bytes[0]);
    emit signalSendPacket(controlChange, ledColourController, entry.bytes[1]);
    emit signalSendPacket(controlChange, ledModeController, entry.bytes[2]);
}

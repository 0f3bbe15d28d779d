#include "engine/displaysink.h"

#include "engine/engineclock.h"
#include "engine/enginelog.h"
#include "engine/engineoutputconstants.h"

namespace {

// Stands for "nothing sent yet": no real message has these bytes, so the first list always passes.
QList<MIDIPacket> placeholders(int count)
{
    return QList<MIDIPacket>(count, MIDIPacket::make(0xFF, 0xFF, 0xFF));
}

} // namespace

DisplaySink::DisplaySink(QObject *parent)
    : QObject(parent),
      m_lastLedList(placeholders(3)),
      m_lastAlphaList(placeholders(EngineOutput::displayWidth))
{
    registerMidiPacketMetaTypes();
    EngineClock *clock = EngineClock::current();
    m_alphaPoll = clock->createTimer([this] { slotPollAlphaList(); });
    m_drain = clock->createTimer([this] { slotDrainDisplayFIFO(); });
    m_alphaPoll->start(EngineOutput::sinkAlphaPollIntervalMs);
    m_drain->start(EngineOutput::sinkDrainIntervalMs);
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

void DisplaySink::slotAddLEDPacket(const QString &, const QList<MIDIPacket> &packetList)
{
    if (sameMessages(packetList, m_lastLedList))
        return;
    m_outputQueue.insert(m_outputQueue.end(), packetList.cbegin(), packetList.cend());
    m_lastLedList = packetList;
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
    m_outputQueue.insert(m_outputQueue.end(), m_alphaBuffer.cbegin(), m_alphaBuffer.cend());
    m_alphaBuffer.clear();
}

void DisplaySink::slotDrainDisplayFIFO()
{
    if (m_outputQueue.empty())
        return;
    const MIDIPacket packet = m_outputQueue.front();
    m_outputQueue.pop_front();
    emit signalSendPacket(packet.status(), packet.d1(), packet.d2());
}

#pragma once

#include "engine/midipacket.h"

#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>

class EngineTimer;

// The one output queue for LED commands to the controller: drops a list equal to the last one
// and sends the rest one message per millisecond.
class DisplaySink : public QObject
{
    Q_OBJECT
public:
    explicit DisplaySink(QObject *parent = nullptr);
    ~DisplaySink() override;

    int queuedCount() const { return int(m_outputQueue.size()); }
    bool isAlphaPollActive() const;
    bool isDrainActive() const;

signals:
    void signalSendPacket(uchar status, uchar d1, uchar d2);

public slots:
    // The port is ignored: everything goes to the controller.
    void slotAddLEDPacket(const QString &port, const QList<MIDIPacket> &packetList);
    void slotAddAlphaPacket(const QString &port, const QList<MIDIPacket> &packetList);
    void slotPollAlphaList();
    void slotDrainDisplayFIFO();

private:
    QList<MIDIPacket> m_lastLedList;
    QList<MIDIPacket> m_lastAlphaList;
    QList<MIDIPacket> m_alphaBuffer;
    std::deque<MIDIPacket> m_outputQueue;
    std::unique_ptr<EngineTimer> m_alphaPoll;
    std::unique_ptr<EngineTimer> m_drain;
};

#pragma once

#include "engine/midipacket.h"

#include <QList>
#include <QObject>
#include <QString>

#include <deque>
#include <memory>

class ClockTimer;

// The one output queue for LED commands to the controller: drops a list equal to the last one,
// keeps only the newest pending command of each LED and colour, and sends whole commands, as
// many as the controller's link takes per millisecond. The drain runs only while commands wait.
class DisplaySink : public QObject
{
    Q_OBJECT
public:
    explicit DisplaySink(QObject *parent = nullptr);
    ~DisplaySink() override;

    // Messages waiting to be sent.
    int queuedCount() const { return m_queuedMessages; }
    // The messages waiting, in the order the drain sends them.
    QList<MIDIPacket> pendingMessages() const;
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
    // One waiting entry: a whole LED command (LED number, colour, mode), whose three messages
    // leave together, or a single other message.
    struct Entry
    {
        bool ledCommand;
        uchar bytes[3];   // LED number, colour, mode; or status and data bytes of the message
        int messageCount() const { return ledCommand ? 3 : 1; }
    };

    void enqueue(const QList<MIDIPacket> &packets);
    void enqueueLedCommand(uchar led, uchar colour, uchar mode);
    void sendEntry(const Entry &entry);

    QList<MIDIPacket> m_lastLedList;
    QList<MIDIPacket> m_lastAlphaList;
    QList<MIDIPacket> m_alphaBuffer;
    std::deque<Entry> m_outputQueue;
    int m_queuedMessages = 0;
    std::unique_ptr<ClockTimer> m_alphaPoll;
    std::unique_ptr<ClockTimer> m_drain;
};

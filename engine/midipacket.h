#pragma once

#include <QList>
#include <QMetaType>
#include <QtGlobal>

// One outgoing short MIDI message, as the display, LED and state-recall managers carry it in lists.
// Packets are compared and sent by their first three data bytes only.
struct MIDIPacket
{
    qint32 reserved0 = 0;
    qint32 length = 0;     // valid bytes in data; every packet the engine builds has 3
    qint32 reserved1 = 0;
    uchar data[256] = {};  // status, first data byte, second data byte; the rest unused
    qint32 reserved2 = 0;

    static MIDIPacket make(uchar status, uchar d1, uchar d2);
    uchar status() const { return data[0]; }
    uchar d1() const { return data[1]; }
    uchar d2() const { return data[2]; }
    bool sameMessage(const MIDIPacket &other) const;
};

// True when both lists hold the same messages in the same order.
bool sameMessages(const QList<MIDIPacket> &a, const QList<MIDIPacket> &b);

// Registers MIDIPacket and QList<MIDIPacket> for queued connections; safe to call repeatedly.
void registerMidiPacketMetaTypes();

Q_DECLARE_METATYPE(MIDIPacket)

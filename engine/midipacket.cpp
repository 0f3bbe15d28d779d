/*
 * Builds and compares three-byte MIDI messages and registers their types with Qt.
 */
#include "engine/midipacket.h"

#include <type_traits>

static_assert(std::is_trivially_copyable_v<MIDIPacket>, "MIDIPacket travels by value in lists");

MIDIPacket MIDIPacket::make(uchar status, uchar d1, uchar d2)
{
    MIDIPacket packet;
    packet.length = 3;
    packet.data[0] = status;
    packet.data[1] = d1;
    packet.data[2] = d2;
    return packet;
}

bool MIDIPacket::sameMessage(const MIDIPacket &other) const
{
    // length is left out, so packets that differ only there count as equal.
    return data[0] == other.data[0] && data[1] == other.data[1] && data[2] == other.data[2];
}

bool sameMessages(const QList<MIDIPacket> &a, const QList<MIDIPacket> &b)
{
    // Equal sizes keep b.at(i) in range below; two empty lists are the same.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!a.at(i).sameMessage(b.at(i)))
            return false;
    }
    return true;
}

void registerMidiPacketMetaTypes()
{
    qRegisterMetaType<MIDIPacket>("MIDIPacket");
    qRegisterMetaType<QList<MIDIPacket>>("QList<MIDIPacket>");
}

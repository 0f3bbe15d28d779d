/*
 * Passes on a control change of at least three valid bytes as controller number and value; null
 * and other packets are ignored.
 */
#include "engine/midiparse.h"

#include "engine/engineoutputconstants.h"
#include "engine/midipacket.h"

MidiParse::MidiParse(QWidget *parent)
    : QWidget(parent)
{
}

void MidiParse::slotParsePacket(const MIDIPacket *packet)
{
    if (!packet || packet->length < 3 || packet->status() != EngineOutput::controlChange)
        return;
    emit signalUpdateSensor(packet->d1(), packet->d2());
}

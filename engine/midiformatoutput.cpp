#include "engine/midiformatoutput.h"

#include "engine/enginelog.h"

namespace {

constexpr uchar noteOff = 0x80;
constexpr uchar noteOn = 0x90;
constexpr uchar polyAftertouch = 0xA0;
constexpr uchar controlChange = 0xB0;
constexpr uchar programChange = 0xC0;
constexpr uchar channelAftertouch = 0xD0;
constexpr uchar pitchBend = 0xE0;
constexpr int bankSelectMsb = 0;
constexpr int bankSelectLsb = 32;

struct MmcFunction
{
    const char *name;
    uchar command;
};

// "Pause" is 08, the number the device image's MMC list gives it too.
constexpr MmcFunction mmcFunctions[] = {
    {"Stop", 0x01}, {"Play", 0x02}, {"Deferred Play", 0x03}, {"Fast Forward", 0x04},
    {"Rewind", 0x05}, {"Punch In", 0x06}, {"Punch Out", 0x07}, {"Pause", 0x08},
};

} // namespace

MidiFormatOutput::MidiFormatOutput(QObject *parent)
    : QObject(parent)
{
}

int MidiFormatOutput::mmcCommand(const QString &function)
{
    for (const MmcFunction &f : mmcFunctions) {
        if (function == QLatin1String(f.name))
            return f.command;
    }
    return -1;
}

void MidiFormatOutput::send(const QString &port, uchar status, int d1, int d2, int channel)
{
    // The formatter neither clamps nor masks: the MIDI manager refuses data bytes above 127, and
    // channel 0 arrives there as 255, which it takes as no channel.
    emit signalSendMidiPacketList(port, status, uchar(d1), uchar(d2), uchar(channel - 1));
}

void MidiFormatOutput::slotPreparePacket()
{
}

void MidiFormatOutput::slotNoteSet(const QString &port, int channel, int note, int velocity)
{
    // Velocity 0 is sent as a note-off, never as a note-on with velocity 0.
    if (velocity != 0)
        send(port, noteOn, note, velocity, channel);
    else
        send(port, noteOff, note, 0, channel);
}

void MidiFormatOutput::slotNoteLive(const QString &port, int channel, int oldNote, int newNote, int velocity)
{
    qCDebug(lcEngine) << "slotNoteLive";
    // The old note always ends first, also when it is the same number: a repeat re-strikes it.
    if (oldNote != -1)
        send(port, noteOff, oldNote, 0, channel);
    if (newNote != -1)
        send(port, noteOn, newNote, velocity, channel);
}

void MidiFormatOutput::slotCC(const QString &port, int channel, int ccNum, int ccVal)
{
    qCDebug(lcEngine) << "slotCC called" << ccVal;
    send(port, controlChange, ccNum, ccVal, channel);
}

void MidiFormatOutput::slotBank(const QString &port, int channel, int msb, int lsb)
{
    qCDebug(lcEngine) << "slotBank";
    send(port, controlChange, bankSelectMsb, msb, channel);
    send(port, controlChange, bankSelectLsb, lsb, channel);
}

void MidiFormatOutput::slotProgram(const QString &port, int channel, int program)
{
    send(port, programChange, program, 0, channel);
}

void MidiFormatOutput::slotPitchBend(const QString &port, int channel, int lsb, int msb)
{
    send(port, pitchBend, lsb, msb, channel);
}

void MidiFormatOutput::slotMMC(const QString &port, int id, const QString &function)
{
    const int command = mmcCommand(function);
    if (command < 0)
        return;
    const char bytes[] = {char(0xF0), char(0x7F), char(uchar(id)), char(0x06), char(command), char(0xF7)};
    emit signalSendMidiPacketArray(port, QByteArray(bytes, sizeof bytes));
}

void MidiFormatOutput::slotAftertouch(const QString &port, int channel, int val)
{
    send(port, channelAftertouch, val, 0, channel);
}

void MidiFormatOutput::slotPolyAftertouch(const QString &port, int channel, int note, int val)
{
    send(port, polyAftertouch, note, val, channel);
}

/*
 * Checks each incoming message against the filter's port, kind, channel and number, and emits its
 * value with the filter's letter.
 */
#include "engine/midiinput.h"

namespace {
constexpr int noteOff = 0x80;
constexpr int noteOn = 0x90;
constexpr int controlChange = 0xB0;
constexpr int programChange = 0xC0;
} // namespace

MidiInput::MidiInput(QWidget *parent)
    : QWidget(parent)
{
    hide();
}

void MidiInput::slotReceiveInput(int status, int firstByte, int secondByte, int chan, QString deviceName)
{
    // A filter without a port has never been set up: it passes nothing.
    if (!m_enabled || m_deviceName.isEmpty() || deviceName != m_deviceName)
        return;
    // The message channel counts from 0 and the setting from 1, so chan 0 matches channel 1.
    const bool onChannel = chan + 1 == m_channel;
    const bool isControl = m_messageType.contains(QLatin1String("CC")) && status == controlChange;
    const bool isNote = m_messageType.contains(QLatin1String("Note"))
                        && (status == noteOff || status == noteOn);
    if (isControl || isNote) {
        if (onChannel && firstByte == m_number)
            emit signalSendInputToModlines(secondByte, m_instance);
        return;
    }
    // A program change has no separate number to match; the program itself, in the first byte, is
    // the value.
    if (status == programChange && m_messageType.contains(QLatin1String("Program Change")) && onChannel)
        emit signalSendInputToModlines(firstByte, m_instance);
}

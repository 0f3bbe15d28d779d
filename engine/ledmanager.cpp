/*
 * Turns modline outputs into LED control messages. Whether an output is zero picks a mode value
 * through each colour's mode name, and a colour whose mode is not "None" goes out as three
 * controller packets. The modlines share one LED number, so the latest sender decides what shows,
 * and the last packets sent are kept for recall.
 */
#include "engine/ledmanager.h"

#include "engine/enginelog.h"

namespace {

struct LedModeRow
{
    const char *name;
    int whenOn;
    int whenOff;
};

// A "True" mode lights on a non-zero output and a "False" mode on zero: "Flash True" gives 2 when
// on and 0 when off, "Flash False" 0 and 2.
constexpr LedModeRow ledModes[] = {
    {"True", 1, 0},         {"Flash True", 2, 0},  {"Flash Fast True", 3, 0},  {"Blink True", 4, 0},
    {"False", 0, 1},        {"Flash False", 0, 2}, {"Flash Fast False", 0, 3}, {"Blink False", 0, 4},
};

const QString noneMode = QStringLiteral("None");

// Every LED list goes to the controller's port; its name is made once, not per value.
const QString &ledPort()
{
    static const QString name = QString::fromLatin1(EngineOutput::ledPortName);
    return name;
}

} // namespace

LEDManager::LEDManager(QObject *parent)
    : QObject(parent)
{
    registerMidiPacketMetaTypes();
    m_greenModes.fill(noneMode);
    m_redModes.fill(noneMode);
}

int LEDManager::modeValue(const QString &modeName, bool state)
{
    // -1 makes sendColour send nothing, so the LED keeps what another modline gave it.
    if (modeName.contains(noneMode))
        return -1;
    for (const LedModeRow &row : ledModes) {
        if (modeName == QLatin1String(row.name))
            return state ? row.whenOn : row.whenOff;
    }
    // An unknown name counts as off and, unlike "None", is still sent.
    return 0;
}

bool LEDManager::validModline(int modlineNum, const char *caller)
{
    if (modlineNum >= 0 && modlineNum < EngineOutput::modlinesPerKey)
        return true;
    qCWarning(lcEngine) << caller << "- no modline" << modlineNum;
    return false;
}

bool LEDManager::modlineState(int modlineNum) const
{
    // The range check comes first, so a bad index reads as false and never reaches the array.
    return validModline(modlineNum, "modlineState") && m_states[modlineNum];
}

void LEDManager::setModlineState(int modlineNum, bool state)
{
    if (validModline(modlineNum, "setModlineState"))
        m_states[modlineNum] = state;
}

QString LEDManager::greenMode(int modlineNum) const
{
    return validModline(modlineNum, "greenMode") ? m_greenModes[modlineNum] : QString();
}

QString LEDManager::redMode(int modlineNum) const
{
    return validModline(modlineNum, "redMode") ? m_redModes[modlineNum] : QString();
}

void LEDManager::slotReceiveModlineOutput(int modlineNum, int val)
{
    if (!validModline(modlineNum, "slotReceiveModlineOutput"))
        return;
    // Every non-zero value sends; of a run of zeros only the first does.
    if (!m_states[modlineNum] && val == 0)
        return;
    const bool state = val != 0;
    m_states[modlineNum] = state;
    sendColour(EngineOutput::ledGreen, m_greenModes[modlineNum], state);
    sendColour(EngineOutput::ledRed, m_redModes[modlineNum], state);
}

void LEDManager::sendColour(int colour, const QString &modeName, bool state)
{
    const int mode = modeValue(modeName, state);
    if (mode < 0)
        return;
    using namespace EngineOutput;
    // LED number first, then colour, then mode; each value is cut to its low byte.
    const QList<MIDIPacket> packets{
        MIDIPacket::make(controlChange, ledNumberController, uchar(m_ledNumber)),
        MIDIPacket::make(controlChange, ledColourController, uchar(colour)),
        MIDIPacket::make(controlChange, ledModeController, uchar(mode)),
    };
    emit signalSendLEDControl(ledPort(), packets);
    // Stored after the signal, so a directly connected receiver that calls lastPackets still gets
    // the previous triple.
    m_lastPackets = packets;
}

void LEDManager::slotSetLedModes(int modlineNum, const QString &gm, const QString &rm)
{
    if (!validModline(modlineNum, "slotSetLedModes"))
        return;
    // Nothing is sent here: the new modes show only from the modline's next sent output.
    m_greenModes[modlineNum] = gm;
    m_redModes[modlineNum] = rm;
}

void LEDManager::slotStateRecallLedLastPacket(const QList<MIDIPacket> &pktlst)
{
    // The LEDs show again what they showed when the preset was left.
    m_lastPackets = pktlst;
    emit signalSendLEDControl(ledPort(), pktlst);
}

void LEDManager::slotDrainFIFO()
{
}

#include "engine/alphanummanager.h"

#include "foundation/clock.h"
#include "engine/engineoutputconstants.h"

namespace {

const QString modeNone = QStringLiteral("None");
const QString modeImmedParam = QStringLiteral("Immed Param");
const QString modeAlways = QStringLiteral("Always");
const QString modeOnce = QStringLiteral("Once");
const QString modeInitialReturn = QStringLiteral("Initial/Return");

// The highest controller number a display character can go to.
constexpr int lastController = 127;

} // namespace

AlphaNumManager::AlphaNumManager(QObject *parent)
    : QObject(parent)
    , m_clock(Clock::current())
{
    registerMidiPacketMetaTypes();
}

QString AlphaNumManager::normalisedPrefix(const QString &prefix)
{
    if (prefix.isEmpty())
        return QStringLiteral("  ");
    if (prefix.size() == 1)
        return prefix + QLatin1Char(' ');
    return prefix;
}

QString AlphaNumManager::parameterText(const QString &prefix, int val)
{
    if (val < 10)
        return prefix + QLatin1Char(' ') + QString::number(val);
    if (val < 100)
        return prefix + QString::number(val);
    return prefix.left(1) + QString::number(val);
}

void AlphaNumManager::scheduleOpenParamDisplay(int ms)
{
    m_clock->singleShot(ms, this, [this] { slotOpenParamDisplay(); });
}

void AlphaNumManager::scheduleReturnToKeyName(int ms)
{
    m_clock->singleShot(ms, this, [this] { slotReturnToKeyName(); });
}

void AlphaNumManager::slotDisplayKeyName(int keyNum)
{
    // Pressing any other key closes this key's parameter display.
    if (keyNum != m_keyNumber) {
        m_paramDisplayOpen = false;
        return;
    }
    if (m_displayMode.contains(modeNone)) {
        slotFormatAndOutputString(m_presetDisplayName);
    } else if (m_displayMode.contains(modeImmedParam)) {
        m_paramDisplayOpen = true;
    } else if (m_displayMode.contains(modeAlways)) {
        slotFormatAndOutputString(m_keyName);
    } else if (m_displayMode.contains(modeOnce)) {
        // Only the first press after another key's shows the name; values follow a second later.
        if (!m_paramDisplayOpen) {
            slotFormatAndOutputString(m_keyName);
            scheduleOpenParamDisplay(EngineOutput::displayOnceOpenMs);
        }
    } else if (m_displayMode.contains(modeInitialReturn)) {
        slotFormatAndOutputString(m_keyName);
        scheduleOpenParamDisplay(EngineOutput::displayInitialOpenMs);
    }
}

void AlphaNumManager::slotDisplayParam(int, int val)
{
    m_prefix = normalisedPrefix(m_prefix);
    // Every display-linked value comes here; only an open display needs its text.
    if (!m_paramDisplayOpen)
        return;
    const QString text = parameterText(m_prefix, val);
    if (m_displayMode.contains(modeOnce))
        slotFormatAndOutputString(text);
    if (m_displayMode.contains(modeInitialReturn))
        slotFormatAndOutputString(text);
    if (m_displayMode.contains(modeImmedParam))
        slotFormatAndOutputString(text);
}

void AlphaNumManager::slotPresetChangeDisplayPresetName()
{
    slotFormatAndOutputString(m_presetDisplayName);
}

void AlphaNumManager::slotFormatAndOutputString(const QString &displayString)
{
    QString text = displayString;
    if (text.size() < EngineOutput::displayWidth)
        text = text.leftJustified(EngineOutput::displayWidth, QLatin1Char(' '));
    // A longer text goes on to controllers 54 and up, but never past the last controller number.
    const int count = qMin(int(text.size()), lastController - EngineOutput::displayFirstController + 1);
    for (int i = 0; i < count; ++i) {
        const char16_t code = text.at(i).unicode();
        // A character goes as the low byte of its code; the MIDI manager refuses 128..255, so the
        // display cannot show it. Beyond 255 the low byte would be another, plain character
        // (U+0141 would show as "A"): such a character is not sent either.
        if (code > 0xFF)
            continue;
        emit signalSendPacket(EngineOutput::controlChange, uchar(EngineOutput::displayFirstController + i),
                              uchar(code));
    }
}

void AlphaNumManager::slotReturnToKeyName()
{
    slotFormatAndOutputString(m_keyName);
}

void AlphaNumManager::slotKeyOff(int keyNum)
{
    // The parameter display stays open, so values after the return overwrite the name again.
    if (keyNum == m_keyNumber && m_displayMode.contains(modeInitialReturn))
        scheduleReturnToKeyName(EngineOutput::displayReturnMs);
}

void AlphaNumManager::slotKeyOffTimeout()
{
    scheduleReturnToKeyName(EngineOutput::displayReturnMs);
}

void AlphaNumManager::slotOpenParamDisplay()
{
    m_paramDisplayOpen = true;
}

void AlphaNumManager::slotCloseParamDisplay()
{
    m_paramDisplayOpen = false;
}

void AlphaNumManager::slotDrainFIFO()
{
    if (!m_packetList.isEmpty())
        m_packetList.removeFirst();
}

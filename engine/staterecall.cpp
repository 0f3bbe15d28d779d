/*
 * Files a key's live values in hashes keyed by preset name, with one hash per modline for the
 * toggles, LED flags and init-once flags. The first slotInit fills in the defaults, the store
 * slots then write under the current preset name, and the getters read by whatever name they are
 * given. The current name must therefore be set before a value is stored, or it lands under the
 * previous preset.
 */
#include "engine/staterecall.h"

#include "engine/enginelog.h"

StateRecall::StateRecall(QObject *parent)
    : QObject(parent)
{
    registerMidiPacketMetaTypes();
}

QList<MIDIPacket> StateRecall::defaultLedPacketList(int keyNumber)
{
    using namespace EngineOutput;
    const uchar key = uchar(keyNumber);
    // Order matters within a group: the LED number comes first, then the colour, then the mode.
    // The key is sent again before red so that both groups are complete in themselves.
    return {
        MIDIPacket::make(controlChange, ledNumberController, key),
        MIDIPacket::make(controlChange, ledColourController, ledGreen),
        MIDIPacket::make(controlChange, ledModeController, 0),
        MIDIPacket::make(controlChange, ledNumberController, key),
        MIDIPacket::make(controlChange, ledColourController, ledRed),
        MIDIPacket::make(controlChange, ledModeController, 0),
    };
}

bool StateRecall::validModline(int modlineNum, const char *caller)
{
    // The range check guards the fixed-size arrays, which do not check their index. The caller's
    // name goes into the warning to show which access was refused.
    if (modlineNum >= 0 && modlineNum < EngineOutput::modlinesPerKey)
        return true;
    qCWarning(lcEngine) << caller << "- no modline" << modlineNum;
    return false;
}

bool StateRecall::toggleState(const QString &preset, int modlineNum) const
{
    // The && stops at a bad modline, so the array is not indexed and the answer is false.
    return validModline(modlineNum, "toggleState") && m_toggles[modlineNum].value(preset, false);
}

int StateRecall::counterState(const QString &preset) const
{
    return m_counter.value(preset, 0);
}

int StateRecall::yIncDecState(const QString &preset) const
{
    return m_yIncDec.value(preset, 0);
}

int StateRecall::xIncDecState(const QString &preset) const
{
    return m_xIncDec.value(preset, 0);
}

bool StateRecall::ledState(const QString &preset, int modlineNum) const
{
    return validModline(modlineNum, "ledState") && m_ledStates[modlineNum].value(preset, false);
}

QList<MIDIPacket> StateRecall::ledLastPacketList(const QString &preset) const
{
    return m_ledLastPackets.value(preset);
}

bool StateRecall::initModeState(const QString &preset, int modlineNum) const
{
    return validModline(modlineNum, "initModeState") && m_initModes[modlineNum].value(preset, false);
}

void StateRecall::fileDefaults(const QString &presetName, const QList<MIDIPacket> &allOff)
{
    // Inserting replaces what was filed, so calling this for a name already in use resets its live
    // state.
    m_counter.insert(presetName, 0);
    m_yIncDec.insert(presetName, 0);
    m_xIncDec.insert(presetName, 0);
    // Taken by reference: a plain auto would fill copies and leave the members unchanged.
    for (auto &map : m_toggles)
        map.insert(presetName, false);
    for (auto &map : m_ledStates)
        map.insert(presetName, false);
    m_ledLastPackets.insert(presetName, allOff);
    // The init-once flags are left as they are.
}

void StateRecall::slotInit(const QStringList &presetNames, int keyNumVal)
{
    // Entering hosted mode again keeps the live state filed in between.
    if (!m_firstInitPending)
        return;
    // Kept for presets added later, whose LED packets slotInitNewPreset builds from it. Before
    // slotInit has run, that key number is 0.
    m_keyNumber = keyNumVal;
    m_firstInitPending = false;
    const QList<MIDIPacket> allOff = defaultLedPacketList(m_keyNumber);
    for (const QString &name : presetNames)
        fileDefaults(name, allOff);
}

void StateRecall::slotInitNewPreset(const QString &presetName)
{
    fileDefaults(presetName, defaultLedPacketList(m_keyNumber));
}

void StateRecall::slotStoreToggleStates(int modlineNum, bool state)
{
    // A bad modline is logged and the value dropped, with nothing filed.
    if (validModline(modlineNum, "slotStoreToggleStates"))
        m_toggles[modlineNum].insert(m_currentName, state);
}

void StateRecall::slotStoreCounterState(int val)
{
    m_counter.insert(m_currentName, val);
}

void StateRecall::slotStoreIncDecState(int x, int y)
{
    m_yIncDec.insert(m_currentName, y);
    m_xIncDec.insert(m_currentName, x);
}

void StateRecall::slotStoreLedStates(int modlineNum, bool state)
{
    if (validModline(modlineNum, "slotStoreLedStates"))
        m_ledStates[modlineNum].insert(m_currentName, state);
}

void StateRecall::slotStoreLedLastPacketList(const QList<MIDIPacket> &pktlst)
{
    m_ledLastPackets.insert(m_currentName, pktlst);
}

void StateRecall::slotStoreInitModeState(int modlineNum, bool called)
{
    if (validModline(modlineNum, "slotStoreInitModeState"))
        m_initModes[modlineNum].insert(m_currentName, called);
}

void StateRecall::slotRecallState(const QString &)
{
}

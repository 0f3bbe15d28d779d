/*
 * Copying stores the working preset in presetClipboard and announces it. Pasting reconciles that
 * map with the defaults, enters it under the current slot's key, recalls the slot and then checks
 * its save state.
 */
#include "basic/copypastehandler.h"

#include "basic/basiclog.h"
#include "basic/presetinterface.h"
#include "preset/basicpresetkeys.h"

#include <QDebug>

namespace basic {

CopyPasteHandler::CopyPasteHandler(PresetInterface *presets, QObject *parent)
    : QObject(parent)
    , m_presets(presets)
{
}

void CopyPasteHandler::slotCopyPreset()
{
    presetClipboard = m_presets->workingCurrentPreset();
    qCDebug(lcBasic) << "update paste availability";
    emit signalUpdatePasteAvailability();
}

void CopyPasteHandler::slotPastePreset()
{
    m_presets->reconcileWithDefaults(presetClipboard, "From slotPastePreset - this was MISSING:",
                                     "From slotPastePreset - this was EXTRA:");
    // Inserted before the recall, so the slot's entry is already the pasted preset when
    // slotRecallPreset runs.
    m_presets->workingMasterMap.insert(BasicKey::slotKey(m_presets->currentSlot), presetClipboard);
    m_presets->slotRecallPreset(m_presets->currentSlot);
    m_presets->slotCheckSaveState();
}

} // namespace basic

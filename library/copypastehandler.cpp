/*
 * Copies and pastes whole presets and single keys, with a separate clipboard for each. A paste or
 * clear builds a map first and hands it to the preset store last: presets are conformed to the
 * mode's defaults, while a key's parameters are renamed to the selected key. In standalone mode
 * the number of active modlines is limited; too full a preset is refused, whereas a pasted key
 * loses modlines until the limit is met or it has none left to give. Commands that lack a current
 * preset or a selected key do nothing.
 */
#include "library/copypastehandler.h"

#include "library/jsonobjectfile.h"
#include "library/libraryconstants.h"
#include "library/librarylog.h"
#include "library/presetinterface.h"
#include "library/presetrules.h"
#include "library/presetschema.h"
#include "preset/presetkeys.h"

#include <QFile>

using namespace LibraryConstants;

namespace {

// The name of a copied key parameter as it reads on key number targetKey (1 to 10).
QString renumberKeyParameter(QString name, const QString &targetKey)
{
    // The number leads in this spelling: 10_key_x becomes 3_key_x for target 3. Key 10 has two
    // digits to remove, the others one.
    if (name.contains(QLatin1String("_key_"))) {
        name.remove(0, name.contains(QLatin1String("10_key")) ? 2 : 1);
        return name.insert(0, targetKey);
    }
    // Here the number follows the three letters of key: key10_x becomes key3_x.
    name.remove(3, name.contains(QLatin1String("key10")) ? 2 : 1);
    return name.insert(3, targetKey);
}

} // namespace

CopyPasteHandler::CopyPasteHandler(PresetInterface *presetStore, QObject *parent)
    : QObject(parent)
    , presets(presetStore)
{
}

CopyPasteHandler::~CopyPasteHandler() = default;

bool CopyPasteHandler::hasCurrentPreset(const char *command) const
{
    // Also false without a preset store, so callers may use presets freely once this has returned
    // true.
    if (presets && presets->isPresetNumber(presets->currentPresetNum))
        return true;
    qCDebug(lcLibrary) << command << "- no current preset, nothing done";
    return false;
}

bool CopyPasteHandler::hasSelectedKey(const char *command) const
{
    if (currentKey >= 0)
        return true;
    qCDebug(lcLibrary) << command << "- no key selected, nothing done";
    return false;
}

void CopyPasteHandler::storeCurrentPreset(const PresetMap &preset)
{
    // The callers have checked the preset number. The new map has to be in place before the recall
    // and the save check, which are given no map of their own.
    presets->setWorkingPreset(presets->currentPresetNum, preset);
    presets->slotRecallPreset(presets->currentPresetNum);
    presets->slotCheckSaveState();
}

PresetMap CopyPasteHandler::defaultsForPaste()
{
    // An empty result tells the callers to give up. A standalone clipboard exactly at the limit
    // still passes; one above it warns and falls through to the empty map. Hosted mode has no
    // limit.
    if (mode == EditorMode::Standalone) {
        if (PresetRules::countActiveModlines(presetClipboard) <= standaloneModlineLimit)
            return presets->defaultPreset(EditorMode::Standalone);
        emit signalModlineWarning(QString::fromLatin1(pasteLimitWarning));
    } else if (mode == EditorMode::Hosted) {
        return presets->defaultPreset(EditorMode::Hosted);
    }
    return PresetMap();
}

void CopyPasteHandler::slotCopyPreset()
{
    if (!hasCurrentPreset("Copy Preset"))
        return;
    presetClipboard = presets->presetMap(presets->currentPresetNum);
    emit signalUpdatePasteAvailability();
}

void CopyPasteHandler::slotPastePreset()
{
    if (!hasCurrentPreset("Paste Preset"))
        return;
    // Happens before the limit is checked, so the key is deselected even when the paste is then
    // refused.
    emit signalSetSelectedKey(-1);
    const PresetMap defaults = defaultsForPaste();
    if (defaults.isEmpty())
        return;
    // Works on the clipboard itself, not on a copy, so a later paste starts from the conformed
    // values.
    PresetRules::conform(presetClipboard, defaults, mode, PresetRules::DeviceTable::Paste);
    storeCurrentPreset(presetClipboard);
}

void CopyPasteHandler::slotPasteNewPreset()
{
    // Needs no current preset, only room for one more. Asking first avoids a modline warning for a
    // paste that could not happen anyway.
    if (!presets || !presets->canAddPreset())
        return;
    const PresetMap defaults = defaultsForPaste();
    if (defaults.isEmpty())
        return;
    PresetRules::conform(presetClipboard, defaults, mode, PresetRules::DeviceTable::Paste);
    const int n = presets->appendPreset(presetClipboard);
    // Unlike a paste over the current preset, a new one is written out at once, before the signals
    // announce it.
    presets->slotWriteJSON(presets->savedMasterMap);
    emit signalAddRemovePreset();
    emit signalPresetMenu(n);
}

void CopyPasteHandler::slotClearPreset()
{
    if (!hasCurrentPreset("Clear Preset"))
        return;
    QFile file(QString::fromLatin1(blankPresetResource));
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcLibrary) << "blank preset not found";
        return;
    }
    // Our own resource: a copy that does not parse clears to the defaults alone.
    PresetMap blank = JsonObjectFile::parse(file.readAll()).map;
    file.close();
    const bool hosted = mode == EditorMode::Hosted;
    // Any mode but Hosted clears with the standalone defaults, where a paste would be refused.
    const PresetMap defaults =
        presets->defaultPreset(hosted ? EditorMode::Hosted : EditorMode::Standalone);
    PresetRules::conform(blank, defaults, mode, PresetRules::DeviceTable::Paste);
    storeCurrentPreset(blank);
}

void CopyPasteHandler::slotSetMode(EditorMode m)
{
    mode = m;
    // The preset clipboard may stay, since pasting conforms it to the mode's defaults;
    // slotPasteKey does no such conforming.
    keyClipboard.clear();
}

void CopyPasteHandler::slotSetCurrentKey(int currentKeyNum)
{
    // A deselection leaves the last key in place, so the key commands go on working with it.
    if (currentKeyNum == -1)
        return;
    currentKey = currentKeyNum;
    qCDebug(lcLibrary) << "from copy paste handler - current key number is:" << currentKey;
}

void CopyPasteHandler::slotCopyKey()
{
    if (!hasSelectedKey("Copy Key") || !hasCurrentPreset("Copy Key"))
        return;
    // Without this, parameters of an earlier copied key would stay mixed in with the new ones.
    keyClipboard.clear();
    const QString number = QString::number(currentKey + 1);
    const QString ownField = number + QLatin1String("_key");
    // currentKey counts from 0, the names from 1. The closing underscore keeps key 1 from matching
    // key10_.
    const QString ownModline = QLatin1String("key") + number + QLatin1Char('_');
    const PresetMap preset = presets->presetMap(presets->currentPresetNum);
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        if (it.key().contains(ownField) || it.key().contains(ownModline))
            keyClipboard.insert(it.key(), it.value());
    }
    emit signalUpdatePasteAvailability();
}

void CopyPasteHandler::slotPasteKey()
{
    if (!hasSelectedKey("Paste Key") || !hasCurrentPreset("Paste Key"))
        return;
    const QString number = QString::number(currentKey + 1);
    // A local copy: the store sees nothing until storeCurrentPreset at the end.
    PresetMap preset = presets->presetMap(presets->currentPresetNum);
    for (auto it = keyClipboard.cbegin(); it != keyClipboard.cend(); ++it) {
        if (preset.contains(it.key()))
            preset.insert(renumberKeyParameter(it.key(), number), it.value());
    }
    if (mode == EditorMode::Standalone) {
        int active = PresetRules::countActiveModlines(preset);
        if (active > standaloneModlineLimit) {
            emit signalModlineWarning(QString::fromLatin1(pasteKeyLimitWarning));
            // Only the pasted key gives way, from its last modline down.
            QStringList targetEnables;
            for (int modline = 1; modline <= PresetKeys::modlinesPerKey; ++modline)
                targetEnables << PresetKeys::keyModline(currentKey + 1, modline, QLatin1String(PresetField::enable));
            const QVariant on(true);
            auto it = preset.end();
            // Starts at the end of the sorted map, stepping back before each read. With two
            // modlines too many and all of the pasted key's on, its last two go off. If the other
            // keys alone exceed the limit, the walk ends at the beginning with the pasted key
            // fully off.
            while (active > standaloneModlineLimit && it != preset.begin()) {
                --it;
                if (targetEnables.contains(it.key()) && it.value() == on) {
                    it.value() = false;
                    --active;
                }
            }
        }
    }
    storeCurrentPreset(preset);
}

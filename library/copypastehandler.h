#pragma once

#include "foundation/editormode.h"
#include "library/presettypes.h"

#include <QObject>
#include <QString>

class PresetInterface;

// The Edit menu's preset and key commands: copy, paste and paste to new of whole presets, clear
// to the blank preset, and copy and paste of one key's parameters. It works on the preset
// store's current preset; everything but paste to new stays unsaved until the user saves.
class CopyPasteHandler : public QObject
{
    Q_OBJECT

public:
    CopyPasteHandler(PresetInterface *presets, QObject *parent = nullptr);
    ~CopyPasteHandler() override;

    // Members the main window reads directly (it enables the paste commands from the clipboards).
    PresetInterface *presets;
    PresetMap presetClipboard;
    PresetMap keyClipboard;
    EditorMode mode = EditorMode::Unset;
    // Zero-based index of the selected key; -1 until a key is selected.
    int currentKey = -1;

signals:
    void signalUpdatePasteAvailability();
    void signalAddRemovePreset();
    void signalPresetMenu(int numPresets);
    void signalModlineWarning(QString modlineWarningMessage);
    void signalSetSelectedKey(int keyNum);

public slots:
    void slotClearPreset();
    void slotCopyPreset();
    void slotPasteNewPreset();
    void slotPastePreset();
    void slotCopyKey();
    void slotPasteKey();
    void slotSetCurrentKey(int currentKeyNum);
    void slotSetMode(EditorMode m);

private:
    bool hasCurrentPreset(const char *command) const;
    bool hasSelectedKey(const char *command) const;
    // The mode's default preset for a paste of the clipboard; empty when the paste is refused
    // (standalone limit) or no mode is set.
    PresetMap defaultsForPaste();
    void storeCurrentPreset(const PresetMap &preset);
};

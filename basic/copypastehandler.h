#pragma once

#include "basic/basicpreset.h"

#include <QObject>

namespace basic {

class PresetInterface;

// Copies the current slot's working preset to an in-program clipboard and pastes it into
// another slot, completed to the default preset's keys.
class CopyPasteHandler : public QObject
{
    Q_OBJECT

public:
    CopyPasteHandler(PresetInterface *presets, QObject *parent = nullptr);

    BasicPresetMap presetClipboard; // read by the main window to enable "Paste Preset"

signals:
    void signalUpdatePasteAvailability();

public slots:
    void slotCopyPreset();
    void slotPastePreset();

private:
    PresetInterface *m_presets;
};

} // namespace basic

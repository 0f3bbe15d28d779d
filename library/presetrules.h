#pragma once

#include "foundation/editormode.h"
#include "library/presettypes.h"

#include <QString>

// Rules shared by every operation that brings a preset in from outside the store.
namespace PresetRules {

// Entries whose key contains "_enable" and whose value equals true (1, 1.0 and true count).
int countActiveModlines(const PresetMap &preset);

// Device names differ between the modes. The single-preset import keeps "TVCOM Port 1" in
// standalone mode; the pastes and the old-preset import turn it into "Trevalon USB MIDI".
enum class DeviceTable { SinglePresetImport, Paste };

QVariant translateDevice(const QVariant &value, EditorMode mode, DeviceTable table);

// Fits preset to the key set of defaults: every missing key is added with its default value,
// "_device" values are translated for the mode, and keys that defaults lacks are removed.
// Returns the removed entries.
PresetMap conform(PresetMap &preset, const PresetMap &defaults, EditorMode mode, DeviceTable table);

} // namespace PresetRules

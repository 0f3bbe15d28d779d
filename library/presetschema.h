#pragma once

#include "foundation/editormode.h"
#include "library/presettypes.h"

// The default presets of each editor mode: which keys a preset of the mode holds, with their
// default values. The keys are spelled through preset/presetkeys.h.
namespace PresetSchema {

// Sets every key of the mode with its default value into map; keys already there are replaced,
// other keys stay. The nav pad modlines' device depends on the hardware revision.
void build(PresetMap &map, EditorMode mode, int hardwareRevision);

// The mode's default preset on its own.
PresetMap defaults(EditorMode mode, int hardwareRevision);

} // namespace PresetSchema

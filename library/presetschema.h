#pragma once

#include "library/presettypes.h"

// The default presets of each editor mode: which keys a preset of the mode holds, with their
// default values. The keys are spelled through preset/presetkeys.h.
namespace PresetSchema {

enum class Mode { Hosted, Standalone };

// Sets every key of the mode with its default value into map; keys already there are replaced,
// other keys stay. The nav pad modlines' device depends on the hardware revision.
void build(PresetMap &map, Mode mode, int hardwareRevision);

// The mode's default preset on its own.
PresetMap defaults(Mode mode, int hardwareRevision);

} // namespace PresetSchema

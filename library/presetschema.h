#pragma once

#include "library/presettypes.h"

#include <QString>

// The parameter keys of a preset in each editor mode and their default values.
namespace PresetSchema {

enum class Mode { Hosted, Standalone };

// Sets every key of the mode with its default value into map; keys already there are replaced,
// other keys stay. The nav pad modlines' device depends on the hardware revision.
void build(PresetMap &map, Mode mode, int hardwareRevision);

// The mode's default preset on its own.
PresetMap defaults(Mode mode, int hardwareRevision);

// A CV setting of a preset and the text a preset stands for when it lacks the key.
struct CvField
{
    const char *key;
    const char *defaultText;
    bool standaloneOnly; // hosted presets do not carry it
};
// The eight CV settings, in the order of the main form's CV boxes.
extern const CvField cvFields[8];

// The key of preset number n in a mode's preset map: "Preset_000" up to "Preset_999"; an empty
// text from 1000 on.
QString presetKey(int n);

// "key3_modline2_" and "nav_modline4_" style prefixes, 1-based.
QString keyModlinePrefix(int key, int modline);
QString navModlinePrefix(int modline);
QString keyFieldPrefix(int key);

} // namespace PresetSchema

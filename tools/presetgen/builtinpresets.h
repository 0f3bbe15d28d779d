#pragma once

#include "library/presettypes.h"

#include <QByteArray>

// The ten presets of each mode that seed a new data folder, and the blank preset that Clear
// Preset starts from, built on the default schema.
namespace BuiltInPresets {

MasterPresetMap standalone();
MasterPresetMap hosted();
PresetMap blank();

// The files exactly as they are kept under resources/.
QByteArray standaloneFile();
QByteArray hostedFile();
QByteArray blankFile();

} // namespace BuiltInPresets

#pragma once

#include <QVariantMap>

// One preset: parameter key to value (text, integer, double, boolean, or whatever a file held).
using PresetMap = QVariantMap;
// All presets of one mode, keyed "Preset_000" upwards.
using MasterPresetMap = QVariantMap;

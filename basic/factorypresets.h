#pragma once

#include <QVariantMap>

namespace basic {

// One built-in factory preset: a flat map from parameter key, in the Advanced Editor's key style
// ("key3_modline2_cc", "nav_modline1_source"; its keys are spelled through FactoryKey), to an
// int, double or text value. A key the preset does not hold reads as an empty value (empty text,
// 0, 0.0).
using FactoryPresetMap = QVariantMap;

// Holds the four factory presets, built in code once and only read afterwards (the composer
// owns one and compiles a factory slot from the member its `useFactory` text names).
class FactoryPresets
{
public:
    // Starts with four empty maps, then builds "Program Change", "ElevenRack Control",
    // "Line6 Pod Control" and "Ableton Live Control", in that order.
    FactoryPresets();

    // Each builder fills only its own member, assigning every entry once; running one again
    // on a filled member leaves the same entries.
    void constructProgramChangeMap();
    void constructElevenRackControlMap();
    void constructLine6PodControlMap();
    void constructAbletonLiveControlMap();

    FactoryPresetMap programChangeMap;      // reduced schema, 873 entries
    FactoryPresetMap elevenRackControlMap;  // full schema, 1,377 entries
    FactoryPresetMap line6PodControlMap;    // full schema, 1,377 entries
    FactoryPresetMap abletonLiveControlMap; // full schema, 1,377 entries
};

} // namespace basic

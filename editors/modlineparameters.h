#pragma once

#include <QString>

struct ModlineRowWidgets;

// The copies of a modline row's parameters that its hosted chain reads, taken from the widgets at
// each refresh, so that a source value reads no widget for them. Until the first refresh the
// chain stays off.
struct ModlineParameters
{
    bool enabled = false;
    float gain = 1.0f;
    int offset = 0;
    QString tableName;
    int min = 0;
    int max = 127;
    int slew = 0;
    int delayTime = 0;
    QString destinationName;
    int outputCode = -1;   // the code of the destination name; -1 for a name no destination has
    QString sourceName;

    void take(const ModlineRowWidgets &f);
};

/*
 * Holds the table of CV settings and spells their keys.
 */
#include "preset/presetcv.h"

namespace PresetCv {

QString key(int output, const char *field)
{
    return QStringLiteral("cv%1_").arg(output) + QLatin1String(field);
}

// Row order is not scene header order: cv1_notes stands fourth here but has sceneHeaderIndex 1,
// ahead of cv1_control at 2.
const Field fields[fieldCount] = {
    {1, sources, "Keys/USB", "Keys/USB", true, 0},
    {1, control, "Mod Wheel", "Pitch Bend", false, 2},
    {1, channel, "Ch. 1", "Ch. 1", false, 3},
    {1, notes, "Gate", "Gate", false, 1},
    {2, sources, "Keys/USB", "Keys/USB", true, 4},
    {2, control, "Pitch Bend", "Mod Wheel", false, 6},
    {2, channel, "Ch. 1", "Ch. 1", false, 7},
    {2, notes, "Pitch", "Pitch", false, 5},
};

} // namespace PresetCv

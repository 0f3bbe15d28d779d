/*
 * Spells the keys of Advanced Editor presets, mostly through keyText().
 */
#include "preset/presetkeys.h"

#include "preset/keytext.h"

namespace PresetKeys {

QString presetKey(int n)
{
    // Zero padding to three digits makes a map's text order match number order: 7 gives
    // "Preset_007", 42 gives "Preset_042".
    if (n < 10)
        return keyText({"Preset_00", n});
    if (n < 100)
        return keyText({"Preset_0", n});
    if (n < maxPresets)
        return keyText({"Preset_", n});
    return QString();
}

QString keyModlinePrefix(int key, int modline)
{
    return keyText({"key", key, "_modline", modline, "_"});
}

QString navModlinePrefix(int modline)
{
    return keyText({"nav_modline", modline, "_"});
}

QString keyFieldPrefix(int key)
{
    return keyText({key, "_key_"});
}

QString keyModline(int key, int modline, QLatin1String field)
{
    // Repeats the spelling of keyModlinePrefix() to build the key in one step, so both must change
    // together.
    return keyText({"key", key, "_modline", modline, "_", field});
}

QString navModline(int modline, QLatin1String field)
{
    return keyText({"nav_modline", modline, "_", field});
}

QString keyField(int key, QLatin1String field)
{
    return keyText({key, "_key_", field});
}

QString navField(QLatin1String field)
{
    return QLatin1String(navFieldPrefix) + field;
}

} // namespace PresetKeys

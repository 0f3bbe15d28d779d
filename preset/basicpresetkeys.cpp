/*
 * Spells Basic Editor and factory preset keys from numbers and field names, without range checks;
 * the factory functions treat key 11 as the nav pad.
 */
#include "preset/basicpresetkeys.h"

#include "preset/keytext.h"
#include "preset/presetkeys.h"

namespace BasicKey {

QString slotKey(int slot)
{
    return PresetKeys::keyText({"Preset_00", slot});
}

QString keyField(int key, const char *field)
{
    return PresetKeys::keyText({key, "_key_", field});
}

} // namespace BasicKey

namespace FactoryKey {

QString keyOwner(int key)
{
    return key == navKey ? QStringLiteral("nav") : QStringLiteral("key%1").arg(key);
}

QString ownerField(int key, const char *field)
{
    // Must match keyOwner() plus "_": key 3 with "name" gives "key3_name", key 11 gives
    // "nav_name".
    if (key == navKey)
        return PresetKeys::keyText({"nav_", field});
    return PresetKeys::keyText({"key", key, "_", field});
}

QString modlinePrefix(int key, int modline)
{
    return key == navKey ? PresetKeys::navModlinePrefix(modline) : PresetKeys::keyModlinePrefix(key, modline);
}

} // namespace FactoryKey

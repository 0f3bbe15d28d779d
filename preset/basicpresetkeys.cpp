#include "preset/basicpresetkeys.h"

#include "preset/presetkeys.h"

namespace BasicKey {

QString slotKey(int slot)
{
    return QStringLiteral("Preset_00%1").arg(slot);
}

QString keyField(int key, const char *field)
{
    return QStringLiteral("%1_key_").arg(key) + QLatin1String(field);
}

} // namespace BasicKey

namespace FactoryKey {

QString keyOwner(int key)
{
    return key == navKey ? QStringLiteral("nav") : QStringLiteral("key%1").arg(key);
}

QString ownerField(int key, const char *field)
{
    return keyOwner(key) + QLatin1Char('_') + QLatin1String(field);
}

QString modlinePrefix(int key, int modline)
{
    return key == navKey ? PresetKeys::navModlinePrefix(modline) : PresetKeys::keyModlinePrefix(key, modline);
}

} // namespace FactoryKey

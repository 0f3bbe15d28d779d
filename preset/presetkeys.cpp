#include "preset/presetkeys.h"

namespace PresetKeys {

QString presetKey(int n)
{
    if (n < 10)
        return QStringLiteral("Preset_00%1").arg(n);
    if (n < 100)
        return QStringLiteral("Preset_0%1").arg(n);
    if (n < maxPresets)
        return QStringLiteral("Preset_%1").arg(n);
    return QString();
}

QString keyModlinePrefix(int key, int modline)
{
    return QStringLiteral("key%1_modline%2_").arg(key).arg(modline);
}

QString navModlinePrefix(int modline)
{
    return QStringLiteral("nav_modline%1_").arg(modline);
}

QString keyFieldPrefix(int key)
{
    return QStringLiteral("%1_key_").arg(key);
}

QString keyModline(int key, int modline, QLatin1String field)
{
    return keyModlinePrefix(key, modline) + field;
}

QString navModline(int modline, QLatin1String field)
{
    return navModlinePrefix(modline) + field;
}

QString keyField(int key, QLatin1String field)
{
    return keyFieldPrefix(key) + field;
}

QString navField(QLatin1String field)
{
    return QLatin1String(navFieldPrefix) + field;
}

} // namespace PresetKeys

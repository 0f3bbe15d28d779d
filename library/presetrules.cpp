#include "library/presetrules.h"

#include "library/libraryconstants.h"

namespace PresetRules {

using namespace LibraryConstants;

int countActiveModlines(const PresetMap &preset)
{
    const QVariant on(true);
    int count = 0;
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        if (it.key().contains(QLatin1String(enableMarker)) && it.value() == on)
            ++count;
    }
    return count;
}

QVariant translateDevice(const QVariant &value, const QString &mode, DeviceTable table)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (mode == QLatin1String(modeHosted)) {
        if (text == QLatin1String(deviceUsbMidi) || text == QLatin1String(deviceOldPort1))
            return QString::fromLatin1(deviceShare);
    } else if (mode == QLatin1String(modeStandalone)) {
        if (text == QLatin1String(deviceShare)
            || (table == DeviceTable::Paste && text == QLatin1String(deviceOldPort1)))
            return QString::fromLatin1(deviceUsbMidi);
    }
    return value;
}

PresetMap conform(PresetMap &preset, const PresetMap &defaults, const QString &mode, DeviceTable table)
{
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        auto entry = preset.find(it.key());
        if (entry == preset.end())
            entry = preset.insert(it.key(), it.value());
        if (it.key().contains(QLatin1String(deviceMarker)))
            entry.value() = translateDevice(entry.value(), mode, table);
    }
    PresetMap removed;
    for (auto it = preset.begin(); it != preset.end();) {
        if (defaults.contains(it.key())) {
            ++it;
        } else {
            removed.insert(it.key(), it.value());
            it = preset.erase(it);
        }
    }
    return removed;
}

} // namespace PresetRules

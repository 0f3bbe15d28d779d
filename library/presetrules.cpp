/*
 * Fits presets from outside to the mode they enter. conform() fills gaps from a map of defaults,
 * passes device values through translateDevice() and strips what the defaults lack;
 * countActiveModlines() only reads. No state is kept between calls.
 */
#include "library/presetrules.h"

#include "library/libraryconstants.h"
#include "preset/presetkeys.h"

namespace PresetRules {

using namespace LibraryConstants;

namespace {

// A key that holds "_" and a modline field name belongs to that field of some modline.
QString fieldMarker(const char *field)
{
    return QStringLiteral("_") + QLatin1String(field);
}

} // namespace

int countActiveModlines(const PresetMap &preset)
{
    const QVariant on(true);
    // The leading underscore ties the match to a field name: "key3_modline2_enable" and
    // "nav_modline1_enable" both contain it.
    const QString enableMarker = fieldMarker(PresetField::enable);
    int count = 0;
    for (auto it = preset.cbegin(); it != preset.cend(); ++it) {
        if (it.key().contains(enableMarker) && it.value() == on)
            ++count;
    }
    return count;
}

QVariant translateDevice(const QVariant &value, EditorMode mode, DeviceTable table)
{
    // A value that is not text cannot be a device name and passes through unchanged.
    if (value.typeId() != QMetaType::QString)
        return value;
    const QString text = value.toString();
    if (mode == EditorMode::Hosted) {
        if (text == QLatin1String(PresetDevice::usbMidi) || text == QLatin1String(PresetDevice::oldPort1))
            return QString::fromLatin1(PresetDevice::share);
    } else if (mode == EditorMode::Standalone) {
        if (text == QLatin1String(PresetDevice::share)
            || (table == DeviceTable::Paste && text == QLatin1String(PresetDevice::oldPort1)))
            return QString::fromLatin1(PresetDevice::usbMidi);
    }
    // Names without a counterpart stay, as does every name when mode is neither Hosted nor
    // Standalone.
    return value;
}

PresetMap conform(PresetMap &preset, const PresetMap &defaults, EditorMode mode, DeviceTable table)
{
    const QString deviceMarker = fieldMarker(PresetField::device);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
        auto entry = preset.find(it.key());
        if (entry == preset.end())
            entry = preset.insert(it.key(), it.value());
        // Applies to values just filled in from the defaults too.
        if (it.key().contains(deviceMarker))
            entry.value() = translateDevice(entry.value(), mode, table);
    }
    PresetMap removed;
    for (auto it = preset.begin(); it != preset.end();) {
        if (defaults.contains(it.key())) {
            ++it;
        } else {
            // Copied out before erase() invalidates the iterator; erase() returns the next entry,
            // so this branch must not advance it again.
            removed.insert(it.key(), it.value());
            it = preset.erase(it);
        }
    }
    return removed;
}

} // namespace PresetRules

/*
 * Generates the default preset of a mode from two tables, the CV fields and the modline fields,
 * plus fixed entries for the ten keys and the nav pad. build() writes straight into the caller's
 * map, and defaults() runs it on an empty one. The key set matters as much as the values:
 * PresetRules::conform() removes from a preset whatever key the defaults passed to it lack, so
 * dropping a field here can drop it from presets fitted to these defaults.
 */
#include "library/presetschema.h"

#include "preset/presetcv.h"
#include "preset/presetkeys.h"

namespace PresetSchema {

namespace {

using namespace PresetField;

// One row serves both the ten keys and the nav pad, with a default for each because they can
// differ: cc starts at 60 on a key modline and at 1 on a nav modline.
struct Field
{
    const char *name;
    QVariant keyModlineDefault;   // invalid: the field has no key-modline form
    QVariant navModlineDefault;   // invalid: the field has no nav-modline form
    bool hostedOnly;
};

// Modline fields; the device default depends on mode and revision and is set apart.
const QList<Field> &modlineFields()
{
    // Built on the first call and shared by later ones, so the rows must not depend on mode or
    // revision.
    static const QList<Field> fields = {
        {enable, 0, 0, false},
        {initValue, 0, 0, true},
        {initMode, QStringLiteral("None"), QStringLiteral("None"), true},
        {source, QStringLiteral("None"), QStringLiteral("None"), false},
        {gain, 1.0, 1.0, false},
        {offset, 0, 0, false},
        {table, QStringLiteral("Linear"), QStringLiteral("Linear"), false},
        {min, 0, 0, false},
        {max, 127, 127, false},
        {slew, 0, 0, false},
        {delay, 0, 0, true},
        {destination, QStringLiteral("None"), QStringLiteral("None"), false},
        {note, 60, 60, false},
        {velocity, 127, 127, false},
        {cc, 60, 1, false},
        {bankMsb, 0, 0, false},
        {mmcId, 0, 0, false},
        {mmcFunction, QStringLiteral("Stop"), QStringLiteral("Stop"), false},
        {channel, 1, 1, false},
        {oscRoute, QStringLiteral(""), QStringLiteral(""), false},
        {ledGreen, QStringLiteral("None"), QVariant(), false},
        {ledRed, QStringLiteral("None"), QVariant(), false},
        {displayLinked, 0, 0, false},
    };
    return fields;
}

QString keyName(int key)
{
    // Key 10 is the "0" key of the controller.
    return QStringLiteral("%1KEY").arg(key % 10);
}

} // namespace

void build(PresetMap &map, EditorMode mode, int hardwareRevision)
{
    using namespace PresetKeys;
    // Every mode other than Hosted, Unset included, gets the standalone key set.
    const bool hosted = mode == EditorMode::Hosted;
    // Only revision 3 selects the TRS output; any other number, higher ones too, falls back to the
    // expander.
    const QString navDevice =
        QString::fromLatin1(hardwareRevision == 3 ? PresetDevice::trsMidiOut : PresetDevice::expander);
    const QString keyDevice = QString::fromLatin1(hosted ? PresetDevice::share : PresetDevice::usbMidi);

    map.insert(QString::fromLatin1(presetName), QStringLiteral("Default Preset"));
    map.insert(QString::fromLatin1(presetDisplayName), QStringLiteral("DFLT"));

    // Takes presetDefault, not downloadDefault, so cv1_control starts as "Mod Wheel". A hosted
    // preset leaves out the two sources fields.
    for (const PresetCv::Field &cv : PresetCv::fields) {
        if (!hosted || !cv.standaloneOnly)
            map.insert(cv.key(), QString::fromLatin1(cv.presetDefault));
    }

    for (int key = 1; key <= keyCount; ++key) {
        map.insert(keyField(key, QLatin1String(PresetField::name)), keyName(key));
        map.insert(keyField(key, QLatin1String(displayMode)), QStringLiteral("None"));
        map.insert(keyField(key, QLatin1String(prefix)), QStringLiteral(""));
        if (hosted) {
            map.insert(keyField(key, QLatin1String(counterMin)), 0);
            map.insert(keyField(key, QLatin1String(counterMax)), 127);
            map.insert(keyField(key, QLatin1String(counterWrap)), 1);
        }
    }

    map.insert(navField(QLatin1String(PresetField::name)), keyName(1));
    map.insert(navField(QLatin1String(displayMode)), QStringLiteral("None"));
    map.insert(navField(QLatin1String(modlineMode)), 1);
    map.insert(navField(QLatin1String(prefix)), QStringLiteral(""));
    if (hosted) {
        map.insert(navField(QLatin1String(counterMin)), 0);
        map.insert(navField(QLatin1String(counterMax)), 127);
        map.insert(navField(QLatin1String(counterWrap)), 1);
    }

    // A field with both forms yields 66 entries: 6 modlines on each of 10 keys, plus 6 on the nav
    // pad. Modlines and keys count from 1, as their key texts do.
    for (const Field &field : modlineFields()) {
        if (field.hostedOnly && !hosted)
            continue;
        const QLatin1String name(field.name);
        for (int modline = 1; modline <= modlinesPerKey; ++modline) {
            if (field.keyModlineDefault.isValid()) {
                for (int key = 1; key <= keyCount; ++key)
                    map.insert(keyModline(key, modline, name), field.keyModlineDefault);
            }
            // The LED fields carry an invalid QVariant here; without the check the nav pad would
            // gain LED keys holding no value.
            if (field.navModlineDefault.isValid())
                map.insert(navModline(modline, name), field.navModlineDefault);
        }
    }
    // In standalone mode on revision 3, "key1_modline1_device" becomes "Trevalon USB MIDI" and
    // "nav_modline1_device" becomes "Trevalon TRS MIDI Out".
    for (int modline = 1; modline <= modlinesPerKey; ++modline) {
        for (int key = 1; key <= keyCount; ++key)
            map.insert(keyModline(key, modline, QLatin1String(device)), keyDevice);
        map.insert(navModline(modline, QLatin1String(device)), navDevice);
    }
}

PresetMap defaults(EditorMode mode, int hardwareRevision)
{
    PresetMap map;
    build(map, mode, hardwareRevision);
    return map;
}

} // namespace PresetSchema

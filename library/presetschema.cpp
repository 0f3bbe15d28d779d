#include "library/presetschema.h"

#include "library/libraryconstants.h"

namespace PresetSchema {

const CvField cvFields[8] = {
    {"cv1_sources", "Keys/USB", true}, {"cv1_control", "Mod Wheel", false},
    {"cv1_ch", "Ch. 1", false},        {"cv1_notes", "Gate", false},
    {"cv2_sources", "Keys/USB", true}, {"cv2_control", "Pitch Bend", false},
    {"cv2_ch", "Ch. 1", false},        {"cv2_notes", "Pitch", false},
};

namespace {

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
    static const QList<Field> fields = {
        {"enable", 0, 0, false},
        {"initvalue", 0, 0, true},
        {"initmode", QStringLiteral("None"), QStringLiteral("None"), true},
        {"source", QStringLiteral("None"), QStringLiteral("None"), false},
        {"gain", 1.0, 1.0, false},
        {"offset", 0, 0, false},
        {"table", QStringLiteral("Linear"), QStringLiteral("Linear"), false},
        {"min", 0, 0, false},
        {"max", 127, 127, false},
        {"slew", 0, 0, false},
        {"delay", 0, 0, true},
        {"destination", QStringLiteral("None"), QStringLiteral("None"), false},
        {"note", 60, 60, false},
        {"velocity", 127, 127, false},
        {"cc", 60, 1, false},
        {"bankmsb", 0, 0, false},
        {"mmcid", 0, 0, false},
        {"mmcfunction", QStringLiteral("Stop"), QStringLiteral("Stop"), false},
        {"channel", 1, 1, false},
        {"oscroute", QStringLiteral(""), QStringLiteral(""), false},
        {"ledgreen", QStringLiteral("None"), QVariant(), false},
        {"ledred", QStringLiteral("None"), QVariant(), false},
        {"displaylinked", 0, 0, false},
    };
    return fields;
}

QString keyName(int key)
{
    // Key 10 is the "0" key of the controller.
    return QStringLiteral("%1KEY").arg(key % 10);
}

} // namespace

QString presetKey(int n)
{
    if (n < 10)
        return QStringLiteral("Preset_00%1").arg(n);
    if (n < 100)
        return QStringLiteral("Preset_0%1").arg(n);
    if (n < LibraryConstants::maxPresets)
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

void build(PresetMap &map, Mode mode, int hardwareRevision)
{
    using namespace LibraryConstants;
    const bool hosted = mode == Mode::Hosted;
    const QString navDevice = QString::fromLatin1(hardwareRevision == 3 ? deviceTrsOut : deviceExpander);
    const QString keyDevice = QString::fromLatin1(hosted ? deviceShare : deviceUsbMidi);

    map.insert(QString::fromLatin1(presetNameKey), QStringLiteral("Default Preset"));
    map.insert(QString::fromLatin1(presetDisplayNameKey), QStringLiteral("DFLT"));

    for (const CvField &cv : cvFields) {
        if (!hosted || !cv.standaloneOnly)
            map.insert(QString::fromLatin1(cv.key), QString::fromLatin1(cv.defaultText));
    }

    for (int key = 1; key <= keyCount; ++key) {
        const QString prefix = keyFieldPrefix(key);
        map.insert(prefix + QLatin1String("name"), keyName(key));
        map.insert(prefix + QLatin1String("displaymode"), QStringLiteral("None"));
        map.insert(prefix + QLatin1String("prefix"), QStringLiteral(""));
        if (hosted) {
            map.insert(prefix + QLatin1String("counter_min"), 0);
            map.insert(prefix + QLatin1String("counter_max"), 127);
            map.insert(prefix + QLatin1String("counter_wrap"), 1);
        }
    }

    map.insert(QStringLiteral("nav_name"), keyName(1));
    map.insert(QStringLiteral("nav_displaymode"), QStringLiteral("None"));
    map.insert(QStringLiteral("nav_modlinemode"), 1);
    map.insert(QStringLiteral("nav_prefix"), QStringLiteral(""));
    if (hosted) {
        map.insert(QStringLiteral("nav_counter_min"), 0);
        map.insert(QStringLiteral("nav_counter_max"), 127);
        map.insert(QStringLiteral("nav_counter_wrap"), 1);
    }

    for (const Field &field : modlineFields()) {
        if (field.hostedOnly && !hosted)
            continue;
        const QLatin1String name(field.name);
        for (int modline = 1; modline <= modlinesPerKey; ++modline) {
            if (field.keyModlineDefault.isValid()) {
                for (int key = 1; key <= keyCount; ++key)
                    map.insert(keyModlinePrefix(key, modline) + name, field.keyModlineDefault);
            }
            if (field.navModlineDefault.isValid())
                map.insert(navModlinePrefix(modline) + name, field.navModlineDefault);
        }
    }
    for (int modline = 1; modline <= modlinesPerKey; ++modline) {
        for (int key = 1; key <= keyCount; ++key)
            map.insert(keyModlinePrefix(key, modline) + QLatin1String("device"), keyDevice);
        map.insert(navModlinePrefix(modline) + QLatin1String("device"), navDevice);
    }
}

PresetMap defaults(Mode mode, int hardwareRevision)
{
    PresetMap map;
    build(map, mode, hardwareRevision);
    return map;
}

} // namespace PresetSchema

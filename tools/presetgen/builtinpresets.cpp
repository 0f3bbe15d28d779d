#include "tools/presetgen/builtinpresets.h"

#include "library/jsonobjectfile.h"
#include "library/libraryconstants.h"
#include "library/presetschema.h"

#include <QRegularExpression>

#include <functional>
#include <initializer_list>
#include <utility>

namespace BuiltInPresets {

namespace {

using PresetSchema::Mode;
using Fields = std::initializer_list<std::pair<const char *, QVariant>>;

// The built-in files are made for the current controller revision.
constexpr int builtInRevision = 3;

void setModline(PresetMap &preset, int key, int modline, Fields fields)
{
    const QString prefix = PresetSchema::keyModlinePrefix(key, modline);
    preset.insert(prefix + QLatin1String("enable"), 1);
    for (const auto &field : fields)
        preset.insert(prefix + QLatin1String(field.first), field.second);
}

void setKey(PresetMap &preset, int key, const QString &name, const QString &displayMode = QStringLiteral("None"))
{
    const QString prefix = PresetSchema::keyFieldPrefix(key);
    preset.insert(prefix + QLatin1String("name"), name);
    preset.insert(prefix + QLatin1String("displaymode"), displayMode);
}

PresetMap base(Mode mode, const QString &name, const QString &displayName)
{
    PresetMap preset = PresetSchema::defaults(mode, builtInRevision);
    preset.insert(QLatin1String(LibraryConstants::presetNameKey), name);
    preset.insert(QLatin1String(LibraryConstants::presetDisplayNameKey), displayName);
    // Most presets play their modlines from the nav pad as well; "Program Change" turns it back.
    preset.insert(QStringLiteral("nav_modlinemode"), 0);
    return preset;
}

PresetMap programChange(Mode mode)
{
    PresetMap p = base(mode, QStringLiteral("Program Change"), QStringLiteral("PRGM"));
    p.insert(QStringLiteral("nav_modlinemode"), 1);
    p.insert(QStringLiteral("nav_name"), QStringLiteral("PROG"));
    p.insert(QStringLiteral("nav_displaymode"), QStringLiteral("Immed Param"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("PGM%1").arg(key % 10), QStringLiteral("Immed Param"));
        setModline(p, key, 1,
                   {{"source", QStringLiteral("Foot On")}, {"destination", QStringLiteral("Program")},
                    {"min", key - 1}, {"max", key - 1}, {"ledgreen", QStringLiteral("True")},
                    {"displaylinked", 1}});
    }
    return p;
}

PresetMap toggles(Mode mode)
{
    PresetMap p = base(mode, QStringLiteral("Toggles"), QStringLiteral("TOGL"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("CC%1").arg(19 + key), QStringLiteral("Immed Param"));
        setModline(p, key, 1,
                   {{"source", QStringLiteral("Foot On")}, {"table", QStringLiteral("Toggle")},
                    {"destination", QStringLiteral("CC")}, {"cc", 19 + key},
                    {"ledgreen", QStringLiteral("True")}, {"displaylinked", 1}});
    }
    return p;
}

PresetMap notes(Mode mode)
{
    static const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76};
    static const char *names[] = {"C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5", "D5", "E5"};
    PresetMap p = base(mode, QStringLiteral("Notes"), QStringLiteral("NOTE"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QString::fromLatin1(names[key - 1]));
        setModline(p, key, 1,
                   {{"source", QStringLiteral("Foot On")}, {"destination", QStringLiteral("Note Set")},
                    {"note", scale[key - 1]}, {"velocity", 100}, {"ledgreen", QStringLiteral("True")}});
    }
    return p;
}

PresetMap pressure(Mode mode)
{
    PresetMap p = base(mode, QStringLiteral("Pressure"), QStringLiteral("PRES"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("PR%1").arg(key % 10), QStringLiteral("Immed Param"));
        setModline(p, key, 1,
                   {{"source", QStringLiteral("Pressure Live")}, {"destination", QStringLiteral("CC")},
                    {"cc", 69 + key}, {"ledgreen", QStringLiteral("True")}, {"displaylinked", 1}});
    }
    return p;
}

PresetMap abletonLive(Mode mode)
{
    PresetMap p = base(mode, QStringLiteral("Ableton Live Control"), QStringLiteral("LIVE"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("LV%1").arg(key % 10), QStringLiteral("Immed Param"));
        setModline(p, key, 1,
                   {{"source", QStringLiteral("Foot On")}, {"table", QStringLiteral("Toggle")},
                    {"destination", QStringLiteral("CC")}, {"cc", 101 + key},
                    {"ledgreen", QStringLiteral("True")}});
        setModline(p, key, 2,
                   {{"source", QStringLiteral("Y Increment")}, {"destination", QStringLiteral("CC")},
                    {"cc", 111 + key}, {"displaylinked", 1}});
    }
    return p;
}

void mmcKey(PresetMap &p, int key, const char *name, const char *function)
{
    setKey(p, key, QString::fromLatin1(name));
    setModline(p, key, 1,
               {{"source", QStringLiteral("Foot On")}, {"destination", QStringLiteral("MMC")},
                {"mmcid", 127}, {"mmcfunction", QString::fromLatin1(function)},
                {"ledgreen", QStringLiteral("True")}});
}

PresetMap mmcTransport(Mode mode)
{
    PresetMap p = base(mode, QStringLiteral("MMC - DAW Transport"), QStringLiteral("TRNS"));
    mmcKey(p, 1, "REW", "Rewind");
    mmcKey(p, 2, "FFWD", "Fast_Forward");
    mmcKey(p, 3, "STOP", "Stop");
    mmcKey(p, 4, "PLAY", "Play");
    mmcKey(p, 5, "PAUS", "Pause");
    mmcKey(p, 6, "PIN", "Punch_In");
    mmcKey(p, 7, "POUT", "Punch_Out");
    mmcKey(p, 8, "DPLY", "Deferred_Play");
    return p;
}

PresetMap logicTransport(Mode mode)
{
    PresetMap p = base(mode, QStringLiteral("Logic Transport Demo"), QStringLiteral("LOGC"));
    mmcKey(p, 1, "REW", "Rewind");
    mmcKey(p, 2, "FFWD", "Fast_Forward");
    mmcKey(p, 3, "STOP", "Stop");
    mmcKey(p, 4, "PLAY", "Play");
    for (int key = 5; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("CC%1").arg(80 + key));
        setModline(p, key, 1,
                   {{"source", QStringLiteral("Foot On")}, {"table", QStringLiteral("Toggle")},
                    {"destination", QStringLiteral("CC")}, {"cc", 80 + key},
                    {"ledred", QStringLiteral("True")}});
    }
    return p;
}

PresetMap mainstage(Mode mode, const QString &name)
{
    PresetMap p = base(mode, name, QStringLiteral("MAIN"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("MS%1").arg(key % 10), QStringLiteral("Immed Param"));
        setModline(p, key, 1,
                   {{"source", QStringLiteral("X Increment")}, {"destination", QStringLiteral("CC")},
                    {"cc", 19 + key}, {"displaylinked", 1}});
        setModline(p, key, 2,
                   {{"source", QStringLiteral("Foot On")}, {"destination", QStringLiteral("CC")},
                    {"cc", 29 + key}, {"ledgreen", QStringLiteral("True")}});
    }
    return p;
}

PresetMap cvDual(Mode mode)
{
    PresetMap p = base(mode, QStringLiteral("CVDual"), QStringLiteral("CVx2"));
    p.insert(QStringLiteral("cv1_notes"), QStringLiteral("Pitch"));
    p.insert(QStringLiteral("cv1_ch"), QStringLiteral("Ch. 1"));
    p.insert(QStringLiteral("cv2_control"), QStringLiteral("Aftertouch"));
    p.insert(QStringLiteral("cv2_notes"), QStringLiteral("Gate"));
    p.insert(QStringLiteral("cv2_ch"), QStringLiteral("Ch. 2"));
    const QString cvOut = QString::fromLatin1(LibraryConstants::deviceCvOut);
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("CV%1").arg(key % 10));
        setModline(p, key, 1,
                   {{"source", QStringLiteral("Random Single")}, {"table", QStringLiteral("Major")},
                    {"min", 48}, {"max", 72}, {"destination", QStringLiteral("Note Live")},
                    {"channel", 1}, {"device", cvOut}, {"ledgreen", QStringLiteral("True")}});
        setModline(p, key, 2,
                   {{"source", QStringLiteral("Pressure Latch")}, {"destination", QStringLiteral("CC")},
                    {"cc", 1}, {"channel", 2}, {"device", cvOut}, {"displaylinked", 1}});
    }
    return p;
}

PresetMap noteSplit(Mode mode)
{
    static const int low[] = {36, 38, 40, 41, 43};
    static const int high[] = {60, 62, 64, 65, 67};
    PresetMap p = base(mode, QStringLiteral("NoteSplit"), QStringLiteral("SPLT"));
    for (int key = 1; key <= 10; ++key) {
        const bool lower = key <= 5;
        setKey(p, key, QStringLiteral("%1%2").arg(lower ? QStringLiteral("LO") : QStringLiteral("HI")).arg(lower ? key : key - 5));
        setModline(p, key, 1,
                   {{"source", QStringLiteral("Foot On")}, {"destination", QStringLiteral("Note Set")},
                    {"note", lower ? low[key - 1] : high[key - 6]}, {"velocity", 110},
                    {"channel", lower ? 2 : 1}, {"ledgreen", QStringLiteral("True")}});
    }
    return p;
}

MasterPresetMap master(const QList<PresetMap> &presets)
{
    MasterPresetMap map;
    for (int i = 0; i < presets.size(); ++i)
        map.insert(PresetSchema::presetKey(i), presets.at(i));
    return map;
}

QList<PresetMap> presetsOf(Mode mode)
{
    return {programChange(mode), toggles(mode), notes(mode), pressure(mode), abletonLive(mode),
            mmcTransport(mode), logicTransport(mode),
            mainstage(mode, mode == Mode::Hosted ? QStringLiteral("Mainstage Tutorial Video")
                                                 : QStringLiteral("Mainstage Tutorial")),
            cvDual(mode), noteSplit(mode)};
}

} // namespace

MasterPresetMap standalone()
{
    return master(presetsOf(Mode::Standalone));
}

MasterPresetMap hosted()
{
    return master(presetsOf(Mode::Hosted));
}

PresetMap blank()
{
    PresetMap p = PresetSchema::defaults(Mode::Hosted, builtInRevision);
    // The blank preset carries no CV settings.
    for (const PresetSchema::CvField &cv : PresetSchema::cvFields)
        p.remove(QLatin1String(cv.key));
    const QString empty = QStringLiteral("");
    const QString none = QStringLiteral("None");
    p.insert(QLatin1String(LibraryConstants::presetNameKey), QStringLiteral("Blank"));
    p.insert(QLatin1String(LibraryConstants::presetDisplayNameKey), empty);
    p.insert(QStringLiteral("nav_name"), empty);
    p.insert(QStringLiteral("nav_prefix"), empty);
    p.insert(QStringLiteral("nav_modlinemode"), 0);
    for (int key = 1; key <= LibraryConstants::keyCount; ++key) {
        p.insert(PresetSchema::keyFieldPrefix(key) + QLatin1String("name"), empty);
        p.insert(PresetSchema::keyFieldPrefix(key) + QLatin1String("prefix"), empty);
    }
    const auto blankModline = [&](const QString &prefix, int modline) {
        p.insert(prefix + QLatin1String("cc"), 0);
        p.insert(prefix + QLatin1String("mmcid"), 1);
        p.insert(prefix + QLatin1String("oscroute"), none);
        p.insert(prefix + QLatin1String("displaylinked"), modline == 1 ? 1 : 0);
    };
    for (int modline = 1; modline <= LibraryConstants::modlinesPerKey; ++modline) {
        for (int key = 1; key <= LibraryConstants::keyCount; ++key) {
            const QString prefix = PresetSchema::keyModlinePrefix(key, modline);
            blankModline(prefix, modline);
            p.insert(prefix + QLatin1String("device"), QString::fromLatin1(LibraryConstants::deviceShare));
            if (modline == LibraryConstants::modlinesPerKey && key <= 3)
                p.insert(prefix + QLatin1String("displaylinked"), false);
        }
        const QString prefix = PresetSchema::navModlinePrefix(modline);
        blankModline(prefix, modline);
        p.insert(prefix + QLatin1String("device"),
                 QString::fromLatin1(modline <= 3 ? LibraryConstants::deviceShare : LibraryConstants::deviceExpander));
    }
    return p;
}

QByteArray standaloneFile()
{
    return JsonObjectFile::toIndentedJson(standalone());
}

QByteArray hostedFile()
{
    return JsonObjectFile::toIndentedJson(hosted());
}

QByteArray blankFile()
{
    // The blank preset keeps its gains as decimals; every other number is whole.
    QString json = QString::fromUtf8(JsonObjectFile::toIndentedJson(blank()));
    json.replace(QRegularExpression(QStringLiteral("(_gain\": 1)(,?\n)")), QStringLiteral("\\1.0\\2"));
    return json.toUtf8();
}

} // namespace BuiltInPresets

/*
 * Builds preset data as flat maps from field name to value, each started from the schema's
 * defaults and then overlaid with the fields that differ. Small helpers write one key or one
 * modline, a builder for each preset calls them over its keys, and the finished presets are
 * gathered in a fixed order and numbered by position into a standalone and a hosted set. The blank
 * preset skips the shared starting point and overrides the defaults itself. The last functions
 * turn these maps into indented JSON bytes. No state is kept between calls, so the order in which
 * the public functions are called does not matter.
 */
#include "tools/presetgen/builtinpresets.h"

#include "library/jsonobjectfile.h"
#include "library/presetschema.h"
#include "preset/presetcv.h"
#include "preset/presetkeys.h"

#include <QRegularExpression>

#include <functional>
#include <initializer_list>
#include <utility>

namespace BuiltInPresets {

namespace {

namespace F = PresetField;
using Fields = std::initializer_list<std::pair<const char *, QVariant>>;

// The built-in files are made for the current controller revision.
constexpr int builtInRevision = 3;

// Switches the modline on and writes the listed fields under its prefix. A field that is not
// listed keeps what the preset already held, so the builders name only their differences from the
// defaults. The enable flag goes in first, so a list that named it would win.
void setModline(PresetMap &preset, int key, int modline, Fields fields)
{
    const QString prefix = PresetKeys::keyModlinePrefix(key, modline);
    preset.insert(prefix + QLatin1String(F::enable), 1);
    for (const auto &field : fields)
        preset.insert(prefix + QLatin1String(field.first), field.second);
}

// Both fields are written on each call: a caller that leaves out displayMode stores "None" over
// whatever the defaults held, rather than leaving the default alone.
void setKey(PresetMap &preset, int key, const QString &name, const QString &displayMode = QStringLiteral("None"))
{
    preset.insert(PresetKeys::keyField(key, QLatin1String(F::name)), name);
    preset.insert(PresetKeys::keyField(key, QLatin1String(F::displayMode)), displayMode);
}

// Common start of the ten numbered presets. It must run before any key or modline is set, because
// it creates the whole map; later inserts under the same names replace its values.
PresetMap base(EditorMode mode, const QString &name, const QString &displayName)
{
    PresetMap preset = PresetSchema::defaults(mode, builtInRevision);
    preset.insert(QLatin1String(PresetKeys::presetName), name);
    preset.insert(QLatin1String(PresetKeys::presetDisplayName), displayName);
    // Most presets play their modlines from the nav pad as well; "Program Change" turns it back.
    preset.insert(PresetKeys::navField(QLatin1String(F::modlineMode)), 0);
    return preset;
}

// Each key sends one fixed program: min and max are both key - 1, so key 1 gives program 0 and key
// 10 gives program 9. The label takes key % 10, which keeps it at four characters: key 10 is shown
// as PGM0.
PresetMap programChange(EditorMode mode)
{
    PresetMap p = base(mode, QStringLiteral("Program Change"), QStringLiteral("PRGM"));
    // Replaces the 0 that base() stored under the same name, so this line has to come after that
    // call.
    p.insert(PresetKeys::navField(QLatin1String(F::modlineMode)), 1);
    p.insert(PresetKeys::navField(QLatin1String(F::name)), QStringLiteral("PROG"));
    p.insert(PresetKeys::navField(QLatin1String(F::displayMode)), QStringLiteral("Immed Param"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("PGM%1").arg(key % 10), QStringLiteral("Immed Param"));
        setModline(p, key, 1,
                   {{F::source, QStringLiteral("Foot On")}, {F::destination, QStringLiteral("Program")},
                    {F::min, key - 1}, {F::max, key - 1}, {F::ledGreen, QStringLiteral("True")},
                    {F::displayLinked, 1}});
    }
    return p;
}

// Key 1 toggles CC 20 and key 10 toggles CC 29. The label and the controller number are both
// worked out as 19 + key; change them together or the display names the wrong controller.
PresetMap toggles(EditorMode mode)
{
    PresetMap p = base(mode, QStringLiteral("Toggles"), QStringLiteral("TOGL"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("CC%1").arg(19 + key), QStringLiteral("Immed Param"));
        setModline(p, key, 1,
                   {{F::source, QStringLiteral("Foot On")}, {F::table, QStringLiteral("Toggle")},
                    {F::destination, QStringLiteral("CC")}, {F::cc, 19 + key},
                    {F::ledGreen, QStringLiteral("True")}, {F::displayLinked, 1}});
    }
    return p;
}

// The two tables run in parallel and are read at key - 1, so each needs an entry for all ten keys.
// Key 1 plays 60 and shows C4; key 10 plays 76 and shows E5. Changing a pitch means changing its
// name at the same index.
PresetMap notes(EditorMode mode)
{
    static const int scale[] = {60, 62, 64, 65, 67, 69, 71, 72, 74, 76};
    static const char *names[] = {"C4", "D4", "E4", "F4", "G4", "A4", "B4", "C5", "D5", "E5"};
    PresetMap p = base(mode, QStringLiteral("Notes"), QStringLiteral("NOTE"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QString::fromLatin1(names[key - 1]));
        setModline(p, key, 1,
                   {{F::source, QStringLiteral("Foot On")}, {F::destination, QStringLiteral("Note Set")},
                    {F::note, scale[key - 1]}, {F::velocity, 100}, {F::ledGreen, QStringLiteral("True")}});
    }
    return p;
}

// Uses the live pressure source instead of a foot press, with one controller for each key: 69 +
// key runs from CC 70 on key 1 to CC 79 on key 10. Only the label wraps at key 10, to PR0.
PresetMap pressure(EditorMode mode)
{
    PresetMap p = base(mode, QStringLiteral("Pressure"), QStringLiteral("PRES"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("PR%1").arg(key % 10), QStringLiteral("Immed Param"));
        setModline(p, key, 1,
                   {{F::source, QStringLiteral("Pressure Live")}, {F::destination, QStringLiteral("CC")},
                    {F::cc, 69 + key}, {F::ledGreen, QStringLiteral("True")}, {F::displayLinked, 1}});
    }
    return p;
}

// Every key has two modlines whose controller ranges meet but do not overlap: the toggles take CC
// 102 to 111 and the Y increments CC 112 to 121. Key 10 therefore toggles CC 111, while key 1
// increments CC 112. Widening the first range would run into the second.
PresetMap abletonLive(EditorMode mode)
{
    PresetMap p = base(mode, QStringLiteral("Ableton Live Control"), QStringLiteral("LIVE"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("LV%1").arg(key % 10), QStringLiteral("Immed Param"));
        setModline(p, key, 1,
                   {{F::source, QStringLiteral("Foot On")}, {F::table, QStringLiteral("Toggle")},
                    {F::destination, QStringLiteral("CC")}, {F::cc, 101 + key},
                    {F::ledGreen, QStringLiteral("True")}});
        // The display is linked to this second modline; the first one does not set displayLinked
        // and keeps the default.
        setModline(p, key, 2,
                   {{F::source, QStringLiteral("Y Increment")}, {F::destination, QStringLiteral("CC")},
                    {F::cc, 111 + key}, {F::displayLinked, 1}});
    }
    return p;
}

// Shared by both transport presets, so a change here alters the keys of each. The function text is
// stored as it is given, underscores included, and has to be spelled as the field's other users
// expect it.
void mmcKey(PresetMap &p, int key, const char *name, const char *function)
{
    setKey(p, key, QString::fromLatin1(name));
    setModline(p, key, 1,
               {{F::source, QStringLiteral("Foot On")}, {F::destination, QStringLiteral("MMC")},
                {F::mmcId, 127}, {F::mmcFunction, QString::fromLatin1(function)},
                {F::ledGreen, QStringLiteral("True")}});
}

// Only keys 1 to 8 are given a function. Keys 9 and 10 keep the schema's defaults for their names
// and modlines.
PresetMap mmcTransport(EditorMode mode)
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

// The first four keys match those of the MMC transport preset. Keys 5 to 10 are toggles on CC 85
// to 90, worked out as 80 + key for label and controller alike, and they light the red LED where
// the MMC keys light the green one.
PresetMap logicTransport(EditorMode mode)
{
    PresetMap p = base(mode, QStringLiteral("Logic Transport Demo"), QStringLiteral("LOGC"));
    mmcKey(p, 1, "REW", "Rewind");
    mmcKey(p, 2, "FFWD", "Fast_Forward");
    mmcKey(p, 3, "STOP", "Stop");
    mmcKey(p, 4, "PLAY", "Play");
    for (int key = 5; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("CC%1").arg(80 + key));
        setModline(p, key, 1,
                   {{F::source, QStringLiteral("Foot On")}, {F::table, QStringLiteral("Toggle")},
                    {F::destination, QStringLiteral("CC")}, {F::cc, 80 + key},
                    {F::ledRed, QStringLiteral("True")}});
    }
    return p;
}

// The name is a parameter because it is the one thing that presetsOf() varies between the modes.
// The two modlines of a key use separate ranges, CC 20 to 29 for the X increment and CC 30 to 39
// for the foot press, so key 1 sends CC 20 and CC 30.
PresetMap mainstage(EditorMode mode, const QString &name)
{
    PresetMap p = base(mode, name, QStringLiteral("MAIN"));
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("MS%1").arg(key % 10), QStringLiteral("Immed Param"));
        setModline(p, key, 1,
                   {{F::source, QStringLiteral("X Increment")}, {F::destination, QStringLiteral("CC")},
                    {F::cc, 19 + key}, {F::displayLinked, 1}});
        setModline(p, key, 2,
                   {{F::source, QStringLiteral("Foot On")}, {F::destination, QStringLiteral("CC")},
                    {F::cc, 29 + key}, {F::ledGreen, QStringLiteral("True")}});
    }
    return p;
}

// The channels set for the two CV outputs have to agree with those of the modlines below. Modline
// 1 plays its notes on channel 1, which output 1 follows for pitch; modline 2 sends on channel 2,
// which is set for output 2. Changing a channel in one place only would separate the modline from
// its output.
PresetMap cvDual(EditorMode mode)
{
    PresetMap p = base(mode, QStringLiteral("CVDual"), QStringLiteral("CVx2"));
    p.insert(PresetCv::key(1, PresetCv::notes), QStringLiteral("Pitch"));
    p.insert(PresetCv::key(1, PresetCv::channel), QStringLiteral("Ch. 1"));
    p.insert(PresetCv::key(2, PresetCv::control), QStringLiteral("Aftertouch"));
    p.insert(PresetCv::key(2, PresetCv::notes), QStringLiteral("Gate"));
    p.insert(PresetCv::key(2, PresetCv::channel), QStringLiteral("Ch. 2"));
    const QString cvOut = QString::fromLatin1(PresetDevice::cvOut);
    for (int key = 1; key <= 10; ++key) {
        setKey(p, key, QStringLiteral("CV%1").arg(key % 10));
        setModline(p, key, 1,
                   {{F::source, QStringLiteral("Random Single")}, {F::table, QStringLiteral("Major")},
                    {F::min, 48}, {F::max, 72}, {F::destination, QStringLiteral("Note Live")},
                    {F::channel, 1}, {F::device, cvOut}, {F::ledGreen, QStringLiteral("True")}});
        setModline(p, key, 2,
                   {{F::source, QStringLiteral("Pressure Latch")}, {F::destination, QStringLiteral("CC")},
                    {F::cc, 1}, {F::channel, 2}, {F::device, cvOut}, {F::displayLinked, 1}});
    }
    return p;
}

// Splits the ten keys into two halves of five. Key 5 is still lower: it shows LO5 and plays
// low[4], note 43, on channel 2. Key 6 starts the upper half: it shows HI1 and plays high[0], note
// 60, on channel 1. Moving the split means changing the test, both index offsets and the table
// lengths together.
PresetMap noteSplit(EditorMode mode)
{
    static const int low[] = {36, 38, 40, 41, 43};
    static const int high[] = {60, 62, 64, 65, 67};
    PresetMap p = base(mode, QStringLiteral("NoteSplit"), QStringLiteral("SPLT"));
    for (int key = 1; key <= 10; ++key) {
        const bool lower = key <= 5;
        setKey(p, key, QStringLiteral("%1%2").arg(lower ? QStringLiteral("LO") : QStringLiteral("HI")).arg(lower ? key : key - 5));
        setModline(p, key, 1,
                   {{F::source, QStringLiteral("Foot On")}, {F::destination, QStringLiteral("Note Set")},
                    {F::note, lower ? low[key - 1] : high[key - 6]}, {F::velocity, 110},
                    {F::channel, lower ? 2 : 1}, {F::ledGreen, QStringLiteral("True")}});
    }
    return p;
}

// The position in the list, counted from 0, becomes the preset's key in the master map, so
// reordering the list renumbers the presets.
MasterPresetMap master(const QList<PresetMap> &presets)
{
    MasterPresetMap map;
    for (int i = 0; i < presets.size(); ++i)
        map.insert(PresetKeys::presetKey(i), presets.at(i));
    return map;
}

// The order here fixes each preset's number. The mode reaches every builder, but they only hand it
// on to the schema's defaults; the one difference made in this file is the longer name of the
// Mainstage preset in hosted mode.
QList<PresetMap> presetsOf(EditorMode mode)
{
    return {programChange(mode), toggles(mode), notes(mode), pressure(mode), abletonLive(mode),
            mmcTransport(mode), logicTransport(mode),
            mainstage(mode, mode == EditorMode::Hosted ? QStringLiteral("Mainstage Tutorial Video")
                                                       : QStringLiteral("Mainstage Tutorial")),
            cvDual(mode), noteSplit(mode)};
}

} // namespace

MasterPresetMap standalone()
{
    return master(presetsOf(EditorMode::Standalone));
}

MasterPresetMap hosted()
{
    return master(presetsOf(EditorMode::Hosted));
}

// Starts from the hosted defaults without going through base(), then strips and overrides. Each
// later insert replaces an earlier value of the same name, so the general settings have to stay
// ahead of the exceptions for single modlines.
PresetMap blank()
{
    PresetMap p = PresetSchema::defaults(EditorMode::Hosted, builtInRevision);
    // The blank preset carries no CV settings.
    for (const PresetCv::Field &cv : PresetCv::fields)
        p.remove(cv.key());
    const QString empty = QStringLiteral("");
    const QString none = QStringLiteral("None");
    p.insert(QLatin1String(PresetKeys::presetName), QStringLiteral("Blank"));
    p.insert(QLatin1String(PresetKeys::presetDisplayName), empty);
    p.insert(PresetKeys::navField(QLatin1String(F::name)), empty);
    p.insert(PresetKeys::navField(QLatin1String(F::prefix)), empty);
    p.insert(PresetKeys::navField(QLatin1String(F::modlineMode)), 0);
    for (int key = 1; key <= PresetKeys::keyCount; ++key) {
        p.insert(PresetKeys::keyField(key, QLatin1String(F::name)), empty);
        p.insert(PresetKeys::keyField(key, QLatin1String(F::prefix)), empty);
    }
    // Holds what key and nav modlines have in common; the device differs and is left to the
    // caller. Only the first modline is linked to the display. The lambda writes into p by
    // reference, so it returns nothing.
    const auto blankModline = [&](const QString &prefix, int modline) {
        p.insert(prefix + QLatin1String(F::cc), 0);
        p.insert(prefix + QLatin1String(F::mmcId), 1);
        p.insert(prefix + QLatin1String(F::oscRoute), none);
        p.insert(prefix + QLatin1String(F::displayLinked), modline == 1 ? 1 : 0);
    };
    for (int modline = 1; modline <= PresetKeys::modlinesPerKey; ++modline) {
        for (int key = 1; key <= PresetKeys::keyCount; ++key) {
            const QString prefix = PresetKeys::keyModlinePrefix(key, modline);
            blankModline(prefix, modline);
            p.insert(prefix + QLatin1String(F::device), QString::fromLatin1(PresetDevice::share));
            // On keys 1 to 3 the last modline stores a boolean false, where the other unlinked
            // modlines hold the integer 0. It must follow blankModline(), which would otherwise
            // write the integer over it.
            if (modline == PresetKeys::modlinesPerKey && key <= 3)
                p.insert(prefix + QLatin1String(F::displayLinked), false);
        }
        const QString prefix = PresetKeys::navModlinePrefix(modline);
        blankModline(prefix, modline);
        // Nav modlines 1 to 3 use the share device and the later ones the expander, whereas every
        // key modline above uses the share device.
        p.insert(prefix + QLatin1String(F::device),
                 QString::fromLatin1(modline <= 3 ? PresetDevice::share : PresetDevice::expander));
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
    // Works on the text, and relies on the indented layout that puts a newline after each value. A
    // line ending in _gain": 1, becomes _gain": 1.0, and the last field of an object, without a
    // comma, matches too. Values such as 10 or 1.5 stay as they are, since only a comma or a
    // newline may follow the 1.
    json.replace(QRegularExpression(QStringLiteral("(_gain\": 1)(,?\n)")), QStringLiteral("\\1.0\\2"));
    return json.toUtf8();
}

} // namespace BuiltInPresets

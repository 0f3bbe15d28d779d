/*
 * Builds four presets as flat maps from constexpr tables. A full preset has one row per key plus a
 * sparse list of the modlines in use; fillFullPreset walks every key and modline, picks the placed
 * row or fullDisabled, and passes it to putFullModline, which writes the shared fields through
 * putCommonModlineFields and then the extra ones. The Program Change builder leaves out that walk:
 * it assembles six rows per key and calls putCommonModlineFields directly, so its map is smaller.
 * Tables are read by position, so columns must follow the structs and key rows must follow the key
 * numbers.
 */
#include "basic/factorypresets.h"

#include "basic/basicconstants.h"
#include "preset/presetkeys.h"

#include <QString>

#include <cstddef>

namespace basic {

namespace {

// Short names keep the tables below readable.
constexpr int navKey = navKeyNumber; // the nav pad comes after keys 1 to 10
// USB, EXP and NODEV only alias the FactoryDevice texts, so a changed device text reaches every
// table row without touching the tables.
constexpr const char *USB = FactoryDevice::usbMidi;
constexpr const char *EXP = FactoryDevice::expander;
constexpr const char *NODEV = FactoryDevice::none;
// A null pointer works here because the nav rows are written with withLeds false, which leaves
// both LED columns unread.
constexpr const char *NOLED = nullptr; // nav modlines hold no LED entries at all
// putCommonModlineFields never reads cc, so this only fills the column and keeps the channel and
// device after it in position.
constexpr int noCc = 0;                // the reduced schema stores no controller number

// Key-level entries of one key or of the nav pad.
struct KeyRow
{
    // Rows are filled by position: {"MOD", "P", 1} gives name "MOD", prefix "P" and display mode
    // 1.
    const char *name;
    const char *prefix;
    int displayMode;
};

// Every varying field of one modline, in the order of the preset tables. The full schema adds
// note 60, velocity 127, mmcid 0, mmcfunction "Stop" and an empty reminder to each modline.
struct ModlineRow
{
    // The tables initialize these fields by position, so swapping two neighbours of the same type,
    // such as min and max or cc and channel, still compiles and shows up only as wrong values in
    // the map.
    int enable;
    const char *source;
    const char *table;
    // Gain and offset are doubles so that the map entry holds a double even for a whole number
    // such as 1.0; the integer columns become int entries.
    double gain;
    double offset;
    int min;
    int max;
    int slew;
    const char *destination;
    // Read by putFullModline alone; a row of the reduced schema carries noCc here.
    int cc;
    int channel;
    const char *device;
    // The LED texts may be null only in rows for the nav pad; on keys 1 to 10 "None" is spelled
    // out.
    const char *ledGreen;
    const char *ledRed;
    int displayLinked;
};

// A modline that is in use, placed on key 1 to 10 or on the nav pad (navKey).
struct PlacedModline
{
    // Key runs from 1 to navKey and modline from 1 to imageModlinesPerKey. fillFullPreset finds
    // rows by comparing both numbers, so a row outside these ranges compiles but is never written.
    int key;
    int modline;
    ModlineRow row;
};

// The disabled modline of the three full presets.
constexpr ModlineRow fullDisabled{0, "None", "1_Lin", 0.0, 0.0, 0, 127, 0, "None", 1, 0, USB, "None", "None", 0};

// Turns the table's C strings into QString, so the map stores text rather than pointers. A null
// pointer would give a null QString.
QString text(const char *value)
{
    return QString::fromUtf8(value);
}

// The fourteen fields both schemas share. The nav pad's modlines carry no LED fields.
void putCommonModlineFields(FactoryPresetMap &map, const QString &p, const ModlineRow &r, bool withLeds)
{
    using namespace PresetField;
    // Joins the modline's prefix and the field name into the full key. QVariantMap's operator[]
    // creates a missing entry and returns a reference, so each assignment below either adds the
    // entry or overwrites it.
    const auto at = [&](const char *field) -> QVariant & { return map[p + QLatin1String(field)]; };
    at(enable) = r.enable;
    at(source) = text(r.source);
    at(gain) = r.gain;
    at(offset) = r.offset;
    at(table) = text(r.table);
    at(min) = r.min;
    at(max) = r.max;
    at(slew) = r.slew;
    at(destination) = text(r.destination);
    at(channel) = r.channel;
    at(device) = text(r.device);
    // With withLeds false a modline gets twelve shared entries instead of fourteen, and the LED
    // keys are absent from the map rather than present with an empty value.
    if (withLeds) {
        at(ledGreen) = text(r.ledGreen);
        at(ledRed) = text(r.ledRed);
    }
    at(displayLinked) = r.displayLinked;
}

// Writes one modline of the full schema: fourteen shared entries plus the six below make 20 on
// keys 1 to 10, and 18 on the nav pad, which has no LED entries.
void putFullModline(FactoryPresetMap &map, int key, int modline, const ModlineRow &r, bool withLeds)
{
    using namespace PresetField;
    const QString p = FactoryKey::modlinePrefix(key, modline);
    const auto at = [&](const char *field) -> QVariant & { return map[p + QLatin1String(field)]; };
    // The shared fields use the same prefix p, so both groups of entries land under the same
    // modline.
    putCommonModlineFields(map, p, r, withLeds);
    at(note) = 60;
    at(velocity) = 127;
    at(cc) = r.cc;
    at(mmcId) = 0;
    at(mmcFunction) = QStringLiteral("Stop");
    // Stored although empty, so the key exists in the map and the full schema has the same set of
    // keys for each modline.
    at(FactoryKey::reminder) = QString();
}

// Writes the two entries that belong to the whole preset. The second one holds the preset's own
// FactoryPresetName, so a map also carries the name by which it is chosen.
void putPresetEntries(FactoryPresetMap &map, const char *displayName, const char *useFactory)
{
    map[QLatin1String(FactoryKey::displayName)] = text(displayName);
    map[QLatin1String(FactoryKey::ownName)] = text(useFactory);
}

// Also serves the nav pad: with navKey as the key, ownerField supplies the nav pad's keys. The
// Program Change builder calls this for keys 1 to 10 only.
void putKeyEntries(FactoryPresetMap &map, int key, const KeyRow &row)
{
    map[FactoryKey::ownerField(key, PresetField::name)] = text(row.name);
    map[FactoryKey::ownerField(key, PresetField::displayMode)] = row.displayMode;
    map[FactoryKey::ownerField(key, PresetField::prefix)] = text(row.prefix);
}

// A full preset: keys 1 to 10 and the nav pad (last row of keys), each with counters and six
// modlines; every modline not in `active` is the disabled one.
template <std::size_t N>
void fillFullPreset(FactoryPresetMap &map, const char *displayName, const char *useFactory,
                    const KeyRow (&keys)[navKey], int navModlineMode, const PlacedModline (&active)[N])
{
    // Entry count: 2 here, then 126 for each of keys 1 to 10 (3 texts and mode, 3 counters, 6 x 20
    // modline fields) and 115 for the nav pad (3 + 1 + 3 + 6 x 18), which gives 2 + 1260 + 115 =
    // 1377.
    putPresetEntries(map, displayName, useFactory);
    for (int key = 1; key <= navKey; ++key) {
        // Key numbers start at 1 and the array at 0, so key 1 reads keys[0] and the nav pad reads
        // the last row. The parameter is a reference to an array of exactly navKey rows, so a
        // table of another declared size does not compile.
        putKeyEntries(map, key, keys[key - 1]);
        // The modline mode belongs to the nav pad alone; keys 1 to 10 get no such entry.
        if (key == navKey)
            map[FactoryKey::ownerField(key, PresetField::modlineMode)] = navModlineMode;
        // The counter range 0 to 127 with wrap 1 is the same for every key of the full presets, so
        // the tables leave it out.
        map[FactoryKey::ownerField(key, PresetField::counterMin)] = 0;
        map[FactoryKey::ownerField(key, PresetField::counterMax)] = 127;
        map[FactoryKey::ownerField(key, PresetField::counterWrap)] = 1;
        // Visits each modline number whether or not the table places one, so unused modlines are
        // written out as disabled instead of being absent.
        for (int modline = 1; modline <= imageModlinesPerKey; ++modline) {
            // Starts as the disabled row and is replaced only on a match. The pointer stays valid
            // because the rows it can point to are namespace constants.
            const ModlineRow *row = &fullDisabled;
            // The scan does not stop at a match, so if two rows named the same key and modline,
            // the later one would win. The order of rows in a table otherwise has no effect.
            for (const PlacedModline &placed : active) {
                if (placed.key == key && placed.modline == modline)
                    row = &placed.row;
            }
            // The last argument is false just for the nav pad, which keeps its null LED texts from
            // being read.
            putFullModline(map, key, modline, *row, key != navKey);
        }
    }
}

// ---- "ElevenRack Control" ----

constexpr KeyRow elevenRackKeys[navKey] = {
    {"STMP", "", 4}, {"MODX", "", 4}, {"DLYX", "", 4}, {"TAP", "", 1}, {"WAH", "", 4},
    {"DIST", "", 1}, {"MOD", "P", 1}, {"DLY", "", 1}, {"REVB", "", 1}, {"WAH", "", 1},
    {"", "", 4}, // nav
};

// These 26 rows cover 26 of the 66 modlines; the other 40 are written from fullDisabled. Each
// controller number appears twice, once for USB and once for EXP, so a change to one row usually
// has to be repeated in its twin. Where a key sets its green LED, only one row of the pair holds
// "True", and displayLinked is 1 on modline 1 of each key and 0 elsewhere.
constexpr PlacedModline elevenRackActive[] = {
    //     en source           table         gain offset min max slew dest  cc ch device green   red    linked
    {1, 1, {1, "Y_Increment",   "1_Lin",      1.0, 0.0,   0, 127,   0, "CC", 78, 1, USB, "None", "None", 1}},
    {1, 2, {1, "Y_Increment",   "1_Lin",      1.0, 0.0,   0, 127,   0, "CC", 78, 1, EXP, "None", "None", 0}},
    {2, 1, {1, "Pressure_Live", "1_Lin",      1.0, 0.0,  20, 127,   0, "CC", 54, 1, EXP, "None", "None", 1}},
    {2, 2, {1, "Pressure_Live", "1_Lin",      1.0, 0.0,  20, 127,   0, "CC", 52, 1, EXP, "None", "None", 0}},
    {2, 3, {1, "Pressure_Live", "1_Lin",      1.0, 0.0,  20, 127,   0, "CC", 54, 1, USB, "None", "None", 0}},
    {2, 4, {1, "Pressure_Live", "1_Lin",      1.0, 0.0,  20, 127,   0, "CC", 52, 1, USB, "None", "None", 0}},
    {3, 1, {1, "Y_Increment",   "1_Lin",      0.4, 20.0,  0, 127,   0, "CC", 85, 1, EXP, "None", "None", 1}},
    {3, 2, {1, "Y_Increment",   "1_Lin",      0.4, 20.0,  0, 127,   0, "CC", 85, 1, USB, "None", "None", 0}},
    {4, 1, {1, "Foot_On",       "1_Lin",      1.0, 0.0,  60,  60,   0, "CC", 33, 1, EXP, "None", "None", 1}},
    {4, 2, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 64, 1, EXP, "None", "None", 0}},
    {4, 3, {1, "Foot_On",       "1_Lin",      1.0, 0.0,  60,  60,   0, "CC", 33, 1, USB, "None", "None", 0}},
    {4, 4, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 64, 1, USB, "None", "None", 0}},
    {5, 1, {1, "Pressure_Live", "1_Lin",      1.6, 0.0,  20, 110, 150, "CC",  4, 1, EXP, "None", "None", 1}},
    {5, 2, {1, "Pressure_Live", "1_Lin",      1.6, 0.0,  20, 110, 150, "CC",  4, 1, USB, "None", "None", 0}},
    {6, 1, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 25, 1, EXP, "True", "None", 1}},
    {6, 2, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 25, 1, USB, "None", "None", 0}},
    {7, 1, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 50, 1, EXP, "True", "None", 1}},
    {7, 2, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 50, 1, USB, "None", "None", 0}},
    {8, 1, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 28, 1, EXP, "True", "None", 1}},
    {8, 2, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 28, 1, USB, "None", "None", 0}},
    {9, 1, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 36, 1, EXP, "True", "None", 1}},
    {9, 2, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 36, 1, USB, "None", "None", 0}},
    {10, 1, {1, "Foot_On",      "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 43, 1, EXP, "True", "None", 1}},
    {10, 2, {1, "Foot_On",      "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 43, 1, USB, "None", "None", 0}},
    {navKey, 1, {1, "Pedal",    "1_Lin",      1.0, 0.0,   0, 127,   0, "CC",  7, 1, USB, NOLED, NOLED, 1}},
    {navKey, 2, {1, "Pedal",    "1_Lin",      1.0, 0.0,   0, 127,   0, "CC",  7, 1, EXP, NOLED, NOLED, 0}},
};

// ---- "Line6 Pod Control" ----

constexpr KeyRow line6PodKeys[navKey] = {
    {"PRES", "", 4}, {"MODX", "", 4}, {"DLYX", "", 4}, {"TAP", "", 1}, {"WAH", "", 4},
    {"STMP", "", 1}, {"MOD", "P", 1}, {"DLY", "", 1}, {"REVB", "", 1}, {"WAH", "", 1},
    {"", "", 4}, // nav
};

// Two rows per key and two for the nav pad make 22 modlines in use, leaving 44 disabled. Each pair
// shares a controller number but goes to different devices, and each row keeps its own range.
// Modline 1 is the one with displayLinked 1.
constexpr PlacedModline line6PodActive[] = {
    //     en source           table         gain offset min max slew dest  cc ch device green   red    linked
    {1, 1, {1, "Y_Increment",   "1_Lin",      0.8, 30.0,  0, 127,   0, "CC", 13, 1, USB, "None", "None", 1}},
    {1, 2, {1, "Y_Increment",   "1_Lin",      0.8, 30.0,  0, 127,   0, "CC", 13, 1, EXP, "None", "None", 0}},
    {2, 1, {1, "Pressure_Live", "1_Lin",      1.0, 0.0,   0,  80,   0, "CC", 29, 1, EXP, "None", "None", 1}},
    {2, 2, {1, "Pressure_Live", "1_Lin",      1.0, 0.0,   0, 127,   0, "CC", 29, 1, USB, "None", "None", 0}},
    {3, 1, {1, "Y_Increment",   "1_Lin",      0.4, 20.0,  0, 127,   0, "CC", 32, 1, EXP, "None", "None", 1}},
    {3, 2, {1, "Y_Increment",   "1_Lin",      0.4, 20.0,  0, 127,   0, "CC", 32, 1, USB, "None", "None", 0}},
    {4, 1, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 33, 1, EXP, "None", "None", 1}},
    {4, 2, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 33, 1, USB, "None", "None", 0}},
    {5, 1, {1, "Pressure_Live", "1_Lin",      1.7, 0.0,  20, 127, 150, "CC",  4, 1, EXP, "None", "None", 1}},
    {5, 2, {1, "Pressure_Live", "1_Lin",      1.7, 0.0,  20, 127, 150, "CC",  4, 1, USB, "None", "None", 0}},
    {6, 1, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 25, 1, EXP, "True", "None", 1}},
    {6, 2, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 25, 1, USB, "None", "None", 0}},
    {7, 1, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 50, 1, EXP, "True", "None", 1}},
    {7, 2, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 50, 1, USB, "None", "None", 0}},
    {8, 1, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 28, 1, EXP, "True", "None", 1}},
    {8, 2, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 28, 1, USB, "None", "None", 0}},
    {9, 1, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 36, 1, EXP, "True", "None", 1}},
    {9, 2, {1, "Foot_On",       "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 36, 1, USB, "None", "None", 0}},
    {10, 1, {1, "Foot_On",      "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 43, 1, EXP, "True", "None", 1}},
    {10, 2, {1, "Foot_On",      "Toggle_127", 1.0, 0.0,   0, 127,   0, "CC", 43, 1, USB, "None", "None", 0}},
    {navKey, 1, {1, "Pedal",    "1_Lin",      1.0, 0.0,   0, 127,   0, "CC",  7, 1, USB, NOLED, NOLED, 1}},
    {navKey, 2, {1, "Pedal",    "1_Lin",      1.0, 0.0,   0, 127,   0, "CC",  7, 1, EXP, NOLED, NOLED, 0}},
};

// ---- "Ableton Live Control" ----

constexpr KeyRow abletonLiveKeys[navKey] = {
    {"1FDR", "", 4}, {"2FDR", "", 4}, {"3FDR", "", 4}, {"4FDR", "", 4}, {"5FDR", "", 4},
    {"PLAY", "", 1}, {"STOP", "", 1}, {"REC", "", 1}, {"RWND", "", 1}, {"FFW", "", 1},
    {"MSTR", "M", 4}, // nav
};

// These 30 rows leave 36 modlines disabled. Rows with destination "None" are enabled only for
// their LED columns: on key 8, modline 3 sets red "True" for "Key 8 Pressed", and modlines 4 to 6
// set it "Off" for keys 7, 9 and 0. Key 6 does the same in green, with key 7 turning it off. "Key
// 0" stands for key 10.
constexpr PlacedModline abletonLiveActive[] = {
    //     en source            table    gain offset min max slew dest    cc ch device green   red    linked
    {1, 1, {1, "Y_Increment",    "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   61, 1, USB, "None", "None", 1}},
    {1, 2, {1, "Y_Increment",    "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   61, 1, EXP, "None", "None", 0}},
    {2, 1, {1, "Y_Increment",    "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   62, 1, USB, "None", "None", 1}},
    {2, 2, {1, "Y_Increment",    "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   62, 1, EXP, "None", "None", 0}},
    {3, 1, {1, "Y_Increment",    "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   63, 1, USB, "None", "None", 1}},
    {3, 2, {1, "Y_Increment",    "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   63, 1, EXP, "None", "None", 0}},
    {4, 1, {1, "Y_Increment",    "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   64, 1, USB, "None", "None", 1}},
    {4, 2, {1, "Y_Increment",    "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   64, 1, EXP, "None", "None", 0}},
    {5, 1, {1, "Y_Increment",    "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   65, 1, USB, "None", "None", 1}},
    {5, 2, {1, "Y_Increment",    "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   65, 1, EXP, "None", "None", 0}},
    {6, 1, {1, "Foot_On",        "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   66, 1, USB, "None", "None", 1}},
    {6, 2, {1, "Foot_On",        "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   66, 1, EXP, "None", "None", 0}},
    {6, 3, {1, "Key 6 Pressed",  "1_Lin", 1.0, 0.0, 0, 127, 0, "None",  1, 0, USB, "True", "None", 0}},
    {6, 4, {1, "Key 7 Pressed",  "1_Lin", 1.0, 0.0, 0, 127, 0, "None",  1, 0, USB, "Off",  "None", 0}},
    {7, 1, {1, "Foot_On",        "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   67, 1, USB, "None", "None", 1}},
    {7, 2, {1, "Foot_On",        "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   67, 1, EXP, "None", "None", 0}},
    {8, 1, {1, "Foot_On",        "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   68, 1, USB, "None", "None", 1}},
    {8, 2, {1, "Foot_On",        "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   68, 1, EXP, "None", "None", 0}},
    {8, 3, {1, "Key 8 Pressed",  "1_Lin", 1.0, 0.0, 0, 127, 0, "None",  1, 0, USB, "None", "True", 0}},
    {8, 4, {1, "Key 7 Pressed",  "1_Lin", 1.0, 0.0, 0, 127, 0, "None",  1, 0, USB, "None", "Off",  0}},
    {8, 5, {1, "Key 9 Pressed",  "1_Lin", 1.0, 0.0, 0, 127, 0, "None",  1, 0, USB, "None", "Off",  0}},
    {8, 6, {1, "Key 0 Pressed",  "1_Lin", 1.0, 0.0, 0, 127, 0, "None",  1, 0, USB, "None", "Off",  0}},
    {9, 1, {1, "Foot_On",        "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   69, 1, USB, "True", "None", 1}},
    {9, 2, {1, "Foot_On",        "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   69, 1, EXP, "None", "None", 0}},
    {10, 1, {1, "Foot_On",       "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   70, 1, USB, "True", "None", 1}},
    {10, 2, {1, "Foot_On",       "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   70, 1, EXP, "None", "None", 0}},
    {navKey, 1, {1, "Nav_Y_Inc-Dec", "1_Lin", 1.0, 0.0, 0, 127, 0, "CC", 60, 1, USB, NOLED, NOLED, 1}},
    {navKey, 2, {1, "Nav_Y_Inc-Dec", "1_Lin", 1.0, 0.0, 0, 127, 0, "CC", 60, 1, EXP, NOLED, NOLED, 0}},
    {navKey, 3, {1, "Pedal",     "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   76, 1, USB, NOLED, NOLED, 0}},
    {navKey, 4, {1, "Pedal",     "1_Lin", 1.0, 0.0, 0, 127, 0, "CC",   76, 1, EXP, NOLED, NOLED, 0}},
};

// ---- "Program Change" (reduced schema: no counters, no note, velocity, cc, mmc or reminder
// fields, and of the nav pad only its modline mode) ----

struct ProgramKeyRow
{
    // Passed unchanged to putKeyEntries, so these keys get the same three entries as those of a
    // full preset.
    KeyRow key;
    const char *ownPressSource; // source of modline 3, which lights the key's own green LED
};

// Row order is key order: index 0 is key 1 and index 9 is key 10, whose texts use the digit 0
// ("0KEY", "Key 0 Pressed").
constexpr ProgramKeyRow programChangeKeys[keyCount] = {
    {{"1KEY", "PG", 4}, "Key 1 Pressed"}, {{"2KEY", "PG", 4}, "Key 2 Pressed"},
    {{"3KEY", "PG", 4}, "Key 3 Pressed"}, {{"4KEY", "PG", 4}, "Key 4 Pressed"},
    {{"5KEY", "PG", 4}, "Key 5 Pressed"}, {{"6KEY", "PG", 4}, "Key 6 Pressed"},
    {{"7KEY", "PG", 4}, "Key 7 Pressed"}, {{"8KEY", "PG", 4}, "Key 8 Pressed"},
    {{"9KEY", "PG", 4}, "Key 9 Pressed"}, {{"0KEY", "PG", 4}, "Key 0 Pressed"},
};

//                             en source               table    gain offset min max slew dest       cc    ch device green   red    linked
constexpr ModlineRow programSend{1, "Nav Yx10 & Key",   "1_Lin", 1.0, 0.0,   0, 127, 0, "Program", noCc, 1, USB,   "None", "None", 1};
// Equals programSend except for the EXP device and displayLinked 0, so only one of the two sends
// is linked to the display.
constexpr ModlineRow programSendExp{1, "Nav Yx10 & Key", "1_Lin", 1.0, 0.0,  0, 127, 0, "Program", noCc, 1, EXP,   "None", "None", 0};
// Counterpart of modline 3: that one sets the green LED to "True" on the key's own press, this one
// sets it to "Off" when another key is pressed.
constexpr ModlineRow programLedOff{1, "Other Key Pressed", "1_Lin", 1.0, 0.0, 0, 127, 0, "None",   noCc, 1, NODEV, "Off",  "None", 0};
// Used on key 1 only. No cc entry is written in this schema, so the controller number of this "CC"
// destination reads as 0; the same holds for programPedalCc.
constexpr ModlineRow programInitCc{1, "Init",            "1_Lin", 1.0, 127.0, 0, 127, 0, "CC",      noCc, 1, USB,   "None", "None", 0};
// Also on key 1 only, as modline 6. It differs from programInitCc in its source and in its offset
// of 0.
constexpr ModlineRow programPedalCc{1, "Pedal",          "1_Lin", 1.0, 0.0,   0, 127, 0, "CC",      noCc, 1, USB,   "None", "None", 0};
// Not interchangeable with fullDisabled, which has gain 0.0, channel 0 and the USB device where
// this row has gain 1.0, channel 1 and no device.
constexpr ModlineRow programDisabled{0, "None",          "1_Lin", 1.0, 0.0,   0, 127, 0, "None",    noCc, 1, NODEV, "None", "None", 0};

} // namespace

// The builders share no map and read only constants, so none depends on another having run first.
FactoryPresets::FactoryPresets()
{
    constructProgramChangeMap();
    constructElevenRackControlMap();
    constructLine6PodControlMap();
    constructAbletonLiveControlMap();
}

// Builds the reduced schema without fillFullPreset: 2 preset entries, 10 keys with 3 + 6 x 14 = 87
// entries each, and one nav entry, 873 in total.
void FactoryPresets::constructProgramChangeMap()
{
    FactoryPresetMap &map = programChangeMap;
    putPresetEntries(map, "PRGM", FactoryPresetName::programChange);
    for (int key = 1; key <= keyCount; ++key) {
        // Key 1 is at index 0, as in the full presets' tables.
        const ProgramKeyRow &row = programChangeKeys[key - 1];
        putKeyEntries(map, key, row.key);

        // Built per key because its source text changes with the key: on key 3 it is "Key 3
        // Pressed". It lives for one pass of the loop, which is long enough since its values are
        // copied into the map before the pass ends.
        ModlineRow ownPressLed{1, row.ownPressSource, "1_Lin", 1.0, 0.0, 0, 127, 0, "None", noCc, 1, NODEV, "True", "None", 0};
        // The position in this array decides the modline number: index 0 becomes modline 1 and
        // index 5 modline 6. Modlines 5 and 6 do work on key 1 alone, so the two controller
        // messages are defined once per preset and not ten times.
        const ModlineRow *modlines[imageModlinesPerKey] = {
            &programSend, &programSendExp, &ownPressLed, &programLedOff,
            key == 1 ? &programInitCc : &programDisabled,
            key == 1 ? &programPedalCc : &programDisabled,
        };
        // Calls the shared writer directly, which is what keeps note, velocity, cc, mmc and
        // reminder entries out of this map. LEDs are always included because the nav pad has no
        // modlines here.
        for (int modline = 1; modline <= imageModlinesPerKey; ++modline)
            putCommonModlineFields(map, FactoryKey::modlinePrefix(key, modline), *modlines[modline - 1], true);
    }
    // The nav pad's single entry. Its mode is 0 here, while the three full presets pass 1.
    map[FactoryKey::ownerField(navKey, PresetField::modlineMode)] = 0;
}

// The literal 1 is the nav pad's modline mode. The number of active rows is deduced from the
// table, so rows can be added or removed without changing this call.
void FactoryPresets::constructElevenRackControlMap()
{
    fillFullPreset(elevenRackControlMap, "11RK", FactoryPresetName::elevenRackControl, elevenRackKeys, 1,
                   elevenRackActive);
}

// Differs from the other full presets only in its texts and tables; schema, counters and disabled
// modlines come from fillFullPreset.
void FactoryPresets::constructLine6PodControlMap()
{
    fillFullPreset(line6PodControlMap, "POD", FactoryPresetName::line6PodControl, line6PodKeys, 1, line6PodActive);
}

// This is the one full preset whose nav row carries a name and prefix, "MSTR" and "M"; they take
// the same path as those of the keys.
void FactoryPresets::constructAbletonLiveControlMap()
{
    fillFullPreset(abletonLiveControlMap, "LIVE", FactoryPresetName::abletonLiveControl, abletonLiveKeys, 1,
                   abletonLiveActive);
}

} // namespace basic

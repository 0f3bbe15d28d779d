#pragma once

#include <QString>

// The keys of the Basic Editor's preset maps and of the factory presets it carries. A Basic preset
// file is a format of its own: even where a family is spelled like one of the Advanced Editor's
// ("%1_key_"), its fields are the Basic Editor's, and renaming a field of one program must leave
// the other's files alone.

// A BasicMasterPresetMap (the preset file) and its BasicPresetMap slots.
namespace BasicKey {

// Shared by every slot; they stand beside the slots in the master map.
inline constexpr char sensitivity[] = "sensitivity";
inline constexpr char backlight[] = "backlight";

// A slot's preset-wide keys.
inline constexpr char midiChannel[] = "midiChannel";
inline constexpr char navPadCC[] = "navPadCC";
inline constexpr char pedalCC[] = "pedalCC";
inline constexpr char displayName[] = "displayName";
// The factory preset the slot uses instead of its own keys, or customPreset.
inline constexpr char useFactory[] = "useFactory";
inline constexpr char customPreset[] = "No"; // useFactory of a slot built from its own keys

// "Preset_000" to "Preset_009". Only ten slots exist, so unlike the Advanced Editor's numbering the
// pattern pads nothing: a slot 10 would read "Preset_0010".
QString slotKey(int slot);

// A key's field: "%1_key_" and the field name, key 1 to 10 ("10_key_source").
QString keyField(int key, const char *field);

} // namespace BasicKey

// The 33 fields of each key of a Basic preset, after "%1_key_".
namespace BasicKeyField {

// What the user sets on the key tile.
inline constexpr char source[] = "source";
inline constexpr char name[] = "name";
inline constexpr char noteNum[] = "noteNum";
inline constexpr char noteVelocity[] = "noteVelocity";
inline constexpr char noteToggle[] = "noteToggle";
inline constexpr char pressureCC[] = "pressureCC";
inline constexpr char pressureSmooth[] = "pressureSmooth";
inline constexpr char toggleCC[] = "toggleCC";
inline constexpr char toggleLo[] = "toggleLo";
inline constexpr char toggleHi[] = "toggleHi";
inline constexpr char xyXCC[] = "xyXCC";
inline constexpr char xyYCC[] = "xyYCC";
inline constexpr char xyLatch[] = "xyLatch";
inline constexpr char yIncCC[] = "yIncCC";
inline constexpr char yIncSpeed[] = "yIncSpeed";
inline constexpr char programNum[] = "programNum";
inline constexpr char programBank[] = "programBank";

// The key's two modlines, which the tile derives from the fields above.
inline constexpr char modlineSource[] = "modline_source";
inline constexpr char modlineTable[] = "modline_table";
inline constexpr char modlineGain[] = "modline_gain";
inline constexpr char modlineMin[] = "modline_min";
inline constexpr char modlineMax[] = "modline_max";
inline constexpr char modlineSlew[] = "modline_slew";
inline constexpr char modlineDestination[] = "modline_destination";
inline constexpr char modlineCc[] = "modline_cc";
inline constexpr char modline2Source[] = "modline2_source";
inline constexpr char modline2Min[] = "modline2_min";
inline constexpr char modline2Max[] = "modline2_max";
inline constexpr char modline2Destination[] = "modline2_destination";
inline constexpr char modline2Cc[] = "modline2_cc";

// The key's other settings.
inline constexpr char settingYAccel[] = "setting_yAccel";
inline constexpr char ledGreen[] = "led_green";
inline constexpr char ledRed[] = "led_red";

} // namespace BasicKeyField

// A factory preset map. Its modlines use the Advanced Editor's modline keys and field names
// ("key3_modline2_cc", "nav_modline1_source"); its other entries are spelled its own way.
namespace FactoryKey {

// The nav pad's number among the keys.
inline constexpr int navKey = 11;

// The scene name: a lower-case n, unlike a Basic slot's "displayName" and an Advanced preset's
// "preset_displayname".
inline constexpr char displayName[] = "displayname";
// The factory preset's own name. Spelled like a Basic slot's useFactory, which names the factory
// preset a slot uses.
inline constexpr char ownName[] = "useFactory";
// A free text on every modline of the full presets, never read.
inline constexpr char reminder[] = "reminder";

// Who a key-level entry belongs to: "key1" to "key10", and "nav" for the nav pad (navKey).
QString keyOwner(int key);
// A key-level entry: the owner, "_" and one of the Advanced Editor's key field names
// ("key3_name", "nav_modlinemode"); unlike the Advanced Editor's "3_key_name".
QString ownerField(int key, const char *field);
// A modline's prefix: the Advanced Editor's key modline or nav modline prefix.
QString modlinePrefix(int key, int modline);

} // namespace FactoryKey

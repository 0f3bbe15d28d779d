#pragma once

#include <QString>

// The parameter keys of an Advanced Editor preset: how each family is spelled, the names of the
// fields that follow a family prefix, and how the presets of a mode are numbered. The store, the
// composer, the editors, the built-in preset generator and the tests spell keys through these, so
// renaming a field is one edit here. The Basic Editor's keys are another file format: see
// basicpresetkeys.h.
namespace PresetKeys {

inline constexpr int keyCount = 10;
inline constexpr int modlinesPerKey = 6;
// Preset numbers 0 to 999 have a key; a mode holds no more.
inline constexpr int maxPresets = 1000;

// Preset-wide keys.
inline constexpr char presetName[] = "preset_name";
inline constexpr char presetDisplayName[] = "preset_displayname";

// The key of preset number n in a mode's master map: "Preset_000" up to "Preset_999", an empty
// text from 1000 on. A negative number keeps the pattern ("Preset_00-1") and names no preset.
QString presetKey(int n);

// Family prefixes, 1-based; a field name follows each.
QString keyModlinePrefix(int key, int modline); // "key3_modline2_"
QString navModlinePrefix(int modline);          // "nav_modline4_"
QString keyFieldPrefix(int key);                // "3_key_"
inline constexpr char navFieldPrefix[] = "nav_";

// Whole keys: a family prefix and a field name.
QString keyModline(int key, int modline, QLatin1String field);
QString navModline(int modline, QLatin1String field);
QString keyField(int key, QLatin1String field);
QString navField(QLatin1String field);

} // namespace PresetKeys

// The field names that follow a family prefix.
namespace PresetField {

// A modline's fields, after a key modline or nav modline prefix.
inline constexpr char enable[] = "enable";
inline constexpr char initValue[] = "initvalue";
inline constexpr char initMode[] = "initmode";
inline constexpr char source[] = "source";
inline constexpr char gain[] = "gain";
inline constexpr char offset[] = "offset";
inline constexpr char table[] = "table";
inline constexpr char min[] = "min";
inline constexpr char max[] = "max";
inline constexpr char slew[] = "slew";
inline constexpr char delay[] = "delay";
inline constexpr char destination[] = "destination";
inline constexpr char note[] = "note";
inline constexpr char velocity[] = "velocity";
inline constexpr char cc[] = "cc";
inline constexpr char bankMsb[] = "bankmsb";
inline constexpr char mmcId[] = "mmcid";
inline constexpr char mmcFunction[] = "mmcfunction";
inline constexpr char channel[] = "channel";
inline constexpr char device[] = "device";
inline constexpr char oscRoute[] = "oscroute";
inline constexpr char ledGreen[] = "ledgreen"; // key modlines only
inline constexpr char ledRed[] = "ledred";     // key modlines only
inline constexpr char displayLinked[] = "displaylinked";
// The "Note Live" transposition: the editors store it and the composer reads it, but no default
// preset holds it.
inline constexpr char transpose[] = "transpose";

// The fields of a key (after "%1_key_") and of the nav pad (after "nav_").
inline constexpr char name[] = "name";
inline constexpr char displayMode[] = "displaymode";
inline constexpr char prefix[] = "prefix";
inline constexpr char counterMin[] = "counter_min";
inline constexpr char counterMax[] = "counter_max";
inline constexpr char counterWrap[] = "counter_wrap";
// The nav pad only: it drives its modlines (1) or selects programs (0).
inline constexpr char modlineMode[] = "modlinemode";

} // namespace PresetField

// The controller's own MIDI ports under the names the port list gives them. A modline may name
// the first as its device; the editors' connection knows all three (ControllerPorts).
namespace ControllerPortName {

// Its port while it runs its firmware.
inline constexpr char controlSurface[] = "Trevalon Control Surface";
// Its port on old firmware that has no bootloader; the device is named after it too.
inline constexpr char oldFirmware[] = "TVCOM";
// Its port while it waits in its bootloader.
inline constexpr char bootloader[] = "Trevalon Bootloader";

} // namespace ControllerPortName

// What a modline's device field holds: the names of the output ports as the editors list them,
// and names that presets of earlier versions carry.
namespace PresetDevice {

inline constexpr char share[] = "Trevalon Share";
inline constexpr char usbMidi[] = "Trevalon USB MIDI";
inline constexpr char expander[] = "Trevalon Expander";
inline constexpr char trsMidiOut[] = "Trevalon TRS MIDI Out";
inline constexpr char cvOut[] = "Trevalon CV Out";
inline constexpr const auto &controlSurface = ControllerPortName::controlSurface;
inline constexpr char oldPort1[] = "TVCOM Port 1";
inline constexpr char oldPort2[] = "TVCOM Port 2";

} // namespace PresetDevice

#pragma once

// The keys of the Basic Editor's preset maps (BasicKey, BasicKeyField, FactoryKey).
#include "preset/basicpresetkeys.h"

namespace basic {

// The four factory presets carried in the program. A slot's `useFactory` text selects one of
// them by exact, case-sensitive comparison; each preset stores its own name under that key too.
namespace FactoryPresetName {
inline constexpr char programChange[] = "Program Change";
inline constexpr char elevenRackControl[] = "ElevenRack Control";
inline constexpr char line6PodControl[] = "Line6 Pod Control";
inline constexpr char abletonLiveControl[] = "Ableton Live Control";
} // namespace FactoryPresetName

// Output names as the factory presets store them in a modline's `device` field.
namespace FactoryDevice {
inline constexpr char usbMidi[] = "TVCOM_Port_1";         // the controller's own USB MIDI output
inline constexpr char expander[] = "Trevalon_Expander";   // its expander output
inline constexpr char none[] = "None";                    // LED-only modlines: no MIDI output
} // namespace FactoryDevice

// Output names in the image compiler's device vocabulary.
namespace CompilerDevice {
inline constexpr char usbMidi[] = "Trevalon_USB_MIDI";    // the controller's USB MIDI output
inline constexpr char expander[] = "Trevalon_Expander";   // its expander output
} // namespace CompilerDevice

// Files, folders and settings-store keys of the Basic Editor.
namespace BasicFiles {
inline constexpr char presetFileName[] = "/presets.json";
// After the program's own folder, where the build writes the seed.
inline constexpr char seedFolder[] = "/presets";
inline constexpr char seedFileName[] = "/trevalonezpz.json";
inline constexpr char backupSuffix[] = ".bak";               // copy of a preset file that did not parse
inline constexpr char singlePresetExtension[] = ".trevalonbasicpreset";
inline constexpr char singlePresetFilter[] = "Trevalon Basic Editor Preset Files (*.trevalonbasicpreset)";
} // namespace BasicFiles

namespace BasicSettingsKey {
inline constexpr char defaultDir[] = "default_dir";
inline constexpr char toolTipsEnabled[] = "toolTipsEnabled";
inline constexpr char midiThruPort[] = "midi_thru_port";
inline constexpr char lastPreset[] = "lastPreset";
} // namespace BasicSettingsKey

inline constexpr int slotCount = 10;
inline constexpr int keyCount = 10;
inline constexpr int navKeyNumber = FactoryKey::navKey;
inline constexpr int imageModlinesPerKey = 6;

// Application identity and versions.
namespace BasicApp {
inline constexpr char applicationName[] = "Trevalon Basic Editor";
inline constexpr char organisationName[] = "Orvanta Instruments";
inline constexpr char organisationDomain[] = "orvanta-instruments.example";
inline constexpr char versionLiteral[] = "3.0.2";
inline constexpr unsigned char firmwareVersion[3] = {2, 0, 3};
inline constexpr char documentationUrl[] = "https://orvanta-instruments.example/manuals/trevalon-basic-editor.pdf";
// The largest window, at scale 1: the connection troubleshooter, a little wider and taller than
// the main window. The scale is chosen so that it fits the screen.
inline constexpr int largestWindowWidth = 1000;
inline constexpr int largestWindowHeight = 480;
} // namespace BasicApp

} // namespace basic

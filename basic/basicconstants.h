#pragma once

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

} // namespace basic

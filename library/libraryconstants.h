/*
 * Fixed values the preset library shares: where its files and built-in presets lie, the texts it
 * shows, and the limit on active modlines. The file names start with a slash because they are
 * appended directly to a folder path, while paths starting with ":/" name Qt resources, which can
 * be read but not written.
 */
#pragma once

// Keys, file names, texts and limits of the preset library.
namespace LibraryConstants {

// PresetInterface also drops the slash with mid(1) where it needs the bare name, so the first
// character has to stay a slash.
inline constexpr char standalonePresetFile[] = "/presets.json";
inline constexpr char hostedPresetFile[] = "/hosted_presets.json";
inline constexpr char standaloneSeed[] = ":/presets/presets.json";
inline constexpr char hostedSeed[] = ":/presets/hosted_presets.json";
inline constexpr char blankPresetResource[] = ":/Blank.trevalonpreset";
// Suffix of the copy kept of a preset file that could not be parsed.
inline constexpr char unreadableSuffix[] = ".unreadable";

// Export removes this text from the chosen file name to get the preset's name, and the comparison
// is case-sensitive.
inline constexpr char singlePresetExtension[] = ".trevalonpreset";
inline constexpr char singlePresetFilter[] = "Trevalon Advanced Editor Preset Files (*.trevalonpreset)";
inline constexpr char exportCaption[] = "Save Preset";
inline constexpr char importCaption[] = "Import Preset";
inline constexpr char oldPresetsCaption[] = "Navigate to your Trevalon Editor Version 1.21 'Presets' Folder";
inline constexpr char oldHostedFile[] = "/hosted/Trevalon.json";
inline constexpr char oldStandaloneFile[] = "/standalone/SA_Trevalon.json";

// Export and import share this settings key, so each opens in the folder last used by either.
inline constexpr char settingDefaultDir[] = "default_dir";

// The limit is inclusive: 50 active modlines pass and 51 do not. The warning texts below spell out
// the number, so they have to change with it.
inline constexpr int standaloneModlineLimit = 50;
inline constexpr int initialHardwareRevision = 3;

inline constexpr char modlineLimitWarning[] =
    "Standalone presets are limited to 50 active modlines.  To allow the full 66, move this preset to Hosted Mode.";
inline constexpr char importLimitWarning[] =
    "<center>This preset exceeds the maximum number of active modlines allowed in Standalone Mode. Presets in "
    "Standalone Mode must have 50 active modlines or less. Turn off some modlines and try again.</center>";
inline constexpr char pasteLimitWarning[] =
    "This preset exceeds the maximum number of active modlines allowed in Standalone Mode. Presets in Standalone "
    "Mode must have 50 active modlines or less. Turn off some modlines and try again.";
inline constexpr char pasteKeyLimitWarning[] =
    "The maximum number of active modlines allowed in Standalone Mode has been exceeded.  Some of the pasted "
    "modlines may have been disabled. Presets in Standalone Mode must have 50 active modlines or less.";
inline constexpr char importingPresets[] = "<center>Importing Presets Please Wait...</center>";
inline constexpr char importingPreset[] = "<center>Importing Preset '%1' Please Wait...</center>";

inline constexpr char jsonNotFound[] = "WARNING: Trevalon Advanced Editor JSON Not Found - ";
inline constexpr char noLocation[] = "Cannot determine preset storage location";
inline constexpr char seedNotCopied[] = "Cannot copy default preset file to application data path!";

} // namespace LibraryConstants

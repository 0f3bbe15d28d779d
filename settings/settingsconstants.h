#pragma once

// Keys, file names, texts, sizes and timings of the settings window and its file.
namespace SettingsConstants {

inline constexpr char settingsFile[] = "/settings.json";
inline constexpr char settingsSeed[] = ":/presets/settings.json";
// Suffix of the copy kept of a settings file that could not be parsed.
inline constexpr char unreadableSuffix[] = ".unreadable";
inline constexpr char globalKey[] = "Global";

inline constexpr char noLocation[] = "Cannot determine settings storage location";
inline constexpr char seedNotCopied[] = "Cannot copy default settings file to application data path!";
inline constexpr char permissionsFailed[] = "Could not set permissions to read/write for the settings file.";
inline constexpr char jsonNotFound[] = "ERROR: Settings JSON not found - ";
inline constexpr char jsonNotParsed[] = "ERROR: Settings JSON could not be parsed - ";

// What the user is told about the settings file; %1 is the system's reason.
inline constexpr char noticeTitle[] = "Settings File";
// A file that is there but does not open: %1 is the file, %2 the system's reason.
inline constexpr char cannotOpenNotice[] =
    "The settings file\n%1\ncannot be opened: %2.\nThe default settings are used.\n\n"
    "It is not written over: changes to the settings reach the controller\n"
    "but are not saved. The editor reads the file again at its next start.";
inline constexpr char readOnlyNotice[] =
    "The settings file can be read but not written:\n%1.\nChanges to the settings are not saved.";
// No copy of the file as it was could be kept (%3 is the system's reason): %1 is the file, %2 why
// it could not be read, or what was wrong in it.
inline constexpr char notKeptAsideUnreadableNotice[] =
    "The settings file\n%1\ncould not be read: %2.\nThe default settings are used.\n\n"
    "No copy of it could be kept (%3), so it is not written over:\n"
    "changes to the settings cannot be saved until its folder can be written.";
inline constexpr char notKeptAsideCompletedNotice[] =
    "Some settings in\n%1\ncould not be used as they were:\n%2\n"
    "They take their defaults, or the nearest value in range,\n"
    "in the window and on the controller alike; the others are used as the file holds them.\n\n"
    "No copy of the file could be kept (%3), so it is not written over:\n"
    "changes to the settings cannot be saved until its folder can be written.";
// What follows the read-only notice when the file also could not be used as it is: %1 why it
// could not be read, or what was wrong in it.
inline constexpr char readOnlyUnreadableTail[] =
    "\n\nIt could not be read either: %1.\nThe default settings are used.";
inline constexpr char readOnlyCompletedTail[] =
    "\n\nSome settings in it could not be used as they were:\n%1\n"
    "They take their defaults, or the nearest value in range,\nin the window and on the controller alike.";
// A file kept aside: %1 is the file, %2 why it could not be read, %3 the copy.
inline constexpr char unreadableNotice[] =
    "The settings file\n%1\ncould not be read: %2.\nThe default settings are used.\n\n"
    "The file was kept unchanged as\n%3\nand the next save writes it anew.";
// %2 is what was wrong, a line for each of: settings lacking, of the wrong kind, out of range.
inline constexpr char completedNotice[] =
    "Some settings in\n%1\ncould not be used as they were:\n%2\n"
    "They take their defaults, or the nearest value in range,\n"
    "in the window and on the controller alike.\n\n"
    "The file was kept unchanged as\n%3\nand the next save writes it whole.";
inline constexpr char saveFailedNotice[] =
    "The settings could not be saved:\n%1.\nsettings.json keeps its previous content.";

// The key-safety buttons, one choice: Single Key Mode, Adjacent Key Lockout, Multiple Key Mode
// (the hosted engine's modes 0, 1 and 2). Single Key Mode is the default.
inline constexpr const char *keySafetyKeys[] = {"keylockoutmode", "adjacentkeymode", "multiplekeymode"};
inline constexpr const char *keySafetyNames[] = {"Single Key Mode", "Adjacent Key Lockout", "Multiple Key Mode"};
inline constexpr int defaultKeySafety = 0;

// The settings store's key that remembers the copies kept aside whose notice the user has seen,
// so that a start that ended before it showed one tells it at the next.
inline constexpr char copiesShownKey[] = "settingsFileCopiesShown";

// The save follows the last edit by this long, the settings send follows a save by sendDelayMs.
inline constexpr int saveDelayMs = 1000;
inline constexpr int sendDelayMs = 100;

inline constexpr char windowTitle[] = "Settings";
inline constexpr int windowWidth = 320;
// Window height per page: global, keys, inputs.
inline constexpr int pageHeights[] = {492, 480, 495};

inline constexpr int keyRowCount = 10;
inline constexpr int auxRowCount = 8;
inline constexpr int oscInputCount = 8;

// Gain sliders: positions are hundredths of the gain (their ranges are in settingsranges.h).
inline constexpr int gainSliderReset = 100;
inline constexpr char sensitivityText[] = "Sensitivity Gain x%1";

// progChgCh: items "Channel 1" .. "Channel 16", then "Disabled", which is stored as -1.
inline constexpr int programChannelDisabledIndex = 16;
inline constexpr int programChannelDisabledValue = -1;

// Reset of the spin boxes by the keys page's reset button.
inline constexpr int resetOnThreshold = 50;
inline constexpr int resetOffThreshold = 45;

// Widget names the settings window treats specially.
inline constexpr char progChgCh[] = "progChgCh";
inline constexpr char backlightSlider[] = "backlight_slider";
inline constexpr char gainSlider[] = "global_gain_slider";
inline constexpr char hostedGainSlider[] = "global_gain_slider_hosted";
inline constexpr char gainKey[] = "global_gain";
inline constexpr char hostedGainKey[] = "global_gain_hosted";
inline constexpr char livePedalValue[] = "livepedalvalue";
inline constexpr char deviceMarker[] = "_settings_device";
inline constexpr char noDevice[] = "None";

} // namespace SettingsConstants

#pragma once

#include <QtGlobal>

// Names, texts, keys and sizes of the Advanced Editor's application shell.
namespace AppConstants {
inline constexpr char applicationName[] = "Trevalon Advanced Editor";
inline constexpr char organisationName[] = "Orvanta Instruments";
inline constexpr char organisationDomain[] = "orvanta-instruments.example";
inline constexpr char versionLiteral[] = "3.0.3";
inline constexpr unsigned char expectedFirmwareVersion[3] = {2, 0, 4};
inline constexpr char productName[] = "Trevalon";
inline constexpr char updateDocumentAddress[] =
    "https://files.orvanta-instruments.example/products/trevalon/editor/softwareVersionCheck.json";
// Where the "Download LoopMIDI" button sends the browser unless the settings store names another
// web address (AppSettingsKey::loopMidiDownloadAddress).
inline constexpr char loopMidiDownloadAddress[] = "https://orvanta-instruments.example/downloads/loopmidi";
// The user manual: the maker's server, then the document's path there.
inline constexpr char manualServer[] = "https://orvanta-instruments.example";
inline constexpr char manualPath[] = "/products/trevalon/Manuals/Trevalon_Manual_v3.0.pdf";

inline constexpr int windowWidth = 880;
// The width without the CV area, for controllers before the third revision.
inline constexpr int narrowWindowWidth = 690;
inline constexpr int windowHeight = 299;
inline constexpr int windowTop = 50;
inline constexpr int portScanIntervalMs = 100;
inline constexpr int menuBarHeight = 25;

// Two messages this close together on the share port are one message and its echo.
inline constexpr int shareEchoWindowMs = 2;
// A program change on the share port with more input behind it selects once the port has been
// quiet this long, or once it has waited shareSelectionMaxWaitMs: a host sending MIDI clock
// (a message every 20 ms or so) keeps the port from ever being quiet.
inline constexpr int shareQuietMs = 50;
inline constexpr int shareSelectionMaxWaitMs = 250;
// Names in the rows' output-device menus are cut to this length.
inline constexpr int deviceMenuNameLength = 25;
// Hosted messages kept for one port while it is being opened; further ones are dropped.
inline constexpr int outputPortWaitingMessages = 1000;
// The controller's reset to its default settings: no payload.
inline constexpr unsigned char resetCategory = 0;
inline constexpr unsigned char resetType = 14;
} // namespace AppConstants

// Texts of the main window's dialogs.
namespace AppTexts {
// The refused switch to hosted mode. Where the program opens its own "Trevalon Share" pair, only
// a missing MIDI system stops it; elsewhere a virtual-port driver gives the port.
#if defined(Q_OS_LINUX)
inline constexpr char noSharePortMessage[] =
    "Hosted Mode requires the MIDI port \"Trevalon Share\".\n\n"
    "The editor could not open its own \"Trevalon Share\" ports:\nno MIDI system answers. "
    "Start JACK or make ALSA's sequencer\navailable, then try again.";
#else
inline constexpr char noSharePortMessage[] =
    "Hosted Mode requires a virtual MIDI port named \"Trevalon Share\".\n\n"
    "Please download LoopMIDI, create the \"Trevalon Share\"\n virtual MIDI port and try again.";
#endif
} // namespace AppTexts

// The main window's keys in its platform settings store.
namespace AppSettingsKey {
inline constexpr char lastConnectedRevision[] = "LAST_TV_REV_CONNECTED";
inline constexpr char defaultDir[] = "default_dir";
inline constexpr char previousMode[] = "previousMode";
inline constexpr char midiThruPort[] = "midi_thru_port";
inline constexpr char hardwareRevisionDisplay[] = "HW_PORT_DISPLAY";
inline constexpr char ignoreFirmwareChecks[] = "IGNORE_FW_CHECKS";
inline constexpr char toolTipsEnabled[] = "toolTipsEnabled";
inline constexpr char lastStandalonePreset[] = "LAST_STANDALONE_PRESET_SELECTED";
inline constexpr char lastHostedPreset[] = "LAST_HOSTED_PRESET_SELECTED";
inline constexpr char loopMidiDownloadAddress[] = "loopMidiDownloadAddress";
} // namespace AppSettingsKey

// The stored mode of a first start and the share port hosted mode needs.
namespace EditorModes {
// What a first start stores: the capital H keeps the first start in standalone mode.
inline constexpr char firstStartMode[] = "Hosted";
inline constexpr char sharePortName[] = "Trevalon Share";
}

// The preset bar's small buttons. SAVE wears the dirty look while the current preset differs
// from its saved state; SAVE AS, REVERT and DELETE always wear the clean one.
namespace PresetButtonLook {
inline constexpr char clean[] = R"(QToolButton { background: rgb(40, 40, 40); color: white; border: 2px solid rgb(230,0,134); font: 10px "Tahoma"; padding: 0px; }
QToolButton:pressed { background: rgb(230, 0, 134); border: 2px solid rgb(230, 0, 134); }
)";
inline constexpr char dirty[] = R"(QToolButton { background: rgb(255, 0, 0); color: white; border: 2px solid rgb(255,0,0); font: 10px "Tahoma"; padding: 0px; }
QToolButton:pressed { background: rgb(230, 0, 134); border: 2px solid rgb(230, 0, 134); }
)";
} // namespace PresetButtonLook // namespace EditorModes

// Resources the main window reads at start.
namespace AppResources {
inline constexpr char fwUpdateStyleSheet[] = ":/stylesheets/fwUpdateStyles_Trevalon_WIN.qss";
inline constexpr char appDialogStyleSheet[] = ":/stylesheets/appDialog_Trevalon_WIN.qss";
inline constexpr char menuBarStyleSheet[] = ":/resources/menuBarWin.qss";
} // namespace AppResources

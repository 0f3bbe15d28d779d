#pragma once

// Timings, sizes and names of the device connection.
namespace DeviceConstants {

// Port list
inline constexpr int portScanIntervalMs = 100;
// How long creating the port list waits for its first try to reach the MIDI system (JACK), and
// how often a system that was not there is tried again.
inline constexpr int listingFirstWaitMs = 750;
inline constexpr int listingRetryIntervalMs = 1000;

// MIDI device manager: clients and ports
inline constexpr char inputClientName[] = "RtMidi Input Client";
inline constexpr char outputClientName[] = "RtMidi Output Client";
inline constexpr char inputPortName[] = "RtMidi Input";
inline constexpr char outputPortName[] = "RtMidi Output";
// Client of the program's own virtual ports ("Trevalon Share" on systems without a loopback
// driver): other programs see "Trevalon Advanced Editor:Trevalon Share"; the port list leaves
// the program's own ports out.
inline constexpr char virtualPortClientName[] = "Trevalon Advanced Editor";
inline constexpr char ignoreFirmwareChecksKey[] = "IGNORE_FW_CHECKS";

// Output queue
inline constexpr int chunkSize = 48;            // bytes per raw chunk; largest buffer the splitter takes
inline constexpr int chunkIntervalMs = 1;       // least time between two raw chunks
inline constexpr int txTimerIntervalMs = 1;     // the queue's drain timer
inline constexpr int immediateFlushBytes = 64;  // a short message above this flushes at once
inline constexpr int txOverflowBytes = 150000;  // a flush discards a larger buffer whole
inline constexpr int shortFinalChunk = 6;       // a final chunk below this that ends in F7 is padded
inline constexpr int finalChunkPadding = 10;    // zero bytes inserted before that F7
inline constexpr unsigned short nrpnNone = 0x4000;

// Input
inline constexpr int maxInputMessage = 999;     // messages of this size or more are dropped

// Version polling and firmware update
inline constexpr int pollIntervalMs = 1000;
inline constexpr int versionRequestThrottleMs = 5000;
inline constexpr int updateWindowMs = 35000;    // a waiting state fails this long after its start
inline constexpr int countdownAfterMs = 25000;  // the "Timeout in" countdown starts here
inline constexpr int bootloaderPauseMs = 1000;  // pause before the bootloader image is queued
// Seconds left in the window at which the waiting states act.
inline constexpr int globalsRequestAgainAt = 25;    // the globals are asked for once more
inline constexpr int globalsGiveUpAt = 14;          // the update goes on without them
inline constexpr int identityRequestAgainAt[] = {22, 12, 5}; // waiting for the bootloader or the reboot

// Windows
inline constexpr char redButtonStyleSheet[] = ":/stylesheets/RedButtonStyleSheet.qss";
inline constexpr char grayButtonStyleSheet[] = ":/stylesheets/GrayButtonStyleSheet.qss";
inline constexpr char fwUpdateHtml[] = ":/stylesheets/fwupdate_WIN.html";
inline constexpr char supportAddress[] = "https://support.example.org/trevalon";
inline constexpr char tutorialAddress[] = "https://support.example.org/trevalon/connection-video";

} // namespace DeviceConstants

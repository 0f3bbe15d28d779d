#pragma once

#include "device/midi/midiconstants.h"
#include "foundation/inputturns.h"

// Timings, sizes and names of the device connection.
namespace DeviceConstants {

// Port list
inline constexpr int portScanIntervalMs = 100;
// The longest a port open waits for the MIDI system (device/midi/midiconstants.h): the windows
// give one action's opens this one wait (MidiWaitBudget).
using MidiConstants::jackCallDeadlineMs;

// MIDI device manager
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
// At a program's close, what is queued for the controller (the last settings, the rest of a
// download) leaves before its ports close, for this long at most: the largest queue leaves in
// about 3 s.
inline constexpr int closeOutputDeadlineMs = 5000;

// Input
inline constexpr int maxInputMessage = 999;     // messages of this size or more are dropped
// Messages on their way from the MIDI library's thread to the GUI thread: a port's inbox holds
// this many, and what arrives while it is full is dropped. The GUI thread empties it for at most
// inputDrainBudgetMs at a time and then leaves it as long, so that a flood never keeps the
// window's own events waiting.
inline constexpr unsigned maxQueuedInput = 1024;
inline constexpr int inputDrainBudgetMs = InputTurns::budgetMs;
// Dropped input is reported at most this often.
inline constexpr int droppedInputReportMs = InputTurns::reportIntervalMs;
// A SysEx message the MIDI library holds more of than this, far beyond any the programs take
// (maxInputMessage), has no end for them: at the next poll the port starts over.
using MidiConstants::maxHeldSysExBytes;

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

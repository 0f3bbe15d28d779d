#pragma once

#include "foundation/inputturns.h"

// Timings, sizes and names of the device connection.
namespace DeviceConstants {

// Port list
inline constexpr int portScanIntervalMs = 100;
// How long creating the port list waits for its first try to reach the MIDI system (JACK), and
// how often a system that was not there is tried again.
inline constexpr int listingFirstWaitMs = 250;
inline constexpr int listingRetryIntervalMs = 1000;
// JACK: the longest a port open waits for the server (the window must not wait longer), and
// the longest the MIDI layer's own thread waits for a new connection to enter JACK's graph.
inline constexpr int jackCallDeadlineMs = 250;
inline constexpr int jackGraphWaitMs = 250;
// How long a program's end waits for its last JACK calls.
inline constexpr int jackQuitWaitMs = 1000;
// JACK: how long an open of a port its owner just closed waits for the threads that carried its
// messages to leave it (they do within a period, or one delivery to the owner) before it takes
// another port instead.
inline constexpr int jackSlotWaitMs = 100;
// JACK: how long the MIDI layer's own thread waits for those threads to leave a port that leaves
// the server (on the worker, never the window); a port they do not leave in time stays registered.
inline constexpr int jackLeaveWaitMs = 1000;
// JACK: a close waits for what its output accepted to leave, within the action's one wait; it
// stops waiting once the server has run no period for this long, or three of its periods if
// those are longer (a graph held up must not hold the window for the whole wait), beyond the time
// the machine counted as tasks waiting for a processor (a busy machine is no stall).
inline constexpr int jackDrainStallMs = 50;

// MIDI device manager: clients and ports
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
inline constexpr unsigned maxHeldSysExBytes = 64 * 1024;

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

#pragma once

#include "preset/presetkeys.h"

// Timings, ports and names of the hosted engine's output side: formatter, OSC, display and LEDs.
namespace EngineOutput {

// Device display and LED messages: control changes on channel 1 of the controller's port.
constexpr unsigned char controlChange = 0xB0;
constexpr int displayFirstController = 50;   // characters go to 50, 51, 52, 53
constexpr int displayWidth = 4;
constexpr int ledNumberController = 40;
constexpr int ledColourController = 41;
constexpr int ledModeController = 42;
constexpr int ledGreen = 0;
constexpr int ledRed = 1;
constexpr const char *ledPortName = ControllerPortName::controlSurface;
constexpr int modlinesPerKey = 6;

// Display manager: when a key's parameter display opens after a press, and the name's return.
constexpr int displayOnceOpenMs = 1000;
constexpr int displayInitialOpenMs = 250;
constexpr int displayReturnMs = 250;

// Display sink: each drain tick sends whole queued entries up to what the controller's link
// takes per millisecond (three bytes a message); the alpha poll.
constexpr int sinkDrainIntervalMs = 1;
constexpr int sinkDrainBytesPerTick = 48;
constexpr int sinkBytesPerMessage = 3;
constexpr int sinkAlphaPollIntervalMs = 100;

// Slewer: one step per tick.
constexpr int slewTickMs = 1;

// OSC: the socket's first binding and the output defaults until the settings arrive.
constexpr int oscDefaultInputPort = 7755;
constexpr int oscDefaultOutputPort = 7788;
constexpr const char *oscDefaultOutputAddress = "127.0.0.1";
constexpr const char *oscDefaultAddressTag = "/trevalon";
constexpr int oscInputCount = 8;
// OSC input: a turn on the window's thread takes at most this many datagrams, and at most
// InputTurns::budgetMs; the rest waits as long as the turn took. A datagram is read whole into
// a buffer as large as UDP allows, and one that cannot be read is shown in its report by at most
// this many of its first bytes.
constexpr int oscTurnDatagrams = 64;
constexpr int oscLargestDatagram = 65535;
constexpr int oscReportedBytes = 64;

} // namespace EngineOutput

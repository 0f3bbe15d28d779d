#pragma once

// Timings, sizes and names of the MIDI systems' layer (device/midi/): how long it waits for a MIDI
// system, and what it holds for its ports. The controller's side takes them from here.
namespace MidiConstants {

// The port list: how long creating it waits for its first try to reach the MIDI system (JACK), and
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
// JACK: the MIDI layer's own thread waits this long, and at most as often again, for the threads
// of the program to leave clients it no longer uses before they leave the server (a thread held
// up inside one: a process thread of a stalled server, the port list's listing); where one still
// has not left by then, the clients stay.
inline constexpr int jackLeaveTries = 30;
// JACK (PipeWire): a check of a notice of the server's end whose looking client the server refuses
// (as it does while another client's ports come and go quickly) looks again this much later,
// behind the MIDI layer's other calls, at most this many times; a check that follows another
// because notices came while it looked waits as long.
inline constexpr int jackLookAgainMs = 100;
inline constexpr int jackLooksAgain = 5;
// JACK (PipeWire): how long the port list waits for an unregistration of one of the program's
// ports to end before it lists the ports through the same client, and how long after a notice of
// the server's end it lists nothing; the scan keeps its last listing meanwhile.
inline constexpr int jackListTurnMs = 50;
inline constexpr int jackListQuietMs = 1000;
// JACK: a close waits for what its output accepted to leave, within the action's one wait; it
// stops waiting once the server has run no period for this long, or three of its periods if
// those are longer (a graph held up must not hold the window for the whole wait), beyond the time
// the machine counted as tasks waiting for a processor (a busy machine is no stall).
inline constexpr int jackDrainStallMs = 50;

// The client of the program's own virtual ports ("Trevalon Share" on systems without a loopback
// driver): other programs see "Trevalon Advanced Editor:Trevalon Share"; the port list leaves
// the program's own ports out.
inline constexpr char virtualPortClientName[] = "Trevalon Advanced Editor";

// A SysEx message the MIDI library holds more of than this, far beyond any the programs take, has
// no end for them: the port drops it (on JACK), or the owner opens the port again (on ALSA).
inline constexpr unsigned maxHeldSysExBytes = 64 * 1024;

} // namespace MidiConstants

#pragma once

// How the programs take input from outside (MIDI, OSC datagrams) on the window's thread: in turns
// of at most budgetMs, the rest after as long again, so that a flood never keeps the window's
// own events waiting; what is dropped or cannot be read is told at most once per
// reportIntervalMs, with how many (DueReport).
namespace InputTurns {

inline constexpr int budgetMs = 5;
inline constexpr int reportIntervalMs = 1000;

} // namespace InputTurns

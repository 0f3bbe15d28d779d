#pragma once

#include <string>

// Stands between a test (or a test build of a program) and libjack: every jack_client_open,
// jack_activate and jack_client_close of the process, the MIDI library's included, is counted
// before libjack gets it,
// and an open can be held back, as libjack holds it while another process keeps its lock.
//
// Linked as objects into an executable, the probe's definitions take the place of libjack's for
// the executable and for the libraries it loads. Outside the test's own process it is driven by
// the environment:
//   TREVALON_TEST_JACK_OPEN_LOG=<file>  a line per open: "open <ms> main|other" (the thread it
//                                       came from; <ms> on the steady clock)
//   TREVALON_TEST_JACK_OPEN_HOLD=1      every open waits until the process ends
namespace JackOpenProbe {

int opens();
// Opens that libjack has answered (the others still wait or run).
int opensAnswered();
// Opens made on the process's first thread (a program's GUI thread).
int opensOnMainThread();
int activations();
// Clients the process closed whose names begin with `prefix`.
int closesOf(const std::string &prefix);
// Ports the process unregistered from clients whose names begin with `prefix`.
int unregistersOf(const std::string &prefix);
// While held, every open waits (at most a minute) until release.
void hold();
void release();

} // namespace JackOpenProbe

#pragma once

#include <string>

// Stands between a test and libjack on the process threads: counts every call of libjack's
// functions that take the client's lock or walk the server's graph (on PipeWire's libjack they take
// its context mutex, which the client's registry thread and every other query hold too) made
// inside the process callback of a client whose name begins with the watched prefix. A process
// callback must make none: a period that waits on a lock stalls the graph.
//
// Linked as objects into a test, its definitions take the place of libjack's (jackd's or
// PipeWire's) for the test and for the libraries it loads; each calls libjack's own. It wraps
// every process callback the process sets, to know the thread it runs on. It defines none of the
// functions tests/device/jackopenprobe.* defines, so a test may link both.
namespace JackProcessProbe {

// Clients whose names begin with `prefix` are watched from their next period on.
void watch(const std::string &prefix);
// Calls counted so far, and what they were ("jack_port_connected x 12, ..."; empty when none).
int lockingCalls();
std::string callsSeen();
// Periods (process callbacks) of watched clients that have ended so far.
unsigned watchedPeriods();

} // namespace JackProcessProbe

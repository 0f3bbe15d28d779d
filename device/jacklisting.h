#pragma once

#include "device/midiport.h"

#include <QString>

// JACK's MIDI ports, listed through clients that are opened and never activated. JACK leaves
// such a client out of its process graph, so it is never woken, where a client of the MIDI
// library (always activated) is woken every period for the program's whole life.
//
// Opening a JACK client can block (libjack holds a lock shared by every process while it opens,
// and a process killed inside it leaves it held), and with no server every try fails. So the
// clients are opened off the calling thread: creating the listers waits a short while for the
// first try (DeviceConstants::listingFirstWaitMs) and then goes on without it; a server that was
// not there is tried again at most once a second (DeviceConstants::listingRetryIntervalMs, on
// the clock current at creation) when a lister is next asked for its ports; a server that goes
// away is let go of and tried for again the same way. Until the server is reached the listers
// see no ports. Clients that reach a server are shared by every port list of the program and
// stay open while it runs (libjack can leave a lock of the process held when a client closes).
namespace JackListing {

// One lister per direction, sharing one connection to the server: `in` names the sources a
// MidiInPort opens, `out` the destinations a MidiOutPort opens, as the library names them.
MidiBackend::PortListers create(const QString &inClientName, const QString &outClientName);

// False while a port list has not reached the JACK server (none answered its last try, or the
// try still runs). Any other JACK client of the program is then refused at once: opening it
// would only repeat the list's try on a thread that may not block, and a start would wait on it.
// True when no port list exists.
bool serverReachable();

// How many times a server that a port list had reached has gone away. Once a server has gone,
// libjack frees every client of the program when the next one fails to open, and a call into a
// freed client crashes: a JACK client made before the count last changed must not be called.
unsigned serverLosses();

// For tests: port lists made from now on open clients of their own, as at a program's start.
// The clients kept so far stay open.
void startAfresh();
// For tests: how many tries to reach the server are still running on their threads.
int triesRunning();

} // namespace JackListing

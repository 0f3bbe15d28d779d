#pragma once

#include "device/midi/midiport.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

// The program's MIDI on JACK, on libjack directly.
//
// The program holds one JACK client, named after it ("Trevalon Advanced Editor"), for its whole
// life: every port a manager opens is a port registered on that client. A close disconnects the
// port and keeps it registered for the next open of its name; no port is unregistered while the
// client lives (libjack's client walks its list of ports without a lock as latency notifications
// come, so a port taken off that list while the program runs can crash the walk). The program's
// own virtual ports (the "Trevalon Share" pair), which other programs find by their name, are
// renamed away from it as they close and take it back at their next open. The Advanced Editor
// holds a second client of the same name (JACK numbers it, "Trevalon Advanced Editor-01") for the
// output of its "Trevalon Share" pair, so that both ports of the pair bear the name other programs
// look for. The port list names JACK's ports through the first client.
//
// Why clients are held: libjack frees every client of a process when one open of the process is
// refused, and its jack_client_close can wait for ever when another client of the server comes or
// goes at that moment. A program that opens its clients once, and never closes them, meets
// neither. A client is opened anew only when the server it reached went away (or was never
// there), at most once a second, as the port list asks (on PipeWire's libjack, which frees no
// other client, a short-lived one also checks a notice of the server's end, and the clients of a
// session the program no longer uses leave the server). Everything the backend does because of
// libjack is listed in jacklibquirks.h.
//
// Threads: every call that can wait on the server (opening and activating a client, registering,
// renaming, connecting and disconnecting a port) runs on one thread of this module's own, one
// after the other, so that no call into a client can meet libjack freeing it. A caller waits at
// most MidiConstants::jackCallDeadlineMs for an open (or what is left of a MidiWaitBudget); a
// close hands its work over and returns. JACK's process thread copies MIDI between the ports and
// lock-free rings and allocates nothing; another thread of this module hands what arrived to the
// ports' callbacks. How the four threads share a port is in jacksession.h.
namespace JackMidi {

// The name the program's clients bear, and whether it holds the second client for the output of
// a virtual pair. Taken when the program next reaches a server; a program that sets nothing is
// named after its application name and holds the second client.
void setProgram(const QString &clientName, bool pairClient);

// A port on the program's client, registered while it is open. `portName` names it on JACK when
// it opens a listed port ("<portName> in" / "<portName> out"); a virtual port bears the name it
// is opened with.
std::unique_ptr<MidiInPort> createIn(const QString &portName);
std::unique_ptr<MidiOutPort> createOut(const QString &portName);

// The port list's two listers, over the program's first client.
MidiBackend::PortListers createListers();

// False while a port list exists and the program has not reached a JACK server (none answered
// its last try, or the try still runs): every port open is then refused at once, and only the
// port list tries again. True when no port list exists.
bool serverReachable();

// How many times the program gave up a server it had reached: the server went away (or, on
// PipeWire, took one of the program's clients off its graph). A JACK client made before the count
// last changed must not be called: libjack frees it when the next client fails to open.
unsigned serverLosses();

// Waits at most `ms` for the calls handed to this module's thread to end. False when one still
// waits on libjack (a server that does not answer can keep it for ever): the program then ends
// without waiting for it.
bool finish(int ms);
// For tests: how many calls handed to this module's thread have not ended (one under way
// included, and those it makes again later).
int callsWaitingForTests();

// The end of a program whose windows have gone: its clients leave the server (a client still in
// JACK's graph when its process ends holds a synchronous server up for seconds), within
// MidiConstants::jackQuitWaitMs, and `exitCode` comes back. Where libjack keeps a call waiting
// longer, the process ends at once with `exitCode` instead, without the rest of its end, so that
// quitting never hangs on the server. A process that ends otherwise closes its clients as its
// application object goes, waiting as long at most.
int endProgram(int exitCode);

// The names the program's clients bear on the server now; empty while it has reached none.
QStringList clientNames();

// For tests: the program reaches the server anew at the next try, as at its start. Clients held
// so far are kept, never closed.
void startAfresh();
// For tests: how many tries to reach the server have not ended yet.
int triesRunning();

// For tests: the JACK process thread of each of the program's clients, as seen now: the periods
// it has run, and whether it is inside one. A thread that stays outside while no period passes
// is not what holds the server up.
struct ProcessThread
{
    QString client;
    unsigned periods = 0;
    bool inside = false;
};
QList<ProcessThread> processThreads();

// For tests: `hook` runs on the program's process threads inside every period, for each open port
// once the thread has taken what the port's open brought (null: none), so that a test can hold a
// period up as a loaded machine does.
void setProcessHookForTests(void (*hook)());

// For tests: `hook` runs on the program's process threads as each period's callback begins,
// before anything else in it (null: none), so that a test can tell when the program's part of a
// period began.
void setPeriodBeginHookForTests(void (*hook)());

// For tests: `hook` runs on the waiting thread each time one of its waits for the server (an
// open, a try to reach the server, a closing output's last messages) ends at its deadline rather
// than with what it waited for, with that deadline (null: none). Waits that share a
// MidiWaitBudget end by one deadline.
void setRanOutHookForTests(void (*hook)(std::chrono::steady_clock::time_point deadline));

// For tests, where notices of the server's end are checked before the session counts as lost (on
// PipeWire's libjack, see jacklibquirks.h): `hook` runs on the MIDI layer's own thread as each
// check has its answer (whether the server still holds the program's clients), before the check
// looks at the notices that came while it ran (null: none), so that a test can hold a check
// there.
void setLossCheckHookForTests(void (*hook)(bool serverHolds));
// For tests: how many notices of a server's end libjack has given the program's clients.
unsigned serverEndNoticesForTests();
// For tests: a notice of the server's end, given to the program as libjack gives one (on PipeWire's
// libjack also at a lesser error on the connection, while the server runs on).
void noticeServerEndForTests();
// For tests: how many times a server that runs refused the client with which the program looks for
// its own clients after such a notice (PipeWire does while another client's ports come and go
// quickly); each such look is made again a little later.
unsigned refusedLossLooksForTests();
// For tests: how many registrations or unregistrations of the program's ports the server refused,
// which it may have done wholly or in part all the same (PipeWire's library, while another client's
// ports come and go quickly), and ports the library let go of by itself. After such calls the server may keep a port of the program's
// client that the client's library has lost track of and cannot take off.
unsigned refusedPortCallsForTests();
// For tests: how many times the clients of a session the program gave up wait to leave the server
// again, a thread of the program having still been inside one of them after the wait.
int leavesWaitingForTests();

} // namespace JackMidi

#pragma once

#include "device/midi/jack/jacksession.h"

// How a session of the program's JACK backend ends: libjack's notice of the server's end (checked
// first where the library gives it at lesser errors too), a session judged lost and its clients let
// go, and the program's end, at which its clients leave the server. Nothing here is called on a
// process thread.
namespace JackBackend {

// libjack's notice that the server ended, for the session `arg` (on one of libjack's threads; the
// session is never destroyed once its clients opened).
void serverGone(void *arg);
// How many times a server the program had reached has gone away.
unsigned serverLosses();
// How many notices of a server's end libjack has given, since the program started.
unsigned serverEndNotices();
// A notice of the server's end for the current session, as libjack gives one: for tests.
void noticeServerEnd();
// How many times a server that runs refused the client that looks for the program's clients (a
// check of a notice, or the program's end): for tests.
unsigned refusedLooks();
// How many leaves of clients the program no longer uses wait to be tried again (a thread of the
// program was still inside one): for tests.
int leavesWaiting();
// Called on the worker as each check of a notice of the server's end has its answer (whether the
// server still holds the program's clients), before the check looks at the notices that came
// while it ran: for tests that hold a check at its end.
void setLossCheckHook(void (*hook)(bool serverHolds));

// Worker thread: waits until no thread of the program but the worker is inside a call into the
// session's clients (the session is no longer usable: from now on none enters one), until
// `deadline` at most. The process threads of its clients, the delivering thread (which asks a
// client about an output's link) and the port list's listing.
bool othersLeft(Session &session, SteadyClock::time_point deadline);

// Worker thread: the clients of a session the program no longer uses (its server judged gone, or a
// try that failed halfway) leave the server, where the library allows it
// (JackQuirks::closesUnusedClients()), once nothing of the program runs in them: those `leave`
// names, every client the session opened by default. Else they stay as they are, never called
// again: on jackd's libjack a refused open has freed them, or will.
struct ClientSet
{
    bool main = true;
    bool pair = true;
};
void letGoOfClients(Session &session, ClientSet leave = {});

// The program's clients leave the server, within MidiConstants::jackQuitWaitMs; where libjack
// keeps the worker longer, the process ends at once with `exitCode`, without the rest of its end.
void closeClientsOrEnd(int exitCode);
// The same, as the process ends otherwise (the application object going): an end that libjack
// holds up counts as failed.
void closeClientsAtExit();

} // namespace JackBackend

#pragma once

#include "device/midi/jack/jacksession.h"

#include <QString>

#include <memory>

// How a session of the program's JACK backend starts: a try to reach the server opens the
// program's clients on the worker, and the session ports open on.
namespace JackBackend {

// A new try to reach the server, made current.
std::shared_ptr<Session> startTry();
// Waits until the try has ended, until `deadline` at most; whether it reached the server.
bool awaitTry(Session &session, SteadyClock::time_point deadline);
// The session ports open on, or null with the reason. Where no port list exists, the open itself
// tries to reach the server (at most once a second, waiting until `deadline`); else the port list
// decides when to try.
std::shared_ptr<Session> readySession(SteadyClock::time_point deadline, QString *error);
// How many tries have not ended yet.
int triesRunning();
// The program reaches the server anew at the next try, as at its start.
void forgetSession();

// Port lists made and not yet gone: while one exists, it decides when to try the server again.
void portListMade();
void portListGone();
int portLists();

} // namespace JackBackend

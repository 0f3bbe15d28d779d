#pragma once

#include <QtGlobal>

// Sends `signal` to process `pid` (a program under test) at a moment none of its threads is inside
// libjack's metadata database. Every client of jackd's libjack opens that database,
// /dev/shm/jack_db-<uid>, as it opens, even when no server runs, and a process that ends inside
// that step leaves it half made or its lock held: every later JACK client of the machine then
// waits 18 s as it opens, or for good. A program that reaches for a server once a second is
// inside that step now and then, so a test that ends one by a signal at any moment breaks the
// database for every test beside it, now and then.
//
// The process is stopped (SIGSTOP) and its open files and mappings looked at; where one of them
// is the database's, it runs on until it has let the database go, and is stopped and looked at
// again. After `patienceMs` the signal is sent anyway (a process hung inside libjack would
// otherwise never end). A signal the process handles (or ignores) leaves it running as before.
// Returns false where the process was gone already.
bool signalOutsideJackOpen(qint64 pid, int signal, int patienceMs = 2000);

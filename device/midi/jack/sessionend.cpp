#include "device/midi/jack/sessionend.h"

#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/midiconstants.h"
#include "device/midi/midilog.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace JackBackend {

namespace {

std::atomic<unsigned> g_serverLosses{0};
std::atomic<unsigned> g_serverEndNotices{0};
std::atomic<void (*)(bool)> g_lossCheckHook{nullptr};

} // namespace

unsigned serverLosses()
{
    return g_serverLosses.load();
}

unsigned serverEndNotices()
{
    return g_serverEndNotices.load();
}

void setLossCheckHook(void (*hook)(bool serverHolds))
{
    g_lossCheckHook.store(hook);
}

namespace {

std::atomic<unsigned> g_refusedLooks{0};
// Leaves of unused sessions' clients waiting to be tried again.
std::atomic<int> g_leavesWaiting{0};

// The session is given up: its server went away, or (`removedClient` named) the server took that
// client of the program off its graph while it runs on.
void markLost(Session &session, const std::string &removedClient = {})
{
    if (!removedClient.empty() && !session.lost.load()) {
        session.removedClient = removedClient;
        session.clientRemoved.store(true);
    }
    if (!session.lost.exchange(true))
        ++g_serverLosses;
}

} // namespace

unsigned refusedLooks()
{
    return g_refusedLooks.load();
}

int leavesWaiting()
{
    return g_leavesWaiting.load();
}

// Worker thread: waits until no thread of the program but the worker is inside a call into the
// session's clients (the session is no longer usable: from now on none enters one), until
// `deadline` at most. The process threads of its clients, the delivering thread (which asks a
// client about an output's link) and the port list's listing.
bool othersLeft(Session &session, SteadyClock::time_point deadline)
{
    const unsigned mainMark = session.main.periods.mark();
    const unsigned pairMark = session.pair.periods.mark();
    const unsigned deliveryMark = deliveryPasses().mark();
    while (!session.main.periods.leftSince(mainMark) || !session.pair.periods.leftSince(pairMark)
           || !deliveryPasses().leftSince(deliveryMark) || session.callers.load() != 0) {
        if (SteadyClock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

namespace {

// Worker thread: the clients of an unused session still to leave the server leave it once no thread
// of the program is inside them. A thread still inside after the wait (held up in a period of a
// stalled server, or in the port list's listing) is given more time, a second at a time behind
// the worker's other tasks, before the clients are left as they are.
void leaveOnceFree(Session &session, int triesLeft)
{
    if (!session.mainToLeave && !session.pairToLeave)
        return;
    if (!othersLeft(session, SteadyClock::now()
                                 + std::chrono::milliseconds(MidiConstants::jackLeaveWaitMs))) {
        Session *const again = &session;
        ++g_leavesWaiting;
        if (triesLeft > 0
            && Worker::instance().postAfter(
                std::chrono::milliseconds(MidiConstants::jackLeaveWaitMs), [again, triesLeft] {
                    --g_leavesWaiting;
                    leaveOnceFree(*again, triesLeft - 1);
                }))
            return;
        --g_leavesWaiting;
        midiDebug()
            << "MIDI system: a thread of the program is still inside a JACK client it no longer uses; "
               "the client stays";
        return;
    }
    if (session.pairToLeave)
        jack_client_close(session.pair.client);
    if (session.mainToLeave)
        jack_client_close(session.main.client);
    session.pairToLeave = false;
    session.mainToLeave = false;
}

} // namespace

void letGoOfClients(Session &session, ClientSet leave)
{
    if (!JackQuirks::closesUnusedClients() || session.clientsLeft)
        return;
    session.clientsLeft = true;
    session.mainToLeave = leave.main && session.main.client;
    session.pairToLeave = leave.pair && session.pair.client;
    leaveOnceFree(session, MidiConstants::jackLeaveTries);
}

namespace {

std::vector<JackQuirks::ClientId> clientIds(const Session &session)
{
    std::vector<JackQuirks::ClientId> clients{{session.main.name, session.main.uuid}};
    if (session.pair.client)
        clients.push_back({session.pair.name, session.pair.uuid});
    return clients;
}

// Worker thread: whether notices of the server's end told of one (see
// JackQuirks::lossNeedsChecking()). A fresh client looks for the program's clients. A server that
// refuses the looking client runs, and tells nothing of them: it is asked again a little later,
// behind what else waits for the worker, `looksLeft` more times, and where it refuses each time the
// session stays (PipeWire refuses clients while another client's ports come and go quickly, and
// gives its clients stray notices meanwhile). The session is lost only when no server answers
// (it ended), or one answers and lists neither client (a server started anew); one that lists only
// one of them took the other off its graph (a patchbay removed it), and the session is given up
// as well, its listed client leaving. Notices that came while it looked may tell of an end that
// came after it looked: another check is then made, a little later and behind what else waits for
// the worker (an open, a close), so that notices that keep coming never hold those up.
void checkLoss(Session &session, int looksLeft)
{
    const int notices = session.lossNotices.load();
    // Lost meanwhile (the program's end lets its clients go), or never in use (a try that failed:
    // its clients have left, or are never called again): nothing to check, and nothing to lose.
    if (session.lost.load() || !session.ready.load()) {
        session.lossNotices.store(0);
        return;
    }
    const std::vector<JackQuirks::ClientId> clients = clientIds(session);
    const JackQuirks::ClientsFound found =
        JackQuirks::lookForClients(session.wantedName + " check", clients);
    Session *const again = &session;
    if (found.refused) {
        ++g_refusedLooks;
        if (looksLeft > 0
            && Worker::instance().postAfter(
                std::chrono::milliseconds(MidiConstants::jackLookAgainMs),
                [again, looksLeft] { checkLoss(*again, looksLeft - 1); }))
            return;
        midiDebug() << "MIDI system: the JACK server runs but let the program look for its clients "
                       "in none of its tries; it keeps them";
    } else {
        const bool holds = found.all();
        if (void (*hook)(bool) = g_lossCheckHook.load())
            hook(holds);
        if (!holds) {
            session.lossNotices.store(0);
            if (found.noServer()) {
                markLost(session);
                letGoOfClients(session);
            } else if (found.none()) {
                markLost(session);
                letGoOfClients(session, {false, false});
            } else {
                const bool mainListed = found.listed[0];
                markLost(session, mainListed ? session.pair.name : session.main.name);
                letGoOfClients(session, {mainListed, found.listed.size() > 1 && found.listed[1]});
            }
            return;
        }
    }
    int seen = notices;
    if (session.lossNotices.compare_exchange_strong(seen, 0)) {
        if (!found.refused)
            midiDebug()
                << "MIDI system: the JACK server reported an error on the program's connection, "
                   "and still holds its clients";
        return;
    }
    // One check stands for every notice that comes until it begins.
    session.lossNotices.store(1);
    if (!Worker::instance().postAfter(std::chrono::milliseconds(MidiConstants::jackLookAgainMs),
                                      [again] {
        checkLoss(*again, MidiConstants::jackLooksAgain);
        }))
        markLost(session);
}

} // namespace

void serverGone(void *arg)
{
    auto *session = static_cast<Session *>(arg);
    session->lastNoticeUs.store(OutputStamp::now());
    if (!session->lost.load()) {
        if (!JackQuirks::lossNeedsChecking()) {
            markLost(*session);
        } else if (session->lossNotices.fetch_add(1) == 0) {
            // The first notice since the last check ended starts one; later ones make it look
            // again.
            if (!Worker::instance().post(
                    [session] { checkLoss(*session, MidiConstants::jackLooksAgain); }))
                markLost(*session);
        }
    }
    ++g_serverEndNotices;
}

namespace {

// Set by closeClients() when a thread of the program stayed inside a client past the end's wait:
// that client is left open, and the process must not take itself apart around the call.
std::atomic<bool> g_endHeldUp{false};

// Worker thread, at the program's end: which of the session's clients the server still lists,
// where notices of its end wait for a check (JackQuirks::lossNeedsChecking()): one the server
// took off its graph must not be closed (PipeWire's jack_client_close crashes inside
// jack_deactivate on it). A server that refuses the looking client is asked again a little later
// (twice, within the end's wait); where it refuses each time, no client is closed (the process's
// end takes them off the server). Where no server answers, the clients close as those of a lost
// session do.
ClientSet stillListed(const Session &session)
{
    for (int look = 0;; ++look) {
        const JackQuirks::ClientsFound found =
            JackQuirks::lookForClients(session.wantedName + " check", clientIds(session));
        if (found.noServer())
            return {};
        if (!found.refused)
            return {found.listed[0], found.listed.size() > 1 && found.listed[1]};
        ++g_refusedLooks;
        if (look == 2)
            return {false, false};
        std::this_thread::sleep_for(std::chrono::milliseconds(MidiConstants::jackLookAgainMs));
    }
}

// The program's end: its clients leave the server. A client that still takes part in JACK's
// periods when its process ends holds a synchronous server up until the server gives up on it
// (five seconds), and every other program's MIDI with it. Worker thread.
void closeClients()
{
    for (const std::shared_ptr<Session> &session : keptSessions()) {
        if (!session->usable())
            continue;
        const ClientSet close = JackQuirks::lossNeedsChecking() && session->lossNotices.load() > 0
                                    ? stillListed(*session)
                                    : ClientSet{};
        if (!close.main || !close.pair)
            midiDebug() << "MIDI system: notices of the server's end wait; the program closes only "
                           "the JACK clients the server still lists";
        // No port of the session is used any more, and no thread of the program enters its clients
        // from now on. One that is inside a call into them (the delivering thread asking about an
        // output's link, the port list's listing, a process thread) is let out first: the close
        // frees what the call reads (PipeWire's client and port objects; on jackd the last close
        // unmaps the server's shared memory). A thread that stays longer keeps the clients open:
        // closeClientsOrEnd() then ends the process without waiting.
        session->lost.store(true);
        if (!othersLeft(*session, SteadyClock::now()
                                      + std::chrono::milliseconds(MidiConstants::jackQuitWaitMs))) {
            g_endHeldUp.store(true);
            continue;
        }
        if (close.pair && session->pair.client)
            jack_client_close(session->pair.client);
        if (close.main && session->main.client)
            jack_client_close(session->main.client);
    }
}

bool closeClientsWithin(int ms)
{
    if (keptSessions().empty()) {
        // No client to close, but a try to reach a server may be inside libjack's open, which
        // takes a lock that every JACK client of the machine shares (jackd's libjack keeps its
        // metadata database in shared memory). A process that ends while the call holds it leaves
        // it held: every client opened on the machine afterwards waits, some for good. The call
        // returns first (without a server within milliseconds); one that libjack keeps waiting
        // longer, on its server or on a lock another process holds, is left behind.
        if (Worker::made()) {
            Worker::instance().dropDelayed();
            Worker::instance().waitIdle(ms);
        }
        return true;
    }
    // Checks and leaves waiting to be made again are of no use any more.
    Worker::instance().dropDelayed();
    if (!Worker::instance().post(&closeClients))
        return false;
    return Worker::instance().waitIdle(ms) && !g_endHeldUp.load();
}

} // namespace

void closeClientsOrEnd(int exitCode)
{
    if (closeClientsWithin(MidiConstants::jackQuitWaitMs))
        return;
    // A close libjack keeps waiting must not be left running while the process takes itself
    // apart around it.
    qCWarning(lcMidi).noquote()
        << "MIDI system: the JACK server does not answer; the program ends without waiting for it";
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(exitCode);
}

void closeClientsAtExit()
{
    closeClientsOrEnd(EXIT_FAILURE);
}

void noticeServerEnd()
{
    if (const std::shared_ptr<Session> session = currentSession())
        serverGone(session.get());
}

} // namespace JackBackend

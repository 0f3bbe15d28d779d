#include "device/midi/jack/sessionstart.h"

#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/jack/sessionend.h"
#include "device/midi/midiconstants.h"
#include "device/midi/midilog.h"

#include <QCoreApplication>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace JackBackend {

namespace {

std::atomic<int> g_triesRunning{0};
std::atomic<int> g_portLists{0};

// When a port open, with no port list to ask, last tried to reach the server.
struct OpenTries
{
    std::mutex mutex;
    SteadyClock::time_point last{};
    bool tried = false;
};

OpenTries &openTries()
{
    static OpenTries *const tries = new OpenTries;
    return *tries;
}

} // namespace

void portListMade()
{
    ++g_portLists;
}

void portListGone()
{
    --g_portLists;
}

int portLists()
{
    return g_portLists.load();
}

int triesRunning()
{
    return g_triesRunning.load();
}

void forgetSession()
{
    makeCurrent(nullptr);
    OpenTries &tries = openTries();
    std::lock_guard<std::mutex> lock(tries.mutex);
    tries.tried = false;
}

namespace {

// Worker thread.
QString failureText(jack_status_t status)
{
    if (status & JackServerFailed)
        return QStringLiteral("no JACK server answers");
    if (status & JackVersionError)
        return QStringLiteral("the JACK server speaks another protocol version");
    if (status & JackShmFailure)
        return QStringLiteral("JACK's shared memory cannot be reached");
    if (status & JackNameNotUnique)
        return QStringLiteral("the JACK server has a client of that name already");
    return QStringLiteral("the JACK server refused the client (status 0x%1)")
        .arg(unsigned(status), 0, 16);
}

bool openClient(Session &session, ClientContext &context, QString *failure)
{
    jack_status_t status = jack_status_t(0);
    jack_client_t *client =
        JackQuirks::openClient(session.wantedName, session.main.client, &status);
    if (!client) {
        *failure = failureText(status);
        return false;
    }
    context.session = &session;
    context.client = client;
    context.name = jack_get_client_name(client);
    context.uuid = JackQuirks::clientUuid(client);
    context.slotStates = std::make_unique<JackSlots>(slotsPerClient, context.periods,
                                                     deliveryPasses(), session.lost, spareName);
    context.slotPorts = std::make_unique<SlotPort[]>(slotsPerClient);
    context.portBytes = std::make_unique<JackQuirks::PortBytes>(client);
    context.settlePeriods = JackQuirks::periodsBeforeLinkCarries();
    JackQuirks::watchLoss(client, &serverGone, &session);
    if (jack_set_process_callback(client, &process, &context) != 0) {
        *failure = QStringLiteral("the JACK server refused the client's process callback");
        return false;
    }
    // A library that tells of the server's end only to an activated client gets its clients
    // activated at once: else a program with no port open would not notice a server that ended,
    // and would list the dead server's ports for ever.
    if (JackQuirks::lossToldOnlyWhenActive()) {
        if (jack_activate(client) != 0) {
            *failure = QStringLiteral("the JACK server did not activate the program's client");
            return false;
        }
        context.activated = true;
    }
    return true;
}

void runTry(const std::shared_ptr<Session> &session)
{
    JackQuirks::installLines(&wakeDelivery);
    static std::once_flag told;
    std::call_once(told, [] {
        midiDebug() << "MIDI system: libjack "
                    << QString::fromStdString(JackQuirks::libraryVersion())
                    << (JackQuirks::library() == JackQuirks::Library::PipeWire ? " (PipeWire's)"
                                                                               : "");
    });
    QString failure;
    // A refused open frees every other client of the process on jackd's libjack: no thread of the
    // program may still be inside one of a session it no longer uses.
    for (const std::shared_ptr<Session> &old : keptSessions()) {
        if (old->lost.load() && !old->clientsLeft
            && !othersLeft(*old, SteadyClock::now()
                                     + std::chrono::milliseconds(MidiConstants::jackLeaveWaitMs)))
            failure = QStringLiteral(
                "a thread of the program is still inside a JACK client of the server that went away");
    }
    bool ok = failure.isEmpty() && openClient(*session, session->main, &failure);
    if (ok && session->wantPair)
        ok = openClient(*session, session->pair, &failure);
    if (session->main.client)
        keep(session);
    // A client that opened while a later one was refused is never called again: libjack may free
    // it at the next open.
    if (ok && session->lost.load()) {
        ok = false;
        failure = QStringLiteral("the JACK server went away");
    }
    if (ok)
        session->ready.store(true);
    else
        letGoOfClients(*session);
    {
        std::lock_guard<std::mutex> lock(session->mutex);
        session->finished = true;
        session->usableAtEnd = ok;
        session->failure = failure;
    }
    session->finishedChanged.notify_all();
    --g_triesRunning;
}

} // namespace

std::shared_ptr<Session> startTry()
{
    auto session = std::make_shared<Session>();
    const ProgramChoice program = programChoice();
    session->wantedName = program.name;
    session->wantPair = program.pairClient;
    makeCurrent(session);
    startDelivery();
    static std::once_flag atExit;
    std::call_once(atExit, [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(&closeClientsAtExit);
        else
            std::atexit(&closeClientsAtExit);
    });
    ++g_triesRunning;
    if (!Worker::instance().post([session] { runTry(session); })) {
        --g_triesRunning;
        std::lock_guard<std::mutex> lock(session->mutex);
        session->finished = true;
        session->failure = QStringLiteral("no thread to reach the JACK server");
    }
    return session;
}

bool awaitTry(Session &session, SteadyClock::time_point deadline)
{
    std::unique_lock<std::mutex> lock(session.mutex);
    if (!session.finishedChanged.wait_until(lock, deadline,
                                            [&session] { return session.finished; }))
        ranOut(deadline);
    return session.finished && session.usableAtEnd && !session.lost.load();
}

namespace {

// Why no port opens while the program has not reached a server.
QString notReachable(Session *session)
{
    if (!session)
        return QStringLiteral("JACK server not reachable");
    if (session->lost.load())
        return session->lossText();
    std::lock_guard<std::mutex> lock(session->mutex);
    if (!session->finished)
        return QStringLiteral("the JACK server has not answered yet");
    return session->failure.isEmpty() ? QStringLiteral("JACK server not reachable")
                                      : session->failure;
}

} // namespace

// Where no port list exists, the open itself tries to reach the server (at most once a second,
// waiting until `deadline`); else the port list decides when to try.
std::shared_ptr<Session> readySession(SteadyClock::time_point deadline, QString *error)
{
    std::shared_ptr<Session> session = currentSession();
    if (session && session->usable())
        return session;
    // A try under way may answer in time.
    if (session && !session->hasFinished() && awaitTry(*session, deadline))
        return session;
    if (portLists() == 0) {
        bool tryNow = false;
        OpenTries &tries = openTries();
        {
            std::lock_guard<std::mutex> lock(tries.mutex);
            const auto now = SteadyClock::now();
            const std::shared_ptr<Session> current = currentSession();
            const bool tryRunning = current && !current->hasFinished();
            if (!tryRunning
                && (!tries.tried
                    || now - tries.last
                           >= std::chrono::milliseconds(MidiConstants::listingRetryIntervalMs))) {
                tries.tried = true;
                tries.last = now;
                tryNow = true;
            }
        }
        session = tryNow ? startTry() : currentSession();
        if (session && awaitTry(*session, deadline))
            return session;
    }
    *error = notReachable(session.get());
    return nullptr;
}

} // namespace JackBackend

/*
 * Forwards the program's MIDI calls to JackBackend and JackQuirks and keeps no state of its own.
 * The functions that make ports or listers first pass JackQuirks the delivery wake-up, then let
 * the backend build the object. Status queries work on the current session, held through a shared
 * pointer while they read it. The test functions set hooks or read counters in those same two
 * namespaces.
 */
#include "device/midi/jack/jackmidi.h"

#include "device/midi/jack/jacklibquirks.h"
#include "device/midi/jack/jacklisting.h"
#include "device/midi/jack/jackports.h"
#include "device/midi/jack/jacksession.h"
#include "device/midi/jack/sessionend.h"
#include "device/midi/jack/sessionstart.h"

namespace JackMidi {

void setProgram(const QString &clientName, bool pairClient)
{
    JackBackend::setProgram(clientName, pairClient);
}

std::unique_ptr<MidiInPort> createIn(const QString &portName)
{
    JackQuirks::installLines(&JackBackend::wakeDelivery);
    return JackBackend::createInPort(portName);
}

std::unique_ptr<MidiOutPort> createOut(const QString &portName)
{
    JackQuirks::installLines(&JackBackend::wakeDelivery);
    return JackBackend::createOutPort(portName);
}

MidiBackend::PortListers createListers()
{
    JackQuirks::installLines(&JackBackend::wakeDelivery);
    // The callback runs each time the server is found reached anew, which can already happen
    // inside this call, as the listers' shared connection updates itself on construction.
    return JackBackend::createListers(&JackBackend::registerVirtualPortsAgain);
}

bool serverReachable()
{
    // Without a port list no connection is polling for the server, so its absence is not reported;
    // otherwise a null session and an unusable one both give false.
    if (JackBackend::portLists() == 0)
        return true;
    const std::shared_ptr<JackBackend::Session> session = JackBackend::currentSession();
    return session && session->usable();
}

unsigned serverLosses()
{
    return JackBackend::serverLosses();
}

bool finish(int ms)
{
    return JackBackend::Worker::instance().waitIdle(ms);
}

int callsWaitingForTests()
{
    return JackBackend::Worker::instance().pending();
}

int endProgram(int exitCode)
{
    JackBackend::closeClientsOrEnd(exitCode);
    return exitCode;
}

QStringList clientNames()
{
    return JackBackend::clientNames();
}

QList<ProcessThread> processThreads()
{
    QList<ProcessThread> threads;
    const std::shared_ptr<JackBackend::Session> session = JackBackend::currentSession();
    if (!session || !session->usable())
        return threads;
    // The main client comes first; a session without a pair client has a null `client` there and
    // yields one entry, not two.
    for (const JackBackend::ClientContext *context : {&session->main, &session->pair}) {
        if (context->client)
            threads.append({QString::fromStdString(context->name), context->periods.passes(),
                            context->periods.inside()});
    }
    return threads;
}

void startAfresh()
{
    JackBackend::forgetSession();
}

int triesRunning()
{
    return JackBackend::triesRunning();
}

void setProcessHookForTests(void (*hook)())
{
    JackBackend::setProcessHook(hook);
}

void setPeriodBeginHookForTests(void (*hook)())
{
    JackBackend::setPeriodBeginHook(hook);
}

void setRanOutHookForTests(void (*hook)(std::chrono::steady_clock::time_point deadline))
{
    JackBackend::setRanOutHook(hook);
}

void setLossCheckHookForTests(void (*hook)(bool serverHolds))
{
    JackBackend::setLossCheckHook(hook);
}

unsigned serverEndNoticesForTests()
{
    return JackBackend::serverEndNotices();
}

void noticeServerEndForTests()
{
    JackBackend::noticeServerEnd();
}

unsigned refusedLossLooksForTests()
{
    return JackBackend::refusedLooks();
}

unsigned refusedPortCallsForTests()
{
    return JackQuirks::refusedPortCalls();
}

int leavesWaitingForTests()
{
    return JackBackend::leavesWaiting();
}

} // namespace JackMidi

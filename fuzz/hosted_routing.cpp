// The main window's hosted routing of the bytes that arrive on the share port and on two
// auxiliary inputs: each message reaches its port manager's input callback on a thread other than
// the window's, as the MIDI library hands it over, through the manager's inbox to the window's
// thread, and goes on through the parser to the share port's echo block and program
// changes, the auxiliary rows' filters, the "MIDI A" and "MIDI B" sources of two key rows, and
// the routing of what those rows send: to "Trevalon Share" and to port "P", which auxiliary
// input A holds.
//
// The window is the real one, built once for the run, before the first input, in hosted mode on
// a private JACK server (dummy backend) that ends with the process; "P" and "Q" are another
// program's ports there, which rows A and B listen to. What a row lets through changes with each
// input.
//
// Input: two bytes per auxiliary row (A, B): the flags (bit 0 on, bits 1-4 the channel less one,
// bits 5-6 the message type) and the number; then messages, each two header bytes (bits 6-7 of
// the first the port: share, A, B, share; its bits 0-1 and the second byte the length, up to
// 1023, past the 998 bytes the input takes) and that many bytes.
#include "app/Mainwindow.h"
#include "bench/support/benchwindow.h"
#include "bench/support/jackserver.h"
#include "device/midi/midiport.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "engine/midiinput.h"
#include "fuzz/support/fuzzsupport.h"
#include "settings/settings.h"
#include "tests/support/modalcloser.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <signal.h>

namespace {

constexpr int auxRows = 2;
const char *const auxPortNames[auxRows] = {"P", "Q"};
const char *const messageTypes[4] = {"CC", "Note", "Program Change", "CC"};

struct Rig
{
    // A row that sends to a port nobody holds, or a preset a program change selects, can open a
    // message box: it is answered at once.
    ModalCloser closer;
    BenchWindow bench;
    MainWindow *window = nullptr;
    // The other program's ports, each an input and an output of one name.
    std::array<std::unique_ptr<MidiInPort>, auxRows> readers;
    std::array<std::unique_ptr<MidiOutPort>, auxRows> writers;
};

// The rig is never destroyed; the server is stopped at exit while the window's clients still
// answer it, so that it ends cleanly and gives its slot back. A server whose clients vanish first
// hangs on its way down and keeps one of the machine's few server slots. Named after this
// program's file, so that a slot left by a crashed run is taken back by the next run.
JackServer &server()
{
    static JackServer started;
    return started;
}

// Stops the run on a fault of the set-up, which says what it waited for: the target would test
// nothing. The server goes first, by its process id.
void require(bool holds, const char *what)
{
    if (holds)
        return;
    server().stop();
    FuzzSupport::fail(what);
}

Rig &rig()
{
    static Rig *const made = [] {
        std::string error;
        if (!server().start("/proc/self/exe", &error))
            FuzzSupport::fail(("the private JACK server: " + error).c_str());
        auto *r = new Rig;
        QString why;
        for (int i = 0; i < auxRows; ++i) {
            const QString name = QLatin1String(auxPortNames[i]);
            r->readers[i] = MidiBackend::system().createIn(QStringLiteral("Other ") + name, &why);
            require(r->readers[i] && r->readers[i]->openVirtualPort(name, &why), "no port for an auxiliary row");
            r->writers[i] = MidiBackend::system().createOut(QStringLiteral("Other ") + name, &why);
            require(r->writers[i] && r->writers[i]->openVirtualPort(name, &why), "no port for an auxiliary row");
        }
        require(r->bench.build(&why), "the window did not reach hosted mode");
        MainWindow *w = r->window = r->bench.window();
        const QDeadlineTimer listed(10000);
        // In the auxiliary rows' menus, and P among the outputs.
        const auto bothListed = [w] {
            return w->midiSources.contains(QStringLiteral("P")) && w->midiSources.contains(QStringLiteral("Q"))
                   && w->externalDevices.contains(QStringLiteral("P"));
        };
        while (!bothListed() && !listed.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        require(bothListed(),
                "the window did not list the other program's ports P and Q within 10 s");
        for (int i = 0; i < auxRows; ++i) {
            w->settings->deviceCombo(i)->setCurrentText(QLatin1String(auxPortNames[i]));
            w->settings->midiInput(i)->setDeviceName(QLatin1String(auxPortNames[i]));
            require(w->auxInputManagers.at(i)->isInputOpen(), "an auxiliary row did not open its port");
        }
        require(w->shareManager->isInputOpen() && w->shareManager->isOutputOpen(), "the share port is not open");
        r->bench.liveRows({{0, QStringLiteral("MIDI A"), QStringLiteral("Trevalon Share")},
                           {1, QStringLiteral("MIDI B"), QStringLiteral("P")}});
        return r;
    }();
    return *made;
}

// A message for one port manager, as the MIDI library hands it to the input callback.
struct Delivery
{
    MidiDeviceManager *manager;
    std::vector<unsigned char> message;
};

// Longest the window may take to empty the managers' inboxes after the last message of an input.
constexpr int drainDeadlineMs = 10000;

void buildRig()
{
    rig();
}

const FuzzSupport::SetUp setUp(&buildRig);

// libFuzzer's timeout timer raises SIGALRM every few seconds, and its handler does not restart
// the system calls it interrupts. libjack takes an interrupted read of its server's socket for a
// server gone, and lets go of every client of the process while the server still runs: the run
// then tests a server loss no user meets, and its next client waits on the server for good. The
// handler is kept, so timeouts are still caught; the calls it interrupts now go on.
void restartCallsTheTimerInterrupts()
{
    struct sigaction action = {};
    if (sigaction(SIGALRM, nullptr, &action) == 0 && !(action.sa_flags & SA_RESTART)) {
        action.sa_flags |= SA_RESTART;
        sigaction(SIGALRM, &action, nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // The timer is set after the set-up, before the first input.
    static const bool restarting = (restartCallsTheTimerInterrupts(), true);
    (void)restarting;
    Rig &r = rig();
    MainWindow *w = r.window;
    const QByteArray input = FuzzSupport::bytes(data, size);
    qsizetype at = 0;
    for (int row = 0; row < auxRows; ++row) {
        const uchar flags = at < input.size() ? uchar(input.at(at)) : 0;
        const uchar number = at + 1 < input.size() ? uchar(input.at(at + 1)) : 0;
        at += 2;
        MidiInput *filter = w->settings->midiInput(row);
        filter->setInputEnabled(flags & 1);
        filter->setChannel(((flags >> 1) & 0x0F) + 1);
        filter->setMessageType(QLatin1String(messageTypes[(flags >> 5) & 3]));
        filter->setNumber(number);
    }
    MidiDeviceManager *const managers[4] = {w->shareManager, w->auxInputManagers.at(0), w->auxInputManagers.at(1),
                                            w->shareManager};
    std::vector<Delivery> deliveries;
    while (at + 1 < input.size()) {
        const uchar header = uchar(input.at(at));
        const qsizetype length = qsizetype(header & 0x03) << 8 | uchar(input.at(at + 1));
        at += 2;
        const QByteArray message = input.mid(at, length);
        at += length;
        deliveries.push_back(
            {managers[header >> 6], std::vector<unsigned char>(message.cbegin(), message.cend())});
    }
    // The MIDI library's thread hands the messages over while the window's thread takes them
    // from the inboxes, runs the routing and drains the output queues.
    std::atomic<bool> delivered{false};
    std::thread library([&deliveries, &delivered] {
        for (Delivery &delivery : deliveries)
            MidiDeviceManager::midiInCallback(0.0, &delivery.message, delivery.manager);
        delivered.store(true);
    });
    const auto pending = [&] {
        return !delivered.load()
               || std::any_of(std::begin(managers), std::end(managers),
                              [](MidiDeviceManager *m) { return m->inputPending(); });
    };
    const QDeadlineTimer drained(drainDeadlineMs);
    while (pending() && !drained.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    library.join();
    require(!pending(), "the window did not take the input from the managers' inboxes within 10 s");
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return 0;
}

// The main window's hosted routing with real MIDI ports open (a private JACK server on the dummy
// backend): the time to route one short message to the share port, and to the port auxiliary
// input H holds, the last of the managers the routing asks; the fan-out of one sensor control
// change through slotProcessInputToHostedMode to the ten key cookers and the nav cooker, with the
// rows, the MIDI formatter and the routing behind them; and a key row's control changes to
// another program's input that no thru and no auxiliary row holds (a synthesiser's), with the
// messages that arrive there counted.
//
// Each runs as a stream of one message or control change per millisecond, as the controller's
// sensors come: a message finds the output queue idle and leaves at once, and between two of
// them the window's event loop runs (the output queues' and the display's 1 ms timers). Each
// reports the percentiles of the call's own time, not only the mean.
#include "app/Mainwindow.h"
#include "app/hostedoutputports.h"
#include "bench/support/benchwindow.h"
#include "bench/support/footstream.h"
#include "bench/support/jackbenchmain.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "editors/key.h"
#include "editors/modline.h"

#include <RtMidi.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int streamLength = 2000;   // 2 s of stream per benchmark

JackServer *jackServer = nullptr;

std::unique_ptr<BenchWindow> bench;
std::string buildError;

// The window, built once for every benchmark of the run, in hosted mode on its own share pair;
// it goes with the application object.
MainWindow *hostedWindow(benchmark::State &state)
{
    if (!jackServer) {
        state.SkipWithError("no JACK server");
        return nullptr;
    }
    if (!bench) {
        bench = std::make_unique<BenchWindow>();
        qAddPostRoutine([] { bench.reset(); });
        QString error;
        if (!bench->build(&error))
            buildError = error.toStdString();
    }
    if (!buildError.empty()) {
        state.SkipWithError(buildError.c_str());
        return nullptr;
    }
    return bench->window();
}

// Runs the window's event loop until a millisecond has passed since `start`.
void restOfMillisecond(Clock::time_point start)
{
    const Clock::time_point due = start + std::chrono::milliseconds(1);
    while (Clock::now() < due)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Times `call` once per millisecond and reports the percentiles of its time.
template<typename Call>
void runStream(benchmark::State &state, Call &&call)
{
    std::vector<double> costs;
    costs.reserve(std::size_t(streamLength));
    int i = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        call(i++);
        const Clock::time_point end = Clock::now();
        const double us = std::chrono::duration<double, std::micro>(end - start).count();
        costs.push_back(us);
        state.SetIterationTime(us / 1e6);
        restOfMillisecond(start);
    }
    std::sort(costs.begin(), costs.end());
    state.counters["p50_us"] = sortedPercentile(costs, 0.50);
    state.counters["p99_us"] = sortedPercentile(costs, 0.99);
    state.counters["max_us"] = costs.back();
}

void BM_RouteToSharePort(benchmark::State &state)
{
    MainWindow *w = hostedWindow(state);
    if (!w)
        return;
    const QString share = QStringLiteral("Trevalon Share");
    if (!w->shareManager->isOutputOpen()) {
        state.SkipWithError("the share port is not open");
        return;
    }
    runStream(state, [w, &share](int i) { w->hosted_slotSendPacket(share, 0xB0, 20, uchar(i & 0x7F), 0); });
}
BENCHMARK(BM_RouteToSharePort)->Iterations(streamLength)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RouteToAuxH(benchmark::State &state)
{
    MainWindow *w = hostedWindow(state);
    if (!w)
        return;
    // Another program's input port, which auxiliary input H holds as the output of the same name
    // as its input port.
    RtMidiIn synth(RtMidi::UNIX_JACK, "bench-synth-aux");
    synth.setCallback([](double, std::vector<unsigned char> *, void *) {});
    synth.openVirtualPort("Aux H Port");
    const QString port = QStringLiteral("Aux H Port");
    // The port list finds the new port at its next scan.
    const QDeadlineTimer listed(5000);
    while (w->ports->outputPortIndex(port) == -1 && !listed.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    MidiDeviceManager *auxH = w->auxInputManagers.at(7);
    if (!auxH->slotUpdatePortOut(w->ports->outputPortIndex(port))) {
        state.SkipWithError("auxiliary input H did not open its port");
        return;
    }
    runStream(state, [w, &port](int i) { w->hosted_slotSendPacket(port, 0xB0, 20, uchar(i & 0x7F), 0); });
    auxH->slotCloseMidiOut();
}
BENCHMARK(BM_RouteToAuxH)->Iterations(streamLength)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SensorFanOut(benchmark::State &state)
{
    MainWindow *w = hostedWindow(state);
    if (!w)
        return;
    // The first hosted preset as the program ships it, the foot playing the keys in turn.
    runStream(state, [w](int i) {
        const FootStreamStep step = footStreamStep(i);
        w->slotProcessInputToHostedMode(uchar(i % 16), step.control, step.value);
    });
}
BENCHMARK(BM_SensorFanOut)->Iterations(streamLength)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Runs the window's event loop until `done` holds or `ms` milliseconds have passed.
template<typename Done>
bool waitFor(Done &&done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Last: it changes the current preset, which the benchmarks above take as shipped.
void BM_RouteToSynthPort(benchmark::State &state)
{
    MainWindow *w = hostedWindow(state);
    if (!w)
        return;
    // Another program's input port; it counts the control changes that reach it.
    std::atomic<int> arrived{0};
    RtMidiIn synth(RtMidi::UNIX_JACK, "bench-synth");
    synth.setCallback(
        [](double, std::vector<unsigned char> *message, void *user) {
        if (message->size() == 3 && (message->at(0) & 0xF0) == 0xB0)
            static_cast<std::atomic<int> *>(user)->fetch_add(1);
        },
        &arrived);
    // A name of its own for each repetition: the port of the one before goes with it.
    static int run = 0;
    const QString port = QStringLiteral("Synth %1").arg(++run);
    synth.openVirtualPort(port.toStdString());
    if (!waitFor([w, &port] { return w->externalDevices.contains(port); }, 5000)) {
        state.SkipWithError("the window does not list the synthesiser's port");
        return;
    }
    // Key 1's first row sends its value as control change 20 there, as picked in its key window;
    // the window opens the port ahead of the first message.
    bench->oneLiveRow(0, QStringLiteral("Pressure Live"), port);
    MidiDeviceManager *held = nullptr;
    if (!waitFor([&] { return (held = w->hostedOutputs->holder(port)) && held->isOutputLive(); },
                 5000)) {
        state.SkipWithError("the window did not open the synthesiser's port");
        return;
    }
    Modline *row = w->keys.first()->modline(0);
    runStream(state, [row](int i) { row->hosted_slotOutputMidi(i & 0x7F); });
    waitFor([&arrived] { return arrived.load() >= streamLength; }, 5000);
    state.counters["sent"] = streamLength;
    state.counters["arrived"] = arrived.load();
    if (w->hostedOutputs->holder(port) != held)
        state.SkipWithError("the port was opened again during the stream");
}
BENCHMARK(BM_RouteToSynthPort)
    ->Iterations(streamLength)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarksOnJack(argc, argv, "*.debug=false", &jackServer);
}

// Latency of one sensor control change through the editor's hosted path over real MIDI ports,
// against a raw RtMidi echo over the same private JACK server in the same run, as percentiles.
//
// Each sample sends one control change from a stand-in controller's port and times it until it
// arrives at a stand-in synthesizer's port. The raw echo re-sends it from the MIDI library's
// callback; a hosted path takes it through the program's own objects, which run on this, the GUI
// thread, as they do in the program. The two kinds of sample alternate, a few milliseconds
// apart at varying phase against the JACK period.
//
// The program starts its own synchronous JACK server on the dummy backend (named after the
// folder the program lies in) and stops it at the end.
#include "app/Mainwindow.h"
#include "bench/support/benchwindow.h"
#include "bench/support/footstream.h"
#include "bench/support/jackbenchmain.h"
#include "device/mididevicemanager.h"
#include "engine/datacooker.h"

#include <RtMidi.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int samplesPerRun = 1000;

// The JACK index of a port named "client:port" among the sources (RtMidiIn) or sinks (RtMidiOut).
template<typename Lister>
int portIndex(const std::string &name)
{
    Lister lister(RtMidi::UNIX_JACK, "bench-finder");
    for (unsigned i = 0; i < lister.getPortCount(); ++i) {
        if (lister.getPortName(i) == name)
            return int(i);
    }
    return -1;
}

// One route under test: a stand-in controller's port in, a stand-in synthesizer's port out, and
// the arrival time of the last message.
class Route
{
public:
    // The synthesizer's port is named `synthPort`.
    explicit Route(const std::string &name, const std::string &synthPort = "in")
        : m_name(name)
        , m_synthPort(synthPort)
        , m_device(RtMidi::UNIX_JACK, "bench-device-" + name)
        , m_synth(RtMidi::UNIX_JACK, "bench-synth-" + name)
    {
        m_device.openVirtualPort("out");
        m_synth.ignoreTypes(false, false, false);
        m_synth.setCallback(&Route::onArrival, this);
        m_synth.openVirtualPort(synthPort);
    }

    virtual ~Route()
    {
        m_synth.cancelCallback();
        m_synth.closePort();
        m_device.closePort();
    }

    int deviceIndex() const { return portIndex<RtMidiIn>("bench-device-" + m_name + ":out"); }
    int synthIndex() const { return portIndex<RtMidiOut>("bench-synth-" + m_name + ":" + m_synthPort); }

    // Sends one control change and runs this thread's event loop until it arrives; the latency
    // in microseconds, or a negative value when it did not arrive within 200 ms.
    double sample(unsigned char value)
    {
        QEventLoop loop;
        m_loop.store(&loop);
        m_arrived.store(false);
        const std::array<unsigned char, 3> message = messageFor(value);
        const Clock::time_point sent = Clock::now();
        m_device.sendMessage(message.data(), message.size());
        QTimer::singleShot(200, &loop, &QEventLoop::quit);
        if (!m_arrived.load())
            loop.exec();
        m_loop.store(nullptr);
        if (!m_arrived.load())
            return -1.0;
        return std::chrono::duration<double, std::micro>(m_arrivedAt - sent).count();
    }

protected:
    // The control change a sample sends for `value` (0 to 127, one more each sample).
    virtual std::array<unsigned char, 3> messageFor(unsigned char value) const { return {0xB0, 0x10, value}; }

private:
    static void onArrival(double, std::vector<unsigned char> *, void *user)
    {
        auto *self = static_cast<Route *>(user);
        self->m_arrivedAt = Clock::now();
        self->m_arrived.store(true);
        if (QEventLoop *loop = self->m_loop.load())
            QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    }

    std::string m_name;
    std::string m_synthPort;
    RtMidiOut m_device;
    RtMidiIn m_synth;
    std::atomic<QEventLoop *> m_loop{nullptr};
    std::atomic<bool> m_arrived{false};
    Clock::time_point m_arrivedAt;
};

// The raw echo: an RtMidi input on the device's port whose callback sends every message on to
// the synthesizer at once.
class RawEcho : public Route
{
public:
    RawEcho()
        : Route("raw")
        , m_in(RtMidi::UNIX_JACK, "bench-echo-in")
        , m_out(RtMidi::UNIX_JACK, "bench-echo-out")
    {
        m_in.setCallback(&RawEcho::echo, this);
        m_in.openPort(unsigned(deviceIndex()), "in");
        m_out.openPort(unsigned(synthIndex()), "out");
    }

    ~RawEcho() override
    {
        m_in.cancelCallback();
        m_in.closePort();
        m_out.closePort();
    }

private:
    static void echo(double, std::vector<unsigned char> *message, void *user)
    {
        static_cast<RawEcho *>(user)->m_out.sendMessage(message);
    }

    RtMidiIn m_in;
    RtMidiOut m_out;
};

// A hosted path is a Route whose constructor connects the device's port to the synthesizer's
// through the program's objects.
//
// The manager-level hosted path: the controller's control change into one manager's input, its
// signal to the GUI thread as the main window receives it, out through another manager's
// slotSendMIDI as the main window's hosted routing sends it.
class ManagerRoute : public Route
{
public:
    ManagerRoute()
        : Route("managers")
        , m_controller(nullptr, 11, QStringLiteral("Trevalon"))
        , m_output(nullptr, 0, QStringLiteral("Hosted Output"))
    {
        QObject::connect(&m_controller, &MidiDeviceManager::signalRxMidi_controlChange, &m_output,
                         [this](uchar chan, uchar cc, uchar val) { m_output.slotSendMIDI(0xB0, cc, val, chan); });
        m_ok = m_controller.slotUpdatePortIn(deviceIndex()) && m_output.slotUpdatePortOut(synthIndex());
    }

    bool ok() const { return m_ok; }

private:
    MidiDeviceManager m_controller;
    MidiDeviceManager m_output;
    bool m_ok = false;
};

// The main window's hosted path: the controller's control change into the window's device
// manager, the sensor update to the ten key cookers and the nav cooker, key 1's modline (on
// "Pressure Live", the only row on) to the MIDI formatter, and the window's hosted routing to
// the share port, which the mode switch found among the ports: the synthesizer's, named
// "Trevalon Share", as a virtual-port driver offers it elsewhere.
class WindowRoute : public Route
{
public:
    WindowRoute()
        : Route("window", "Trevalon Share")
    {
        QString error;
        if (!m_bench.sensitiveKeys(&error) || !m_bench.build(&error)) {
            m_error = error.toStdString();
            return;
        }
        MainWindow *w = m_bench.window();
        m_bench.oneLiveRow(0, QStringLiteral("Pressure Live"), QStringLiteral("Trevalon Share"));
        if (!w->shareManager->isOutputOpen())
            m_error = "the share port is not open";
        else if (!w->deviceManager->slotUpdatePortIn(deviceIndex()))
            m_error = "the window's device manager did not open the controller's port";
    }

    // Empty when the route stands.
    const std::string &error() const { return m_error; }

protected:
    // Key 1's first sensor, held above its threshold and moving, so every sample changes the
    // row's value and gives exactly one message.
    std::array<unsigned char, 3> messageFor(unsigned char value) const override
    {
        return {0xB0, uchar(DataCooker::baseControl(0)), uchar(60 + value % 60)};
    }

private:
    BenchWindow m_bench;
    std::string m_error;
};

// Alternates samples of the raw echo and of `hosted`, and reports both sets of percentiles and
// the ratio of the p99s that the goal is about. Each iteration's manual time is its hosted sample.
void runAgainstRawEcho(benchmark::State &state, Route &hosted)
{
    RawEcho raw;
    std::vector<double> rawUs;
    std::vector<double> hostedUs;
    std::mt19937 random(25);
    std::uniform_int_distribution<int> gapUs(3000, 6000);
    int lost = 0;
    unsigned char value = 0;
    // A few rounds first, so that first-use costs do not count.
    for (int i = 0; i < 10; ++i) {
        value = static_cast<unsigned char>((value + 1) & 0x7F);
        raw.sample(value);
        hosted.sample(value);
    }
    for (auto _ : state) {
        value = static_cast<unsigned char>((value + 1) & 0x7F);
        const double r = raw.sample(value);
        QThread::usleep(unsigned(gapUs(random)));
        const double h = hosted.sample(value);
        QThread::usleep(unsigned(gapUs(random)));
        if (r < 0 || h < 0) {
            ++lost;
            state.SetIterationTime(0.2);
            continue;
        }
        rawUs.push_back(r);
        hostedUs.push_back(h);
        state.SetIterationTime(h / 1e6);
    }
    if (rawUs.empty()) {
        state.SkipWithError("no control change arrived");
        return;
    }
    std::sort(rawUs.begin(), rawUs.end());
    std::sort(hostedUs.begin(), hostedUs.end());
    state.SetLabel("goal hosted p99 <= 1.1x raw echo p99");
    state.counters["raw_p50_us"] = sortedPercentile(rawUs, 0.50);
    state.counters["raw_p90_us"] = sortedPercentile(rawUs, 0.90);
    state.counters["raw_p99_us"] = sortedPercentile(rawUs, 0.99);
    state.counters["hosted_p50_us"] = sortedPercentile(hostedUs, 0.50);
    state.counters["hosted_p90_us"] = sortedPercentile(hostedUs, 0.90);
    state.counters["hosted_p99_us"] = sortedPercentile(hostedUs, 0.99);
    state.counters["hosted_max_us"] = hostedUs.back();
    state.counters["p99_ratio"] = sortedPercentile(hostedUs, 0.99) / sortedPercentile(rawUs, 0.99);
    state.counters["lost"] = lost;
}

JackServer *jackServer = nullptr;

void BM_ControlChangeThroughManagers(benchmark::State &state)
{
    if (!jackServer) {
        state.SkipWithError("no JACK server");
        return;
    }
    ManagerRoute hosted;
    if (!hosted.ok()) {
        state.SkipWithError("the managers did not open their ports");
        return;
    }
    runAgainstRawEcho(state, hosted);
}
BENCHMARK(BM_ControlChangeThroughManagers)->Iterations(samplesPerRun)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ControlChangeThroughWindow(benchmark::State &state)
{
    if (!jackServer) {
        state.SkipWithError("no JACK server");
        return;
    }
    WindowRoute hosted;
    if (!hosted.error().empty()) {
        state.SkipWithError(hosted.error().c_str());
        return;
    }
    runAgainstRawEcho(state, hosted);
}
BENCHMARK(BM_ControlChangeThroughWindow)->Iterations(samplesPerRun)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarksOnJack(argc, argv, "*.debug=false", &jackServer);
}

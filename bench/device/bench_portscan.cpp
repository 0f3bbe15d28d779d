// What the port list costs a program that waits for its controller: one scan tick as the main
// windows run it every 100 ms (both directions listed through the port list's clients,
// normalised and compared with the last tick), against a private JACK server with no ports of
// MIDI and with another program's eight ports each way. The share of a core at ten ticks a second
// is reported beside it; the goal for a whole idle program is under 0.5 %.
#include "bench/support/jackbenchmain.h"
#include "device/zel_ports.h"

#include <RtMidi.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

JackServer *jackServer = nullptr;

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Another program with `count` MIDI ports of each direction.
class OtherPorts
{
public:
    explicit OtherPorts(int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = "scan-bench-" + std::to_string(i);
            m_ins.push_back(std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, name));
            m_ins.back()->openVirtualPort(name + " in");
            m_outs.push_back(std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, name));
            m_outs.back()->openVirtualPort(name + " out");
        }
    }

    ~OtherPorts()
    {
        for (auto &in : m_ins)
            in->closePort();
        for (auto &out : m_outs)
            out->closePort();
        // A JACK client destroyed right after its port closed can crash in JACK's thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

private:
    std::vector<std::unique_ptr<RtMidiIn>> m_ins;
    std::vector<std::unique_ptr<RtMidiOut>> m_outs;
};

void BM_PortScanTick(benchmark::State &state)
{
    if (!jackServer) {
        state.SkipWithError("no JACK server");
        return;
    }
    const int others = int(state.range(0));
    try {
        OtherPorts other(others);
        ZEL_Ports ports;
        ports.slotPollDevices();
        if (ports.inputMap().size() != others || ports.outputMap().size() != others) {
            state.SkipWithError("the port list does not see the other program's ports");
            return;
        }
        const double cpuStart = threadCpuSeconds();
        for (auto _ : state)
            ports.slotPollDevices();
        const double cpuPerTick = (threadCpuSeconds() - cpuStart) / double(state.iterations());
        state.SetLabel("goal: a whole idle program under 0.5 % of a core");
        state.counters["core_pct_at_10_ticks_per_s"] = cpuPerTick * 10 * 100;
    } catch (const RtMidiError &e) {
        state.SkipWithError(e.what());
    }
}
BENCHMARK(BM_PortScanTick)->Arg(0)->Arg(8)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarksOnJack(argc, argv, "*.debug=false", &jackServer);
}

// How long the main window's event loop keeps a request from outside waiting (the window
// manager's ping, a click) while a flood of MIDI arrives on "Trevalon Share" in hosted mode: a
// call posted to the window from another thread at a random moment of the flood, and the time
// until the loop runs it. The flood mixes control changes, notes and program changes on every
// channel, which select setlist positions and so recall presets, as fast as the MIDI system carries
// them.
//
// The goal is 250 ms at most. The counters give the percentiles and the worst of the delays.
#include "app/Mainwindow.h"
#include "bench/support/benchwindow.h"
#include "bench/support/footstream.h"
#include "bench/support/jackbenchmain.h"
#include "device/mididevicemanager.h"
#include "library/presetinterface.h"

#include <RtMidi.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMetaObject>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int requests = 400;
// Short messages a millisecond: about what the MIDI system's buffer empties in that time.
constexpr int messagesPerMs = 100;

JackServer *jackServer = nullptr;

// Sends on a thread of its own until it goes out of scope.
class ShareFlood
{
public:
    bool start(std::string *error)
    {
        try {
            m_out = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "bench-flood");
            for (unsigned i = 0; i < m_out->getPortCount(); ++i) {
                if (m_out->getPortName(i).find("Trevalon Share") != std::string::npos) {
                    m_out->openPort(i);
                    break;
                }
            }
        } catch (const RtMidiError &e) {
            *error = e.getMessage();
            return false;
        }
        if (!m_out->isPortOpen()) {
            *error = "the window's share input is not listed";
            return false;
        }
        // A new connection carries messages only after a period or two.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        m_thread = std::thread([this] { run(); });
        return true;
    }
    ~ShareFlood()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    void run()
    {
        std::mt19937 random(7);
        const auto below = [&random](int n) {
            return int(std::uniform_int_distribution<int>(0, n - 1)(random));
        };
        while (!m_stop.load()) {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < messagesPerMs; ++i) {
                const unsigned char channel = (unsigned char)below(16);
                std::vector<unsigned char> message;
                switch (below(8)) {
                case 0:
                    message = {(unsigned char)(0xC0 | channel), (unsigned char)below(4)};
                    break;
                case 1:
                case 2:
                    message = {(unsigned char)(0x90 | channel), (unsigned char)below(128),
                               (unsigned char)below(128)};
                    break;
                default:
                    message = {(unsigned char)(0xB0 | channel), (unsigned char)below(128),
                               (unsigned char)below(128)};
                    break;
                }
                m_out->sendMessage(&message);
            }
            std::this_thread::sleep_until(start + std::chrono::milliseconds(1));
        }
    }

    std::unique_ptr<RtMidiOut> m_out;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
};

void BM_AnswerUnderShareFlood(benchmark::State &state)
{
    if (!jackServer) {
        state.SkipWithError("no JACK server");
        return;
    }
    BenchWindow bench;
    QString buildError;
    if (!bench.build(&buildError)) {
        state.SkipWithError(buildError.toStdString().c_str());
        return;
    }
    MainWindow *w = bench.window();
    ShareFlood flood;
    std::string error;
    if (!flood.start(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    int recalls = 0;
    const QMetaObject::Connection counting = QObject::connect(
        w->presets, &PresetInterface::signalRecallPreset, [&recalls] { ++recalls; });
    std::mt19937 random(11);
    std::vector<double> delays;
    delays.reserve(std::size_t(requests));
    for (auto _ : state) {
        // The request comes from another thread, as the window system's do, at a moment of its
        // own while the loop runs the flood: in the middle of whatever the loop does then.
        std::atomic<bool> answered{false};
        Clock::time_point asked;
        Clock::time_point answeredAt;
        std::thread requester([&, wait = 5 + int(random() % 20)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(wait));
            asked = Clock::now();
            QMetaObject::invokeMethod(
                w,
                [&] {
                answeredAt = Clock::now();
                answered.store(true);
                },
                Qt::QueuedConnection);
        });
        const QDeadlineTimer deadline(10000);
        while (!answered.load() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        requester.join();
        if (!answered) {
            state.SkipWithError("the window did not run a posted call within 10 s");
            return;
        }
        const double ms = std::chrono::duration<double, std::milli>(answeredAt - asked).count();
        delays.push_back(ms);
        state.SetIterationTime(ms / 1e3);
    }
    QObject::disconnect(counting);
    std::sort(delays.begin(), delays.end());
    state.counters["recalls"] = recalls;
    state.counters["p50_ms"] = sortedPercentile(delays, 0.50);
    state.counters["p99_ms"] = sortedPercentile(delays, 0.99);
    state.counters["max_ms"] = delays.back();
    state.counters["over_250ms"] =
        double(delays.end() - std::upper_bound(delays.begin(), delays.end(), 250.0));
}
BENCHMARK(BM_AnswerUnderShareFlood)
    ->Iterations(requests)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarksOnJack(argc, argv, "*.debug=false", &jackServer);
}

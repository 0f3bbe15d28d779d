// A SysEx message that never ends on every input the Advanced Editor keeps: the controller's
// manager (which reads SysEx) and eleven plain managers (which read none), each on a source of its
// own that sends F0 and then nothing but data bytes, as fast as the MIDI layer sends, for a
// minute. Goal: the process's resident memory grows by at most 16 MiB, and messages on another
// port still arrive meanwhile. Afterwards every port takes messages again (the plain ones once
// the SysEx ends, the controller's at once).
#include "bench/support/jackbenchmain.h"
#include "device/midi/midiport.h"
#include "device/mididevicemanager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int floodSeconds = 60;
constexpr double growthGoalMiB = 16.0;
constexpr int managerCount = 12;

JackServer *jackServer = nullptr;

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct Source
{
    std::unique_ptr<MidiOutPort> port;
    QString name;
};

bool openSource(Source &source, const QString &name)
{
    QString error;
    source.name = name;
    source.port = MidiBackend::system().createOut(QStringLiteral("Bench ") + name, &error);
    return source.port && source.port->openVirtualPort(name, &error);
}

void send(Source &source, const QByteArray &bytes)
{
    QString error;
    source.port->sendMessage(reinterpret_cast<const unsigned char *>(bytes.constData()),
                             std::size_t(bytes.size()), &error);
}

// Opens `manager`'s input on the source called `name`.
bool listen(MidiDeviceManager &manager, const QString &name)
{
    QString error;
    std::unique_ptr<MidiInPort> lister =
        MidiBackend::system().createIn(QStringLiteral("Bench lister"), &error);
    for (int attempt = 0; lister && attempt < 50; ++attempt) {
        const unsigned count = lister->portCount();
        for (unsigned index = 0; index < count; ++index) {
            if (lister->portName(index) == name + QLatin1Char(' ') + QString::number(index))
                return manager.slotUpdatePortIn(int(index));
        }
        QThread::msleep(100);
    }
    return false;
}

void pumpEvents(int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_EndlessSysExOnEveryInput(benchmark::State &state)
{
    if (!jackServer) {
        state.SkipWithError("no JACK server");
        return;
    }
    std::vector<std::unique_ptr<MidiDeviceManager>> managers;
    std::vector<Source> sources(managerCount + 1);
    for (int i = 0; i <= managerCount; ++i) {
        // The first is the controller's manager; the last listens to a port with no SysEx on it.
        managers.push_back(std::make_unique<MidiDeviceManager>(nullptr, i == 0 ? 11 : 0,
                                                               QStringLiteral("m%1").arg(i)));
        if (!openSource(sources[std::size_t(i)], QStringLiteral("source%1").arg(i))
            || !listen(*managers.back(), sources[std::size_t(i)].name)) {
            state.SkipWithError("a manager did not open its source");
            return;
        }
    }
    std::atomic<int> calm{0};
    QObject receiver;
    QObject::connect(managers.back().get(), &MidiDeviceManager::signalRxMidi_controlChange,
                     &receiver, [&calm](uchar, uchar, uchar) { ++calm; });
    std::vector<std::atomic<int>> after(managerCount);
    for (int i = 0; i < managerCount; ++i) {
        QObject::connect(managers[std::size_t(i)].get(),
                         &MidiDeviceManager::signalRxMidi_controlChange, &receiver,
                         [&after, i](uchar, uchar, uchar) { ++after[std::size_t(i)]; });
    }
    pumpEvents(500);

    double start = 0;
    double end = 0;
    int calmSent = 0;
    for (auto _ : state) {
        start = residentMiB();
        std::atomic<bool> stop{false};
        std::vector<std::thread> senders;
        for (int i = 0; i < managerCount; ++i) {
            senders.emplace_back([&sources, &stop, i] {
                Source &source = sources[std::size_t(i)];
                send(source, QByteArray::fromHex("f07d"));
                const QByteArray data(2048, 0x11);
                while (!stop.load())
                    send(source, data);
            });
        }
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < floodSeconds * 1000) {
            send(sources.back(), QByteArray::fromHex("b00740"));
            ++calmSent;
            pumpEvents(100);
        }
        stop.store(true);
        for (std::thread &sender : senders)
            sender.join();
        pumpEvents(2500);
        end = residentMiB();
    }
    // Every port takes messages again: the plain ones once their SysEx ends.
    for (int i = 1; i < managerCount; ++i)
        send(sources[std::size_t(i)], QByteArray::fromHex("f7"));
    for (int i = 0; i < managerCount; ++i)
        send(sources[std::size_t(i)], QByteArray::fromHex("b00741"));
    pumpEvents(1000);
    int answering = 0;
    for (int i = 0; i < managerCount; ++i)
        answering += after[std::size_t(i)].load() > 0 ? 1 : 0;

    state.counters["resident_start_MiB"] = start;
    state.counters["resident_end_MiB"] = end;
    state.counters["growth_MiB"] = end - start;
    state.counters["growth_goal_MiB"] = growthGoalMiB;
    state.counters["other_port_sent"] = calmSent;
    state.counters["other_port_arrived"] = calm.load();
    state.counters["ports_answering_after"] = answering;
    if (end - start > growthGoalMiB)
        state.SkipWithError("resident memory grew by more than the goal");
    else if (calm.load() != calmSent)
        state.SkipWithError("messages on the other port were lost");
    else if (answering != managerCount)
        state.SkipWithError("a port does not take messages after the flood");
}
BENCHMARK(BM_EndlessSysExOnEveryInput)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarksOnJack(argc, argv, "*.debug=false", &jackServer);
}

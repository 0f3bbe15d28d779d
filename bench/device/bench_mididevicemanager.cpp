// The device manager's hot paths: one sensor control change from the MIDI library's callback to
// its signals (the hosted-mode stream), one flush tick of short messages, and one flush tick of
// a full output queue.
#include "bench/support/allocationcounter.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Ports that open and take every message without a system behind them.
template<typename Interface>
class NullPort : public Interface
{
public:
    unsigned portCount() override { return 1; }
    QString portName(unsigned) override { return QStringLiteral("Null 0"); }
    bool openPort(unsigned, QString *) override { return m_open = true; }
    bool openVirtualPort(const QString &, QString *) override { return m_open = true; }
    bool closePort(QString *) override
    {
        m_open = false;
        return true;
    }
    bool isPortOpen() const override { return m_open; }

private:
    bool m_open = false;
};

class NullIn final : public NullPort<MidiInPort>
{
public:
    void setCallback(MidiInCallback, void *) override {}
    void cancelCallback() override {}
};

class NullOut final : public NullPort<MidiOutPort>
{
public:
    bool sendMessage(const unsigned char *data, std::size_t size, QString *) override
    {
        benchmark::DoNotOptimize(data);
        bytes += size;
        return true;
    }
    std::size_t bytes = 0;
};

class NullBackend final : public MidiBackend
{
public:
    std::unique_ptr<MidiInPort> createIn(const QString &, QString *) override { return std::make_unique<NullIn>(); }
    std::unique_ptr<MidiOutPort> createOut(const QString &, QString *) override { return std::make_unique<NullOut>(); }
};

// Time moves one millisecond per reading, so every flush may send a raw chunk.
class SteppingClock final : public Clock
{
public:
    qint64 nowMs() const override { return ++m_now; }
    void sleepMs(int ms) override { m_now += ms; }
    std::unique_ptr<ClockTimer> createTimer(std::function<void()> onTimeout) override
    {
        return system()->createTimer(std::move(onTimeout));
    }
    void singleShot(int ms, QObject *context, std::function<void()> fn) override
    {
        system()->singleShot(ms, context, std::move(fn));
    }

private:
    mutable qint64 m_now = 0;
};

NullBackend backend;

// The manager is a widget: one application object for the whole run, made on first use.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_mididevicemanager";
    static char *argv[] = {name, nullptr};
    if (QApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(
        QStringLiteral("trevalon.device.debug=false\ntrevalon.midi.debug=false"));
}

// Short messages from the library's callback to the manager's signals (the callback takes a
// message at once on the manager's own thread): `lead` goes first, once; then `message` again
// and again, its last byte changed each time.
void benchInputToSignals(benchmark::State &state, std::vector<unsigned char> lead,
                         std::vector<unsigned char> message)
{
    ensureApplication();
    MidiDeviceManager manager(nullptr, 11, QStringLiteral("Trevalon"), nullptr, &backend);
    int received = 0;
    QObject receiver;
    QObject::connect(&manager, &MidiDeviceManager::signalRxMidi_controlChange, &receiver,
                     [&](uchar, uchar, uchar) { ++received; });
    if (!lead.empty())
        MidiDeviceManager::midiInCallback(0.0, &lead, &manager);
    for (auto _ : state) {
        message.back() = static_cast<unsigned char>((message.back() + 1) & 0x7F);
        MidiDeviceManager::midiInCallback(0.0, &message, &manager);
    }
    benchmark::DoNotOptimize(received);
}

void BM_ControlChangeToSignals(benchmark::State &state)
{
    benchInputToSignals(state, {}, {0xB0, 0x10, 0x40});
}
BENCHMARK(BM_ControlChangeToSignals);

// A message whose parse writes a debug line ("running status!"), with debug lines off as a user
// runs the program: the line costs nothing, so this takes as long as the control change above.
void BM_RunningStatusToSignals(benchmark::State &state)
{
    benchInputToSignals(state, {0xB0, 0x10, 0x40}, {0x10, 0x40});
}
BENCHMARK(BM_RunningStatusToSignals);

// As a port delivers it: the MIDI library's thread hands each message to the inbox (lock, push,
// a drain posted when none waits) and the GUI thread's event loop drains it into the signals.
// One iteration is one batch of messages, well below the inbox's bound so nothing is dropped;
// the figure per message is the items' rate.
void BM_ControlChangeQueuedToGuiThread(benchmark::State &state)
{
    ensureApplication();
    MidiDeviceManager manager(nullptr, 11, QStringLiteral("Trevalon"), nullptr, &backend);
    int received = 0;
    QObject receiver;
    QObject::connect(&manager, &MidiDeviceManager::signalRxMidi_controlChange, &receiver,
                     [&](uchar, uchar, uchar) { ++received; });
    const int batch = int(state.range(0));

    // The library's thread: sends a batch each time it is asked, until it is told to stop.
    std::mutex mutex;
    std::condition_variable wake;
    int batchesAsked = 0;
    int batchesSent = 0;
    bool stop = false;
    std::thread library([&] {
        std::vector<unsigned char> message{0xB0, 0x10, 0x40};
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stop || batchesAsked > batchesSent; });
            if (stop)
                return;
            lock.unlock();
            for (int i = 0; i < batch; ++i) {
                message.back() = static_cast<unsigned char>((message.back() + 1) & 0x7F);
                MidiDeviceManager::midiInCallback(0.0, &message, &manager);
            }
            lock.lock();
            ++batchesSent;
            wake.notify_all();
        }
    });

    for (auto _ : state) {
        const int expected = received + batch;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::unique_lock<std::mutex> lock(mutex);
        ++batchesAsked;
        wake.notify_all();
        wake.wait(lock, [&] { return batchesSent == batchesAsked; });
        lock.unlock();
        // A drain that used up its time slice goes on from a timer: the loop turns until it has.
        while (received < expected && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents();
        if (received < expected) {
            state.SkipWithError("the GUI thread did not receive the batch");
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    wake.notify_all();
    library.join();
    state.SetItemsProcessed(state.iterations() * batch);
    benchmark::DoNotOptimize(received);
}
BENCHMARK(BM_ControlChangeQueuedToGuiThread)->Arg(256)->UseRealTime();

// A short SysEx message and two control changes queued and sent whole by one tick of the 1 ms
// drain, as the hosted-mode output does all the time: nothing is allocated once the queue has
// grown. (The SysEx goes first: a control change that finds the queue idle leaves at once.)
void BM_FlushTickShortMessages(benchmark::State &state)
{
    ensureApplication();
    SteppingClock clock;
    const Clock::Scope scope(&clock);
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("bench"), nullptr, &backend);
    manager.slotUpdatePortOut(0);
    const QByteArray request = QByteArray::fromHex("f07e7f0601f7");
    auto queueAndFlush = [&] {
        manager.slotSendSysExBA(request);
        manager.slotSendMIDI(0xB0, 16, 64, 0);
        manager.slotSendMIDI(0x90, 60, 100, 1);
        manager.slotEmptyMIDIBuffer();
    };
    queueAndFlush();
    NoAllocations guard(state);
    for (auto _ : state)
        queueAndFlush();
}
BENCHMARK(BM_FlushTickShortMessages);

// A lone control change on an idle queue, straight to the port without waiting for the drain.
void BM_ShortMessageAtOnce(benchmark::State &state)
{
    ensureApplication();
    SteppingClock clock;
    const Clock::Scope scope(&clock);
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("bench"), nullptr, &backend);
    manager.slotUpdatePortOut(0);
    manager.slotSendMIDI(0xB0, 16, 64, 0);
    NoAllocations guard(state);
    for (auto _ : state)
        manager.slotSendMIDI(0xB0, 16, 64, 0);
    if (manager.pendingOutputBytes() != 0)
        state.SkipWithError("the control change waited in the queue");
}
BENCHMARK(BM_ShortMessageAtOnce);

// One tick of the 1 ms drain with 150000 bytes queued: must not grow with the queue.
void BM_FlushTickFullQueue(benchmark::State &state)
{
    ensureApplication();
    SteppingClock clock;
    const Clock::Scope scope(&clock);
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("bench"), nullptr, &backend);
    manager.slotUpdatePortOut(0);
    QByteArray image(int(state.range(0)), '\x01');
    image[0] = char(0xF0);
    image[image.size() - 1] = char(0xF7);
    for (auto _ : state) {
        if (manager.pendingOutputBytes() < state.range(0) / 2) {
            state.PauseTiming();
            while (manager.pendingOutputBytes() > 0)
                manager.slotEmptyMIDIBuffer();
            manager.slotSendSysExBA(image);
            state.ResumeTiming();
        }
        manager.slotEmptyMIDIBuffer();
    }
}
BENCHMARK(BM_FlushTickFullQueue)->Arg(1500)->Arg(15000)->Arg(150000);

} // namespace

BENCHMARK_MAIN();

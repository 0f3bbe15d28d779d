// Cost of one sensor control change in hosted mode while the foot plays, one per millisecond as
// an ordinary pressure stream comes: through the ten keys' cookers and their sixty modline rows to
// the MIDI formatter, and through the key LED managers into the display sink, whose 1 ms drain
// runs between control changes. Reports the per-CC percentiles, not only the mean, and what the
// sink still holds at the end (the LEDs' lag behind the foot).
#include "editors/editorwiring.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/modlinevocabulary.h"
#include "engine/cookerwiring.h"
#include "engine/datacooker.h"
#include "engine/displaysink.h"
#include "engine/keysafetylockout.h"
#include "tests/support/manualclock.h"
#include "engine/midiformatoutput.h"
#include "bench/support/footstream.h"
#include "bench/support/widgetbenchmain.h"
#include "preset/presetkeys.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int keyCount = 10;
constexpr int rowsPerKey = 6;
constexpr int streamLength = 100000;   // control changes per run: 100 s of stream

// Each row on a live source with a CC destination; the first three light both LEDs, the next
// two one LED each, the last none.
QVariantMap rowPreset(int key, int row)
{
    static const char *const sources[] = {"Pressure Live", "X Live", "Y Live", "Pressure Live", "Y Live", "X Live"};
    static const char *const green[] = {"True", "Flash True", "Blink False", "True", "None", "None"};
    static const char *const red[] = {"Flash Fast True", "False", "True", "None", "Blink True", "None"};
    namespace F = PresetField;
    const QString p = PresetKeys::keyModlinePrefix(key + 1, row + 1);
    return {{p + F::enable, 1},          {p + F::source, sources[row]}, {p + F::gain, 1.0},
            {p + F::offset, 0},          {p + F::table, "Linear"},      {p + F::min, 0},
            {p + F::max, 127},           {p + F::slew, 0},              {p + F::delay, 0},
            {p + F::destination, "CC"},  {p + F::cc, 20 + row},         {p + F::channel, key + 1},
            {p + F::device, PresetDevice::share}, {p + F::ledGreen, green[row]}, {p + F::ledRed, red[row]}};
}

// Plays the main window: the ten keys in hosted mode wired as its wiring function wires them,
// key safety over all ten cookers, LED lists into its display sink.
class Rig : public QWidget, public KeySafetyLockout
{
public:
    Rig()
    {
        using namespace ModlineVocabulary;
        for (int k = 0; k < keyCount; ++k) {
            auto *key = new Key(this, k);
            key->slotSetMainWindow(this);
            key->slotSetMode(EditorMode::Hosted);
            for (int m = 0; m < rowsPerKey; ++m) {
                Modline *row = key->modline(m);
                row->slotSetMode(EditorMode::Hosted);
                row->slotDisconnectElements();
                row->slotPopulateMenus(SourceList(EditorMode::Hosted),
                                       DestinationList(EditorMode::Hosted),
                                       TableList(EditorMode::Hosted));
                row->hosted_slotPopulateDeviceMenu({{QStringLiteral("Trevalon Share"), 0}});
                row->slotConnectElements();
                EditorWiring::rowOutputToFormatter(row, &formatter);
            }
            key->slotConnectElements();
            QObject::connect(&key->ledManager(), &LEDManager::signalSendLEDControl, &sink,
                             &DisplaySink::slotAddLEDPacket);
            QObject::connect(&key->ledManager(), &LEDManager::signalSendLEDControl, this,
                             [this](const QString &, const QList<MIDIPacket> &) { ++ledLists; });
            keys << key;
        }
        EditorWiring::keyPressesToDisplays(keys, nullptr);
        CookerWiring::keyPressesToCookers(EditorWiring::cookersOf(keys));
        QVariantMap preset;
        for (int k = 0; k < keyCount; ++k) {
            for (int m = 0; m < rowsPerKey; ++m)
                preset.insert(rowPreset(k, m));
        }
        for (Key *key : std::as_const(keys)) {
            for (int m = 0; m < rowsPerKey; ++m)
                key->modline(m)->slotRecallPreset(preset, {});
        }
        QObject::connect(&formatter, &MidiFormatOutput::signalSendMidiPacketList, this,
                         [this](const QString &, uchar, uchar, uchar, uchar) { ++midiOut; });
        QObject::connect(&sink, &DisplaySink::signalSendPacket, this, [this](uchar, uchar, uchar) { ++ledOut; });
    }

    ~Rig() override
    {
        // The keys go before the clock they took their timers from.
        QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
        qDeleteAll(keys);
    }

    void slotLockoutKeyPressedReleased(int keyNumber, bool pressedReleased) override
    {
        applyKeyLockout(EditorWiring::cookersOf(keys), keyNumber, pressedReleased);
    }

    // One control change, as the main window's sensor update delivers it to every key cooker.
    void update(uchar cc, uchar val)
    {
        for (Key *key : std::as_const(keys))
            key->cooker()->slotUpdateVals(cc, val);
    }

    ManualClock clock;
    Clock::Scope scope{&clock};
    MidiFormatOutput formatter;
    DisplaySink sink;
    QList<Key *> keys;
    long long ledLists = 0;
    long long ledOut = 0;
    long long midiOut = 0;
};

void BM_LedStream(benchmark::State &state)
{
    Rig rig;
    std::vector<double> costs;
    costs.reserve(std::size_t(streamLength));
    int i = 0;
    for (auto _ : state) {
        // The foot playing the keys in turn, one control change per millisecond.
        const FootStreamStep step = footStreamStep(i++);
        const auto start = std::chrono::steady_clock::now();
        rig.update(step.control, step.value);
        rig.clock.advance(1);
        const auto end = std::chrono::steady_clock::now();
        costs.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(costs.begin(), costs.end());
    const double ccs = double(costs.size());
    state.SetLabel("goal p99 < 50 us");
    state.counters["p50_us"] = sortedPercentile(costs, 0.50);
    state.counters["p99_us"] = sortedPercentile(costs, 0.99);
    state.counters["max_us"] = costs.back();
    state.counters["led_lists_per_cc"] = double(rig.ledLists) / ccs;
    state.counters["led_msgs_per_cc"] = double(rig.ledOut) / ccs;
    state.counters["midi_per_cc"] = double(rig.midiOut) / ccs;
    // Messages the sink still held after the last control change, and how long they take to go.
    state.counters["backlog_msgs"] = rig.sink.queuedCount();
    int drainMs = 0;
    while (rig.sink.queuedCount() > 0) {
        rig.clock.advance(1);
        ++drainMs;
    }
    state.counters["lag_ms"] = drainMs;
}
BENCHMARK(BM_LedStream)->Iterations(streamLength)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv, "trevalon.*.debug=false");
}

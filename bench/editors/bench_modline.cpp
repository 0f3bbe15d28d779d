// Cost of one source value through a key modline row in hosted mode (gain and offset, a curve,
// limits, output to a CC destination), which must not allocate, of the sensor stream through
// the ten keys' cookers into their sixty rows, and of building the ten keys.
#include "editors/key.h"
#include "editors/modline.h"
#include "engine/datacooker.h"
#include "editors/modlinevocabulary.h"
#include "foundation/clock.h"
#include "tests/support/manualclock.h"
#include "bench/support/allocationcounter.h"
#include "bench/support/widgetbenchmain.h"
#include "preset/presetkeys.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

QVariantMap ccPreset(int key, int modline, const QString &source)
{
    namespace F = PresetField;
    const QString p = PresetKeys::keyModlinePrefix(key + 1, modline + 1);
    return {{p + F::enable, 1},      {p + F::source, source}, {p + F::gain, 1.0},        {p + F::offset, 0},
            {p + F::table, "Sine"},  {p + F::min, 0},         {p + F::max, 127},         {p + F::slew, 0},
            {p + F::delay, 0},       {p + F::destination, "CC"}, {p + F::cc, 7},        {p + F::channel, 1},
            {p + F::device, PresetDevice::share}};
}

void makeHosted(Modline &row)
{
    using namespace ModlineVocabulary;
    row.slotSetMode(EditorMode::Hosted);
    row.slotDisconnectElements();
    row.slotPopulateMenus(SourceList(EditorMode::Hosted), DestinationList(EditorMode::Hosted),
                          TableList(EditorMode::Hosted));
    row.hosted_slotPopulateDeviceMenu({{QStringLiteral("Trevalon Share"), 0}});
    row.slotConnectElements();
}

} // namespace

static void BM_ModlineValueToCC(benchmark::State &state)
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    Modline row(nullptr, 0, 0);
    makeHosted(row);
    row.slotRecallPreset(ccPreset(0, 0, QStringLiteral("Pressure Live")), {});
    long received = 0;
    QObject::connect(&row, &Modline::hosted_signalCC, &row,
                     [&received](const QString &, int, int, int) { ++received; });
    const QString source = QStringLiteral("Pressure Live");
    int v = 0;
    NoAllocations guard(state);
    for (auto _ : state) {
        row.slotTransformSource(v, 0, source);
        v = (v + 1) & 127;
    }
    benchmark::DoNotOptimize(received);
}
BENCHMARK(BM_ModlineValueToCC);

// Ten keys in hosted mode, every row on a live source with a CC destination; one iteration is one
// sweep of all forty key sensors with new values. Reports the time per control change.
static void BM_SixtyRowsTenCookers(benchmark::State &state)
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    QWidget window;
    std::vector<Key *> keys;
    QVariantMap preset;
    const QString sources[] = {QStringLiteral("Pressure Live"), QStringLiteral("X Live"), QStringLiteral("Y Live")};
    for (int k = 0; k < 10; ++k) {
        auto *key = new Key(&window, k);
        key->slotSetMode(EditorMode::Hosted);
        for (int m = 0; m < 6; ++m) {
            makeHosted(*key->modline(m));
            preset.insert(ccPreset(k, m, sources[m % 3]));
        }
        key->slotConnectElements();
        keys.push_back(key);
    }
    long received = 0;
    for (Key *key : keys) {
        for (int m = 0; m < 6; ++m) {
            QObject::connect(key->modline(m), &Modline::hosted_signalCC, &window,
                             [&received](const QString &, int, int, int) { ++received; });
            key->modline(m)->slotRecallPreset(preset, {});
        }
    }
    int sweep = 0;
    for (auto _ : state) {
        const int base = 20 + (sweep % 90);
        for (int k = 0; k < 10; ++k) {
            const int cc = DataCooker::baseControl(k);
            for (int s = 0; s < 4; ++s) {
                const auto value = uchar(base + 7 * s);
                for (Key *key : keys)
                    key->cooker()->slotUpdateVals(uchar(cc + s), value);
            }
        }
        ++sweep;
    }
    state.SetItemsProcessed(state.iterations() * 40);
    state.counters["per_cc"] = benchmark::Counter(double(state.iterations() * 40),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(received);
}
BENCHMARK(BM_SixtyRowsTenCookers)->Unit(benchmark::kMicrosecond);

// The ten keys as the main window builds them (each with its key window, six rows and hosted-mode
// objects); with `polished`, also the polish requests of their widgets, delivered as the event
// loop delivers them after the start. Tearing them down is not timed.
static void BM_BuildTenKeys(benchmark::State &state, bool polished)
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    for (auto _ : state) {
        auto window = std::make_unique<QWidget>();
        for (int k = 0; k < 10; ++k)
            new Key(window.get(), k);
        if (polished)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::PolishRequest);
        state.PauseTiming();
        QCoreApplication::removePostedEvents(nullptr, QEvent::PolishRequest);
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_BuildTenKeys, built, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BuildTenKeys, polished, true)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runWidgetBenchmarks(argc, argv, "trevalon.*.debug=false");
}

// Cost of the hosted sensor stream on the GUI thread: one sweep of the whole stream (40 key
// sensors, 4 nav directions, the pedal) through ten key cookers and the nav cooker, with a source
// set on every modline and every value delivered to a receiver, as the modline rows will be.
#include "engine/cookerconstants.h"
#include "engine/cookerkey.h"
#include "engine/cookerwiring.h"
#include "engine/datacooker.h"
#include "engine/keysafetylockout.h"
#include "engine/navdatacooker.h"
#include "bench/support/widgetbenchmain.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Stands in for the six modline rows of every key: takes each value as a direct call.
class Sink : public QObject
{
public:
    void take(int value, int modline, const QString &source)
    {
        m_sum += value + modline + int(source.size());
    }
    long long m_sum = 0;
};

// The main window's part: key-safety lockout over all ten cookers.
class Rig : public KeySafetyLockout, public CookerKey
{
public:
    explicit Rig(const QStringList &keySources, const QStringList &navSources)
    {
        for (int k = 0; k < EngineCooker::keyCount; ++k) {
            m_keys[std::size_t(k)] = std::make_unique<DataCooker>(k, nullptr);
            DataCooker *key = m_keys[std::size_t(k)].get();
            key->slotSetParentKey(this);
            key->setHardwareRevision(2);
            key->slotSetKeySafetyMode(EngineCooker::adjacentKeyLockout);
            for (int n = 0; n < EngineCooker::modlineCount; ++n)
                key->slotSetSource(keySources[n], n);
            QObject::connect(key, &DataCooker::signalTransformSource, &m_sink, &Sink::take);
            m_cookerList << key;
        }
        CookerWiring::keyPressesToCookers(m_cookerList);
        m_nav.setMode(QStringLiteral("modline"));
        for (int n = 0; n < EngineCooker::modlineCount; ++n)
            m_nav.slotSetSource(navSources[n], n);
        QObject::connect(&m_nav, &NavDataCooker::signalTransformSource, &m_sink, &Sink::take);
        CookerWiring::navCountersToCookers(&m_nav, m_cookerList);
    }

    void slotLockoutKeyPressedReleased(int keyNumber, bool pressedReleased) override
    {
        applyKeyLockout(m_cookerList, keyNumber, pressedReleased);
    }
    KeySafetyLockout *cookerMainWindow() const override { return const_cast<Rig *>(this); }

    // One control change, as the main window's signalUpdateSensor delivers it.
    void update(uchar cc, uchar val)
    {
        for (auto &key : m_keys)
            key->slotUpdateVals(cc, val);
        m_nav.slotUpdateVals(cc, val);
    }

    Sink m_sink;
    std::array<std::unique_ptr<DataCooker>, EngineCooker::keyCount> m_keys;
    QList<DataCooker *> m_cookerList;
    NavDataCooker m_nav;
};

// 64 sweeps of 45 control changes: keys and directions press and release in turn.
std::vector<std::pair<uchar, uchar>> makeStream()
{
    std::vector<std::pair<uchar, uchar>> stream;
    for (int sweep = 0; sweep < 64; ++sweep) {
        for (int k = 0; k < EngineCooker::keyCount; ++k) {
            const bool down = (sweep + k) % 8 < 4;
            for (int s = 0; s < EngineCooker::sensorsPerKey; ++s) {
                const int value = down ? 20 + (sweep * 17 + k * 7 + s * 29) % 108 : 0;
                stream.emplace_back(uchar(EngineCooker::keyBaseControl[k] + s), uchar(value));
            }
        }
        for (int d = 0; d < 4; ++d) {
            // North and south come and go; east and west stay released (no preset changes).
            const bool down = d >= 2 && (sweep + d) % 6 < 3;
            stream.emplace_back(uchar(80 + d), uchar(down ? 30 + (sweep * 11) % 90 : 0));
        }
        stream.emplace_back(uchar(EngineCooker::pedalControl), uchar((sweep * 23) % 128));
    }
    return stream;
}

void runSweeps(benchmark::State &state, Rig &rig, bool processEvents)
{
    const auto stream = makeStream();
    const std::size_t perSweep = stream.size() / 64;
    std::size_t at = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < perSweep; ++i, ++at) {
            const auto &[cc, val] = stream[at % stream.size()];
            rig.update(cc, val);
        }
        if (processEvents)
            QCoreApplication::processEvents();   // the latch and trigger answers
    }
    benchmark::DoNotOptimize(rig.m_sink.m_sum);
    state.SetItemsProcessed(state.iterations() * int64_t(perSweep));
    // Seconds per control change (printed with an SI prefix: "u" is microseconds).
    state.counters["per_control_change"] = benchmark::Counter(
        double(state.iterations() * int64_t(perSweep)),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SweepLiveSources(benchmark::State &state)
{
    Rig rig({"Pressure Live", "X Live", "Y Live", "Foot On", "Top", "Pedal"},
            {"Nav Y", "Nav Y Decade", "Nav N Foot On", "Nav S Foot On", "Nav N Foot Off", "Pedal"});
    runSweeps(state, rig, false);
}
BENCHMARK(BM_SweepLiveSources)->Unit(benchmark::kMicrosecond);

void BM_SweepTimedSources(benchmark::State &state)
{
    // Latches, triggers and increment clocks: the GUI thread also hands values to the workers
    // and takes their answers.
    Rig rig({"Pressure Latch", "X Latch", "Fast Trig", "Off Trig", "X Increment", "Random Single"},
            {"Nav Y", "Nav N Trig Fast", "Nav S Trig", "Nav Y Inc-Dec", "Nav N Foot On", "Pedal"});
    runSweeps(state, rig, true);
}
BENCHMARK(BM_SweepTimedSources)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // The press and pedal lines would dominate the measurement.
    return runWidgetBenchmarks(argc, argv, "trevalon.engine.debug=false");
}

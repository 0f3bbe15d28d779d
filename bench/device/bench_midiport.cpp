// Cost of turning a library port name into the port list's form: it runs for every port on
// every 100 ms scan.
#include "device/midiport.h"

#include <benchmark/benchmark.h>

static void BM_AgreedNameJack(benchmark::State &state)
{
    const QString raw = QStringLiteral("trevalon-sim-out-main:MIDIIN2 (Trevalon)");
    for (auto _ : state)
        benchmark::DoNotOptimize(MidiPortNames::agreedName(MidiSystemApi::Jack, raw, 7));
}
BENCHMARK(BM_AgreedNameJack);

static void BM_AgreedNameAlsa(benchmark::State &state)
{
    const QString raw = QStringLiteral("Trevalon:Trevalon MIDI 1 24:0");
    for (auto _ : state)
        benchmark::DoNotOptimize(MidiPortNames::agreedName(MidiSystemApi::Alsa, raw, 7));
}
BENCHMARK(BM_AgreedNameAlsa);

BENCHMARK_MAIN();

// Cost of turning a library port name into the port list's form: it runs for every port on
// every 100 ms scan.
#include "device/midi/midiport.h"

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

// One direction's listing as a scan names it: a controller and other devices through a2jmidid,
// jackd's MIDI driver (with aliases) and other programs' ports, sixteen in all.
static void BM_AgreedNamesListing(benchmark::State &state)
{
    QList<MidiPortNames::ListedPort> ports;
    for (int i = 0; i < 4; ++i) {
        ports.append({QStringLiteral("a2j:Synth %1 [%2] (capture): Synth %1 MIDI 1").arg(i).arg(20 + i), {}, false});
        ports.append({QStringLiteral("system:midi_capture_%1").arg(i + 1),
                      {QStringLiteral("alsa_pcm:Device-%1/midi_capture_1").arg(i), QStringLiteral("Device %1 MIDI 1").arg(i)},
                      false});
        ports.append({QStringLiteral("program-%1:out").arg(i), {}, false});
    }
    ports.append({QStringLiteral("a2j:Trevalon [24] (capture): Trevalon MIDI 1"), {}, false});
    ports.append({QStringLiteral("a2j:Trevalon [24] (capture): Trevalon MIDI 2"), {}, false});
    ports.append({QStringLiteral("Midi-Bridge:Trevalon 1:(capture_0) Trevalon MIDI 1"), {}, false});
    ports.append({QStringLiteral("Trevalon Advanced Editor:Trevalon Share"), {}, false});
    for (auto _ : state)
        benchmark::DoNotOptimize(MidiPortNames::agreedNames(MidiSystemApi::Jack, true, ports));
}
BENCHMARK(BM_AgreedNamesListing);

BENCHMARK_MAIN();

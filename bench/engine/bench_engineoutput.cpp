// Cost of the hosted engine's output stages on the per-value path of every modline: the curve and
// scale lookups and the MIDI formatter must not allocate; the LED path and the sink are measured.
#include "engine/displaysink.h"
#include "engine/ledmanager.h"
#include "tests/support/manualclock.h"
#include "engine/midiformatoutput.h"
#include "engine/tables.h"
#include "bench/support/allocationcounter.h"
#include "bench/support/widgetbenchmain.h"

#include <benchmark/benchmark.h>

namespace {

// A receiver that does nothing with what it gets.
class Sink : public QObject
{
public:
    long received = 0;
};

} // namespace

static void BM_CurveStage(benchmark::State &state)
{
    Tables tables;
    const QString names[] = {QStringLiteral("Linear"), QStringLiteral("Sine"), QStringLiteral("Cosine"),
                             QStringLiteral("Exponential"), QStringLiteral("Logarithmic")};
    int v = 0;
    int i = 0;
    NoAllocations guard(state);
    for (auto _ : state) {
        const uchar *curve = tables.curve(names[i]);
        benchmark::DoNotOptimize(curve[v]);
        v = (v + 7) & 127;
        i = (i + 1) % 5;
    }
}
BENCHMARK(BM_CurveStage);

static void BM_ScaleStage(benchmark::State &state)
{
    int v = 0;
    int scale = 0;
    NoAllocations guard(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(Tables::quantizeToScale(uchar(v), uchar(scale)));
        v = (v + 5) & 127;
        scale = (scale + 1) & 7;
    }
}
BENCHMARK(BM_ScaleStage);

static void BM_FormatterCC(benchmark::State &state)
{
    MidiFormatOutput formatter;
    Sink sink;
    QObject::connect(&formatter, &MidiFormatOutput::signalSendMidiPacketList, &sink,
                     [&sink](const QString &, uchar, uchar, uchar, uchar) { ++sink.received; });
    const QString port = QStringLiteral("Trevalon Share");
    int v = 0;
    NoAllocations guard(state);
    for (auto _ : state) {
        formatter.slotCC(port, 1, 7, v);
        v = (v + 1) & 127;
    }
    benchmark::DoNotOptimize(sink.received);
}
BENCHMARK(BM_FormatterCC);

static void BM_FormatterNoteLive(benchmark::State &state)
{
    MidiFormatOutput formatter;
    Sink sink;
    QObject::connect(&formatter, &MidiFormatOutput::signalSendMidiPacketList, &sink,
                     [&sink](const QString &, uchar, uchar, uchar, uchar) { ++sink.received; });
    const QString port = QStringLiteral("Trevalon Share");
    int note = 60;
    NoAllocations guard(state);
    for (auto _ : state) {
        formatter.slotNoteLive(port, 1, note, note + 1, 100);
        note = 60 + ((note - 59) % 12);
    }
    benchmark::DoNotOptimize(sink.received);
}
BENCHMARK(BM_FormatterNoteLive);

// A modline going on and off with two LEDs in use: four LED lists into the sink, where the off
// states take the places of the waiting on states; drained here by advancing its clock.
static void BM_LedValueIntoSink(benchmark::State &state)
{
    ManualClock clock;
    Clock::Scope scope(&clock);
    LEDManager leds;
    leds.slotSetLedModes(0, QStringLiteral("True"), QStringLiteral("Flash True"));
    DisplaySink sink;
    QObject::connect(&leds, &LEDManager::signalSendLEDControl, &sink, &DisplaySink::slotAddLEDPacket);
    for (auto _ : state) {
        leds.slotReceiveModlineOutput(0, 100);
        leds.slotReceiveModlineOutput(0, 0);
        clock.advance(sink.queuedCount());
    }
}
BENCHMARK(BM_LedValueIntoSink);

int main(int argc, char **argv)
{
    // The per-value debug lines are off, as in a program run without debug logging.
    return runWidgetBenchmarks(argc, argv, "trevalon.engine.debug=false");
}

#include "image/compiler/attributemessages.h"
#include "image/compiler/presetimagecompiler.h"

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace PresetImageCompiler;

namespace {

// One full setlist download as a composer sends it: 16 scenes, each with ten keys and the nav
// key of six modline sequences (every modline enabled), then "download".
void compileLargestDownload()
{
    t_trevalon *x = newContext();
    for (int scene = 0; scene < 16; ++scene) {
        selectPreset(x, scene);
        setSymbol(x, "Scene_Name", "A scene name");
        for (int key = 1; key <= 11; ++key) {
            selectKey(x, key);
            setSymbol(x, "Key_Name", "KEY1");
            setSymbol(x, "Prefix_Name", "K");
            setLong(x, "Display_Mode", 1);
            for (int m = 1; m <= 6; ++m) {
                setLong(x, "Modline", m);
                setLong(x, "On", 1);
                setSymbol(x, "Source", m == 2 ? "Modline 3 Output" : "Pressure Live");
                setFloat(x, "Gain", 1.0);
                setFloat(x, "Offset", 0.0);
                writeModlineTable(x, 1);
                setLong(x, "Min", 0);
                setLong(x, "Max", 127);
                setLong(x, "Slew", 20);
                setSymbol(x, "Destination", "CC");
                setLong(x, "Control_Number", 20 + m);
                setLong(x, "Channel", 1);
                setSymbol(x, "Device", "Trevalon USB MIDI");
                setSymbol(x, "LED_Menu_Red", "None");
                setSymbol(x, "LED_Menu_Green", "True");
                setLong(x, "Display_Linked", 0);
            }
        }
    }
    download(x);
    int length = 0;
    releaseMessage(takeImageMessage(&length));
    releaseMessage(takeSettingsMessage(&length));
    releaseContext(x);
}

// With `printed`, the diagnostics are formatted and written to /dev/null, as a program's standard
// output would take them; without, they are discarded unformatted.
void BM_CompileLargestDownload(benchmark::State &state, bool printed)
{
    std::FILE *sink = printed ? std::fopen("/dev/null", "w") : nullptr;
    if (sink)
        setDiagnosticStream(sink);
    else
        discardDiagnostics();
    for (auto _ : state)
        compileLargestDownload();
    state.SetLabel("goal < 3 ms");
    setDiagnosticStream(nullptr);
    if (sink)
        std::fclose(sink);
}
BENCHMARK_CAPTURE(BM_CompileLargestDownload, discarded, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CompileLargestDownload, printed, true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

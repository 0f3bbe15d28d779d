// The dirty check runs after every edit a musician makes, and the preset file is rewritten by
// every save: both on the GUI thread.
#include "library/presetinterface.h"
#include "library/presetschema.h"

#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Points at the store on main's stack, so it is valid only from its assignment there until main
// returns; each benchmark goes through it.
PresetInterface *store = nullptr;
QString tempFolder;

void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Loads the same default preset under keys 0 to presets - 1, then recalls preset 0. The library
// may call a benchmark function several times while it settles on an iteration count, so each call
// starts by reloading, outside the timed loop.
void fill(int presets)
{
    const PresetMap preset = PresetSchema::defaults(EditorMode::Hosted, 3);
    MasterPresetMap master;
    for (int i = 0; i < presets; ++i)
        master.insert(store->slotGetPresetStringFromInt(i), preset);
    store->loadPresets(master);
    store->slotRecallPreset(0);
}

void BM_DirtyCheckClean(benchmark::State &state)
{
    fill(10);
    // The working copy is a separate map, as it is after the first edit.
    store->slotStoreValue(QStringLiteral("1_key_name"), QStringLiteral("1KEY"), 0);
    for (auto _ : state)
        store->slotCheckSaveState();
}
BENCHMARK(BM_DirtyCheckClean)->Unit(benchmark::kMicrosecond);

void BM_DirtyCheckOneEdit(benchmark::State &state)
{
    fill(10);
    store->slotStoreValue(QStringLiteral("key4_modline2_cc"), 99, 0);
    for (auto _ : state)
        store->slotCheckSaveState();
}
BENCHMARK(BM_DirtyCheckOneEdit)->Unit(benchmark::kMicrosecond);

void BM_StoreValue(benchmark::State &state)
{
    fill(10);
    int value = 0;
    // The mask keeps the value in 0 to 127 and wraps it (127, then 128 & 127 = 0), so no two
    // successive stores carry the same value.
    for (auto _ : state)
        store->slotStoreValue(QStringLiteral("key4_modline2_cc"), value++ & 127, -1);
}
BENCHMARK(BM_StoreValue)->Unit(benchmark::kMicrosecond);

void BM_WriteJSON(benchmark::State &state)
{
    fill(int(state.range(0)));
    store->presetFilePath = tempFolder + QStringLiteral("/bench_presets.json");
    for (auto _ : state)
        store->slotWriteJSON(store->savedMasterMap);
}
BENCHMARK(BM_WriteJSON)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTemporaryDir home;
    tempFolder = home.path();
    // HOME, test mode and the two names below feed the paths QStandardPaths returns, so they are
    // set before the store is constructed.
    qputenv("HOME", home.path().toLocal8Bit());
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvanta Instruments"));
    QCoreApplication::setApplicationName(QStringLiteral("Trevalon Advanced Editor"));
    qInstallMessageHandler(quiet);
    // Declared after the temporary folder, so it is destroyed before that folder is removed.
    PresetInterface presets(nullptr, {});
    store = &presets;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

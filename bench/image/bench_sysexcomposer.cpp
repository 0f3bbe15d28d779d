#include "image/compiler/presetimagecompiler.h"
#include "image/sysexcomposer.h"
#include "tests/image/presetfixtures.h"

#include <QApplication>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// The composer is a widget: it needs an application object.
void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_sysexcomposer";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("trevalon.image.debug=false"));
}

// One standalone download of a full setlist: sixteen presets with all 66 modlines enabled,
// compiled and handed to a receiver that copies the bytes, as the device's manager does. With
// `printed`, the compiler's diagnostics are formatted and written to /dev/null, as a program's
// standard output would take them; without, they are discarded unformatted.
void BM_SetlistCompose(benchmark::State &state, bool printed)
{
    ensureApplication();
    std::FILE *sink = printed ? std::fopen("/dev/null", "w") : nullptr;
    if (sink)
        PresetImageCompiler::setDiagnosticStream(sink);
    else
        PresetImageCompiler::discardDiagnostics();
    QList<QVariantMap> setlist;
    for (int i = 0; i < 16; ++i)
        setlist << fullPreset(QStringLiteral("Preset %1").arg(i));
    const QVariantMap settings{{QStringLiteral("Global"), QVariantMap{{QStringLiteral("global_gain"), 1.0}}}};

    SysExComposer composer;
    composer.connected = true;
    qint64 bytes = 0;
    QObject::connect(&composer, &SysExComposer::signalSendSysEx, &composer,
                     [&bytes](uchar *message, int length) {
                         QByteArray copy(reinterpret_cast<const char *>(message), length);
                         bytes += copy.size();
                     }, Qt::DirectConnection);
    for (auto _ : state)
        composer.slotComposeAttributeListFromSetlist(setlist, settings, {});
    state.SetLabel("goal < 5 ms");
    state.counters["bytes"] = benchmark::Counter(double(bytes) / double(state.iterations()));
    PresetImageCompiler::setDiagnosticStream(nullptr);
    if (sink)
        std::fclose(sink);
}
BENCHMARK_CAPTURE(BM_SetlistCompose, discarded, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SetlistCompose, printed, true)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

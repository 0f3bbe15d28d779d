#pragma once

#include <QApplication>
#include <QLoggingCategory>
#include <QString>

#include <benchmark/benchmark.h>

// The main() of a benchmark program whose objects need a QApplication: the offscreen platform
// unless one is set, the given logging rules (to turn the per-value debug lines off, as in a
// program run without debug logging), then every registered benchmark.
inline int runWidgetBenchmarks(int argc, char **argv, const char *loggingRules)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QLoggingCategory::setFilterRules(QString::fromLatin1(loggingRules));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

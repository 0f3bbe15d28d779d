/*
 * Reads the test bench's state from the environment and the JACK server's log, so that tests can
 * stop early or explain lost MIDI. Nothing is cached: a later call reads the log anew, and its
 * XRun count may have grown.
 */
#include "tests/support/testenv.h"

#include <QFile>
#include <QtGlobal>

namespace TestEnv {

QString jackServer()
{
    return qEnvironmentVariable("JACK_DEFAULT_SERVER");
}

bool requireMidiBench(QString *why)
{
    // Tests without the MIDI bench name a server that never runs (tests/CMakeLists.txt).
    if (jackServer().isEmpty() || jackServer() == QLatin1String("trevalon-no-midi-system")) {
        if (why)
            *why = QStringLiteral("JACK_DEFAULT_SERVER names no test server: run this test through CTest "
                                  "as a MIDI test, whose fixture starts the private JACK server");
        return false;
    }
    return true;
}

int jackXRuns(const QString &logPath)
{
    QFile log(logPath.isEmpty() ? qEnvironmentVariable("TREVALON_JACK_LOG") : logPath);
    if (log.fileName().isEmpty() || !log.open(QIODevice::ReadOnly))
        return -1;
    // Counts occurrences of the text, not lines: one line with "XRun" twice adds 2.
    return int(log.readAll().count("XRun"));
}

QString xrunNote(const QString &logPath)
{
    const int xruns = jackXRuns(logPath);
    // -1 means no readable log; 0 is a log without XRuns, whose note ends after the count.
    if (xruns < 0)
        return QStringLiteral(" (no JACK server log to count XRuns in)");
    return QStringLiteral(" (the JACK server logged %1 XRuns so far%2)")
        .arg(xruns)
        .arg(xruns > 0 ? QStringLiteral(": it skipped cycles, whose MIDI may be lost: a machine too "
                                        "busy for a MIDI test")
                       : QString());
}

} // namespace TestEnv

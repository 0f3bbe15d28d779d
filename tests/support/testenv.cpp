#include "tests/support/testenv.h"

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

} // namespace TestEnv

#include "tests/support/testenv.h"

#include <QtGlobal>

namespace TestEnv {

QString jackServer()
{
    return qEnvironmentVariable("JACK_DEFAULT_SERVER");
}

bool requireMidiBench(QString *why)
{
    if (jackServer().isEmpty()) {
        if (why)
            *why = QStringLiteral("JACK_DEFAULT_SERVER is not set: run this test through CTest, "
                                  "whose fixture starts the private JACK server");
        return false;
    }
    return true;
}

} // namespace TestEnv

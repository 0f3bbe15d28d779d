#include "app/startup.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

namespace Startup {

void setScaleEnvironment()
{
    qputenv("QT_SCALE_FACTOR", QString::asprintf("%f", 1.5).toLatin1());
    qputenv("QT_SCALE_FACTOR_ROUNDING_POLICY", "Round");
}

bool platformHasOpenGL()
{
    return QGuiApplication::platformName() != QLatin1String("offscreen")
        && QGuiApplication::platformName() != QLatin1String("minimal");
}

} // namespace Startup

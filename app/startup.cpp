#include "app/startup.h"

#include <QGuiApplication>
#include <QtGlobal>

namespace Startup {

QSGRendererInterface::GraphicsApi chooseGraphicsApi(const QString &platformName, const QString &quickBackend)
{
    const QString platform = platformName.section(QLatin1Char(':'), 0, 0);
    const QString backend = quickBackend.trimmed().toLower();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")
        || backend == QLatin1String("software"))
        return QSGRendererInterface::Software;
    return QSGRendererInterface::OpenGL;
}

QSGRendererInterface::GraphicsApi graphicsApi()
{
    return chooseGraphicsApi(QGuiApplication::platformName(), qEnvironmentVariable("QT_QUICK_BACKEND"));
}

} // namespace Startup

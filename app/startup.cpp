/*
 * Picks the Qt Quick graphics API and the largest window size from the platform name, an
 * environment variable and size constants, keeping no state.
 */
#include "app/startup.h"

#include "editors/editorsconstants.h"
#include "settings/settingsconstants.h"

#include <QGuiApplication>
#include <QtGlobal>

#include <algorithm>
#include <iterator>

namespace Startup {

QSGRendererInterface::GraphicsApi chooseGraphicsApi(const QString &platformName, const QString &quickBackend)
{
    // Drops plugin options after the first colon: "offscreen:a=1" compares as "offscreen".
    const QString platform = platformName.section(QLatin1Char(':'), 0, 0);
    const QString backend = quickBackend.trimmed().toLower();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")
        || backend == QLatin1String("software"))
        return QSGRendererInterface::Software;
    return QSGRendererInterface::OpenGL;
}

QSGRendererInterface::GraphicsApi graphicsApi()
{
    // Needs a constructed QGuiApplication: before that the platform name is empty, and an
    // offscreen run would get OpenGL.
    return chooseGraphicsApi(QGuiApplication::platformName(), qEnvironmentVariable("QT_QUICK_BACKEND"));
}

QSize largestWindow()
{
    const int tallestSettingsPage = *std::max_element(std::begin(SettingsConstants::pageHeights),
                                                      std::end(SettingsConstants::pageHeights));
    return QSize(Editors::keyWindowWide,
                 std::max(Editors::keyWindowFullHeight, tallestSettingsPage));
}

} // namespace Startup

#pragma once

#include <QSGRendererInterface>
#include <QString>

// Program start shared by both editors: the environment both set before the application exists.
namespace Startup {
// QT_SCALE_FACTOR = 1.5 printed with "%f", QT_SCALE_FACTOR_ROUNDING_POLICY = "Round".
void setScaleEnvironment();
// The graphics API for the editor's one Qt Quick view: OpenGL, unless the platform plugin gives
// no OpenGL context ("offscreen", "minimal") or `quickBackend` (the value of QT_QUICK_BACKEND)
// asks for Qt Quick's software renderer.
QSGRendererInterface::GraphicsApi chooseGraphicsApi(const QString &platformName, const QString &quickBackend);
// The same for the running application and environment.
QSGRendererInterface::GraphicsApi graphicsApi();
} // namespace Startup

#pragma once

#include <QSGRendererInterface>
#include <QString>

// The Advanced Editor's program start (the scale and log both editors set up are ProgramStart's).
namespace Startup {
// The graphics API for the editor's one Qt Quick view: OpenGL, unless the platform plugin gives
// no OpenGL context ("offscreen", "minimal") or `quickBackend` (the value of QT_QUICK_BACKEND)
// asks for Qt Quick's software renderer.
QSGRendererInterface::GraphicsApi chooseGraphicsApi(const QString &platformName, const QString &quickBackend);
// The same for the running application and environment.
QSGRendererInterface::GraphicsApi graphicsApi();
} // namespace Startup

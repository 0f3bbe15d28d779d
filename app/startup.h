#pragma once

#include <QSGRendererInterface>
#include <QSize>
#include <QString>

// The Advanced Editor's program start (the scale and log both editors set up are ProgramStart's).
namespace Startup {
// The graphics API for the editor's one Qt Quick view: OpenGL, unless the platform plugin gives
// no OpenGL context ("offscreen", "minimal") or `quickBackend` (the value of QT_QUICK_BACKEND)
// asks for Qt Quick's software renderer.
QSGRendererInterface::GraphicsApi chooseGraphicsApi(const QString &platformName, const QString &quickBackend);
// The same for the running application and environment.
QSGRendererInterface::GraphicsApi graphicsApi();
// The largest window the editor shows, at scale 1, for choosing the scale that fits the screen: as
// wide as a key window showing its LED and display settings, as tall as the settings window's
// tallest page.
QSize largestWindow();
} // namespace Startup

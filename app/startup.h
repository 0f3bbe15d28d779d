#pragma once

// Program start shared by both editors: the environment both set before the application exists.
namespace Startup {
// QT_SCALE_FACTOR = 1.5 printed with "%f", QT_SCALE_FACTOR_ROUNDING_POLICY = "Round".
void setScaleEnvironment();
// True when the running platform plugin can give Qt Quick an OpenGL context.
bool platformHasOpenGL();
} // namespace Startup

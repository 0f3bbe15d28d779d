#pragma once

#include <QStringList>

// Registers the built-in application fonts in the order the editors expect.
namespace FontLoader {
QStringList builtInFontPaths();
// Returns the paths that could not be registered ("Could not load font: " is logged for each).
QStringList registerBuiltInFonts();
} // namespace FontLoader

#pragma once

#include <QStringList>

// Registers the built-in application fonts in the order the editors expect.
namespace FontLoader {
QStringList builtInFontPaths();
// The family names the forms ask for that the built-in font at `path` stands in for.
QStringList familiesServedBy(const QString &path);
// Returns the paths that could not be registered ("Could not load font: " is logged for each).
// Each registered font also answers for the family names the forms use for it.
QStringList registerBuiltInFonts();
} // namespace FontLoader

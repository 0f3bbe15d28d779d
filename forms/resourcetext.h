#pragma once

#include <QString>

namespace FormHelpers {

// The whole text of a built-in resource (a style sheet, say); a resource that cannot be read
// gives the empty text and a debug line, so a form built from it still comes up.
QString readResource(const QString &path);

} // namespace FormHelpers

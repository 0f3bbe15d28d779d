#pragma once

#include <QString>

namespace DeviceResources {
// The whole resource or file as Latin-1 text; empty (and *found false) when it cannot be opened.
QString readLatin1(const QString &path, bool *found = nullptr);
} // namespace DeviceResources

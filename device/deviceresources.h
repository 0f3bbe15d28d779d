#pragma once

#include <QString>

namespace DeviceResources {
// The whole resource or file as Latin-1 text; empty (and *found false) when it cannot be opened.
QString readLatin1(const QString &path, bool *found = nullptr);
// Whether this build carries controller images (under ":/firmware/", beside the enter-bootloader
// command every build has). A build configured without an image folder carries none: nothing is
// missing from it, it never had them.
bool firmwareCarried();
} // namespace DeviceResources

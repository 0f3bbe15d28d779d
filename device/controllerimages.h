#pragma once

#include <QByteArray>
#include <QStringList>

class MidiDeviceManager;

namespace ControllerImages {
// Gives `manager` the bootloader image and the image of firmware `firmwareVersion` that this
// build carries, for updating a controller. A build that carries none lacks nothing: the manager
// refuses updates when asked, and the log says so once. Returns the texts of the images the
// build should carry and lacks, for the window to show.
QStringList open(MidiDeviceManager *manager, const QByteArray &firmwareVersion);
} // namespace ControllerImages

#pragma once

#include "preset/presetkeys.h"

#include <QString>

// The controller's MIDI ports under the names the port list gives them.
namespace ControllerPorts {

// Its port while it runs its firmware.
inline constexpr const auto &controlSurface = ControllerPortName::controlSurface;
// Its port on old firmware that has no bootloader; the device is named after it too.
inline constexpr const auto &oldFirmware = ControllerPortName::oldFirmware;
// Its port while it waits in its bootloader.
inline constexpr const auto &bootloader = ControllerPortName::bootloader;

inline bool isController(const QString &portName)
{
    return portName == QLatin1String(controlSurface) || portName == QLatin1String(oldFirmware)
           || portName == QLatin1String(bootloader);
}

} // namespace ControllerPorts

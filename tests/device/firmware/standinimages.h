#pragma once

#include "tools/simcontroller/standinfirmware.h"

// The stand-in images that test programs carry under ":/firmware/", with the names and sizes of
// the controller's real images, which are not part of this project.
namespace StandInImages {

struct Image
{
    const char *fileName;
    StandInFirmware::Kind kind;
    StandInFirmware::Version version;
    int size;
};

inline constexpr Image images[] = {
    {"Trevalon-99-bootloader-trojan-horse.syx", StandInFirmware::Kind::Bootloader, {0, 9, 9}, 80580},
    {"Trevalon_Firmware_v2.0.4.syx", StandInFirmware::Kind::Firmware, {2, 0, 4}, 102467},
    {"Trevalon_Firmware_v2.0.3.syx", StandInFirmware::Kind::Firmware, {2, 0, 3}, 102211},
    {"Trevalon_Firmware_v1.0.4.syx", StandInFirmware::Kind::Firmware, {1, 0, 4}, 77427},
};

} // namespace StandInImages

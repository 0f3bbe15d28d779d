/*
 * Hands the manager the built-in bootloader and firmware images and collects a message for the
 * user for each one that does not open. An empty result means that both opened or that the build
 * carries no firmware; the manager is told of the second case.
 */
#include "device/controllerimages.h"

#include "device/devicelog.h"
#include "device/deviceresources.h"
#include "device/mididevicemanager.h"
#include "foundation/versiontext.h"

namespace ControllerImages {

QStringList open(MidiDeviceManager *manager, const QByteArray &firmwareVersion)
{
    if (!DeviceResources::firmwareCarried()) {
        qCInfo(lcDevice)
            << "This build carries no controller firmware: it cannot update the Trevalon's firmware";
        manager->setFirmwareCarried(false);
        return {};
    }
    QStringList missing;
    const QString bootloaderFile =
        QStringLiteral(":/firmware/Trevalon-99-bootloader-trojan-horse.syx");
    deviceDebug() << "thisBlFile: " << bootloaderFile;
    // A failure here does not end the function: the firmware is still tried, so the list can hold
    // two messages.
    if (!manager->slotOpenBootloaderFile(bootloaderFile))
        missing << QStringLiteral(
            "Error: Bootloader file not found!\n\nPlease re-install the Trevalon editor.");
    const QString firmwareFile =
        versionText(":/firmware/Trevalon_Firmware_v%1.%2.%3.syx", firmwareVersion);
    deviceDebug() << "thisFwFile: " << firmwareFile;
    if (!manager->slotOpenFirmwareFile(firmwareFile))
        missing << QStringLiteral(
            "Error: Firmware file not found!\n\nPlease re-install the Trevalon editor.");
    return missing;
}

} // namespace ControllerImages

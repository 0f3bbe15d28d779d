/*
 * Builds a port list, a controller manager and two dialogs, joins them by signals, and collects
 * errors as text in a list. The port list's poll timer sets it going: a port notice reaches
 * slotMIDIPortChange, which opens or closes the manager's ports, and the manager's signals then
 * feed the dialogs and slotFirmwareDetected. Requests made in the update window travel back to the
 * manager. The manager borrows the port list and the plain widget, so it is made after both and
 * destroyed before them.
 */
#include "tests/device/mainwindowstandin.h"

#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"
#include "device/zel_ports.h"

#include <QWidget>

// `ownFirmware` must hold at least three bytes, since they are indexed below without a length
// check.
MainWindowStandIn::MainWindowStandIn(QByteArray ownFirmware, DeviceClock *clock)
    : m_ownFirmware(std::move(ownFirmware))
    , m_window(std::make_unique<QWidget>())
{
    m_ports = std::make_unique<ZEL_Ports>();
    m_device = std::make_unique<MidiDeviceManager>(m_window.get(), 11, QStringLiteral("Trevalon"), m_ports.get(), nullptr, clock);
    // A file that fails to load only adds an error; construction goes on, and imagesLoaded() is
    // true only if both files opened.
    const bool bootloader = m_device->slotOpenBootloaderFile(QStringLiteral(":/firmware/Trevalon-99-bootloader-trojan-horse.syx"));
    if (!bootloader)
        m_errors << QStringLiteral("Error: Bootloader file not found!\n\nPlease re-install the Trevalon editor.");
    // The version bytes pick the resource: 2, 0, 4 gives Trevalon_Firmware_v2.0.4.syx.
    const bool firmware = m_device->slotOpenFirmwareFile(QStringLiteral(":/firmware/Trevalon_Firmware_v%1.%2.%3.syx")
                                                             .arg(int(m_ownFirmware[0])).arg(int(m_ownFirmware[1])).arg(int(m_ownFirmware[2])));
    if (!firmware)
        m_errors << QStringLiteral("Error: Firmware file not found!\n\nPlease re-install the Trevalon editor.");
    m_imagesLoaded = bootloader && firmware;

    const QString appVersion = QStringLiteral("Application Firmware Version: %1.%2.%3\n\n")
                                   .arg(int(m_ownFirmware[0])).arg(int(m_ownFirmware[1])).arg(int(m_ownFirmware[2]));
    // Both dialogs are kept in QPointers, which own nothing and turn null once their object is
    // gone.
    m_update = new fwUpdate(m_window.get(), QStringLiteral("Trevalon"), appVersion);
    m_troubleshoot = new troubleshoot(m_window.get(), QStringLiteral("Trevalon"), appVersion);
    m_troubleshoot->hide();

    MidiDeviceManager *device = m_device.get();
    connect(m_ports.get(), &ZEL_Ports::signalPortUpdated, this, &MainWindowStandIn::slotMIDIPortChange);
    connect(m_ports.get(), &ZEL_Ports::signalInputCount, m_troubleshoot, &troubleshoot::slotInputCount);
    connect(m_ports.get(), &ZEL_Ports::signalInputPort, m_troubleshoot, &troubleshoot::slotInputPort);
    connect(m_ports.get(), &ZEL_Ports::signalOutputCount, m_troubleshoot, &troubleshoot::slotOutputCount);
    connect(m_ports.get(), &ZEL_Ports::signalOutputPort, m_troubleshoot, &troubleshoot::slotOutputPort);

    connect(device, &MidiDeviceManager::signalFwConsoleMessage, m_update, &fwUpdate::slotAppendTextToConsole);
    connect(device, &MidiDeviceManager::signalFwConsoleMessage, m_troubleshoot, &troubleshoot::slotAppendToStatusLog);
    connect(device, &MidiDeviceManager::signalFwProgress, m_update, &fwUpdate::slotUpdateProgressBar);
    connect(device, &MidiDeviceManager::signalFirmwareUpdateComplete, m_update, &fwUpdate::slotFwUpdateComplete);
    connect(device, &MidiDeviceManager::signalFirmwareUpdateComplete, m_troubleshoot, &troubleshoot::slotFirmwareUpdated);
    connect(device, &MidiDeviceManager::signalFirmwareDetected, this, &MainWindowStandIn::slotFirmwareDetected);
    connect(device, &MidiDeviceManager::signalConnected, m_troubleshoot, &troubleshoot::slotConnected);
    connect(device, &MidiDeviceManager::signalBootloaderMode, this, [this] {
        m_troubleshoot->slotBootloaderMode();
        // The user agrees to update a controller found in its bootloader.
        m_update->slotClearText();
        m_update->show();
    });

    // Direct connections run in the order they were made, so the manager handles the request
    // before the troubleshooter does.
    connect(m_update, &fwUpdate::signalRequestFwUpdate, device, &MidiDeviceManager::slotRequestFirmwareUpdate);
    connect(m_update, &fwUpdate::signalRequestFwUpdate, m_troubleshoot, &troubleshoot::slotRequestFwUpdate);
    connect(m_update, &fwUpdate::signalFwUpdateSuccess, device, &MidiDeviceManager::slotFirmwareUpdateReset);
    connect(m_update, &fwUpdate::signalFwUpdateSuccessCloseDialog, this, &MainWindowStandIn::slotFwUpdateSuccessCloseDialog);

    // Started last, so that every connection is in place before a timed poll can report a port.
    m_ports->pollTimer()->start(100);
}

MainWindowStandIn::~MainWindowStandIn()
{
    // Polling ends first, then the manager goes while the port list and the widget it was given
    // still exist.
    m_ports->pollTimer()->stop();
    m_device.reset();
}

bool MainWindowStandIn::isControllerPort(const QString &name)
{
    // Whole names are compared, case included; a name with a prefix or suffix does not match.
    return name == QLatin1String("Trevalon Control Surface") || name == QLatin1String("TVCOM")
        || name == QLatin1String("Trevalon Bootloader");
}

QString MainWindowStandIn::versionLine(const char *what, const QByteArray &version) const
{
    // Bytes that are missing read as 0, so an empty version prints 0.0.0; the uchar cast keeps
    // values above 127 from printing as negative.
    const auto at = [&version](int i) { return i < version.size() ? int(uchar(version.at(i))) : 0; };
    return QStringLiteral("%1: %2.%3.%4").arg(QLatin1String(what)).arg(at(0)).arg(at(1)).arg(at(2));
}

void MainWindowStandIn::slotMIDIPortChange(QString portName, uchar direction, uchar event, int port)
{
    if (!isControllerPort(portName))
        return;
    MidiDeviceManager *device = m_device.get();
    if (direction == ZEL_Ports::In && event == ZEL_Ports::Connect) {
        // Set before the port is opened, and also when the bootloader step below makes the slot
        // return early.
        device->slotSetExpectedFW(m_ownFirmware);
        // While the install step is 1, only the bootloader's input is opened; other controller
        // inputs are passed over.
        if (device->bootloaderInstallStep() == 1 && portName != QLatin1String("Trevalon Bootloader"))
            return;
        // The control surface coming back while a reboot is awaited counts as the end of the
        // update.
        if (device->firmwareUpdateState() == MidiDeviceManager::FwWaitReboot && portName == QLatin1String("Trevalon Control Surface"))
            device->setFirmwareUpdateState(MidiDeviceManager::FwComplete);
        m_troubleshoot->slotDetected();
        m_update->slotAppendTextToConsole(QStringLiteral("\nTrevalon Connected\n"));
        if (!device->slotUpdatePortIn(port))
            m_errors << QStringLiteral("ERROR: MIDI input port \"%1\"\nis currently being used by another program or process!").arg(portName);
    } else if (direction == ZEL_Ports::Out && event == ZEL_Ports::Connect) {
        // On failure the device name, the skip count and polling stay as they were.
        if (!device->slotUpdatePortOut(port)) {
            m_errors << QStringLiteral("ERROR: MIDI output port \"%1\"\nis currently being used by another program or process!").arg(portName);
            return;
        }
        if (portName == QLatin1String("TVCOM")) {
            device->setDeviceName(QStringLiteral("TVCOM"));
            // Each TVCOM output that connects uses up one skip, down to 0: a count of 2 becomes 1,
            // then 0, and stays there. Another controller name clears the count at once.
            if (device->fwVerPollSkipConnectCycles() > 0)
                device->setFwVerPollSkipConnectCycles(device->fwVerPollSkipConnectCycles() - 1);
        } else {
            device->setDeviceName(QStringLiteral("Trevalon"));
            device->setFwVerPollSkipConnectCycles(0);
        }
        // Reached only with the output opened.
        device->setPollingStatus(true);
    } else if (direction == ZEL_Ports::Out && event == ZEL_Ports::Disconnect && device->isOutputOpen()
               && portName == device->outputPortName()) {
        // Only the loss of the output in use gets here; an input's disconnection changes nothing
        // in this slot.
        device->slotCloseMidiOut(true);
        device->setPollingStatus(false);
    }
}

void MainWindowStandIn::slotFirmwareDetected(MidiDeviceManager *manager, bool match)
{
    const QString firmware = versionLine("Device Firmware Version", manager->firmwareVersion());
    const QString bootloader = versionLine("Device Bootloader Version", manager->bootloaderVersion()) + QStringLiteral("\n\n");
    // The troubleshooter gets the versions whether or not they match; the update window is touched
    // only on a mismatch.
    m_troubleshoot->slotSetDevVersion(firmware, bootloader);
    if (match)
        return;
    // Cleared before the versions are added, so the console shows them without earlier messages.
    m_update->slotClearText();
    m_update->slotAppendTextToConsole(bootloader + firmware);
    m_update->show();
}

void MainWindowStandIn::slotFwUpdateSuccessCloseDialog(bool success)
{
    // Success only records the wish to relaunch, which a test reads through relaunchRequested();
    // otherwise the manager's update state is reset here.
    if (success) {
        m_relaunch = true;
        return;
    }
    m_device->slotFirmwareUpdateReset();
}

// The controller side of MidiDeviceManager: recognition from SysEx replies, version polling
// and the firmware update procedure.
#include "device/mididevicemanager.h"

#include "device/controllerprotocol.h"
#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "device/zel_ports.h"

#include <QFile>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSettings>

namespace {

// The protocol's byte tables live as long as the program: they are wrapped, not copied, so
// recognising a reply allocates nothing for the patterns it is compared with.
QByteArray bytesOf(const unsigned char *data, int size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), size);
}

template<std::size_t N>
QByteArray bytesOf(const unsigned char (&data)[N])
{
    return bytesOf(data, int(N));
}

template<std::size_t N>
QByteArray bytesOf(const std::array<unsigned char, N> &data)
{
    return bytesOf(data.data(), int(N));
}

QString versionText(const QByteArray &version)
{
    QStringList parts;
    for (char byte : version)
        parts << QString::number(uchar(byte));
    return parts.join(QLatin1Char('.'));
}

QByteArray threeBytes(int a, int b, int c)
{
    QByteArray version(3, '\0');
    version[0] = char(a);
    version[1] = char(b);
    version[2] = char(c);
    return version;
}

// The old firmware's reply repeats its identifier's last two bytes, 7A and 01 from byte 2 on;
// the Dovrel reply repeats the whole identifier, 7A and 14 from byte 1 on.
QByteArray oldFirmwareReplyMark()
{
    return bytesOf(ControllerProtocol::legacyControllerRequest.data() + 2, 4);
}

QByteArray dovrelReplyMark()
{
    return bytesOf(ControllerProtocol::legacyDovrelRequest.data() + 1, 5);
}

// The whole file into `image`; false, with `image` left as it was, when it cannot be opened.
bool readImageFile(const QString &path, QByteArray *image)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *image = file.readAll();
    return true;
}

} // namespace

void MidiDeviceManager::slotProcessSysEx(QByteArray sysExMessageByteArray, std::vector<uchar> *message)
{
    const QByteArray &m = sysExMessageByteArray;
    deviceDebug() << logPrefix() << "slotProcessSysEx called - PID: " << m_pid.load() << " deviceName: "
                  << deviceName() << " length: " << m.size();
    // Missing bytes of a short reply read as 0.
    const auto at = [&m](int i) { return i < m.size() ? int(uchar(m.at(i))) : 0; };

    if (m.startsWith(bytesOf(ControllerProtocol::feedbackProbe))) {
        // Closing ports and showing a box belong to the GUI thread.
        QMetaObject::invokeMethod(this, [this, m] { feedbackLoopReaction(m); }, Qt::QueuedConnection);
    }

    bool versionReply = true;
    if (m.indexOf(oldFirmwareReplyMark()) == 2) {
        m_pollingStatus = false;
        setDeviceName(QStringLiteral("TVCOM"));
        deviceDebug() << logPrefix() << "Trevalon old fw (no bootloader) reply:" << m.toHex(' ');
        const int n = at(ControllerProtocol::legacyReplyVersionByte);
        const QByteArray firmware = threeBytes(0, n / 10, n % 10);
        const QByteArray bootloader = threeBytes(0, 0, 0);
        setVersions(bootloader, firmware);
        deviceDebug() << logPrefix() << QStringLiteral("Trevalon fw ver: %1.%2.%3").arg(0).arg(n / 10).arg(n % 10);
        deviceDebug() << logPrefix() << QStringLiteral("Trevalon bl ver: %1.%2.%3").arg(0).arg(0).arg(0);
    } else if (m.indexOf(dovrelReplyMark()) == 1) {
        m_bootloaderMode = false;
        m_pollingStatus = false;
        const int n = at(ControllerProtocol::legacyReplyVersionByte);
        setVersions(threeBytes(0, 0, 0), threeBytes(0, n / 10, n % 10));
        deviceDebug() << logPrefix() << QStringLiteral("Dovrel fw ver: %1.%2.%3").arg(0).arg(n / 10).arg(n % 10);
    } else if (m.startsWith(bytesOf(ControllerProtocol::identityReplyHeader))) {
        m_pollingStatus = false;
        const bool bootloaderFlag = at(ControllerProtocol::identityReplyBootloaderByte) == 1;
        if (deviceName() == QLatin1String("Pandiro")) {
            m_bootloaderMode = bootloaderFlag;
            QByteArray bootloader(2, '\0');
            bootloader[0] = char(at(13));
            bootloader[1] = char(at(12));
            const QByteArray firmware = threeBytes(at(15) >> 4, at(15) & 0x0F, at(14));
            setVersions(bootloader, firmware);
            deviceDebug() << logPrefix() << "Pandiro fw reply- BL: " << versionText(bootloader) << " FW: "
                          << versionText(firmware) << " fullMsg: " << m.toHex(' ');
        } else {
            const int blAt = ControllerProtocol::identityReplyBootloaderVersion;
            const int fwAt = ControllerProtocol::identityReplyFirmwareVersion;
            const QByteArray bootloader = threeBytes(at(blAt), at(blAt + 1), at(blAt + 2));
            const QByteArray firmware = threeBytes(at(fwAt), at(fwAt + 1), at(fwAt + 2));
            setVersions(bootloader, firmware);
            m_pidMidi = at(ControllerProtocol::identityReplyPidByte);
            if (bootloaderFlag) {
                m_bootloaderMode = true;
                QMutexLocker lock(&m_stateMutex);
                if (!m_deviceName.contains(QLatin1String("Bootloader")))
                    m_deviceName += QStringLiteral(" Bootloader");
            } else {
                m_bootloaderMode = false;
                slotUpdatePID(m_pidMidi);
            }
            deviceDebug() << logPrefix() << "ID Reply - PID_MIDI: " << m_pidMidi.load() << " BL: "
                          << versionText(bootloader) << " FW: " << versionText(firmware)
                          << " bootloaderMode: " << m_bootloaderMode.load();
        }
    } else {
        versionReply = false;
    }

    if (versionReply) {
        versionReplyTail();
        return;
    }
    deviceDebug() << logPrefix() << "passing SysEx to applicaiton";
    emit signalRxSysExBA(sysExMessageByteArray);
    emit signalRxSysEx(message);
}

void MidiDeviceManager::setVersions(const QByteArray &bootloader, const QByteArray &firmware)
{
    QMutexLocker lock(&m_stateMutex);
    m_bootloaderVersion = bootloader;
    m_firmwareVersion = firmware;
}

// What every version reply leads to: bootloader report, firmware check, or the next step of a
// running update.
void MidiDeviceManager::versionReplyTail()
{
    {
        QMutexLocker lock(&m_stateMutex);
        m_ignoreFwChecks = m_settings->value(QString::fromLatin1(DeviceConstants::ignoreFirmwareChecksKey), false).toBool();
    }
    if (m_bootloaderMode) {
        // The poll tick may end the update (12 -> 0) between reading the state and writing it:
        // an update that has ended must not be restarted at 7 behind the user's back.
        int state = m_firmwareUpdateState;
        while (state != FwIdle && !m_firmwareUpdateState.compare_exchange_weak(state, FwInBootloader)) {
        }
        if (state == FwIdle)
            emit signalBootloaderMode(false);
        return;
    }
    const QByteArray firmware = firmwareVersion();
    const QByteArray expected = expectedFirmwareVersion();
    if (firmware != expected && !m_ignoreFwChecks) {
        deviceDebug() << logPrefix() << "emit fw mismatch - fwv: " << versionText(firmware) << " cfwv: "
                      << versionText(expected);
        emit signalFirmwareDetected(this, false);
        return;
    }
    deviceDebug() << logPrefix() << "emit fw match - fwv: " << versionText(firmware) << " cfwv: " << versionText(expected);
    const int state = m_firmwareUpdateState;
    if (state == FwIdle) {
        emit signalFirmwareDetected(this, true);
        m_connected = true;
        emit signalConnected(true);
    } else if (state >= FwWaitReboot) {
        // The rebooted device answers with the firmware it was given.
        int expectedState = state;
        m_firmwareUpdateState.compare_exchange_strong(expectedState, m_fwSaveRestoreGlobals ? FwRestoreGlobals : FwComplete);
    }
}

void MidiDeviceManager::feedbackLoopReaction(const QByteArray &message)
{
    deviceDebug() << logPrefix() << "*** FEEDBACK LOOP DETECTED, MIDI PORTS CLOSED *** - " << message.toHex(' ');
    disconnect(this, &MidiDeviceManager::signalRxMidi_raw, nullptr, nullptr);
    slotCloseMidiIn(true);
    slotCloseMidiOut(true);
    if (m_ports)
        m_ports->slotRefreshPortMaps();
    emit signalFeedbackLoopDetected(this);
    slotErrorPopup(QStringLiteral("MIDI FEEDBACK LOOP DETECTED\nPorts Closed"));
}

void MidiDeviceManager::slotTestFeedbackLoop()
{
    slotSendSysExBA(bytesOf(ControllerProtocol::feedbackProbe));
}

void MidiDeviceManager::slotSetExpectedFW(QByteArray fwVer)
{
    QMutexLocker lock(&m_stateMutex);
    m_expectedFirmwareVersion = fwVer;
}

void MidiDeviceManager::console(const QString &text)
{
    emit signalFwConsoleMessage(text);
}

bool MidiDeviceManager::moveUpdateState(int from, int to)
{
    // A reply on the MIDI thread may have moved the state since the tick read it; that wins.
    return m_firmwareUpdateState.compare_exchange_strong(from, to);
}

void MidiDeviceManager::sendIdentityRequest()
{
    slotSendSysExBA(bytesOf(ControllerProtocol::identityRequest));
}

void MidiDeviceManager::slotPollVersion()
{
    const bool portsUsable = m_inputPort != -1 && m_outputPort != -1 && m_inputOpen && m_outputOpen;
    const int secondsLeft = int((DeviceConstants::updateWindowMs - m_fwWindowTimer.elapsed()) / 1000);
    if (pendingOutputBytes() > 0)
        m_fwWindowTimer.restart();
    const int state = m_firmwareUpdateState;
    if (state > FwBegin && m_fwWindowTimer.elapsed() > DeviceConstants::countdownAfterMs
        && m_bootloaderInstallStep != 3 && secondsLeft > 0)
        console(QStringLiteral("\nTimeout in %1...").arg(secondsLeft));

    if (!runUpdateState(state, secondsLeft))
        return;

    if (!m_pollingStatus || !portsUsable)
        return;
    recheckPorts();
    if (m_requestSent && m_versionRequestTimer.elapsed() <= DeviceConstants::versionRequestThrottleMs)
        return;
    if (m_fwVerPollSkipConnectCycles > 0) {
        deviceDebug() << logPrefix() << "Blocking firmware version request - fwVerPollSkipConnectCycles: "
                      << m_fwVerPollSkipConnectCycles.load();
        --m_fwVerPollSkipConnectCycles;
        m_requestSent = true;
        m_versionRequestTimer.restart();
        return;
    }
    QByteArray request;
    if (deviceName() == QLatin1String("TVCOM")) {
        deviceDebug() << logPrefix() << "Sending TVCOM firmware version request";
        request = bytesOf(ControllerProtocol::legacyControllerRequest);
    } else if (m_outputPortName == QLatin1String("Dovrel")) {
        deviceDebug() << logPrefix() << "Sending Dovrel legacy firmware version request";
        request = bytesOf(ControllerProtocol::legacyDovrelRequest);
    } else {
        deviceDebug() << logPrefix() << "Sending SysEx ID version request";
        request = bytesOf(ControllerProtocol::identityRequest);
    }
    slotSendSysExBA(request);
    m_requestSent = true;
    m_versionRequestTimer.restart();
    console(QStringLiteral("\nRequesting firmware version from device..."));
}

// The open ports must still sit at the indexes the port list shows for their names.
void MidiDeviceManager::recheckPorts()
{
    if (!m_ports)
        return;
    struct Direction
    {
        const char *name;
        const char *update;
        int *stored;
        int listed;
        bool (MidiDeviceManager::*open)();
        bool (MidiDeviceManager::*close)(bool);
    };
    const Direction directions[] = {
        {"input", "updatePortIn called", &m_inputPort, m_ports->inputPortIndex(m_inputPortName),
         &MidiDeviceManager::slotOpenMidiIn, qOverload<bool>(&MidiDeviceManager::slotCloseMidiIn)},
        {"output", "updatePortOut called", &m_outputPort, m_ports->outputPortIndex(m_outputPortName),
         &MidiDeviceManager::slotOpenMidiOut, qOverload<bool>(&MidiDeviceManager::slotCloseMidiOut)},
    };
    for (const Direction &d : directions) {
        if (d.listed == *d.stored)
            continue;
        deviceDebug() << logPrefix() << "ERROR: " << d.name << " port: " << *d.stored << " does not match RtMidi port: "
                      << d.listed << " - updating...";
        deviceDebug() << logPrefix() << d.update;
        *d.stored = d.listed;
        if (!(this->*d.open)()) {
            (this->*d.close)(true);
            m_ports->slotRefreshPortMaps();
            deviceDebug() << logPrefix() << "ERROR: couldn't update " << d.name << " port";
        }
    }
}

// One step of the firmware update. Returns false when the step ends the tick.
bool MidiDeviceManager::runUpdateState(int state, int secondsLeft)
{
    const qint64 elapsed = m_fwWindowTimer.elapsed();
    switch (state) {
    case FwIdle:
        break;
    case FwBegin:
        m_bootloaderInstallStep = 0;
        deviceDebug() << logPrefix() << "Begin Firmware Update Process - fwSaveRestoreGlobals: " << m_fwSaveRestoreGlobals.load();
        m_fwVerPollSkipConnectCycles = 0;
        m_fwWindowTimer.restart();
        moveUpdateState(state, m_bootloaderMode ? FwInBootloader : m_fwSaveRestoreGlobals ? FwBackupGlobals : FwEnterBootloader);
        break;
    case FwBackupGlobals:
        deviceDebug() << logPrefix() << "Begin globals backup - send request and start timer";
        emit signalRequestGlobals();
        emit signalFwProgress(10);
        console(QStringLiteral("\n\nBacking up %1 global settings...").arg(deviceName()));
        m_fwWindowTimer.restart();
        moveUpdateState(state, FwWaitGlobals);
        break;
    case FwWaitGlobals:
        deviceDebug() << logPrefix() << "Globals request sent, waiting for a response... " << elapsed;
        if (secondsLeft == 25) {
            deviceDebug() << logPrefix() << "Sending Globals request (again)";
            emit signalRequestGlobals();
        }
        if (secondsLeft <= 14) {
            deviceDebug() << logPrefix() << "No response to globals request, skipping";
            console(QStringLiteral("\n\nNo response to globals backup request, resetting to default settings and proceeding with firmware update.\n"));
            moveUpdateState(state, FwEnterBootloader);
        }
        break;
    case FwGlobalsSaved:
        deviceDebug() << logPrefix() << "Globals received";
        m_pollingStatus = false;
        console(QStringLiteral("\n\nGlobals Saved.\n"));
        emit signalFwProgress(20);
        m_fwWindowTimer.restart();
        moveUpdateState(state, FwEnterBootloader);
        break;
    case FwEnterBootloader:
        deviceDebug() << logPrefix() << "Sending bootloader image/command...";
        enterBootloader();
        emit signalFwProgress(30);
        m_fwWindowTimer.restart();
        moveUpdateState(state, FwWaitBootloader);
        break;
    case FwWaitBootloader:
        deviceDebug() << logPrefix() << "Bootloader image/command sent, waiting... " << elapsed;
        if (secondsLeft == 22 || secondsLeft == 12 || secondsLeft == 5) {
            deviceDebug() << logPrefix() << "Sending SysEx ID version request (again)";
            sendIdentityRequest();
        }
        if (m_fwWindowTimer.elapsed() > DeviceConstants::updateWindowMs)
            moveUpdateState(state, FwFailed);
        break;
    case FwInBootloader:
        deviceDebug() << logPrefix() << "Device in bootloader mode";
        if (m_bootloaderInstallStep == 1) {
            deviceDebug() << logPrefix() << "Bootloader Install Successful, please disconnect your device!";
            console(QStringLiteral("\nBootloader installed successfully, please disconnect your device now!"));
        } else if (m_bootloaderInstallStep == 2) {
            m_bootloaderInstallStep = 3;
            console(QStringLiteral("\nThe application will now re-launch. Wait to reconnect your device until after the application has loaded."));
            emit signalFirmwareUpdateComplete(true);
            m_connected = false;
            m_fwVerPollSkipConnectCycles = 0;
            moveUpdateState(state, FwIdle);
        } else {
            console(QStringLiteral("\nDevice bootloader detected.\n"));
            emit signalFwProgress(40);
            m_fwVerPollSkipConnectCycles = 0;
            moveUpdateState(state, FwSendFirmware);
        }
        break;
    case FwSendFirmware:
        deviceDebug() << logPrefix() << "Sending Firmware...";
        return sendFirmware(state);
    case FwWaitReboot:
        deviceDebug() << logPrefix() << "Firmware Image sent, waiting for device to reboot... " << elapsed;
        if (secondsLeft == 22 || secondsLeft == 12 || secondsLeft == 5)
            sendIdentityRequest();
        if (m_fwWindowTimer.elapsed() > DeviceConstants::updateWindowMs)
            moveUpdateState(state, FwFailed);
        break;
    case FwRestoreGlobals:
        emit signalRestoreGlobals();
        emit signalFwProgress(90);
        console(QStringLiteral("\nRestoring Globals...\n"));
        m_fwWindowTimer.restart();
        moveUpdateState(state, FwComplete);
        break;
    case FwComplete:
        deviceDebug() << logPrefix() << "Firmware Update Successful! " << elapsed;
        emit signalFirmwareUpdateComplete(true);
        console(QStringLiteral("\nFirmware update complete.\n"));
        console(QStringLiteral("\nThe application will re-launch, please disconnect your device now and wait to reconnect until after the application has loaded. "));
        m_connected = true;
        m_fwVerPollSkipConnectCycles = 0;
        moveUpdateState(state, FwIdle);
        break;
    case FwFailed:
        deviceDebug() << logPrefix() << "slotFirmwareUpdateReset called";
        m_pollingStatus = false;
        m_connected = false;
        emit signalFirmwareUpdateComplete(false);
        m_fwVerPollSkipConnectCycles = 0;
        moveUpdateState(state, FwIdle);
        break;
    default:
        break;
    }
    return true;
}

// Takes the device into its bootloader: by command, or on firmware without a bootloader by
// first installing one.
void MidiDeviceManager::enterBootloader()
{
    const QString commandSent = QStringLiteral("\nSending Enter bootloader Command, device will reboot.\n");
    const int pid = m_pid;
    if (pid == 10 || pid == 11 || pid == 13 || pid == 20 || pid == 22) {
        const QByteArray firmware = firmwareVersion();
        if (!firmware.isEmpty() && uchar(firmware.at(0)) >= 1) {
            m_bootloaderInstallStep = 0;
            console(commandSent);
            const bool dovrel = pid == 20 || pid == 22;
            slotSendSysExBA(dovrel ? bytesOf(ControllerProtocol::enterBootloaderDovrel) : bytesOf(ControllerProtocol::enterBootloaderTrevalon));
        } else {
            m_bootloaderInstallStep = 1;
            console(QStringLiteral("\n\n*** Installing bootloader *** - device will reboot several times!\n"));
            m_fwVerPollSkipConnectCycles = 1;
            m_clock->sleepMs(DeviceConstants::bootloaderPauseMs);
            slotSendSysExBA(m_bootloaderImage);
        }
    } else if (pid == 25 || pid == 30) {
        slotSendSysExBA(pid == 25 ? bytesOf(ControllerProtocol::enterBootloaderLumetra) : bytesOf(ControllerProtocol::enterBootloaderPandiro));
        m_bootloaderInstallStep = 0;
        console(commandSent);
    } else {
        deviceDebug() << logPrefix() << "Bootloader command not configured for this device";
        m_bootloaderInstallStep = 0;
        console(commandSent);
    }
}

// Queues the firmware image. Returns false when the step ends the tick.
bool MidiDeviceManager::sendFirmware(int state)
{
    if (!m_outputOpen) {
        console(QStringLiteral("\n%1 MIDI driver not connected or unavailable.\nWindows cannot share standard USB MIDI drivers, try\nclosing all programs, re-starting the %1 editor,\nand then reconnecting your %1.\n").arg(deviceName()));
        moveUpdateState(state, FwFailed);
        m_fwWindowTimer.restart();
        return false;
    }
    console(QStringLiteral("\nUpdating Firmware...\n"));
    emit signalFwProgress(50);
    if (m_firmwareImage.isEmpty()) {
        deviceDebug() << logPrefix() << "Firmware file not defined!";
        console(QStringLiteral("\nERROR! Firmware file not found!\n"));
        moveUpdateState(state, FwFailed);
        m_fwWindowTimer.restart();
        return false;
    }
    deviceDebug() << logPrefix() << "sending firmware sysex";
    slotSendSysExBA(m_firmwareImage);
    moveUpdateState(state, FwWaitReboot);
    m_fwWindowTimer.restart();
    return true;
}

void MidiDeviceManager::slotStartPolling(QString Caller)
{
    deviceDebug() << logPrefix() << "slotStartPolling called - caller:" << Caller << " pollingStatus:"
                  << m_pollingStatus.load();
    connect(m_pollTimer, &QTimer::timeout, this, &MidiDeviceManager::slotPollVersion, Qt::UniqueConnection);
    m_pollTimer->setInterval(DeviceConstants::pollIntervalMs);
}

void MidiDeviceManager::slotStopPolling(QString caller)
{
    deviceDebug() << logPrefix() << "slotStopPolling called - caller:" << caller;
    disconnect(m_pollTimer, &QTimer::timeout, this, &MidiDeviceManager::slotPollVersion);
}

bool MidiDeviceManager::slotOpenFirmwareFile(QString filePath)
{
    deviceDebug() << logPrefix() << "slotOpenFirmwareFile called, file: " << filePath;
    return readImageFile(filePath, &m_firmwareImage);
}

bool MidiDeviceManager::slotOpenBootloaderFile(QString filePath)
{
    deviceDebug() << logPrefix() << "slotOpenBootloaderFile called, file: " << filePath;
    return readImageFile(filePath, &m_bootloaderImage);
}

void MidiDeviceManager::slotRequestFirmwareUpdate()
{
    m_firmwareUpdateState = FwBegin;
}

void MidiDeviceManager::slotFirmwareUpdateReset()
{
    deviceDebug() << logPrefix() << "slotFirmwareUpdateReset called";
    m_pollingStatus = false;
}

// The controller side of MidiDeviceManager: recognition from SysEx replies, version polling
// and the firmware update procedure.
#include "device/mididevicemanager.h"

#include "device/deviceconstants.h"
#include "device/devicelog.h"

#include <QFile>
#include <QMutexLocker>

void MidiDeviceManager::slotProcessSysEx(QByteArray sysExMessageByteArray, std::vector<uchar> *message)
{
    deviceDebug() << logPrefix() << "slotProcessSysEx called - PID: " << m_pid.load() << " deviceName: "
                  << deviceName() << " length: " << sysExMessageByteArray.size();
    deviceDebug() << logPrefix() << "passing SysEx to applicaiton";
    emit signalRxSysExBA(sysExMessageByteArray);
    emit signalRxSysEx(message);
}

void MidiDeviceManager::slotTestFeedbackLoop()
{
}

void MidiDeviceManager::slotSetExpectedFW(QByteArray fwVer)
{
    QMutexLocker lock(&m_stateMutex);
    m_expectedFirmwareVersion = fwVer;
}

void MidiDeviceManager::slotPollVersion()
{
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
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_firmwareImage = file.readAll();
    return true;
}

bool MidiDeviceManager::slotOpenBootloaderFile(QString filePath)
{
    deviceDebug() << logPrefix() << "slotOpenBootloaderFile called, file: " << filePath;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_bootloaderImage = file.readAll();
    return true;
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

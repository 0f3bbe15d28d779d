// The controller side of MidiDeviceManager: recognition from SysEx replies, version polling
// and the firmware update procedure.
#include "device/mididevicemanager.h"

#include "device/controllerports.h"
#include "device/controllerprotocol.h"
#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"

#include <QFile>
#include <QMetaObject>
#include <QSettings>

namespace {

// The protocol's byte tables live as long as the program: they are wrapped, not copied, so
// recognising a reply allocates nothing for the patterns it is compared with.
QByteArray bytesOf(const unsigned char *data, int size)
{
    // fromRawData stores only the pointer and the size, so the array must outlive the returned
    // QByteArray and its shared copies. A local buffer passed here would leave a dangling view.
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), size);
}

// N is deduced from the array type, so the length cannot drift from the table. Every byte of the
// array belongs to the view.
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

// Joins the bytes as unsigned decimal numbers: the bytes 1, 2 and 10 give "1.2.10". Without the
// uchar cast a byte of 200 could print as -56. An empty version gives an empty text.
QString versionText(const QByteArray &version)
{
    QStringList parts;
    for (char byte : version)
        parts << QString::number(uchar(byte));
    return parts.join(QLatin1Char('.'));
}

// Byte i of a message as a number; bytes past the end of a short reply read as 0.
int byteAt(const QByteArray &message, int i)
{
    return i < message.size() ? int(uchar(message.at(i))) : 0;
}

// Each number keeps only its low eight bits. The result has three bytes even when all are zero,
// which matters because versions are compared as whole byte arrays, length included.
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
    // A view of bytes 2 to 5 of the request. sysExKind expects the same four bytes at the same
    // offset in the reply.
    return bytesOf(ControllerProtocol::legacyControllerRequest.data() + 2, 4);
}

QByteArray dovrelReplyMark()
{
    // Five bytes from byte 1 of the request, one byte earlier and one longer than the old
    // firmware's mark.
    return bytesOf(ControllerProtocol::legacyDovrelRequest.data() + 1, 5);
}

// The whole file into `image`; false, with `image` left as it was, when it cannot be opened.
bool readImageFile(const QString &path, QByteArray *image)
{
    // The QFile closes itself when it leaves scope, on both returns.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *image = file.readAll();
    // True means that the file was opened. An empty file therefore also gives true, with an empty
    // image, which updateSendFirmware turns down later.
    return true;
}

// A waiting state asks for the identity once more at these seconds left.
bool identityRequestAgain(int secondsLeft)
{
    // secondsLeft is a whole number of seconds, so each tick that falls within a listed second
    // matches. How many requests go out in that second depends on the poll interval.
    for (int at : DeviceConstants::identityRequestAgainAt)
        if (secondsLeft == at)
            return true;
    return false;
}

} // namespace

// Sorts a message by the fixed bytes near its start, and the first match wins. It only reads the
// message; the take functions extract the versions.
MidiDeviceManager::SysExKind MidiDeviceManager::sysExKind(const QByteArray &message)
{
    // indexOf returns the first occurrence, or -1 when there is none, so the mark must sit at byte
    // 2 and nowhere earlier. A message too short to hold it simply fails the test.
    if (message.indexOf(oldFirmwareReplyMark()) == 2)
        return SysExKind::OldFirmwareReply;
    if (message.indexOf(dovrelReplyMark()) == 1)
        return SysExKind::DovrelReply;
    if (message.startsWith(bytesOf(ControllerProtocol::identityReplyHeader)))
        return SysExKind::IdentityReply;
    return SysExKind::Other;
}

// Entry point for received SysEx. A version reply is unpacked into the member fields by one of the
// take functions, then versionReplyTail acts on those fields. Other messages are passed on and
// leave the version and update state alone.
void MidiDeviceManager::slotProcessSysEx(QByteArray sysExMessageByteArray, std::vector<uchar> *message)
{
    const QByteArray &m = sysExMessageByteArray;
    deviceDebug() << logPrefix() << "slotProcessSysEx called - PID: " << m_pid << " deviceName: " << deviceName()
                  << " length: " << m.size();

    // The lambda holds its own copy of the message because it runs after this call has returned.
    // The probe is not consumed here: it still goes through the switch below.
    if (m.startsWith(bytesOf(ControllerProtocol::feedbackProbe))) {
        // The reaction closes the ports and waits for the user in a box: it runs from the event
        // loop once this message has been handled.
        QMetaObject::invokeMethod(this, [this, m] { feedbackLoopReaction(m); }, Qt::QueuedConnection);
    }

    switch (sysExKind(m)) {
    case SysExKind::OldFirmwareReply:
        takeOldFirmwareReply(m);
        break;
    case SysExKind::DovrelReply:
        takeDovrelReply(m);
        break;
    case SysExKind::IdentityReply:
        takeIdentityReply(m);
        break;
    case SysExKind::Other:
        deviceDebug() << logPrefix() << "passing SysEx to applicaiton";
        // The byte array form is emitted for each unrecognised message, the vector form only when
        // the caller supplied a vector. The return that follows keeps such traffic away from
        // versionReplyTail.
        emit signalRxSysExBA(sysExMessageByteArray);
        if (message)
            emit signalRxSysEx(message);
        return;
    }
    versionReplyTail();
}

void MidiDeviceManager::takeOldFirmwareReply(const QByteArray &reply)
{
    // The answer has arrived, so slotPollVersion stops sending version requests until polling is
    // switched on again.
    m_pollingStatus = false;
    // slotPollVersion picks its request by this name, so later polls of this device use the legacy
    // request.
    setDeviceName(QLatin1String(ControllerPorts::oldFirmware));
    deviceDebug() << logPrefix() << "Trevalon old fw (no bootloader) reply:" << reply.toHex(' ');
    // One byte carries the version as two decimal digits: 23 becomes 0.2.3. A reply too short to
    // contain the byte gives 0.0.0.
    const int n = byteAt(reply, ControllerProtocol::legacyReplyVersionByte);
    // The leading 0 has a consequence: for the Trevalon and Dovrel product ids, enterBootloader
    // installs a bootloader image when the first version byte is below 1.
    m_firmwareVersion = threeBytes(0, n / 10, n % 10);
    m_bootloaderVersion = threeBytes(0, 0, 0);
    deviceDebug() << logPrefix() << QStringLiteral("Trevalon fw ver: %1.%2.%3").arg(0).arg(n / 10).arg(n % 10);
    deviceDebug() << logPrefix() << QStringLiteral("Trevalon bl ver: %1.%2.%3").arg(0).arg(0).arg(0);
}

void MidiDeviceManager::takeDovrelReply(const QByteArray &reply)
{
    m_bootloaderMode = false;
    m_pollingStatus = false;
    // Same decimal split as for the old firmware: a byte of 14 becomes 0.1.4.
    const int n = byteAt(reply, ControllerProtocol::legacyReplyVersionByte);
    m_bootloaderVersion = threeBytes(0, 0, 0);
    m_firmwareVersion = threeBytes(0, n / 10, n % 10);
    deviceDebug() << logPrefix() << QStringLiteral("Dovrel fw ver: %1.%2.%3").arg(0).arg(n / 10).arg(n % 10);
}

// Reads versions, mode and product id from an identity reply. Pandiro packs its versions
// differently and is told apart by the current device name, so that name must be right before the
// reply arrives.
void MidiDeviceManager::takeIdentityReply(const QByteArray &reply)
{
    namespace P = ControllerProtocol;
    const auto at = [&reply](int i) { return byteAt(reply, i); };
    m_pollingStatus = false;
    // Only the value 1 means bootloader. A short reply reads as 0 here and so counts as running
    // firmware.
    const bool bootloaderFlag = at(P::identityReplyBootloaderByte) == 1;
    if (deviceName() == QLatin1String("Pandiro")) {
        m_bootloaderMode = bootloaderFlag;
        // Pandiro reports a bootloader version of two bytes, major and minor, where the other
        // devices have three.
        QByteArray bootloader(2, '\0');
        bootloader[0] = char(at(P::pandiroReplyBootloaderMajor));
        bootloader[1] = char(at(P::pandiroReplyBootloaderMinor));
        const int majorMinor = at(P::pandiroReplyFirmwareMajorMinor);
        m_bootloaderVersion = bootloader;
        // Major and minor share one byte, four bits each: 0x25 gives major 2 and minor 5. The
        // patch number has its own byte, so the result still has the three bytes that the
        // comparison with the expected version needs.
        m_firmwareVersion = threeBytes(majorMinor >> 4, majorMinor & 0x0F, at(P::pandiroReplyFirmwarePatch));
        deviceDebug() << logPrefix() << "Pandiro fw reply- BL: " << versionText(m_bootloaderVersion) << " FW: "
                      << versionText(m_firmwareVersion) << " fullMsg: " << reply.toHex(' ');
        // Pandiro leaves before the product id is read, so m_pidMidi stays unchanged and
        // slotUpdatePID is not called.
        return;
    }
    const int blAt = P::identityReplyBootloaderVersion;
    const int fwAt = P::identityReplyFirmwareVersion;
    m_bootloaderVersion = threeBytes(at(blAt), at(blAt + 1), at(blAt + 2));
    m_firmwareVersion = threeBytes(at(fwAt), at(fwAt + 1), at(fwAt + 2));
    // Stored in both modes, but handed to slotUpdatePID only when the device is running its
    // firmware.
    m_pidMidi = at(P::identityReplyPidByte);
    if (bootloaderFlag) {
        m_bootloaderMode = true;
        const QString name = deviceName();
        // Several replies may come while the device stays in its bootloader. The check keeps the
        // suffix from being added twice.
        if (!name.contains(QLatin1String("Bootloader")))
            setDeviceName(name + QStringLiteral(" Bootloader"));
    } else {
        m_bootloaderMode = false;
        slotUpdatePID(m_pidMidi);
    }
    deviceDebug() << logPrefix() << "ID Reply - PID_MIDI: " << m_pidMidi << " BL: " << versionText(m_bootloaderVersion)
                  << " FW: " << versionText(m_firmwareVersion) << " bootloaderMode: " << m_bootloaderMode;
}

// What every version reply leads to: bootloader report, firmware check, or the next step of a
// running update. The state is set before any signal goes out: receivers run at once on this
// thread and find the manager as it is after the reply.
void MidiDeviceManager::versionReplyTail()
{
    // Read again for each version reply, so a changed setting counts from the next reply on. A
    // missing key means that the checks are made.
    m_ignoreFwChecks = m_settings->value(QString::fromLatin1(DeviceConstants::ignoreFirmwareChecksKey), false).toBool();
    // Bootloader mode is settled before the version comparison, so a device in its bootloader is
    // never reported as a firmware mismatch from here.
    if (m_bootloaderMode) {
        if (m_firmwareUpdateState != FwIdle)
            m_firmwareUpdateState = FwInBootloader; // the device entered its bootloader during an update
        else
            emit signalBootloaderMode(false);
        return;
    }
    // The comparison is byte for byte, so 1.2.3 matches only the bytes 1, 2, 3. A mismatch returns
    // with the update state untouched: a device that comes back with another version does not
    // finish an update here, and FwWaitReboot runs on towards its time-out.
    if (m_firmwareVersion != m_expectedFirmwareVersion && !m_ignoreFwChecks) {
        deviceDebug() << logPrefix() << "emit fw mismatch - fwv: " << versionText(m_firmwareVersion) << " cfwv: "
                      << versionText(m_expectedFirmwareVersion);
        emit signalFirmwareDetected(this, false);
        return;
    }
    deviceDebug() << logPrefix() << "emit fw match - fwv: " << versionText(m_firmwareVersion) << " cfwv: "
                  << versionText(m_expectedFirmwareVersion);
    // Only an idle manager reports a new connection. During an update a matching reply moves the
    // state only from FwWaitReboot on, which relies on the order of the enumerators; in earlier
    // states it changes nothing.
    if (m_firmwareUpdateState == FwIdle) {
        m_connected = true;
        emit signalFirmwareDetected(this, true);
        emit signalConnected(true);
    } else if (m_firmwareUpdateState >= FwWaitReboot) {
        // The rebooted device answers with the firmware it was given.
        m_firmwareUpdateState = m_fwSaveRestoreGlobals ? FwRestoreGlobals : FwComplete;
    }
}

void MidiDeviceManager::feedbackLoopReaction(const QByteArray &message)
{
    deviceDebug() << logPrefix() << "*** FEEDBACK LOOP DETECTED, MIDI PORTS CLOSED *** - " << message.toHex(' ');
    // Receivers of raw MIDI are cut off first, so nothing more reaches them through this signal
    // while the ports are being closed.
    disconnect(this, &MidiDeviceManager::signalRxMidi_raw, nullptr, nullptr);
    slotCloseMidiIn(true);
    slotCloseMidiOut(true);
    if (m_ports)
        m_ports->slotRefreshPortMaps();
    emit signalFeedbackLoopDetected(this);
    // The box comes last because it waits for the user. By then both ports are closed and the loop
    // is broken.
    slotErrorPopup(QStringLiteral("MIDI FEEDBACK LOOP DETECTED\nPorts Closed"));
}

void MidiDeviceManager::slotTestFeedbackLoop()
{
    // If output is wired back to input, slotProcessSysEx receives these bytes again and queues
    // feedbackLoopReaction.
    slotSendSysExBA(bytesOf(ControllerProtocol::feedbackProbe));
}

void MidiDeviceManager::slotSetExpectedFW(QByteArray fwVer)
{
    // versionReplyTail compares this with the reported version as raw bytes, so it must hold three
    // bytes, not text such as "1.2.3".
    m_expectedFirmwareVersion = fwVer;
}

void MidiDeviceManager::console(const QString &text)
{
    emit signalFwConsoleMessage(text);
}

void MidiDeviceManager::sendIdentityRequest()
{
    slotSendSysExBA(bytesOf(ControllerProtocol::identityRequest));
}

void MidiDeviceManager::dropEndlessSysEx()
{
    // The figure is read while the library's thread adds to it and may be torn: the port
    // starts over only when two polls in a row find it beyond the bound. The program's own
    // virtual input ("Trevalon Share") is written to by other programs as a device's port is.
    const bool beyond =
        m_inputOpen && m_midiIn && m_midiIn->sysExBytesHeld() >= DeviceConstants::maxHeldSysExBytes;
    // The first poll beyond the bound only sets m_heldSysExBeyond. A second one in a row makes
    // again true and clears the flag, so after a restart two more such polls are needed. One poll
    // under the bound in between starts the count afresh.
    const bool again = beyond && m_heldSysExBeyond;
    m_heldSysExBeyond = beyond && !again;
    if (!again)
        return;
    qCWarning(lcDevice).noquote().nospace()
        << logPrefix()
        << "a SysEx message without end grows in the MIDI library: the port is opened again";
    // The assembler is told before the port restarts, so the request is in place ahead of any
    // bytes from the reopened port.
    m_inputAssembler.requestRestart();
    QString error;
    if (m_midiIn->restart(&error))
        return;
    deviceDebug() << logPrefix() << "OPEN MIDI IN ERR:" << error;
    // Reached only when the port could not be opened again.
    dropInputPort();
}

void MidiDeviceManager::dropPortsGivenUp()
{
    // An open the MIDI system took on and could not complete later (a JACK server that answered
    // too slowly for the window to wait, and then refused) leaves that port closed underneath: it
    // is closed here with a report, and the port list, asked to look again, reports it anew.
    if (m_virtualPorts)
        return;
    // Remembers whether either port was closed, so that losing both leads to a single refresh of
    // the port list.
    bool dropped = false;
    // m_inputOpen is the manager's own record and isPortOpen the port's answer. Only a
    // disagreement between them means that the port was lost; a port closed on purpose is skipped.
    if (m_inputOpen && m_midiIn && !m_midiIn->isPortOpen()) {
        deviceDebug() << logPrefix() << "the MIDI system closed the input port " << m_inputPortName;
        slotCloseMidiIn(true);
        dropped = true;
    }
    if (m_outputOpen && m_midiOut && !m_midiOut->isPortOpen()) {
        deviceDebug() << logPrefix() << "the MIDI system closed the output port " << m_outputPortName;
        slotCloseMidiOut(true);
        dropped = true;
    }
    if (dropped && m_ports)
        m_ports->slotRefreshPortMaps();
}

// The timer tick. It first runs one step of the firmware update, then, if the device has not
// answered yet and both ports are open, may send a version request. The update step runs even
// without usable ports, since the device drops off while it reboots.
void MidiDeviceManager::slotPollVersion()
{
    const bool portsUsable = m_inputPort != -1 && m_outputPort != -1 && m_inputOpen && m_outputOpen;
    // Division cuts off the fraction: with 4500 ms left this is 4, and in the last second it is 0.
    // It is taken before the restart below, so it describes the window as this tick found it.
    const int secondsLeft = int((DeviceConstants::updateWindowMs - m_fwWindowTimer.elapsed()) / 1000);
    // While output is still waiting to go out the window starts over, so sending a long image does
    // not use up the time allowed for the device's reaction.
    if (pendingOutputBytes() > 0)
        m_fwWindowTimer.restart();
    // One copy serves both the countdown and the dispatch. A step that changes the state takes
    // effect on the next tick, so a tick runs at most one step.
    const int state = m_firmwareUpdateState;
    if (state > FwBegin && m_fwWindowTimer.elapsed() > DeviceConstants::countdownAfterMs
        && m_bootloaderInstallStep != InstallRelaunchAnnounced && secondsLeft > 0)
        console(QStringLiteral("\nTimeout in %1...").arg(secondsLeft));

    if (!runUpdateState(state, secondsLeft))
        return;

    if (!m_pollingStatus || !portsUsable)
        return;
    recheckPorts();
    // The first request goes out at once because m_requestSent is still false. Later ones wait
    // until the throttle time has passed.
    if (m_requestSent && m_versionRequestTimer.elapsed() <= DeviceConstants::versionRequestThrottleMs)
        return;
    // A skipped cycle is treated as a request that was sent. With a count of 1, this tick sends
    // nothing and restarts the timer, and the real request follows only after the throttle time.
    if (m_fwVerPollSkipConnectCycles > 0) {
        deviceDebug() << logPrefix() << "Blocking firmware version request - fwVerPollSkipConnectCycles: "
                      << m_fwVerPollSkipConnectCycles;
        --m_fwVerPollSkipConnectCycles;
        m_requestSent = true;
        m_versionRequestTimer.restart();
        return;
    }
    QByteArray request;
    // The device name decides first, then the output port name. What matches neither gets the
    // general identity request.
    if (deviceName() == QLatin1String(ControllerPorts::oldFirmware)) {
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
    // One row per direction lets the same loop serve input and output. stored points at the member
    // itself, so writing through it updates the manager.
    struct Direction
    {
        const char *name;
        const char *update;
        int *stored;
        int listed;
        bool (MidiDeviceManager::*open)();
        bool (MidiDeviceManager::*close)(bool);
    };
    // Both listed indexes are looked up here, before either port is reopened. qOverload selects
    // the close function that takes a bool, since a plain member pointer would be ambiguous
    // between overloads.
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
        // The open functions take no index, so the new one is stored before the call. If opening
        // fails, the port is closed and the port list is asked to look again.
        if (!(this->*d.open)()) {
            (this->*d.close)(true);
            m_ports->slotRefreshPortMaps();
            deviceDebug() << logPrefix() << "ERROR: couldn't update " << d.name << " port";
        }
    }
}

// One step of the firmware update: the function of the state the tick found. Returns false
// when the step ends the tick.
bool MidiDeviceManager::runUpdateState(int state, int secondsLeft)
{
    // Some steps advance by themselves. FwWaitBootloader and FwWaitReboot normally end through a
    // reply handled in versionReplyTail, and FwWaitReboot also through controllerInputAppeared;
    // otherwise they run into their time-out.
    switch (state) {
    case FwBegin:
        updateBegin();
        break;
    case FwBackupGlobals:
        updateBackupGlobals();
        break;
    case FwWaitGlobals:
        updateWaitGlobals(secondsLeft);
        break;
    case FwGlobalsSaved:
        updateGlobalsSaved();
        break;
    case FwEnterBootloader:
        updateEnterBootloader();
        break;
    case FwWaitBootloader:
        updateWaitBootloader(secondsLeft);
        break;
    case FwInBootloader:
        updateInBootloader();
        break;
    // The only step that can end the tick, which it does when nothing could be sent.
    case FwSendFirmware:
        return updateSendFirmware();
    case FwWaitReboot:
        updateWaitReboot(secondsLeft);
        break;
    case FwRestoreGlobals:
        updateRestoreGlobals();
        break;
    case FwComplete:
        updateComplete();
        break;
    case FwFailed:
        updateFailed();
        break;
    default: // FwIdle
        break;
    }
    return true;
}

void MidiDeviceManager::updateBegin()
{
    // A step left over from an earlier run would send updateInBootloader down the installation
    // path, so it is cleared first.
    m_bootloaderInstallStep = InstallNone;
    if (!m_firmwareCarried) {
        // Nothing is sent: the controller stays as it is, connected or not.
        deviceDebug() << logPrefix()
                      << "Firmware update refused: this build carries no controller firmware";
        console(QStringLiteral(
            "\nERROR! This build of the editor carries no controller firmware: it cannot "
            "update the controller.\n"));
        // The state returns to idle before the signal, so a receiver that asks for a new update is
        // not overruled.
        m_firmwareUpdateState = FwIdle;
        emit signalFirmwareUpdateComplete(false);
        return;
    }
    deviceDebug() << logPrefix() << "Begin Firmware Update Process - fwSaveRestoreGlobals: " << m_fwSaveRestoreGlobals;
    m_fwVerPollSkipConnectCycles = 0;
    m_fwWindowTimer.restart();
    // A device already in its bootloader goes straight to FwInBootloader, with no backup.
    // Otherwise the globals are saved first if requested, and if not, the bootloader is entered at
    // once.
    m_firmwareUpdateState = m_bootloaderMode ? FwInBootloader : m_fwSaveRestoreGlobals ? FwBackupGlobals : FwEnterBootloader;
}

void MidiDeviceManager::updateBackupGlobals()
{
    deviceDebug() << logPrefix() << "Begin globals backup - send request and start timer";
    emit signalRequestGlobals();
    emit signalFwProgress(10);
    console(QStringLiteral("\n\nBacking up %1 global settings...").arg(deviceName()));
    // Restarted after the request, so the countdown measures the wait for the answer.
    m_fwWindowTimer.restart();
    m_firmwareUpdateState = FwWaitGlobals;
}

void MidiDeviceManager::updateWaitGlobals(int secondsLeft)
{
    deviceDebug() << logPrefix() << "Globals request sent, waiting for a response... " << m_fwWindowTimer.elapsed();
    if (secondsLeft == DeviceConstants::globalsRequestAgainAt) {
        deviceDebug() << logPrefix() << "Sending Globals request (again)";
        emit signalRequestGlobals();
    }
    // A missing backup does not fail the update: it goes on without one. This step itself never
    // moves to FwGlobalsSaved.
    if (secondsLeft <= DeviceConstants::globalsGiveUpAt) {
        deviceDebug() << logPrefix() << "No response to globals request, skipping";
        console(QStringLiteral("\n\nNo response to globals backup request, resetting to default settings and proceeding with firmware update.\n"));
        m_firmwareUpdateState = FwEnterBootloader;
    }
}

void MidiDeviceManager::updateGlobalsSaved()
{
    deviceDebug() << logPrefix() << "Globals received";
    m_pollingStatus = false;
    console(QStringLiteral("\n\nGlobals Saved.\n"));
    emit signalFwProgress(20);
    m_fwWindowTimer.restart();
    m_firmwareUpdateState = FwEnterBootloader;
}

void MidiDeviceManager::updateEnterBootloader()
{
    deviceDebug() << logPrefix() << "Sending bootloader image/command...";
    enterBootloader();
    emit signalFwProgress(30);
    // enterBootloader may pause before it sends an image. Restarting the window afterwards keeps
    // that pause out of the waiting time.
    m_fwWindowTimer.restart();
    m_firmwareUpdateState = FwWaitBootloader;
}

void MidiDeviceManager::updateWaitBootloader(int secondsLeft)
{
    deviceDebug() << logPrefix() << "Bootloader image/command sent, waiting... " << m_fwWindowTimer.elapsed();
    if (identityRequestAgain(secondsLeft)) {
        deviceDebug() << logPrefix() << "Sending SysEx ID version request (again)";
        sendIdentityRequest();
    }
    // A reply from the bootloader moves the state to FwInBootloader in versionReplyTail. Without
    // one, the step fails once the whole window has passed.
    if (m_fwWindowTimer.elapsed() > DeviceConstants::updateWindowMs)
        m_firmwareUpdateState = FwFailed;
}

// Waits here, without a time-out, while a freshly installed bootloader waits to be unplugged.
void MidiDeviceManager::updateInBootloader()
{
    deviceDebug() << logPrefix() << "Device in bootloader mode";
    // The install step separates two cases: a bootloader that was just installed, where the run
    // ends with a re-launch and no firmware is sent, and one that was entered by command, where
    // the firmware follows.
    switch (m_bootloaderInstallStep) {
    case InstallImageSent:
        deviceDebug() << logPrefix() << "Bootloader Install Successful, please disconnect your device!";
        console(QStringLiteral("\nBootloader installed successfully, please disconnect your device now!"));
        // The state stays FwInBootloader, so the following ticks come back here until the step
        // becomes InstallDeviceLeft.
        return;
    case InstallDeviceLeft:
        // This value also silences the countdown in slotPollVersion.
        m_bootloaderInstallStep = InstallRelaunchAnnounced;
        console(QStringLiteral("\nThe application will now re-launch. Wait to reconnect your device until after the application has loaded."));
        emit signalFirmwareUpdateComplete(true);
        m_connected = false;
        m_fwVerPollSkipConnectCycles = 0;
        m_firmwareUpdateState = FwIdle;
        return;
    default:
        console(QStringLiteral("\nDevice bootloader detected.\n"));
        emit signalFwProgress(40);
        m_fwVerPollSkipConnectCycles = 0;
        m_firmwareUpdateState = FwSendFirmware;
        return;
    }
}

// Queues the firmware image. Returns false when the step ends the tick.
bool MidiDeviceManager::updateSendFirmware()
{
    deviceDebug() << logPrefix() << "Sending Firmware...";
    // Checked before anything is queued. The failure is only recorded here; updateFailed reports
    // it on the next tick.
    if (!m_outputOpen) {
        console(QStringLiteral("\n%1 MIDI driver not connected or unavailable.\nWindows cannot share standard USB MIDI drivers, try\nclosing all programs, re-starting the %1 editor,\nand then reconnecting your %1.\n").arg(deviceName()));
        m_firmwareUpdateState = FwFailed;
        m_fwWindowTimer.restart();
        return false;
    }
    console(QStringLiteral("\nUpdating Firmware...\n"));
    emit signalFwProgress(50);
    // Empty when no image was loaded or the loaded file had no content.
    if (m_firmwareImage.isEmpty()) {
        deviceDebug() << logPrefix() << "Firmware file not defined!";
        console(QStringLiteral("\nERROR! Firmware file not found!\n"));
        m_firmwareUpdateState = FwFailed;
        m_fwWindowTimer.restart();
        return false;
    }
    deviceDebug() << logPrefix() << "sending firmware sysex";
    // The image goes out over some time. While bytes are pending, slotPollVersion keeps restarting
    // the window, so the wait for the reboot effectively counts from the end of the transfer.
    slotSendSysExBA(m_firmwareImage);
    m_firmwareUpdateState = FwWaitReboot;
    m_fwWindowTimer.restart();
    return true;
}

void MidiDeviceManager::updateWaitReboot(int secondsLeft)
{
    deviceDebug() << logPrefix() << "Firmware Image sent, waiting for device to reboot... " << m_fwWindowTimer.elapsed();
    if (identityRequestAgain(secondsLeft))
        sendIdentityRequest();
    // Reached only if neither a matching version reply nor the return of the control surface port
    // ended the wait.
    if (m_fwWindowTimer.elapsed() > DeviceConstants::updateWindowMs)
        m_firmwareUpdateState = FwFailed;
}

void MidiDeviceManager::updateRestoreGlobals()
{
    emit signalRestoreGlobals();
    emit signalFwProgress(90);
    console(QStringLiteral("\nRestoring Globals...\n"));
    m_fwWindowTimer.restart();
    // No answer to the restore is awaited: the next tick runs updateComplete.
    m_firmwareUpdateState = FwComplete;
}

void MidiDeviceManager::updateComplete()
{
    deviceDebug() << logPrefix() << "Firmware Update Successful! " << m_fwWindowTimer.elapsed();
    emit signalFirmwareUpdateComplete(true);
    console(QStringLiteral("\nFirmware update complete.\n"));
    console(QStringLiteral("\nThe application will re-launch, please disconnect your device now and wait to reconnect until after the application has loaded. "));
    m_connected = true;
    m_fwVerPollSkipConnectCycles = 0;
    m_firmwareUpdateState = FwIdle;
}

void MidiDeviceManager::updateFailed()
{
    deviceDebug() << logPrefix() << "slotFirmwareUpdateReset called";
    // Clears the polling and connection flags before the failure is signalled, so receivers
    // already see the device as disconnected. The state becomes idle only afterwards.
    m_pollingStatus = false;
    m_connected = false;
    emit signalFirmwareUpdateComplete(false);
    m_fwVerPollSkipConnectCycles = 0;
    m_firmwareUpdateState = FwIdle;
}

// Takes the device into its bootloader: by command, or on firmware without a bootloader by
// first installing one.
void MidiDeviceManager::enterBootloader()
{
    namespace P = ControllerProtocol;
    const QString commandSent = QStringLiteral("\nSending Enter bootloader Command, device will reboot.\n");
    const int pid = m_pid;
    const bool trevalon = pid == P::pidTrevalon1 || pid == P::pidTrevalon2 || pid == P::pidTrevalon3;
    const bool dovrel = pid == P::pidDovrel1 || pid == P::pidDovrel2;
    if (trevalon || dovrel) {
        // The first version byte tells whether a bootloader is present: 1.0.4 gets the command,
        // 0.2.3 gets the bootloader image. An unknown, empty version also takes the image path,
        // and the isEmpty test keeps at(0) from reading an empty array.
        if (!m_firmwareVersion.isEmpty() && uchar(m_firmwareVersion.at(0)) >= 1) {
            m_bootloaderInstallStep = InstallNone;
            console(commandSent);
            slotSendSysExBA(dovrel ? bytesOf(P::enterBootloaderDovrel) : bytesOf(P::enterBootloaderTrevalon));
        } else {
            // From here updateInBootloader waits for the device to be unplugged, and
            // awaitsBootloaderPort starts to answer true for other ports.
            m_bootloaderInstallStep = InstallImageSent;
            console(QStringLiteral("\n\n*** Installing bootloader *** - device will reboot several times!\n"));
            // Holds back one version request, or one opening of the old firmware's port, while the
            // device reboots.
            m_fwVerPollSkipConnectCycles = 1;
            m_clock->sleepMs(DeviceConstants::bootloaderPauseMs);
            slotSendSysExBA(m_bootloaderImage);
        }
    } else if (pid == P::pidLumetra || pid == P::pidPandiro) {
        slotSendSysExBA(pid == P::pidLumetra ? bytesOf(P::enterBootloaderLumetra) : bytesOf(P::enterBootloaderPandiro));
        m_bootloaderInstallStep = InstallNone;
        console(commandSent);
    } else {
        deviceDebug() << logPrefix() << "Bootloader command not configured for this device";
        m_bootloaderInstallStep = InstallNone;
        console(commandSent);
    }
}

void MidiDeviceManager::controllerOutputOpened(const QString &portName)
{
    // The old firmware is recognised by its port name alone, before any reply. Setting the device
    // name makes slotPollVersion choose the legacy request.
    if (portName == QLatin1String(ControllerPorts::oldFirmware)) {
        setDeviceName(portName);
        if (m_fwVerPollSkipConnectCycles > 0) {
            --m_fwVerPollSkipConnectCycles;
            deviceDebug() << "fwVerPollSkipConnectCycles = " << m_fwVerPollSkipConnectCycles;
        }
    } else {
        setDeviceName(QStringLiteral("Trevalon"));
        // Other ports need no waiting, so leftover skip cycles are dropped.
        m_fwVerPollSkipConnectCycles = 0;
    }
    m_pollingStatus = true;
}

void MidiDeviceManager::controllerInputAppeared(const QString &portName)
{
    // The control surface port coming back during FwWaitReboot is taken as the end of the reboot.
    // This goes directly to FwComplete, without a version reply and without passing
    // FwRestoreGlobals.
    if (m_firmwareUpdateState == FwWaitReboot
        && portName == QLatin1String(ControllerPorts::controlSurface))
        m_firmwareUpdateState = FwComplete;
}

void MidiDeviceManager::controllerOutputGone()
{
    slotCloseMidiOut(true);
    // Without an output there is nothing to send a version request to. controllerOutputOpened
    // switches polling on again.
    m_pollingStatus = false;
}

bool MidiDeviceManager::awaitsBootloaderPort(const QString &portName) const
{
    // True only between sending the bootloader image and the device leaving, and only for ports
    // other than the bootloader's own.
    return m_bootloaderInstallStep == InstallImageSent
           && portName != QLatin1String(ControllerPorts::bootloader);
}

void MidiDeviceManager::slotStartPolling(QString Caller)
{
    deviceDebug() << logPrefix() << "slotStartPolling called - caller:" << Caller << " pollingStatus:"
                  << m_pollingStatus;
    m_pollConnected = true;
    m_pollTimer->start(DeviceConstants::pollIntervalMs);
}

void MidiDeviceManager::slotStopPolling(QString caller)
{
    deviceDebug() << logPrefix() << "slotStopPolling called - caller:" << caller;
    // Only the flag changes here; the timer started by slotStartPolling is not touched.
    m_pollConnected = false;
}

bool MidiDeviceManager::slotOpenFirmwareFile(QString filePath)
{
    deviceDebug() << logPrefix() << "slotOpenFirmwareFile called, file: " << filePath;
    // A failed open keeps the image loaded before, so the return value must be checked to know
    // which image an update would send.
    return readImageFile(filePath, &m_firmwareImage);
}

bool MidiDeviceManager::slotOpenBootloaderFile(QString filePath)
{
    deviceDebug() << logPrefix() << "slotOpenBootloaderFile called, file: " << filePath;
    // This image is sent only by enterBootloader, for Trevalon and Dovrel devices whose version
    // does not start with 1 or more.
    return readImageFile(filePath, &m_bootloaderImage);
}

void MidiDeviceManager::slotRequestFirmwareUpdate()
{
    // Only marks the start: the work begins in updateBegin on the next tick, so polling must be
    // running. A request during an update starts it over from the beginning.
    m_firmwareUpdateState = FwBegin;
}

void MidiDeviceManager::slotFirmwareUpdateReset()
{
    deviceDebug() << logPrefix() << "slotFirmwareUpdateReset called";
    // Stops further version requests; m_firmwareUpdateState keeps its value.
    m_pollingStatus = false;
}

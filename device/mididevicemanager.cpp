/*
 * Opens, closes and replaces the MIDI input and output of one endpoint and keeps the flags and
 * names that tell the rest of the program what is open. An open by name settles the port's current
 * index, closes what was open in that direction, opens the port on a deferred client, and then
 * attaches the callback (input) or the drain timer (output). A close undoes this and makes a fresh
 * client for the next open. Both directions share m_connected and m_virtualPorts, so closing one
 * changes what is reported for the pair.
 */
#include "device/mididevicemanager.h"

#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"

#include <QMessageBox>
#include <QMetaType>
#include <QMutexLocker>
#include <QSettings>

#include <utility>

const QMap<int, QString> &MidiDeviceManager::pidNameTable()
{
    // Built once on first use and shared by every manager. Callers read it with value(), which
    // gives an empty name for a PID that is not listed, such as the default -1.
    static const QMap<int, QString> table = {
        {0, QStringLiteral("AUX")},
        {1, QStringLiteral("Quorvel")},
        {10, QStringLiteral("Trevalon1")},
        {11, QStringLiteral("Trevalon2")},
        {13, QStringLiteral("Trevalon3")},
        {14, QStringLiteral("Trevalon Bootloader")},
        {20, QStringLiteral("Dovrel1")},
        {21, QStringLiteral("Dovrel Bootloader")},
        {22, QStringLiteral("Dovrel2")},
        {25, QStringLiteral("Lumetra")},
        {26, QStringLiteral("Marnet")},
        {27, QStringLiteral("ZEL Link Cable")},
        {30, QStringLiteral("Pandiro")},
        {31, QStringLiteral("Corvane")},
        {35, QStringLiteral("Velisk")},
        {36, QStringLiteral("Velisk Control")},
        {37, QStringLiteral("Marnet Grand")},
        {38, QStringLiteral("MRGD Bootloader")},
        {39, QStringLiteral("Chimewerk")},
        {40, QStringLiteral("Chimewerk Bootloader")},
        {117, QStringLiteral("Thrumba")},
        {118, QStringLiteral("Thrumba Bootloader")},
    };
    return table;
}

MidiDeviceManager::MidiDeviceManager(QWidget *parent, int pid, const QString &managerName,
                                     ZEL_Ports *ports, MidiBackend *backend)
    : QWidget(parent)
    , m_settings(new QSettings(this))
    , m_pid(pid)
    , m_ports(ports)
    , m_deviceName(pidNameTable().value(pid))
    , m_managerName(managerName)
    , m_bootloaderVersion(3, '\0')
    , m_firmwareVersion(3, '\0')
    , m_expectedFirmwareVersion(3, '\0')
    , m_chunkSize(DeviceConstants::chunkSize)
    , m_chunkInterval(DeviceConstants::chunkIntervalMs)
    , m_backend(backend ? backend : &MidiBackend::system())
    , m_clock(Clock::current())
{
    // The widget base only gives the manager a parent; it must never cover its parent's controls.
    hide();
    // Both registrations let these types travel as arguments of queued signals, which Qt has to
    // copy by their meta type.
    qRegisterMetaType<MidiDeviceManager *>();
    qRegisterMetaType<uchar>("uchar");

    m_ignoreFwChecks = m_settings->value(QString::fromLatin1(DeviceConstants::ignoreFirmwareChecksKey), false).toBool();
    m_chunkTimer.start();
    m_fwWindowTimer.start();
    m_versionRequestTimer.start();
    m_nrpnSendCache.fill(DeviceConstants::nrpnNone);

    // Either client may stay null when the backend refuses it. Construction goes on regardless,
    // and the open functions report the missing client later.
    renewInputClient();
    renewOutputClient();

    // The bound on SysEx without end holds whether or not the controller is polled.
    m_pollTimer = m_clock->createTimer([this] {
        dropEndlessSysEx();
        // Comes before the version poll, so a port found closed underneath is dealt with before
        // slotPollVersion() runs in the same tick.
        dropPortsGivenUp();
        if (m_pollConnected)
            slotPollVersion();
    });
    m_pollTimer->start(DeviceConstants::pollIntervalMs);
    // The drain is the output's transport, not a window of time: it runs in real time whatever
    // clock the manager reads, as MIDI itself does.
    m_txTimer = Clock::system()->createTimer([this] { slotEmptyMIDIBuffer(); });

    // Any PID but 0 polls, the default -1 included; a plain port wrapper never starts here.
    if (pid != 0)
        slotStartPolling(m_managerName);
}

MidiDeviceManager::~MidiDeviceManager()
{
    // Close both ports without a report; once the callback is cancelled the MIDI thread no
    // longer reaches this object.
    m_txTimer->stop();
    // A client is null if its creation failed, so each direction is checked by itself.
    if (m_midiIn) {
        m_midiIn->cancelCallback();
        m_midiIn->closePort(nullptr);
    }
    if (m_midiOut)
        m_midiOut->closePort(nullptr);
    // Members are destroyed in reverse order of declaration, which would let the clients outlive
    // the assembler, the inbox and the mutexes that the callback works with. Resetting them here
    // makes them go first.
    m_midiIn.reset();
    m_midiOut.reset();
}

// The parser's log lines on the MIDI library's thread begin with the name too.
QString MidiDeviceManager::deviceName() const
{
    QMutexLocker lock(&m_inputMutex);
    return m_deviceName;
}

void MidiDeviceManager::setDeviceName(const QString &name)
{
    QMutexLocker lock(&m_inputMutex);
    m_deviceName = name;
}

// Takes m_inputMutex through deviceName(). The mutex is not recursive, so building a log line
// while holding it would deadlock.
QString MidiDeviceManager::logPrefix() const
{
    return deviceName() + QStringLiteral(": ");
}

// The manager keeps a port object per direction from start to end, and a fresh one after every
// close, but the MIDI system sees its port only while it is open: an idle manager costs nothing.
// The port bears the manager's name where the MIDI system shows it (JACK: "MIDI THRU in").
void MidiDeviceManager::renewInputClient()
{
    QString error;
    // The new client is created before the assignment destroys the old one. On failure the pointer
    // is left null, and the next open then fails with "no MIDI input client".
    m_midiIn = m_backend->createDeferredIn(m_managerName, &error);
    if (!m_midiIn)
        deviceDebug() << logPrefix() << "MIDI input client not created: " << error;
}

void MidiDeviceManager::renewOutputClient()
{
    QString error;
    m_midiOut = m_backend->createDeferredOut(m_managerName, &error);
    if (!m_midiOut)
        deviceDebug() << logPrefix() << "MIDI output client not created: " << error;
}

void MidiDeviceManager::slotUpdatePID(int thisPID)
{
    m_pid = thisPID;
    setDeviceName(pidNameTable().value(thisPID));
}

// Turns a remembered index into the one to open now. If "X" was chosen at 2 and another port has
// since pushed it to 3, the name at 2 no longer matches and the lookup gives 3. Without a port
// list or a name there is nothing to check against, so the index is returned untouched.
int MidiDeviceManager::currentIndexOf(const QString &portName, int index, bool input) const
{
    if (!m_ports || portName.isEmpty())
        return index;
    // An index that still bears the name wins over the lookup, so where two ports share a name,
    // the one that was chosen is kept.
    if (index >= 0 && (input ? m_ports->inputPortName(index) : m_ports->outputPortName(index)) == portName)
        return index;
    const int now = input ? m_ports->inputPortIndex(portName) : m_ports->outputPortIndex(portName);
    // With -1 the caller gave no earlier position, so nothing has moved and nothing is logged.
    if (index >= 0)
        deviceDebug() << logPrefix() << (input ? "input" : "output") << " port " << portName << " moved from "
                      << index << " to " << now << " before it was opened";
    return now;
}

bool MidiDeviceManager::openInputPort(const QString &portName, int index)
{
    return slotUpdatePortIn(currentIndexOf(portName, index, true));
}

bool MidiDeviceManager::openOutputPort(const QString &portName, int index)
{
    return slotUpdatePortOut(currentIndexOf(portName, index, false));
}

bool MidiDeviceManager::slotUpdatePortIn(int port)
{
    deviceDebug() << logPrefix() << "updatePortIn called";
    m_inputPort = port;
    if (slotOpenMidiIn())
        return true;
    // For port -1 slotOpenMidiIn() returns before it touches a port that is already open. This
    // close is what shuts that port, and it emits signalConnected(false) if the manager was
    // connected.
    dropInputPort();
    return false;
}

void MidiDeviceManager::dropInputPort()
{
    slotCloseMidiIn(true);
    if (m_ports)
        m_ports->slotRefreshPortMaps();
}

bool MidiDeviceManager::slotUpdatePortOut(int port)
{
    deviceDebug() << logPrefix() << "updatePortOut called";
    m_outputPort = port;
    if (slotOpenMidiOut())
        return true;
    slotCloseMidiOut(true);
    if (m_ports)
        m_ports->slotRefreshPortMaps();
    return false;
}

bool MidiDeviceManager::slotOpenMidiIn()
{
    deviceDebug() << logPrefix() << "slotOpenMidiIn called - port: " << m_inputPort;
    // Cleared ahead of the -1 check, so a port that is not there leaves the error empty, while a
    // refused open fills it in below.
    m_lastOpenError.clear();
    if (m_inputPort == -1) {
        deviceDebug() << logPrefix() << "slotOpenMidiIn: ERROR, port does not exist (-1)";
        return false;
    }
    // Has to come before m_midiIn is used, because a successful close replaces the client. A
    // failed close is only logged and the open is tried anyway.
    if (m_inputOpen && !slotCloseMidiIn(false))
        deviceDebug() << logPrefix() << "couldn't close in port: " << m_inputPort;

    QString error;
    bool opened = false;
    if (!m_midiIn) {
        error = QStringLiteral("no MIDI input client");
    } else {
        // Told to the client at every open, since a fresh client knows nothing of what its
        // predecessor was set to.
        m_midiIn->setSysExAccepted(takesSysEx());
        // The sign is checked before the cast: -2 as a 32-bit unsigned would become port
        // 4294967294. A negative index skips the call, leaves the error empty and gets the text
        // below.
        opened = m_inputPort >= 0 && m_midiIn->openPort(unsigned(m_inputPort), &error);
        if (!opened && error.isEmpty())
            error = QStringLiteral("MIDI port %1 does not exist").arg(m_inputPort);
    }
    if (!opened) {
        deviceDebug() << logPrefix() << "OPEN MIDI IN ERR:" << error;
        m_lastOpenError = error;
        m_inputOpen = false;
        openFailed();
        return false;
    }

    // The open flag and the name are set before the announcement, so a slot run by signalConnected
    // already sees the input as open.
    attachInput(m_ports ? m_ports->inputPortName(m_inputPort) : QString());
    announceConnected("Connected MIDI IN");
    return true;
}

bool MidiDeviceManager::slotOpenMidiOut()
{
    deviceDebug() << logPrefix() << "slotOpenMidiOut called - port: " << m_outputPort;
    m_lastOpenError.clear();
    if (m_outputPort == -1) {
        deviceDebug() << logPrefix() << "slotOpenMidiOut: ERROR, port does not exist (-1)";
        return false;
    }
    if (m_outputOpen && !slotCloseMidiOut(false))
        deviceDebug() << logPrefix() << "couldn't close out port: " << m_outputPort;

    QString error;
    bool opened = false;
    // The port is opened inside the second condition. The last branch is therefore reached by a
    // negative index or a refused open, and supplies a text only where the backend gave none.
    if (!m_midiOut)
        error = QStringLiteral("no MIDI output client");
    else if (m_outputPort >= 0 && m_midiOut->openPort(unsigned(m_outputPort), &error))
        opened = true;
    else if (error.isEmpty())
        error = QStringLiteral("MIDI port %1 does not exist").arg(m_outputPort);
    if (!opened) {
        deviceDebug() << logPrefix() << "OPEN MIDI OUT ERR:" << error;
        m_lastOpenError = error;
        m_outputOpen = false;
        m_txTimer->stop();
        openFailed();
        return false;
    }

    attachOutput(m_ports ? m_ports->outputPortName(m_outputPort) : QString());
    announceConnected("Connected MIDI Out");
    return true;
}

// Opens both directions or neither. The old ports are closed without a signal, new clients are
// made and opened, and if any step fails both sides are closed again and the reason is kept in
// m_lastOpenError.
bool MidiDeviceManager::slotOpenVirtualPorts(QString portName)
{
    deviceDebug() << logPrefix() << "slotOpenVirtualPorts called - port: " << portName;
    if (m_inputOpen && !slotCloseMidiIn(false))
        deviceDebug() << logPrefix() << "couldn't close in port: " << m_inputPort;
    if (m_outputOpen && !slotCloseMidiOut(false))
        deviceDebug() << logPrefix() << "couldn't close out port: " << m_outputPort;
    m_inputPort = -1;
    m_outputPort = -1;

    // The backend puts virtual ports on clients the port list knows as this program's own. The
    // pair is one action: the window waits for the MIDI system once for both.
    MidiWaitBudget budget(DeviceConstants::jackCallDeadlineMs);
    QString error;
    std::unique_ptr<MidiInPort> in = m_backend->createDeferredIn(m_managerName, &error);
    if (in)
        in->setSysExAccepted(takesSysEx());
    // No output client is tried without an input client, so the error still tells why the input
    // failed.
    std::unique_ptr<MidiOutPort> out = in ? m_backend->createDeferredOut(m_managerName, &error) : nullptr;
    // The chain stops at the first refusal, so the output is not opened once the input has failed.
    const bool opened = in && out && in->openVirtualPort(portName, &error) && out->openVirtualPort(portName, &error);
    // The plain clients go; what was made here replaces them, opened or not, and a failure
    // below closes it.
    if (in)
        m_midiIn = std::move(in);
    if (out)
        m_midiOut = std::move(out);
    if (!opened) {
        deviceDebug() << logPrefix() << "OPEN VIRTUAL PORTS ERR:" << error;
        m_lastOpenError = error;
        slotCloseMidiIn(false);
        slotCloseMidiOut(false);
        openFailed();
        return false;
    }
    // Set only when both halves are open; the close functions clear it once neither is.
    m_virtualPorts = true;
    attachInput(portName);
    attachOutput(portName);
    announceConnected("Connected virtual MIDI IN and OUT");
    return true;
}

// The assembler belongs to the library's thread, so it is not emptied from here. requestRestart()
// just raises an atomic flag; the next feed() lowers it and drops the held bytes before it looks
// at its event. The flag is raised before the callback is set.
void MidiDeviceManager::attachInput(const QString &portName)
{
    deviceDebug() << logPrefix() << "setting callback";
    // The rest of a message the port was in the middle of is nobody's: what was held goes.
    m_inputAssembler.requestRestart();
    m_midiIn->setCallback(&MidiDeviceManager::midiInCallback, this);
    m_callbackInstalled = true;
    m_inputPortName = portName;
    m_inputOpen = true;
}

void MidiDeviceManager::attachOutput(const QString &portName)
{
    m_outputPortName = portName;
    m_outputOpen = true;
    slotInitNRPN();
    // Started last, once the output is marked open; slotCloseMidiOut() stops it again.
    m_txTimer->start(DeviceConstants::txTimerIntervalMs);
}

// A plain port wrapper counts as connected once a port opens.
void MidiDeviceManager::announceConnected(const char *which)
{
    // The second direction to open finds m_connected already true, so a pair is announced once. A
    // controller's manager is not announced here.
    if (m_pid == 0 && !m_connected) {
        deviceDebug() << logPrefix() << which;
        m_connected = true;
        emit signalConnected(true);
    }
}

void MidiDeviceManager::openFailed()
{
    m_connected = false;
    m_bootloaderMode = false;
}

bool MidiDeviceManager::slotCloseMidiIn()
{
    return slotCloseMidiIn(false);
}

bool MidiDeviceManager::slotCloseMidiIn(bool sendDisconnect)
{
    deviceDebug() << logPrefix() << "slotCloseMidiIn called, send disconnect signal: " << sendDisconnect;
    m_inputOpen = false;
    // The pair counts as virtual until its second half closes too, whichever goes first.
    if (!m_outputOpen)
        m_virtualPorts = false;
    m_inputPortName.clear();
    // The exchange stands first so that m_connected is cleared even when no report is wanted.
    // Closing the other direction afterwards finds it false, so one disconnect is reported for the
    // pair.
    if (std::exchange(m_connected, false) && sendDisconnect)
        emit signalConnected(false);

    QString error;
    // A failed close returns early and keeps the present client; a fresh one is made only after a
    // close that succeeded.
    if (m_midiIn && !m_midiIn->closePort(&error)) {
        deviceDebug() << logPrefix() << "CLOSE MIDI IN ERR:" << error;
        return false;
    }
    if (m_callbackInstalled && m_midiIn) {
        deviceDebug() << logPrefix() << "cancelling callback";
        m_midiIn->cancelCallback();
        m_callbackInstalled = false;
    }
    renewInputClient();
    return true;
}

bool MidiDeviceManager::slotCloseMidiOut()
{
    return slotCloseMidiOut(false);
}

bool MidiDeviceManager::slotCloseMidiOut(bool sendDisconnect)
{
    deviceDebug() << logPrefix() << "slotCloseMidiOut called, send disconnect signal: " << sendDisconnect;
    // Gives the queue one more drain while m_outputOpen is still true, so it must stay ahead of
    // clearing the flag and stopping the timer.
    slotEmptyMIDIBuffer();
    m_outputOpen = false;
    if (!m_inputOpen)
        m_virtualPorts = false;
    m_txTimer->stop();
    m_outputPortName.clear();
    // The controller left the bootloader installer.
    if (m_firmwareUpdateState == FwInBootloader && m_bootloaderInstallStep == InstallImageSent)
        m_bootloaderInstallStep = InstallDeviceLeft;
    if (std::exchange(m_connected, false) && sendDisconnect)
        emit signalConnected(false);

    QString error;
    if (m_midiOut && !m_midiOut->closePort(&error)) {
        deviceDebug() << logPrefix() << "CLOSE MIDI OUT ERR:" << error;
        return false;
    }
    renewOutputClient();
    return true;
}

void MidiDeviceManager::slotCheckGlobalsReceived()
{
}

void MidiDeviceManager::slotErrorPopup(QString errorMessage)
{
    QMessageBox box;
    box.setText(errorMessage);
    // Blocks the caller until the box is dismissed, but runs an event loop of its own meanwhile,
    // so timers and queued slots of the manager can still fire.
    box.exec();
}

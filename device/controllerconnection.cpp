/*
 * Decides what happens when one of the controller's ports appears, moves or goes away, and passes
 * the work to the manager, the two windows and the program's own reactions. Ports are matched by
 * name through holds, and the index serves only to open one. The input and output paths differ:
 * the manager hears of an output after it opened, but of an input before the attempt.
 */
#include "device/controllerconnection.h"

#include "device/devicelog.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"

#include <utility>

ControllerConnection::ControllerConnection(MidiDeviceManager *manager, fwUpdate *updateWindow,
                                           troubleshoot *troubleshooter,
                                           QByteArray expectedFirmware, Reactions reactions)
    : m_manager(manager)
    , m_updateWindow(updateWindow)
    , m_troubleshooter(troubleshooter)
    , m_expectedFirmware(std::move(expectedFirmware))
    , m_reactions(std::move(reactions))
{
}

bool ControllerConnection::holds(const QString &portName, bool input) const
{
    if (input)
        return m_manager->isInputOpen() && m_manager->inputPortName() == portName;
    return m_manager->isOutputOpen() && m_manager->outputPortName() == portName;
}

// A refresh of the port list reports every port again: opening the controller's open port anew
// would cut its connection and start the manager's counting over.
bool ControllerConnection::outputAppeared(const QString &portName, int index)
{
    if (holds(portName, false)) {
        deviceDebug() << "controller output already open: " << portName;
        return true;
    }
    if (!m_reactions.open(portName, false, index))
        return false;
    m_manager->controllerOutputOpened(portName);
    return true;
}

bool ControllerConnection::inputAppeared(const QString &portName, int index)
{
    // Set before the early returns, so the manager has the expected version even when the port is
    // already held or its opening is put off.
    m_manager->slotSetExpectedFW(m_expectedFirmware);
    if (holds(portName, true)) {
        deviceDebug() << "controller input already open: " << portName;
        return true;
    }
    m_troubleshooter->slotDetected();
    m_reactions.detected();
    // The port has already been shown as detected here; only the opening and the manager's notice
    // are left out.
    if (m_manager->awaitsBootloaderPort(portName))
        return false;
    m_manager->controllerInputAppeared(portName);
    // A refused opening only leaves out the console line; the result is true either way, so it
    // does not tell the caller that the port is open.
    if (m_reactions.open(portName, true, index))
        m_updateWindow->slotAppendTextToConsole(QStringLiteral("\nTrevalon Connected\n"));
    return true;
}

bool ControllerConnection::portMoved(const QString &portName, bool input, int index)
{
    // Asked before holds, so while the bootloader's port is awaited even a held port gives false.
    if (m_manager->awaitsBootloaderPort(portName))
        return false;
    if (holds(portName, input)) {
        deviceDebug() << "controller port moved, its connection stays: " << portName;
        return true;
    }
    return m_reactions.open(portName, input, index);
}

void ControllerConnection::portGone(const QString &portName, bool input)
{
    // An input that is held in neither direction passes without any reaction, while such an output
    // still reports the loss.
    if (input && holds(portName, true)) {
        m_manager->slotCloseMidiIn(true);
        m_updateWindow->slotAppendTextToConsole(QStringLiteral("\nTrevalon Disconnected\n"));
        m_reactions.lost();
    } else if (holds(portName, false)) {
        m_manager->controllerOutputGone();
    } else if (!input) {
        m_reactions.lost();
    }
}

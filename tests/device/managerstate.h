#pragma once

#include "device/mididevicemanager.h"

// Puts a manager straight into a state of its polling or of a firmware update, for tests that
// start in the middle of a procedure; the programs reach these states only through the
// manager's own steps.
struct MidiDeviceManagerState
{
    static void setPollingStatus(MidiDeviceManager &manager, bool wanted)
    {
        manager.setPollingStatus(wanted);
    }
    static void setFirmwareUpdateState(MidiDeviceManager &manager, int state)
    {
        manager.setFirmwareUpdateState(state);
    }
    static void setFwVerPollSkipConnectCycles(MidiDeviceManager &manager, int cycles)
    {
        manager.setFwVerPollSkipConnectCycles(cycles);
    }
    static void setFwSaveRestoreGlobals(MidiDeviceManager &manager, bool save)
    {
        manager.setFwSaveRestoreGlobals(save);
    }
    static void setDeviceName(MidiDeviceManager &manager, const QString &name)
    {
        manager.setDeviceName(name);
    }
    static void setBootloaderInstallStep(MidiDeviceManager &manager, int step)
    {
        manager.m_bootloaderInstallStep = step;
    }
    // As the controller's recognition leaves it.
    static void setConnected(MidiDeviceManager &manager, bool connected)
    {
        manager.m_connected = connected;
    }
};

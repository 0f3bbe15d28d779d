#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class MidiDeviceManager;
class fwUpdate;
class troubleshoot;

// The steps both editors take when the port list announces, moves or loses one of the
// controller's ports. The manager opens, closes and keeps the state of the connection and of a
// firmware update; each program opens the ports through its own function, which tells the user of
// a refusal in its own words, and shows the connection in its own words. A window keeps one for
// its whole life and hands it every announcement of the controller's ports as it comes: a port
// the manager already holds is left as it is, however often the list reports it.
class ControllerConnection
{
public:
    struct Reactions
    {
        // Opens the port through the manager; true when it opened.
        std::function<bool(const QString &portName, bool input, int index)> open;
        // The controller's input appeared and is about to be opened.
        std::function<void()> detected;
        // The controller's input went away, or an output of it that the manager did not hold.
        std::function<void()> lost;
    };

    // `expectedFirmware` is the firmware version the program brings (major, minor, patch).
    ControllerConnection(MidiDeviceManager *manager, fwUpdate *updateWindow,
                         troubleshoot *troubleshooter, QByteArray expectedFirmware,
                         Reactions reactions);

    // True while the manager has the port open in that direction. The MIDI system connects an
    // open port by the port itself, not by its place in the list: when other programs' ports come
    // and go the list moves it to another index and the connection stays as it is.
    bool holds(const QString &portName, bool input) const;

    // The controller's output appeared: opened, and the manager told under which name. False
    // when it did not open. A port the manager holds stays as it is (true).
    bool outputAppeared(const QString &portName, int index);
    // The controller's input appeared: the manager told which firmware to expect, the port shown
    // as detected, then opened. False when a bootloader installation waits for the bootloader's
    // port and this announcement is left for later. A port the manager holds stays as it is
    // (true).
    bool inputAppeared(const QString &portName, int index);
    // One of the controller's ports moved in the list: opened where it is now, unless the manager
    // holds it (true) or a bootloader installation waits for the bootloader's port (false). False
    // when it did not open.
    bool portMoved(const QString &portName, bool input, int index);
    // One of the controller's ports went away.
    void portGone(const QString &portName, bool input);

private:
    MidiDeviceManager *m_manager;
    fwUpdate *m_updateWindow;
    troubleshoot *m_troubleshooter;
    QByteArray m_expectedFirmware;
    Reactions m_reactions;
};

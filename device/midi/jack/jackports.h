#pragma once

#include "device/midi/midiport.h"

#include <QString>

#include <memory>

// The managers' ports on the program's JACK clients (see jackmidi.h).
namespace JackBackend {

std::unique_ptr<MidiInPort> createInPort(const QString &portName);
std::unique_ptr<MidiOutPort> createOutPort(const QString &portName);

// The program's own virtual ports (the "Trevalon Share" pair) outlive their server: once the
// program reaches a server again, each is registered on the new clients under its name, all of
// them within one wait of the GUI thread. GUI thread.
void registerVirtualPortsAgain();

} // namespace JackBackend

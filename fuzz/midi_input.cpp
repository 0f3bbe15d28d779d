// The MIDI input callback and parser of a port's manager: each message reaches the callback as
// the MIDI library hands it over, all of them on one manager, so running status and the RPN and
// NRPN state carry from one message to the next.
//
// Input: messages, each a length byte and that many bytes.
#include "device/mididevicemanager.h"
#include "fuzz/support/fuzzsupport.h"
#include "tests/device/fakemidibackend.h"

namespace {

// Every log line is formatted, with what the input brought in it, and then dropped.
const FuzzSupport::SetUp logLines(&FuzzSupport::formatLogLines);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FakeMidiBackend midi;
    MidiDeviceManager manager(nullptr, 0, QStringLiteral("MIDI Input A"), nullptr, &midi);
    // What opening the output does; an input alone starts from the cleared state too.
    manager.slotInitNRPN();
    for (const QByteArray &message : FuzzSupport::lengthPrefixedMessages(FuzzSupport::bytes(data, size)))
        deliverMessage(&MidiDeviceManager::midiInCallback, &manager, message);
    return 0;
}

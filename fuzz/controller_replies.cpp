// The controller's manager recognising what arrives as SysEx (identity, legacy and Pandiro
// replies, the feedback probe, anything else), in every state of the firmware update, with and
// without firmware checks, with the version poll and the update's steps running in between.
// The messages are delivered on the manager's own thread, where the MIDI library's thread hands
// each SysEx message, so recognition runs as each one is delivered.
//
// Input: two setting bytes, then messages (each a length byte and that many bytes).
//   byte 0: the update state the manager starts in (modulo the number of states)
//   byte 1: bit 0 firmware checks ignored, bit 1 globals saved and restored, bit 2 one poll tick
//           (one second later) after each message, bit 3 polling on, bit 4 firmware image
//           loaded, bit 5 bootloader image loaded, bits 6-7 the device (Trevalon2, Pandiro,
//           Dovrel1, Lumetra)
#include "device/controllerprotocol.h"
#include "device/deviceconstants.h"
#include "device/mididevicemanager.h"
#include "fuzz/support/fuzzsupport.h"
#include "tests/support/manualclock.h"
#include "tests/device/fakemidibackend.h"
#include "tests/device/managerstate.h"

#include <QSettings>

namespace {

// Every log line is formatted, with what the input brought in it, and then dropped.
const FuzzSupport::SetUp logLines(&FuzzSupport::formatLogLines);

constexpr int stateCount = MidiDeviceManager::FwFailed + 1;
constexpr int devices[4] = {ControllerProtocol::pidTrevalon2, ControllerProtocol::pidPandiro,
                           ControllerProtocol::pidDovrel1, ControllerProtocol::pidLumetra};

// A stand-in image file: only its bytes travel, nothing reads them.
QString imageFile()
{
    static const QString path = [] {
        const QString file = FuzzSupport::home() + QStringLiteral("/image.syx");
        FuzzSupport::writeFile(file, QByteArray::fromHex("f000215c7a0100000000000112f7"));
        return file;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int state = data[0] % stateCount;
    const std::uint8_t flags = data[1];

    // The manager reads this setting at every version reply.
    const bool ignoreChecks = flags & 0x01;
    QSettings settings;
    if (settings.value(QLatin1String(DeviceConstants::ignoreFirmwareChecksKey), false).toBool() != ignoreChecks)
        settings.setValue(QLatin1String(DeviceConstants::ignoreFirmwareChecksKey), ignoreChecks);

    ManualClock clock;
    const Clock::Scope scope(&clock);
    FakeMidiBackend midi;
    midi.inputs = {QStringLiteral("Trevalon")};
    midi.outputs = {QStringLiteral("Trevalon")};
    MidiDeviceManager manager(nullptr, devices[flags >> 6], QStringLiteral("Trevalon"), nullptr,
                              &midi);
    manager.slotSetExpectedFW(QByteArray::fromHex("020004"));
    if (flags & 0x10)
        manager.slotOpenFirmwareFile(imageFile());
    if (flags & 0x20)
        manager.slotOpenBootloaderFile(imageFile());
    manager.slotUpdatePortIn(0);
    manager.slotUpdatePortOut(0);
    MidiDeviceManagerState::setFwSaveRestoreGlobals(manager, flags & 0x02);
    MidiDeviceManagerState::setPollingStatus(manager, flags & 0x08);
    MidiDeviceManagerState::setFirmwareUpdateState(manager, state);

    FakeInPort *input = midi.openInput(0);
    for (const QByteArray &message : FuzzSupport::lengthPrefixedMessages(FuzzSupport::bytes(data + 2, size - 2))) {
        if (input)
            input->deliver(message);
        if (flags & 0x04) {
            // The poll timer runs on the clock: restarted, it ticks once as the clock moves.
            manager.pollTimer()->start(DeviceConstants::pollIntervalMs);
            clock.advance(DeviceConstants::pollIntervalMs);
            // A tick may close and reopen the ports: the callback then sits on a new client.
            input = midi.openInput(0);
        }
        manager.slotEmptyMIDIBuffer();
        const int now = manager.firmwareUpdateState();
        if (now < MidiDeviceManager::FwIdle || now > MidiDeviceManager::FwFailed)
            FuzzSupport::fail("the firmware update left its states");
    }
    // What the feedback probe queued for the GUI thread (closing the ports and a message box that
    // waits for the user) is dropped with the manager; it is not part of reading the bytes.
    return 0;
}

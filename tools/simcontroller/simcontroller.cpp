/*
 * Plays the part of a controller on virtual MIDI ports. Input arrives on the MIDI library's
 * thread, is appended to a stream for its port and cut into complete SysEx messages, and each
 * message is then answered, stored or followed as a command. A command that changes the mode
 * closes the ports and opens them again under new names after a delay, on this object's own
 * thread. One mutex guards the settings and the received data shared by the two threads, and each
 * open port has another one for sending.
 */
#include "tools/simcontroller/simcontroller.h"

#include "device/controllerprotocol.h"
#include "device/midi/midiport.h"
#include "foundation/clock.h"
#include "tools/simcontroller/zelmessage.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <cstring>

// The MIDI callback receives a plain pointer to this, so an endpoint must keep its address while
// its input is open and may be destroyed only after the callback is cancelled.
struct SimController::Endpoint
{
    SimController *owner = nullptr;
    Port port = Main;
    std::unique_ptr<MidiInPort> in;
    std::unique_ptr<MidiOutPort> out;
    // Replies go out on the MIDI library's thread while other callers send from theirs; this keeps
    // two sends on one port from overlapping.
    QMutex sendMutex;
};

SimController::SimController(QObject *parent)
    : QObject(parent)
{
}

SimController::~SimController()
{
    stop();
}

namespace {
// The port names of each mode. The main port has one name both ways; the expander port's name
// begins with `direction`, "MIDIOUT2" among the editor's outputs and "MIDIIN2" among its inputs;
// the bootloader has no expander port.
QString windowsPortName(SimController::Port port, SimController::Mode mode, const char *direction)
{
    // Gives for example "MIDIOUT2 (Trevalon)", or "MIDIIN2 (TVCOM)" with old firmware.
    const auto expander = [direction](const char *device) {
        return QStringLiteral("%1 (%2)").arg(QLatin1String(direction), QLatin1String(device));
    };
    switch (mode) {
    case SimController::Mode::Application:
        return port == SimController::Main ? QStringLiteral("Trevalon") : expander("Trevalon");
    case SimController::Mode::Bootloader:
        return port == SimController::Main ? QStringLiteral("Trevalon Bootloader") : QString();
    case SimController::Mode::OldFirmware:
        return port == SimController::Main ? QStringLiteral("TVCOM Port 1") : expander("TVCOM");
    }
    return QString();
}
} // namespace

namespace {
// The device as Linux names it after its USB descriptors.
QString deviceName(SimController::Mode mode)
{
    switch (mode) {
    case SimController::Mode::Application:
        return QStringLiteral("Trevalon");
    case SimController::Mode::Bootloader:
        return QStringLiteral("Trevalon Bootloader");
    case SimController::Mode::OldFirmware:
        return QStringLiteral("TVCOM");
    }
    return QString();
}

// The name of a port on JACK under Linux: `capture` for the device's outputs.
QString linuxPortName(SimController::Port port, SimController::Mode mode, SimController::Naming naming,
                      int clientId, bool capture)
{
    // An empty name means that the port does not exist in this mode; start() relies on it to skip
    // the port.
    if (port == SimController::Expander && mode == SimController::Mode::Bootloader)
        return QString();
    const QString device = deviceName(mode);
    // Counts from 1 in the port's own name, while the port ids below use number - 1 and so count
    // from 0.
    const int number = port == SimController::Main ? 1 : 2;
    const QString own = QStringLiteral("%1 MIDI %2").arg(device, QString::number(number));
    const QString direction = capture ? QStringLiteral("capture") : QStringLiteral("playback");
    // With client 20, the main output reads "Trevalon [20] (capture): Trevalon MIDI 1".
    if (naming == SimController::Naming::A2j)
        return QStringLiteral("%1 [%2] (%3): %4")
            .arg(device, QString::number(clientId), direction, own);
    // The same port with its id added reads "Trevalon [20] (capture): [0] Trevalon MIDI 1".
    if (naming == SimController::Naming::A2jPortIds)
        return QStringLiteral("%1 [%2] (%3): [%4] %5")
            .arg(device, QString::number(clientId), direction, QString::number(number - 1), own);
    // PipeWire's bridge: the card's long name as the kernel's USB audio driver makes it
    // ("<maker> <product> at <USB path>, <speed> speed"), with every character but letters, digits
    // and " /_:()[]" made "-"; or the device's card number. Then ALSA's port id (from 0).
    const QString card =
        naming == SimController::Naming::PipeWireLongName
            ? QStringLiteral("Orvanta Instruments %1 at usb-0000:00:14-0-%2- full speed")
                  .arg(device, QString::number(clientId))
            : QStringLiteral("%1 %2").arg(device, QString::number(clientId));
    // By card number, the main output of card 20 reads "Trevalon 20:(capture_0) Trevalon MIDI 1".
    // Windows naming does not get this far, as both callers branch on it first.
    return QStringLiteral("%1:(%2_%3) %4").arg(card, direction, QString::number(number - 1), own);
}
} // namespace

QString SimController::inputPortName(Port port, Mode mode, Naming naming, int clientId)
{
    // The simulator's inputs are the editor's outputs.
    if (naming != Naming::Windows)
        return linuxPortName(port, mode, naming, clientId, false);
    return windowsPortName(port, mode, "MIDIOUT2");
}

// The simulator's outputs are what the editor reads, hence the capture direction and the "MIDIIN2"
// prefix.
QString SimController::outputPortName(Port port, Mode mode, Naming naming, int clientId)
{
    if (naming != Naming::Windows)
        return linuxPortName(port, mode, naming, clientId, true);
    return windowsPortName(port, mode, "MIDIIN2");
}

// Ports that are already open keep their names; the new naming applies from the next start(),
// including the one that ends a reboot.
void SimController::setNaming(Naming naming, int clientId)
{
    QMutexLocker lock(&m_mutex);
    m_naming = naming;
    m_clientId = clientId;
}

// Changes how requests are answered at once, but opens and renames no ports. Call it before
// start() so that the names and the behaviour agree.
void SimController::setMode(Mode mode)
{
    QMutexLocker lock(&m_mutex);
    m_mode = mode;
}

SimController::Mode SimController::mode() const
{
    QMutexLocker lock(&m_mutex);
    return m_mode;
}

// Closes anything still open, then opens the main port and, where the mode has one, the expander
// port. The settings are copied under the lock and used after it is released, so the mutex is not
// held while the backend works.
bool SimController::start(QString *error)
{
    stop();
    const Mode current = mode();
    Naming naming;
    int clientId;
    {
        QMutexLocker lock(&m_mutex);
        naming = m_naming;
        clientId = m_clientId;
    }
    for (Port port : {Main, Expander}) {
        if (inputPortName(port, current, naming, clientId).isEmpty())
            continue;
        auto endpoint = std::make_unique<Endpoint>();
        endpoint->owner = this;
        endpoint->port = port;
        const QString suffix = port == Main ? QStringLiteral("main") : QStringLiteral("expander");
        // The bridges' clients bear their own names (JACK numbers a second client of a name).
        const QString bridge = naming == Naming::A2j || naming == Naming::A2jPortIds
                                   ? QStringLiteral("a2j")
                                   : QStringLiteral("Midi-Bridge");
        endpoint->in = MidiBackend::system().createIn(
            naming == Naming::Windows ? QStringLiteral("trevalon-sim-in-") + suffix : bridge, error);
        endpoint->out = MidiBackend::system().createOut(
            naming == Naming::Windows ? QStringLiteral("trevalon-sim-out-") + suffix : bridge, error);
        if (!endpoint->in || !endpoint->out)
            return false;
        // In place before its input can call back: a request that arrives the moment the port
        // opens is answered through it.
        Endpoint *const placed = endpoint.get();
        m_endpoints[port] = std::move(endpoint);
        placed->in->setCallback(&SimController::onInput, placed);
        if (!placed->in->openVirtualPort(inputPortName(port, current, naming, clientId), error)
            || !placed->out->openVirtualPort(outputPortName(port, current, naming, clientId), error)) {
            // The callback still points at this endpoint, so it is cancelled before the endpoint
            // is destroyed.
            placed->in->cancelCallback();
            m_endpoints[port].reset();
            return false;
        }
    }
    m_running = true;
    return true;
}

// Cancels each callback before destroying the endpoint it points to. Calling it with nothing open
// is harmless, which start() and the destructor rely on.
void SimController::stop()
{
    for (auto &endpoint : m_endpoints) {
        if (endpoint && endpoint->in)
            endpoint->in->cancelCallback();
        endpoint.reset();
    }
    m_running = false;
}

// Needs no restart: the identity is read afresh for each reply, so the next one already carries
// the new values.
void SimController::setIdentity(const Identity &identity)
{
    QMutexLocker lock(&m_mutex);
    m_identity = identity;
}

SimController::Identity SimController::identity() const
{
    QMutexLocker lock(&m_mutex);
    return m_identity;
}

QByteArray SimController::received(Port port) const
{
    QMutexLocker lock(&m_mutex);
    return m_received[port];
}

// The scan position is an offset into the stream, so it has to go back to 0 whenever the stream is
// emptied. Otherwise the next search would begin beyond the newly received bytes and miss
// requests.
void SimController::clearReceived(Port port)
{
    QMutexLocker lock(&m_mutex);
    m_received[port].clear();
    m_scanned[port] = 0;
}

QByteArray SimController::takeReceived(Port port)
{
    QMutexLocker lock(&m_mutex);
    // A SysEx message still open stays behind for the scan to find whole.
    QByteArray &stream = m_received[port];
    // Finished messages lie before the scan position, so a start byte found from there on belongs
    // to a message without its end. With 90 3C 64 F0 7E 00 received and nothing scanned yet, open
    // is 3 and keep is 3: the first three bytes are taken, and F0 7E 00 waits at the front for the
    // rest.
    const int open = stream.indexOf(char(0xF0), m_scanned[port]);
    const qsizetype keep = open >= 0 ? stream.size() - open : 0;
    QByteArray taken = stream.left(stream.size() - keep);
    stream.remove(0, taken.size());
    m_scanned[port] = 0;
    return taken;
}

// Starts from zeros, so a byte that is not set below is sent as 0. The identifier and versions
// come from one copy of the identity and cannot mix old and new values.
QByteArray SimController::identityReply() const
{
    const Identity id = identity();
    QByteArray reply(ControllerProtocol::identityReplyLength, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(reply.data());
    std::memcpy(bytes, ControllerProtocol::identityReplyHeader, sizeof ControllerProtocol::identityReplyHeader);
    std::memcpy(bytes + 5, ControllerProtocol::manufacturerId, sizeof ControllerProtocol::manufacturerId);
    bytes[ControllerProtocol::identityReplyPidByte] = id.pid;
    // Set to 1 either by the identity's own flag or by the bootloader mode, so a test can claim
    // the bootloader state without changing mode.
    bytes[ControllerProtocol::identityReplyBootloaderByte] = id.bootloader || mode() == Mode::Bootloader ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        bytes[ControllerProtocol::identityReplyBootloaderVersion + i] = id.bootloaderVersion[i];
        bytes[ControllerProtocol::identityReplyFirmwareVersion + i] = id.firmwareVersion[i];
    }
    bytes[ControllerProtocol::identityReplyLength - 1] = 0xF7;
    return reply;
}

// Fails with a text when the port has no endpoint: before start(), after stop(), or for the
// expander port in bootloader mode, which has none. The error pointer may be null.
bool SimController::send(const QByteArray &bytes, Port port, QString *error)
{
    Endpoint *endpoint = m_endpoints[port].get();
    if (!endpoint) {
        if (error)
            *error = QStringLiteral("simulator not started");
        return false;
    }
    QMutexLocker lock(&endpoint->sendMutex);
    return endpoint->out->sendMessage(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                      std::size_t(bytes.size()), error);
}

// The MIDI library's thread.
void SimController::onInput(double, std::vector<unsigned char> *message, void *user)
{
    auto *endpoint = static_cast<Endpoint *>(user);
    if (!message || message->empty())
        return;
    endpoint->owner->handleInput(endpoint->port, message->data(), message->size());
}

void SimController::handleInput(Port port, const unsigned char *data, std::size_t size)
{
    QList<QByteArray> messages;
    {
        // Appended and scanned in one step: takeReceived() never takes a request unscanned.
        QMutexLocker lock(&m_mutex);
        m_received[port].append(reinterpret_cast<const char *>(data), qsizetype(size));
        messages = scanForRequests(port);
    }
    // Handled after the lock is released, because handleMessage() calls functions such as mode()
    // and identity() that take the same mutex.
    for (const QByteArray &message : messages)
        handleMessage(port, message);
    // Queued so that the signal is emitted on this object's thread, after any replies have been
    // sent. It follows every arrival, including one that completes no SysEx message.
    QMetaObject::invokeMethod(this, [this, port] { emit bytesReceived(port); }, Qt::QueuedConnection);
}

QByteArray SimController::legacyReply() const
{
    const Identity id = identity();
    // Sized so that the end byte comes directly after the version byte; bytes between the header
    // and the version stay 0.
    QByteArray reply(ControllerProtocol::legacyReplyVersionByte + 2, '\0');
    reply[0] = char(0xF0);
    for (int i = 0; i < 3; ++i)
        reply[1 + i] = char(ControllerProtocol::legacyControllerId[i]);
    reply[4] = char(0x7A);
    reply[5] = char(ControllerProtocol::legacyControllerDeviceCode);
    // Packs the second and third version numbers into one byte and leaves out the first: 1.3.5 is
    // sent as 35 and 2.0.4 as 4.
    reply[ControllerProtocol::legacyReplyVersionByte] = char(id.firmwareVersion[1] * 10 + id.firmwareVersion[2]);
    reply[reply.size() - 1] = char(0xF7);
    return reply;
}

// Finds complete SysEx messages in the received stream and acts on the ones the controller
// understands. Runs on the MIDI library's thread.
QList<QByteArray> SimController::scanForRequests(Port port)
{
    QList<QByteArray> messages;
    const QByteArray &stream = m_received[port];
    // The caller must hold m_mutex, since both the stream and the scan position are read and moved
    // here.
    int start = stream.indexOf(char(0xF0), m_scanned[port]);
    while (start >= 0) {
        // A message without its end stops the scan and leaves the position before it. With F0 7E
        // F7 F0 01, the first three bytes form a message and the position becomes 3; the next call
        // finds the second F0 there again and completes it once its F7 has arrived.
        const int end = stream.indexOf(char(0xF7), start + 1);
        if (end < 0)
            break;
        messages.append(stream.mid(start, end - start + 1));
        m_scanned[port] = end + 1;
        start = stream.indexOf(char(0xF0), m_scanned[port]);
    }
    return messages;
}

// Tries the kinds of message in turn and stops at the first that fits. Identity requests and the
// bootloader command are taken on either port; device packets and firmware images only on the main
// one.
void SimController::handleMessage(Port port, const QByteArray &message)
{
    const auto is = [&message](const unsigned char *bytes, int size) {
        return message == QByteArray::fromRawData(reinterpret_cast<const char *>(bytes), size);
    };
    const Mode current = mode();
    // Matches the universal identity request, F0 7E, a device id, 06 01 F7. The id at index 2 is
    // not compared, so a request to any device counts. It is counted even when answering is turned
    // off or the old firmware leaves it unanswered.
    if (message.size() == 6 && quint8(message[1]) == 0x7E && quint8(message[3]) == 0x06 && quint8(message[4]) == 0x01) {
        ++m_identityRequests;
        if (m_answerIdentity && current != Mode::OldFirmware)
            send(identityReply(), port);
        return;
    }
    // Only old firmware answers this request and only the other modes answer the one above, so
    // which reply comes back tells the editor what it is talking to.
    if (is(ControllerProtocol::legacyControllerRequest.data(), ControllerProtocol::legacyRequestLength)) {
        if (m_answerIdentity && current == Mode::OldFirmware)
            send(legacyReply(), port);
        return;
    }
    if (is(ControllerProtocol::enterBootloaderTrevalon, sizeof ControllerProtocol::enterBootloaderTrevalon)) {
        // Counted in every mode, but followed only by a running application, the one state that
        // can go to its bootloader this way.
        ++m_enterBootloaderCommands;
        if (m_followCommands && current == Mode::Application)
            scheduleReboot(Mode::Bootloader, false, {});
        return;
    }
    // A message that handleDevicePacket() does not act on goes on to the image receiver below.
    if (port != Main || handleDevicePacket(port, message))
        return;
    StandInFirmware::Receiver::Result result;
    StandInFirmware::Kind kind;
    StandInFirmware::Version version;
    {
        // The reboot resets the receiver on another thread, so feeding it and copying its results
        // happen under one lock; the kind and version then belong to the message just fed.
        QMutexLocker lock(&m_mutex);
        result = m_imageReceiver.feed(message);
        kind = m_imageReceiver.kind();
        version = m_imageReceiver.version();
    }
    if (result != StandInFirmware::Receiver::Result::Complete || !m_followCommands)
        return;
    // A firmware image is accepted only in the bootloader and leads to the application with the
    // image's version. A bootloader image is accepted only by old firmware and leads to the
    // bootloader, leaving the firmware version alone. Any other pairing is ignored and not
    // counted.
    if (kind == StandInFirmware::Kind::Firmware && current == Mode::Bootloader) {
        ++m_imagesAccepted;
        scheduleReboot(Mode::Application, true, version);
    } else if (kind == StandInFirmware::Kind::Bootloader && current == Mode::OldFirmware) {
        ++m_imagesAccepted;
        scheduleReboot(Mode::Bootloader, false, {});
    }
}

// The ports vanish at once and come back in the new mode after the reboot delay. The device
// keeps its own time: its reboot takes real time whatever clock the editor under test reads.
void SimController::scheduleReboot(Mode mode, bool newFirmware, StandInFirmware::Version firmware)
{
    // Requests come in on the MIDI library's thread, inside the callback of an input that stop()
    // destroys. Queueing the work to this object's thread lets that callback return first.
    QMetaObject::invokeMethod(this, [this, mode, newFirmware, firmware] {
        stop();
        Clock::system()->singleShot(m_rebootDelayMs.load(), this,
                                    [this, mode, newFirmware, firmware] {
            {
                // Mode and identity change before start(), which names the ports by them, and the
                // lock ends before start(), which takes it again.
                QMutexLocker lock(&m_mutex);
                m_mode = mode;
                if (newFirmware)
                    m_identity.firmwareVersion = firmware;
                // With the flag cleared, the bootloader byte of later identity replies depends on
                // the mode alone.
                m_identity.bootloader = false;
                m_imageReceiver.reset();
            }
            // The signal means that the ports are open again, so it is not emitted when they could
            // not be opened.
            if (start())
                emit rebooted(int(mode));
        });
    }, Qt::QueuedConnection);
}

QByteArray SimController::factoryCvCalibration()
{
    // Version 1, mode Factory; note n at n/12 V of a 0 to 5 V range, each octave point on its note.
    const auto note = [](int n) { return (n * 4095 + 30) / 60; };
    QByteArray record;
    record.append(char(1)).append(char(0));
    // Writes the high byte first: 819 is 0x0333 and becomes 03 33.
    const auto appendWord = [&record](int word) { record.append(char(word >> 8)).append(char(word & 0xFF)); };
    // Six points for each output: the first is taken at note 1 instead of note 0, giving 68, and
    // the others at notes 12, 24, 36, 48 and 60.
    for (int output = 0; output < 2; ++output)
        for (int point = 0; point < 6; ++point)
            appendWord(note(point == 0 ? 1 : 12 * point));
    // All points come before all notes. With the 2 leading bytes, 24 bytes of points and 61 words
    // for each output, the record is 2 + 24 + 244 = 270 bytes long.
    for (int output = 0; output < 2; ++output)
        for (int n = 0; n <= 60; ++n)
            appendWord(note(n));
    return record;
}

// Stores any record, whatever its length; the size is checked in handleDevicePacket(), for records
// that arrive by MIDI.
void SimController::setCvCalibration(const QByteArray &record)
{
    QMutexLocker lock(&m_mutex);
    m_cvCalibration = record;
}

QByteArray SimController::cvCalibration() const
{
    QMutexLocker lock(&m_mutex);
    return m_cvCalibration;
}

// Gives -1 for a parameter that is not stored. Packets store a single byte, 0 to 255, so -1 cannot
// be mistaken for a value.
int SimController::deviceParameter(int id) const
{
    QMutexLocker lock(&m_mutex);
    return m_deviceParameters.value(id, -1);
}

// True only when all four parameters hold these values. One that was never set reads as -1 and
// makes the answer false, so the editor has to have sent them all; they may come in any order.
bool SimController::isTethered() const
{
    QMutexLocker lock(&m_mutex);
    return m_deviceParameters.value(3, -1) == 0 && m_deviceParameters.value(4, -1) == 2
        && m_deviceParameters.value(9, -1) == 0 && m_deviceParameters.value(8, -1) == 0;
}

// Sends a 14-bit value as an NRPN: controllers 99 and 98 select the parameter, then 6 and 38 carry
// the upper and lower seven bits. A value of 1000 goes out as 7 and 104, since 7 * 128 + 104 =
// 1000.
bool SimController::sendPedalValue(int value, int channel, QString *error)
{
    if (!isTethered()) {
        if (error)
            *error = QStringLiteral("the tether is off");
        return false;
    }
    // The channel counts from 0, and only its low four bits are used; likewise the value below
    // keeps its low 14 bits, so 16384 would be sent as 0.
    const char status = char(0xB0 | (channel & 0x0F));
    const int data = value & 0x3FFF;
    const char controllers[4][2] = {{99, 0}, {98, 86}, {6, char(data >> 7)}, {38, char(data & 0x7F)}};
    // The parameter must be selected before its data, so the order of the table is the order of
    // sending. A failed send ends the sequence, with the earlier messages already out.
    for (const auto &cc : controllers) {
        const char message[3] = {status, cc[0], cc[1]};
        if (!send(QByteArray(message, 3), Main, error))
            return false;
    }
    return true;
}

// The editor's calibration and parameter packets. True for a packet acted on. Runs on the MIDI
// library's thread.
bool SimController::handleDevicePacket(Port port, const QByteArray &message)
{
    const ZelMessage::Decoded packet = ZelMessage::decode(message);
    // Packets that cannot be decoded or have several blocks are left to the caller, which offers
    // them to the image receiver. A packet without blocks passes and gets an empty payload below.
    if (!packet.ok || packet.blocks.size() > 1)
        return false;
    const QByteArray payload = packet.blocks.value(0);
    switch (packet.categoryType) {
    case 0x0104: {
        // The request is counted and treated as dealt with for every identifier, but only the
        // third revision gets a reply; others stay silent.
        ++m_cvRequests;
        const unsigned char pid = identity().pid;
        if (pid == thirdRevisionPid)
            send(ZelMessage::encodeReply(pid, 1, 5, cvCalibration()), port);
        return true;
    }
    case 0x0105:
        ++m_cvRecords;
        // A record of another size is counted but leaves the stored calibration unchanged.
        if (payload.size() == cvCalibrationSize)
            setCvCalibration(payload);
        return true;
    case 0x0106:
        ++m_cvRestores;
        setCvCalibration(factoryCvCalibration());
        return true;
    case 0x0009:
        // Byte 1 of the payload is the parameter's id and byte 2 its value: 00 04 02 00 stores 2
        // for parameter 4. The first byte must be 0, and the last is not looked at.
        if (payload.size() != 4 || payload.at(0) != 0)
            return false;
        {
            // The surrounding braces end the lock's scope; without them the later case labels
            // would jump past its initialisation, which C++ does not allow.
            QMutexLocker lock(&m_mutex);
            m_deviceParameters.insert(quint8(payload.at(1)), quint8(payload.at(2)));
        }
        return true;
    case 0x000E:
        // The reset to default settings carries no payload.
        if (!payload.isEmpty())
            return false;
        // Only counted: the stored parameters and the calibration stay as they are.
        ++m_resetCommands;
        return true;
    default:
        return false;
    }
}

#include "tools/simcontroller/simcontroller.h"

#include "device/controllerprotocol.h"
#include "device/midiport.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <cstring>

struct SimController::Endpoint
{
    SimController *owner = nullptr;
    Port port = Main;
    std::unique_ptr<MidiInPort> in;
    std::unique_ptr<MidiOutPort> out;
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

QString SimController::inputPortName(Port port)
{
    // The simulator's inputs are the editor's outputs.
    return port == Main ? QStringLiteral("Trevalon") : QStringLiteral("MIDIOUT2 (Trevalon)");
}

QString SimController::outputPortName(Port port)
{
    return port == Main ? QStringLiteral("Trevalon") : QStringLiteral("MIDIIN2 (Trevalon)");
}

bool SimController::start(QString *error)
{
    stop();
    for (Port port : {Main, Expander}) {
        auto endpoint = std::make_unique<Endpoint>();
        endpoint->owner = this;
        endpoint->port = port;
        const QString suffix = port == Main ? QStringLiteral("main") : QStringLiteral("expander");
        endpoint->in = MidiBackend::system().createIn(QStringLiteral("trevalon-sim-in-") + suffix, error);
        endpoint->out = MidiBackend::system().createOut(QStringLiteral("trevalon-sim-out-") + suffix, error);
        if (!endpoint->in || !endpoint->out)
            return false;
        endpoint->in->setCallback(&SimController::onInput, endpoint.get());
        if (!endpoint->in->openVirtualPort(inputPortName(port), error)
            || !endpoint->out->openVirtualPort(outputPortName(port), error)) {
            endpoint->in->cancelCallback();
            return false;
        }
        m_endpoints[port] = std::move(endpoint);
    }
    m_running = true;
    return true;
}

void SimController::stop()
{
    for (auto &endpoint : m_endpoints) {
        if (endpoint && endpoint->in)
            endpoint->in->cancelCallback();
        endpoint.reset();
    }
    m_running = false;
}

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

void SimController::clearReceived(Port port)
{
    QMutexLocker lock(&m_mutex);
    m_received[port].clear();
    m_scanned[port] = 0;
}

QByteArray SimController::identityReply() const
{
    const Identity id = identity();
    QByteArray reply(ControllerProtocol::identityReplyLength, '\0');
    auto *bytes = reinterpret_cast<unsigned char *>(reply.data());
    std::memcpy(bytes, ControllerProtocol::identityReplyHeader, sizeof ControllerProtocol::identityReplyHeader);
    std::memcpy(bytes + 5, ControllerProtocol::manufacturerId, sizeof ControllerProtocol::manufacturerId);
    bytes[ControllerProtocol::identityReplyPidByte] = id.pid;
    bytes[ControllerProtocol::identityReplyBootloaderByte] = id.bootloader ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
        bytes[ControllerProtocol::identityReplyBootloaderVersion + i] = id.bootloaderVersion[i];
        bytes[ControllerProtocol::identityReplyFirmwareVersion + i] = id.firmwareVersion[i];
    }
    bytes[ControllerProtocol::identityReplyLength - 1] = 0xF7;
    return reply;
}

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
    {
        QMutexLocker lock(&m_mutex);
        m_received[port].append(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    scanForRequests(port);
    QMetaObject::invokeMethod(this, [this, port] { emit bytesReceived(port); }, Qt::QueuedConnection);
}

// Finds complete SysEx messages in the received stream and answers the ones the controller
// answers. Runs on the MIDI library's thread.
void SimController::scanForRequests(Port port)
{
    int answers = 0;
    {
        QMutexLocker lock(&m_mutex);
        const QByteArray &stream = m_received[port];
        int start = stream.indexOf(char(0xF0), m_scanned[port]);
        while (start >= 0) {
            const int end = stream.indexOf(char(0xF7), start + 1);
            if (end < 0)
                break;
            const bool identityRequest = end - start + 1 == 6 && quint8(stream[start + 1]) == 0x7E
                && quint8(stream[start + 3]) == 0x06 && quint8(stream[start + 4]) == 0x01;
            if (identityRequest) {
                ++m_identityRequests;
                if (m_answerIdentity)
                    ++answers;
            }
            m_scanned[port] = end + 1;
            start = stream.indexOf(char(0xF0), m_scanned[port]);
        }
    }
    const QByteArray reply = identityReply();
    for (int i = 0; i < answers; ++i)
        send(reply, port);
}

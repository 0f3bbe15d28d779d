#include "engine/oscinterface.h"

#include "engine/enginelog.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr char typeTagInt = 'i';
constexpr char typeTagFloat = 'f';
constexpr int valueBytes = 4;

// Truncates a received float toward zero; NaN has no integer value, and anything beyond the
// integer range saturates.
bool floatToInt(float f, int *out)
{
    if (std::isnan(f))
        return false;
    const double t = std::trunc(double(f));
    if (t >= double(std::numeric_limits<int>::max()))
        *out = std::numeric_limits<int>::max();
    else if (t <= double(std::numeric_limits<int>::min()))
        *out = std::numeric_limits<int>::min();
    else
        *out = int(t);
    return true;
}

// A sender as the log shows it: address:port, an IPv6 address in brackets.
QString senderText(const QHostAddress &address, quint16 port)
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : address.toString();
    return host + QLatin1Char(':') + QString::number(port);
}

} // namespace

OscInterface::OscInterface(QObject *parent)
    : QObject(parent)
    , m_socket(this)
    , m_sendSocket(this)
    , m_clock(Clock::current())
    , m_readBuffer(EngineOutput::oscLargestDatagram, Qt::Uninitialized)
{
    qCDebug(lcEngine) << "Initialize OsctInterface";
    qCDebug(lcEngine) << "Create UDP socket";
    qCDebug(lcEngine) << "Bind - ip: LocalHost - port: " << m_inputPort;
    m_listening = m_socket.bind(QHostAddress::LocalHost, m_inputPort);
    if (!m_listening)
        qCWarning(lcEngine) << "OSC input not bound - port:" << m_inputPort << m_socket.errorString();
    qCDebug(lcEngine) << "connect socket to slotReadPendingDatagrams";
    connect(&m_socket, &QUdpSocket::readyRead, this, &OscInterface::slotReadPendingDatagrams);
}

QByteArray OscInterface::buildDatagram(const QString &tag, int val)
{
    QByteArray data = tag.isEmpty() ? QByteArray(EngineOutput::oscDefaultAddressTag) : tag.toUtf8();
    // At least one NUL always ends the address: four when its length is a multiple of four.
    data.append(QByteArray(4 - data.size() % 4, '\0'));
    data.append(",i", 2);
    data.append(QByteArray(2, '\0'));
    char be[valueBytes];
    qToBigEndian<qint32>(val, be);
    data.append(be, valueBytes);
    return data;
}

bool OscInterface::parseDatagram(const QByteArray &datagram, QString *address, int *value, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // The type is the character after the last comma that has a byte after it (argument bytes
    // count too); a datagram without such a comma has no type.
    char type = 0;
    for (qsizetype i = 0; i + 1 < datagram.size(); ++i) {
        if (datagram.at(i) == ',')
            type = datagram.at(i + 1);
    }
    if (type == 0 && !datagram.contains(','))
        return fail(QStringLiteral("no type tag"));
    if (type != typeTagInt && type != typeTagFloat)
        return fail(QStringLiteral("no integer or float argument"));
    // A datagram this short holds no complete value; nothing is read outside it.
    if (datagram.size() < valueBytes)
        return fail(QStringLiteral("shorter than a value"));

    qsizetype end = 0;
    while (end < datagram.size() && datagram.at(end) != '\0' && datagram.at(end) != ',')
        ++end;
    const char *last = datagram.constData() + datagram.size() - valueBytes;
    int result = 0;
    if (type == typeTagInt) {
        result = qFromBigEndian<qint32>(last);
    } else {
        const quint32 bits = qFromBigEndian<quint32>(last);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        if (!floatToInt(f, &result))
            return fail(QStringLiteral("float argument is not a number"));
    }
    if (address)
        *address = QString::fromLatin1(datagram.constData(), end);
    if (value)
        *value = result;
    return true;
}

void OscInterface::slotReadPendingDatagrams()
{
    // The socket tells of input again after every read; while a turn waits, the rest is its.
    if (m_turnScheduled)
        return;
    readTurn();
}

void OscInterface::readTurn()
{
    if (!m_listening)
        return;
    const qint64 startMs = m_clock->nowMs();
    int taken = 0;
    while (m_socket.hasPendingDatagrams()) {
        // The rest waits, so that the window's own events have the thread for as long as input
        // had it, and for a millisecond at least.
        const qint64 spentMs = m_clock->nowMs() - startMs;
        if (taken == EngineOutput::oscTurnDatagrams || spentMs >= InputTurns::budgetMs) {
            m_turnScheduled = true;
            m_clock->singleShot(int(qMax<qint64>(1, spentMs)), this, [this] {
                m_turnScheduled = false;
                readTurn();
            });
            return;
        }
        QHostAddress sender;
        quint16 senderPort = 0;
        const qint64 size =
            m_socket.readDatagram(m_readBuffer.data(), m_readBuffer.size(), &sender, &senderPort);
        if (size < 0) {
            qCDebug(lcEngine) << "OSC input: a pending datagram could not be taken -"
                              << m_socket.errorString();
            return;
        }
        ++taken;
        takeDatagram(size, sender, senderPort);
    }
}

void OscInterface::takeDatagram(qint64 size, const QHostAddress &sender, quint16 senderPort)
{
    const QByteArray data = QByteArray::fromRawData(m_readBuffer.constData(), size);
    qCDebug(lcEngine) << "osc packet size ---- " << size
                      << data.first(qMin<qint64>(size, EngineOutput::oscReportedBytes)).toHex(' ');
    QString address;
    int value = 0;
    QString error;
    if (!parseDatagram(data, &address, &value, &error)) {
        countUnreadable(size, sender, senderPort, error);
        return;
    }
    slotDistributeReceivedMessage(address, value);
}

void OscInterface::countUnreadable(qint64 size, const QHostAddress &sender, quint16 senderPort,
                                   const QString &why)
{
    m_unreadable.add();
    Unreadable &last = m_lastUnreadable;
    last.sender = sender;
    last.port = senderPort;
    last.size = size;
    last.why = why;
    std::memcpy(last.head.data(), m_readBuffer.constData(),
                std::size_t(qMin<qint64>(size, qint64(last.head.size()))));
    tellUnreadable();
}

void OscInterface::tellUnreadable()
{
    const qint64 now = m_clock->nowMs();
    if (const unsigned count = m_unreadable.take(now)) {
        const Unreadable &last = m_lastUnreadable;
        const qint64 shown = qMin<qint64>(last.size, qint64(last.head.size()));
        const QByteArray hex = QByteArray::fromRawData(last.head.data(), shown).toHex(' ');
        QString bytes = QString::number(last.size)
                        + (last.size == 1 ? QStringLiteral(" byte") : QStringLiteral(" bytes"));
        if (shown < last.size)
            bytes += QStringLiteral(", the first ") + QString::number(shown) + QStringLiteral(": ")
                     + QLatin1String(hex);
        else if (shown > 0)
            bytes += QStringLiteral(": ") + QLatin1String(hex);
        const QString from = senderText(last.sender, last.port);
        if (count == 1)
            qCWarning(lcEngine).noquote().nospace()
                << "OSC input dropped a datagram it could not read (" << last.why << ") from "
                << from << ", " << bytes;
        else
            qCWarning(lcEngine).noquote().nospace()
                << "OSC input dropped " << count << " datagrams it could not read; the last ("
                << last.why << ") from " << from << ", " << bytes;
    }
    // What came after the report waits for the next, which comes even if nothing more does.
    const qint64 dueIn = m_unreadable.dueInMs(now);
    if (dueIn >= 0 && !m_reportScheduled) {
        m_reportScheduled = true;
        m_clock->singleShot(int(dueIn), this, [this] {
            m_reportScheduled = false;
            tellUnreadable();
        });
    }
}

void OscInterface::slotWriteDatagram(const QString &tag, int val)
{
    // Port 0 is no port to send to: the output is off.
    if (m_outputPort == 0) {
        qCDebug(lcEngine) << "OSC output off (port 0): nothing sent";
        return;
    }
    if (m_outputHost.isNull()) {
        qCWarning(lcEngine) << "OSC output address is not an address:" << m_outputAddress;
        return;
    }
    const QByteArray data = buildDatagram(tag, val);
    qCDebug(lcEngine) << "val - data.size" << val << data.size();
    if (!m_listening) {
        sendFromOwnSocket(data);
        return;
    }
    if (m_socket.writeDatagram(data, m_outputHost, m_outputPort) < 0)
        qCWarning(lcEngine) << "OSC send failed -" << m_socket.errorString();
}

void OscInterface::sendFromOwnSocket(const QByteArray &data)
{
    if (m_sendSocket.state() != QAbstractSocket::ConnectedState) {
        m_sendSocket.abort();
        // With an address, a UDP socket connects at once: no lookup, no handshake.
        m_sendSocket.connectToHost(m_outputHost, m_outputPort, QIODevice::WriteOnly);
        if (m_sendSocket.state() != QAbstractSocket::ConnectedState) {
            qCWarning(lcEngine) << "OSC send failed -" << m_outputAddress << m_outputPort
                                << m_sendSocket.errorString();
            m_sendSocket.abort();
            return;
        }
    }
    // A connected socket hears when nothing listens at the peer's port (ICMP port unreachable),
    // and the next send fails with that news instead of going out: it is sent once more.
    if (m_sendSocket.write(data) < 0 && m_sendSocket.write(data) < 0)
        qCWarning(lcEngine) << "OSC send failed -" << m_sendSocket.errorString();
}

void OscInterface::slotDistributeReceivedMessage(const QString &tag, int val)
{
    // Every enabled input whose tag matches receives the value, the lower-numbered first.
    for (int i = 0; i < EngineOutput::oscInputCount; ++i) {
        if (m_inputTags[i] == tag && m_inputEnabled[i]) {
            emit signalSetOSCDisplayValue(i, val);
            emit signalSendOscMessageToSource(i, val);
        }
    }
}

bool OscInterface::validInput(int inputNum, const char *caller)
{
    if (inputNum >= 0 && inputNum < EngineOutput::oscInputCount)
        return true;
    qCWarning(lcEngine) << caller << "- no OSC input" << inputNum;
    return false;
}

void OscInterface::slotSetInputEnable(int inputNum, bool enabled)
{
    if (validInput(inputNum, "slotSetInputEnable"))
        m_inputEnabled[inputNum] = enabled;
}

void OscInterface::slotSetOSCAddressTags(int inputNum, const QString &tag)
{
    if (validInput(inputNum, "slotSetOSCAddressTags"))
        m_inputTags[inputNum] = tag;
}

quint16 OscInterface::udpPort(int port, const char *side)
{
    if (port >= 0 && port <= 65535)
        return quint16(port);
    // Cut to 16 bits, 65536 would become 0 and 65537 port 1: neither is what was asked for.
    qCWarning(lcEngine) << "OSC" << side << "port" << port << "is no UDP port (0 to 65535): the" << side
                        << "is off";
    return 0;
}

void OscInterface::slotSetOutputPort(int port)
{
    const quint16 wanted = udpPort(port, "output");
    if (wanted != m_outputPort)
        m_sendSocket.abort();
    m_outputPort = wanted;
}

void OscInterface::slotSetInputPort(int port)
{
    const quint16 wanted = udpPort(port, "input");
    if (wanted != m_inputPort)
        qCDebug(lcEngine) << "port changed" << port;
    m_inputPort = wanted;
    bindInput();
}

void OscInterface::bindInput()
{
    m_socket.close();
    m_listening = false;
    // Port 0 would have the system pick a port nobody knows: the input is off instead.
    if (m_inputPort == 0) {
        qCDebug(lcEngine) << "OSC input off (port 0): no socket is bound";
        return;
    }
    // The socket listens on the output address: bound to this machine's loopback by default.
    if (m_outputHost.isNull()) {
        qCWarning(lcEngine) << "OSC input not bound - not an address:" << m_outputAddress;
        return;
    }
    m_listening = m_socket.bind(m_outputHost, m_inputPort);
    if (!m_listening) {
        qCWarning(lcEngine) << "OSC input not bound -" << m_outputAddress << m_inputPort << m_socket.errorString();
        return;
    }
    // Sends go out from the input again.
    m_sendSocket.abort();
}

void OscInterface::slotSetOutputIPAddress(const QString &ipString)
{
    if (ipString == m_outputAddress)
        return;
    m_outputAddress = ipString;
    m_outputHost = QHostAddress(ipString);
    m_sendSocket.abort();
    // The input listens on this address, whichever of address and port was set last.
    if (m_inputPort != 0)
        bindInput();
}

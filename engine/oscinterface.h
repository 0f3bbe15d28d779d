#pragma once

#include "engine/engineoutputconstants.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <array>

// Open Sound Control over UDP: sends one integer per modline value and maps received datagrams
// by address to the eight OSC inputs A to H.
class OscInterface : public QObject
{
    Q_OBJECT
public:
    explicit OscInterface(QObject *parent = nullptr);

    // One outbound datagram: the address (empty: "/trevalon"), NUL padding to a multiple of
    // four with at least one NUL, ",i" and the value as a big-endian 32-bit integer.
    static QByteArray buildDatagram(const QString &tag, int val);
    // Reads address and value of an inbound datagram with one "i" or "f" argument. On false
    // the datagram is unusable and *error says why.
    static bool parseDatagram(const QByteArray &datagram, QString *address, int *value, QString *error);

    quint16 inputPort() const { return m_inputPort; }
    quint16 outputPort() const { return m_outputPort; }
    QString outputAddress() const { return m_outputAddress; }
    const QUdpSocket &socket() const { return m_socket; }
    bool isListening() const { return m_listening; }

signals:
    void signalSendOscMessageToSource(int sourceNum, int val);
    void signalSetOSCDisplayValue(int inputNum, int val);

public slots:
    void slotReadPendingDatagrams();
    void slotWriteDatagram(const QString &tag, int val);
    void slotDistributeReceivedMessage(const QString &tag, int val);
    void slotSetInputEnable(int inputNum, bool enabled);
    void slotSetOSCAddressTags(int inputNum, const QString &tag);
    void slotSetOutputPort(int port);
    void slotSetInputPort(int port);
    void slotSetOutputIPAddress(const QString &ipString);

private:
    static bool validInput(int inputNum, const char *caller);
    // `port` as a UDP port; 0 (off), with a warning, for a number outside 0 to 65535.
    static quint16 udpPort(int port, const char *side);
    // Closes the input and, while its port is not 0, binds it again at the address in force.
    void bindInput();
    // Sends while the input does not listen, from a socket connected to the output.
    void sendFromOwnSocket(const QByteArray &data);

    // The input. While it listens, sends go out from it too, so a peer may answer to their port.
    QUdpSocket m_socket;
    // Sends while the input is off or its bind failed. A send from an unbound socket would bind it
    // to a port of the system's choosing on every interface; connected to the output address and
    // port, this one takes datagrams from that peer only, and it is never read.
    QUdpSocket m_sendSocket;
    // Whether the last bind of the input succeeded.
    bool m_listening = false;
    quint16 m_inputPort = EngineOutput::oscDefaultInputPort;
    quint16 m_outputPort = EngineOutput::oscDefaultOutputPort;
    QString m_outputAddress = QString::fromLatin1(EngineOutput::oscDefaultOutputAddress);
    QHostAddress m_outputHost{m_outputAddress};   // parsed once per setting, null when it is no address
    std::array<bool, EngineOutput::oscInputCount> m_inputEnabled{};
    std::array<QString, EngineOutput::oscInputCount> m_inputTags;
};

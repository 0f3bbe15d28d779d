#pragma once

#include "engine/engineoutputconstants.h"
#include "foundation/clock.h"
#include "foundation/duereport.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QUdpSocket>

#include <array>

// Open Sound Control over UDP: sends one integer per modline value and maps received datagrams
// by address to the eight OSC inputs A to H.
//
// Input is read on the window's thread in turns (at most EngineOutput::oscTurnDatagrams datagrams
// and InputTurns::budgetMs each, timed by the clock current at construction), and datagrams it
// cannot read are told at most once a second, so that a flood neither freezes the window nor
// fills the log.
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
    // The last datagram that could not be read, as a report shows it.
    struct Unreadable
    {
        QHostAddress sender;
        quint16 port = 0;
        qint64 size = 0;
        QString why;
        std::array<char, EngineOutput::oscReportedBytes> head{};
    };

    // Reads until no datagram is pending, or until this turn has had its datagrams or its time;
    // then the rest waits for the next turn, as long after as this one took (1 ms at least).
    void readTurn();
    void takeDatagram(qint64 size, const QHostAddress &sender, quint16 senderPort);
    void countUnreadable(qint64 size, const QHostAddress &sender, quint16 senderPort,
                         const QString &why);
    // Tells the unreadable datagrams counted since the last report where a report is due, and
    // otherwise makes sure one is told when it falls due.
    void tellUnreadable();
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
    Clock *const m_clock;
    // A later turn is scheduled: until it runs, the socket's news of more input waits for it.
    bool m_turnScheduled = false;
    QByteArray m_readBuffer;
    DueReport m_unreadable;
    Unreadable m_lastUnreadable;
    bool m_reportScheduled = false;
    quint16 m_inputPort = EngineOutput::oscDefaultInputPort;
    quint16 m_outputPort = EngineOutput::oscDefaultOutputPort;
    QString m_outputAddress = QString::fromLatin1(EngineOutput::oscDefaultOutputAddress);
    QHostAddress m_outputHost{m_outputAddress};   // parsed once per setting, null when it is no address
    std::array<bool, EngineOutput::oscInputCount> m_inputEnabled{};
    std::array<QString, EngineOutput::oscInputCount> m_inputTags;
};

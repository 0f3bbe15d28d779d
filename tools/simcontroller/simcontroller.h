#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <memory>

class MidiInPort;
class MidiOutPort;

// Test equipment: a stand-in for the controller that opens MIDI ports named as the real
// controller's appear to the system, answers its protocol and records every byte it receives.
class SimController : public QObject
{
    Q_OBJECT

public:
    // The controller's two USB MIDI ports. Seen from the editor: Main is "Trevalon" both ways,
    // Expander is "MIDIIN2 (Trevalon)" among its inputs and "MIDIOUT2 (Trevalon)" among its outputs.
    enum Port { Main = 0, Expander = 1 };

    struct Identity
    {
        unsigned char pid = 11;
        bool bootloader = false;
        std::array<unsigned char, 3> bootloaderVersion{1, 0, 0};
        std::array<unsigned char, 3> firmwareVersion{2, 0, 4};
    };

    explicit SimController(QObject *parent = nullptr);
    ~SimController() override;

    // Opens the four ports; false with the MIDI library's text in `error` when one fails.
    bool start(QString *error = nullptr);
    void stop();
    bool isRunning() const { return m_running; }

    void setIdentity(const Identity &identity);
    Identity identity() const;
    // When false, identity requests are recorded but not answered.
    void setAnswerIdentity(bool answer) { m_answerIdentity = answer; }

    // Everything received on a port since the last clear, as one byte stream: the sender's
    // chunking is not preserved, so messages may arrive split or joined.
    QByteArray received(Port port = Main) const;
    void clearReceived(Port port = Main);
    int identityRequestsSeen() const { return m_identityRequests; }

    // Sends raw bytes on one of the controller's outputs.
    bool send(const QByteArray &bytes, Port port = Main, QString *error = nullptr);

    // The identity reply this controller gives, byte for byte.
    QByteArray identityReply() const;

    // Port names as the simulator creates them.
    static QString inputPortName(Port port);
    static QString outputPortName(Port port);

signals:
    // Emitted (queued to this object's thread) after bytes arrived on a port.
    void bytesReceived(int port);

private:
    struct Endpoint;
    static void onInput(double, std::vector<unsigned char> *message, void *user);
    void handleInput(Port port, const unsigned char *data, std::size_t size);
    void scanForRequests(Port port);

    std::unique_ptr<Endpoint> m_endpoints[2];
    mutable QMutex m_mutex;
    QByteArray m_received[2];
    int m_scanned[2] = {0, 0};
    Identity m_identity;
    std::atomic<bool> m_answerIdentity{true};
    std::atomic<int> m_identityRequests{0};
    bool m_running = false;
};

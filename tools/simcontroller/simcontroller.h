#pragma once

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

#include "tools/simcontroller/standinfirmware.h"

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

    // What the controller runs. Application: its firmware, ports as above. Bootloader: one port
    // "Trevalon Bootloader" both ways, identity replies flag the bootloader. OldFirmware: firmware
    // without a bootloader, ports "TVCOM Port 1", "MIDIIN2 (TVCOM)" and "MIDIOUT2 (TVCOM)", answering
    // only the legacy version request.
    enum class Mode { Application, Bootloader, OldFirmware };

    // How the controller's ports are named where the editor lists them: as Windows names them
    // (above), or as a USB MIDI device's ports show on JACK under Linux, through a2jmidid
    // ("a2j:Trevalon [24] (capture): Trevalon MIDI 1", "(playback)" for its inputs; as built from
    // its source since 2019, with ALSA's port id: "a2j:Trevalon [24] (capture): [0] Trevalon MIDI
    // 1") or through
    // PipeWire's bridge, by its card's number ("Midi-Bridge:Trevalon 24:(capture_0) Trevalon MIDI
    // 1") or by its long name as Debian 12 configures the bridge ("Midi-Bridge:Orvanta Instruments
    // Trevalon at usb-0000:00:14-0-24- full speed:(capture_0) Trevalon MIDI 1", the USB socket's
    // number the client id). The device is "Trevalon", "Trevalon Bootloader" or "TVCOM" by the
    // mode, its ports "MIDI 1" and "MIDI 2".
    enum class Naming { Windows, A2j, A2jPortIds, PipeWire, PipeWireLongName };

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
    // When false, version requests are recorded but not answered.
    void setAnswerIdentity(bool answer) { m_answerIdentity = answer; }

    // The mode the next start() opens ports for.
    void setMode(Mode mode);
    Mode mode() const;
    // The names the next start() gives the ports; `clientId` is the number ALSA gave the device
    // (a device plugged in again gets another).
    void setNaming(Naming naming, int clientId = 24);
    // When false the controller ignores enter-bootloader commands and images (a stuck device).
    void setFollowCommands(bool follow) { m_followCommands = follow; }
    // How long a rebooting controller stays away before its ports return.
    void setRebootDelay(int ms) { m_rebootDelayMs = ms; }
    int enterBootloaderCommandsSeen() const { return m_enterBootloaderCommands; }
    int imagesAccepted() const { return m_imagesAccepted; }

    // Everything received on a port since the last clear, as one byte stream: the sender's
    // chunking is not preserved, so messages may arrive split or joined.
    QByteArray received(Port port = Main) const;
    void clearReceived(Port port = Main);
    // What received() holds, cleared in the same step (a SysEx message not yet ended stays), so a
    // long run can read it piece by piece without losing bytes that arrive meanwhile.
    QByteArray takeReceived(Port port = Main);
    int identityRequestsSeen() const { return m_identityRequests; }

    // Sends raw bytes on one of the controller's outputs.
    bool send(const QByteArray &bytes, Port port = Main, QString *error = nullptr);

    // The identity reply this controller gives, byte for byte.
    QByteArray identityReply() const;

    // Port names as the simulator creates them (empty where the mode has no such port).
    static QString inputPortName(Port port, Mode mode = Mode::Application, Naming naming = Naming::Windows,
                                 int clientId = 24);
    static QString outputPortName(Port port, Mode mode = Mode::Application, Naming naming = Naming::Windows,
                                  int clientId = 24);

    // The old firmware's answer to the legacy version request.
    QByteArray legacyReply() const;

    // A third-revision controller (identity PID 13) keeps a CV calibration record of 270 bytes.
    // A packet of category 1, type 4 asks for it and is answered with a type 5 packet carrying
    // it; a type 5 packet of 270 bytes replaces it; a type 6 packet restores the factory record.
    static constexpr unsigned char thirdRevisionPid = 13;
    static constexpr int cvCalibrationSize = 270;
    static QByteArray factoryCvCalibration();
    void setCvCalibration(const QByteArray &record);
    QByteArray cvCalibration() const;
    int cvRequestsSeen() const { return m_cvRequests; }
    int cvRecordsSeen() const { return m_cvRecords; }
    int cvRestoresSeen() const { return m_cvRestores; }

    // Packets of category 0, type 14 without payload: the editor's reset to default settings.
    int resetCommandsSeen() const { return m_resetCommands; }

    // Device parameters set by packets of category 0, type 9 with the payload {0, id, value,
    // flag}; -1 for one never set.
    int deviceParameter(int id) const;
    // The tether is on while parameters 3, 4, 9 and 8 hold 0, 2, 0 and 0.
    bool isTethered() const;
    // While tethered: sends the pedal's raw value (14 bits) as NRPN 86 on `channel` (0-15),
    // controllers 99, 98, 6 and 38. False, and nothing sent, while not tethered.
    bool sendPedalValue(int value, int channel, QString *error = nullptr);

signals:
    // Emitted (queued to this object's thread) after bytes arrived on a port.
    void bytesReceived(int port);
    // The controller restarted in another mode and its ports are back.
    void rebooted(int mode);

private:
    struct Endpoint;
    static void onInput(double, std::vector<unsigned char> *message, void *user);
    void handleInput(Port port, const unsigned char *data, std::size_t size);
    // The complete SysEx messages received since the last scan; called with m_mutex held.
    QList<QByteArray> scanForRequests(Port port);
    void handleMessage(Port port, const QByteArray &message);
    void scheduleReboot(Mode mode, bool newFirmware, StandInFirmware::Version firmware);
    bool handleDevicePacket(Port port, const QByteArray &message);

    std::unique_ptr<Endpoint> m_endpoints[2];
    mutable QMutex m_mutex;
    QByteArray m_received[2];
    int m_scanned[2] = {0, 0};
    Identity m_identity;
    std::atomic<bool> m_answerIdentity{true};
    std::atomic<int> m_identityRequests{0};
    std::atomic<bool> m_followCommands{true};
    std::atomic<int> m_rebootDelayMs{300};
    std::atomic<int> m_enterBootloaderCommands{0};
    std::atomic<int> m_imagesAccepted{0};
    Mode m_mode = Mode::Application;
    Naming m_naming = Naming::Windows;
    int m_clientId = 24;
    StandInFirmware::Receiver m_imageReceiver;
    QByteArray m_cvCalibration = factoryCvCalibration();
    QMap<int, int> m_deviceParameters;
    std::atomic<int> m_cvRequests{0};
    std::atomic<int> m_cvRecords{0};
    std::atomic<int> m_cvRestores{0};
    std::atomic<int> m_resetCommands{0};
    bool m_running = false;
};

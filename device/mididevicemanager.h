#pragma once

#include "device/deviceclock.h"

#include <QByteArray>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <array>
#include <atomic>
#include <limits>
#include <memory>
#include <vector>

class MidiBackend;
class MidiInPort;
class MidiOutPort;
class QSettings;
class ZEL_Ports;

// One MIDI endpoint (an input and an output port): opens and closes the ports, sends through a
// chunked output queue, parses what arrives and, for the controller, recognises it, polls its
// versions and runs its firmware update.
class MidiDeviceManager : public QWidget
{
    Q_OBJECT

public:
    // The firmware update procedure, one state per poll tick.
    enum FirmwareUpdateStates {
        FwIdle = 0,
        FwBegin = 1,
        FwBackupGlobals = 2,
        FwWaitGlobals = 3,
        FwGlobalsSaved = 4,
        FwEnterBootloader = 5,
        FwWaitBootloader = 6,
        FwInBootloader = 7,
        FwSendFirmware = 8,
        FwWaitReboot = 9,
        FwRestoreGlobals = 10,
        FwComplete = 11,
        FwFailed = 12,
    };

    // PID 0 makes a plain port wrapper; any other PID the controller's manager. The clients
    // come from `backend` (the system's MIDI when null), the timers read `clock` (the system's
    // when null).
    explicit MidiDeviceManager(QWidget *parent = nullptr, int pid = -1,
                               const QString &managerName = QStringLiteral("undefined"),
                               ZEL_Ports *ports = nullptr, MidiBackend *backend = nullptr,
                               DeviceClock *clock = nullptr);
    ~MidiDeviceManager() override;

    // The MIDI library's input callback; `user` is the manager. Runs on the library's thread.
    static void midiInCallback(double deltaTime, std::vector<unsigned char> *message, void *user);

    // Device identifier to device name, the same for every manager.
    static const QMap<int, QString> &pidNameTable();

    // State shared with the main window. Every field can be read and written from any thread.
    QString deviceName() const;
    void setDeviceName(const QString &name);
    QString managerName() const { return m_managerName; }
    int pid() const { return m_pid.load(); }
    int pidMidi() const { return m_pidMidi.load(); }
    bool isConnected() const { return m_connected.load(); }
    bool isInputOpen() const { return m_inputOpen.load(); }
    bool isOutputOpen() const { return m_outputOpen.load(); }
    // True while the open ports are the manager's own virtual pair (slotOpenVirtualPorts).
    bool hasVirtualPorts() const { return m_virtualPorts.load() && (m_inputOpen.load() || m_outputOpen.load()); }
    int inputPortIndex() const { return m_inputPort; }
    int outputPortIndex() const { return m_outputPort; }
    QString inputPortName() const { return m_inputPortName; }
    QString outputPortName() const { return m_outputPortName; }
    bool ignoreFirmwareChecks() const { return m_ignoreFwChecks.load(); }
    QByteArray bootloaderVersion() const;
    QByteArray firmwareVersion() const;
    QByteArray expectedFirmwareVersion() const;
    QByteArray firmwareImage() const { return m_firmwareImage; }
    QByteArray bootloaderImage() const { return m_bootloaderImage; }
    bool bootloaderMode() const { return m_bootloaderMode.load(); }
    bool pollingStatus() const { return m_pollingStatus.load(); }
    void setPollingStatus(bool wanted) { m_pollingStatus.store(wanted); }
    int firmwareUpdateState() const { return m_firmwareUpdateState.load(); }
    void setFirmwareUpdateState(int state) { m_firmwareUpdateState.store(state); }
    int bootloaderInstallStep() const { return m_bootloaderInstallStep.load(); }
    int fwVerPollSkipConnectCycles() const { return m_fwVerPollSkipConnectCycles.load(); }
    void setFwVerPollSkipConnectCycles(int cycles) { m_fwVerPollSkipConnectCycles.store(cycles); }
    bool fwSaveRestoreGlobals() const { return m_fwSaveRestoreGlobals.load(); }
    void setFwSaveRestoreGlobals(bool save) { m_fwSaveRestoreGlobals.store(save); }
    bool ioGate() const { return m_ioGate.load(); }
    void setIoGate(bool open) { m_ioGate.store(open); }
    QTimer *pollTimer() const { return m_pollTimer; }
    bool txTimerActive() const { return m_txTimer.isActive(); }
    // Bytes queued for output and not yet sent.
    int pendingOutputBytes() const { return int(m_txBuffer.size() - m_txHead); }
    // The next raw chunk carries the whole rest of the queue.
    bool finalChunkPending() const { return m_finalChunk; }

signals:
    void signalFeedbackLoopDetected(MidiDeviceManager *manager);
    void signalFirmwareDetected(MidiDeviceManager *manager, bool match);
    void signalFirmwareMismatch(QString, QString, QString);
    void signalStartPolling(QString);
    void signalStopPolling(QString);
    void signalStopGlobalTimer();
    void signalBootloaderMode(bool);
    void signalConnected(bool);
    void signalFwConsoleMessage(QString message);
    void signalFwProgress(int thisPercent);
    void signalFirmwareUpdateComplete(bool);
    void signalRequestGlobals();
    void signalRestoreGlobals();
    void signalRxSysExBA(QByteArray sysExMessageByteArray);
    // The pointer is valid only while the emission runs on the MIDI library's thread.
    void signalRxSysEx(std::vector<uchar> *message);
    void signalRxMidi_raw(uchar status, uchar d1, uchar d2, uchar chan);
    void signalRxMidi_noteOff(uchar chan, uchar note, uchar velocity);
    void signalRxMidi_noteOn(uchar chan, uchar note, uchar velocity);
    void signalRxMidi_polyAT(uchar chan, uchar note, uchar val);
    void signalRxMidi_controlChange(uchar chan, uchar cc, uchar val);
    void signalRxMidi_RPN(uchar chan, int rpn, int val);
    void signalRxMidi_NRPN(uchar chan, int nrpn, int val);
    void signalRxMidi_progChange(uchar chan, uchar val);
    void signalRxMidi_aftertouch(uchar chan, uchar val);
    void signalRxMidi_pitchBend(uchar chan, int val);
    void signalRxMidi_MTC(uchar d1, uchar d2);
    void signalRxMidi_SongPosition(uchar LSB, uchar MSB);
    void signalRxMidi_SongSelect(uchar song);
    void signalRxMidi_TuneReq();
    void signalRxMidi_Clock();
    void signalRxMidi_Start();
    void signalRxMidi_Continue();
    void signalRxMidi_Stop();
    void signalRxMidi_ActSense();
    void signalRxMidi_SysReset();

public slots:
    void slotUpdatePID(int thisPID);
    bool slotUpdatePortIn(int port);
    bool slotUpdatePortOut(int port);
    bool slotOpenMidiIn();
    bool slotOpenMidiOut();
    // Opens the manager's own virtual input and output, both named portName, for other programs
    // to connect to; the manager then sends and receives through them as through opened ports
    // (their names are portName, their indexes -1). Ports it had open are closed first, without
    // a report. False, with a log line and both closed, when the MIDI system refuses either.
    bool slotOpenVirtualPorts(QString portName);
    bool slotCloseMidiIn();
    bool slotCloseMidiIn(bool sendDisconnect);
    bool slotCloseMidiOut();
    bool slotCloseMidiOut(bool sendDisconnect);
    void slotTestFeedbackLoop();
    void slotSetExpectedFW(QByteArray fwVer);
    void slotPollVersion();
    void slotStartPolling(QString Caller);
    void slotStopPolling(QString caller);
    void slotCheckGlobalsReceived();
    void slotSendSysExBA(QByteArray thisSysexArray);
    void slotSendSysEx(uchar *sysEx, int len);
    void slotProcessSysEx(QByteArray sysExMessageByteArray, std::vector<uchar> *message);
    bool slotOpenFirmwareFile(QString filePath);
    bool slotOpenBootloaderFile(QString filePath);
    void slotRequestFirmwareUpdate();
    void slotFirmwareUpdateReset();
    void slotSendMIDI(uchar status);
    void slotSendMIDI(uchar status, uchar d1);
    void slotSendMIDI(uchar status, uchar d1, uchar d2);
    void slotSendMIDI(uchar status, uchar d1, uchar d2, uchar chan);
    void slotEmptyMIDIBuffer();
    void slotInitNRPN();
    void slotSendMIDI_NRPN(int parameter_number, int value, uchar channel);
    void slotParsePacket(QByteArray packetArray);
    void slotErrorPopup(QString errorMessage);

private:
    struct RpnState
    {
        std::array<uchar, 16> rpnMsb{};
        std::array<uchar, 16> rpnLsb{};
        std::array<uchar, 16> nrpnMsb{};
        std::array<uchar, 16> nrpnLsb{};
        std::array<uchar, 16> rpnDataMsb{};
        std::array<uchar, 16> rpnDataLsb{};
        std::array<uchar, 16> nrpnDataMsb{};
        std::array<uchar, 16> nrpnDataLsb{};
        int mode = 0; // 0 none, 1 RPN, 2 NRPN
    };

    QString logPrefix() const;
    bool openInput();
    bool openOutput();
    void attachInput(const QString &portName);
    void attachOutput(const QString &portName);
    void announceConnected(const char *which);
    void openFailed();
    void renewInputClient();
    void renewOutputClient();
    bool canSendAtOnce() const;
    void queueBytes(const uchar *data, int size);
    void queueSysEx(const uchar *sysEx, int len);
    void consumeOutput(std::size_t count);
    bool sendToPort(const uchar *data, std::size_t size, const char *errorFormat, std::size_t queued);
    void splitAndSend();
    void handleDataEntry(uchar channel, uchar cc, uchar value);
    void setVersions(const QByteArray &bootloader, const QByteArray &firmware);
    void versionReplyTail();
    void feedbackLoopReaction(const QByteArray &message);
    void console(const QString &text);
    bool moveUpdateState(int from, int to);
    void sendIdentityRequest();
    void recheckPorts();
    bool runUpdateState(int state, int secondsLeft);
    void enterBootloader();
    bool sendFirmware(int state);

    QSettings *m_settings = nullptr;
    std::atomic<int> m_pid;
    std::atomic<int> m_pidMidi{0};
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_inputOpen{false};
    std::atomic<bool> m_outputOpen{false};
    std::atomic<bool> m_virtualPorts{false};
    std::atomic<bool> m_ignoreFwChecks{false};
    int m_inputPort = -1;
    int m_outputPort = -1;
    QString m_inputPortName;
    QString m_outputPortName;
    std::unique_ptr<MidiInPort> m_midiIn;
    std::unique_ptr<MidiOutPort> m_midiOut;
    ZEL_Ports *m_ports = nullptr;
    QString m_deviceName;
    const QString m_managerName;
    QByteArray m_bootloaderVersion;
    QByteArray m_firmwareVersion;
    QByteArray m_expectedFirmwareVersion;
    QByteArray m_firmwareImage;
    QByteArray m_bootloaderImage;
    std::atomic<bool> m_fwSaveRestoreGlobals{false};
    std::atomic<bool> m_bootloaderMode{false};
    std::atomic<bool> m_pollingStatus{false};
    std::atomic<int> m_firmwareUpdateState{FwIdle};
    std::atomic<int> m_bootloaderInstallStep{0};
    DeviceElapsedTimer m_fwWindowTimer;
    std::atomic<int> m_fwVerPollSkipConnectCycles{0};
    DeviceElapsedTimer m_versionRequestTimer;
    bool m_requestSent = false;
    DeviceElapsedTimer m_chunkTimer;
    const int m_chunkSize;
    const int m_chunkInterval;
    QTimer *m_pollTimer = nullptr;
    std::atomic<bool> m_ioGate{true};
    // The output queue: bytes from m_txHead on are still to be sent.
    std::vector<uchar> m_txBuffer;
    std::size_t m_txHead = 0;
    bool m_finalChunk = false;
    // When the queue last sent whole messages (a flush, or a short message sent at once); far in
    // the past until it has.
    qint64 m_lastShortSendMs = std::numeric_limits<qint64>::min() / 2;
    // Reused for the rare message that must be altered before it leaves (a padded final chunk,
    // a SysEx message closed with F7), so that a flush allocates nothing once it has grown.
    std::vector<uchar> m_txScratch;
    QTimer m_txTimer;
    RpnState m_rpn;
    std::array<unsigned short, 16> m_nrpnSendCache{};
    bool m_callbackInstalled = false;
    // Running status of this manager's parser: last status type (high byte) and channel.
    std::atomic<unsigned short> m_runningStatus{0};

    MidiBackend *m_backend = nullptr;
    DeviceClock *m_clock = nullptr;
    // Guards the texts and byte arrays that the MIDI thread writes.
    mutable QMutex m_stateMutex;
    // Guards the RPN/NRPN receive state.
    QMutex m_rpnMutex;
};

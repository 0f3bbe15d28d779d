#pragma once

#include "device/deviceconstants.h"
#include "device/midi/sysexassembler.h"
#include "foundation/clock.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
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
//
// Threads: the MIDI library's thread copies each message into the manager's inbox (a bounded
// one: a flood beyond it is dropped); the manager's own thread, the GUI thread, takes them from
// there a few milliseconds at a time, parses short messages and emits their signals, and runs
// recognition, the version checks and the firmware update. The manager's state is read and
// written on the GUI thread; only the input gate, the inbox, the parser's RPN/NRPN state and the
// device name are shared with the library's thread.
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

    // How far installing a bootloader on firmware without one has come.
    enum BootloaderInstallSteps {
        InstallNone = 0,              // no installation under way
        InstallImageSent = 1,         // the installer image has been sent
        InstallDeviceLeft = 2,        // then the device's output port closed
        InstallRelaunchAnnounced = 3, // the user has been told that the editor relaunches
    };

    // PID 0 makes a plain port wrapper; any other PID the controller's manager. The clients
    // come from `backend` (the system's MIDI when null); the timers read the clock current at
    // construction.
    explicit MidiDeviceManager(QWidget *parent = nullptr, int pid = -1,
                               const QString &managerName = QStringLiteral("undefined"),
                               ZEL_Ports *ports = nullptr, MidiBackend *backend = nullptr);
    ~MidiDeviceManager() override;

    // The MIDI library's input callback; `user` is the manager. Runs on the library's thread (or
    // on the manager's own, where a test hands it a message).
    static void midiInCallback(double deltaTime, std::vector<unsigned char> *message, void *user);

    // Device identifier to device name, the same for every manager.
    static const QMap<int, QString> &pidNameTable();

    // Opens the input (output) port the port list names `portName`, as slotUpdatePortIn
    // (slotUpdatePortOut) does, at `index` where it was seen when it was chosen. An index that
    // names another port by now is not taken: ports come and go between a look at the list and an
    // open, the program's own among them (each ALSA client the program makes for an open takes the
    // lowest free number, and its port joins the other direction's list there), and the port is
    // looked up again by its name. -1 looks it up at once.
    bool openInputPort(const QString &portName, int index = -1);
    bool openOutputPort(const QString &portName, int index = -1);

    // State shared with the main window, on the GUI thread.
    QString deviceName() const;
    QString managerName() const { return m_managerName; }
    int pid() const { return m_pid; }
    int pidMidi() const { return m_pidMidi; }
    bool isConnected() const { return m_connected; }
    bool isInputOpen() const { return m_inputOpen; }
    bool isOutputOpen() const { return m_outputOpen; }
    // The output is open and its connection carries messages: a connection an open has just made
    // may not yet (see MidiOutPort::connectionLive), and what is sent before then is lost.
    bool isOutputLive() const;
    // True while the open ports are the manager's own virtual pair (slotOpenVirtualPorts).
    bool hasVirtualPorts() const { return m_virtualPorts && (m_inputOpen || m_outputOpen); }
    int inputPortIndex() const { return m_inputPort; }
    int outputPortIndex() const { return m_outputPort; }
    QString inputPortName() const { return m_inputPortName; }
    // Why the last open failed, in the MIDI system's words; empty where the port is not there.
    QString lastOpenError() const { return m_lastOpenError; }
    QString outputPortName() const { return m_outputPortName; }
    bool ignoreFirmwareChecks() const { return m_ignoreFwChecks; }
    QByteArray bootloaderVersion() const { return m_bootloaderVersion; }
    QByteArray firmwareVersion() const { return m_firmwareVersion; }
    QByteArray expectedFirmwareVersion() const { return m_expectedFirmwareVersion; }
    QByteArray firmwareImage() const { return m_firmwareImage; }
    QByteArray bootloaderImage() const { return m_bootloaderImage; }
    // False in a build that carries no controller images: an update is then refused before the
    // controller is sent anything, rather than failing once it waits in its bootloader.
    bool firmwareCarried() const { return m_firmwareCarried; }
    void setFirmwareCarried(bool carried) { m_firmwareCarried = carried; }
    bool bootloaderMode() const { return m_bootloaderMode; }
    bool pollingStatus() const { return m_pollingStatus; }
    int firmwareUpdateState() const { return m_firmwareUpdateState; }
    int bootloaderInstallStep() const { return m_bootloaderInstallStep; }
    int fwVerPollSkipConnectCycles() const { return m_fwVerPollSkipConnectCycles; }
    bool fwSaveRestoreGlobals() const { return m_fwSaveRestoreGlobals; }
    // What the port list's announcements of the controller's ports do to the connection and to a
    // firmware update (ControllerConnection runs them for both editors).
    // The controller's output opened: the device is named after the port (the old firmware's
    // port skips a version request the bootloader installation asked to skip), and its version
    // is asked for.
    void controllerOutputOpened(const QString &portName);
    // The controller's input appeared: the running firmware's port back while the update waits
    // for the reboot means the reboot has happened.
    void controllerInputAppeared(const QString &portName);
    // The controller's output went away: closed with a report, and its version no longer asked for.
    void controllerOutputGone();
    // True while a freshly installed bootloader is awaited and portName is not its port.
    bool awaitsBootloaderPort(const QString &portName) const;

    // The input gate, read on the MIDI library's thread too.
    bool ioGate() const { return m_ioGate.load(); }
    void setIoGate(bool open) { m_ioGate.store(open); }
    // The version poll's timer: it runs from construction on; slotStartPolling and
    // slotStopPolling decide whether its ticks poll.
    ClockTimer *pollTimer() const { return m_pollTimer.get(); }
    bool txTimerActive() const { return m_txTimer->isActive(); }
    // Input the library handed over that the GUI thread has not taken yet.
    bool inputPending() const;
    // No input has arrived for `ms` milliseconds and none waits to be taken.
    bool inputQuietFor(int ms) const;
    // The MIDI layer has handed over no input for `ms` milliseconds, taken or not.
    bool inputHandedOverFor(int ms) const;
    // SysEx tails and data without a message that the input dropped since construction.
    unsigned strayInputDropped() const { return m_strayInput.load(std::memory_order_relaxed); }
    // Bytes queued for output and not yet sent.
    int pendingOutputBytes() const { return int(m_txBuffer.size() - m_txHead); }
    // Sends what the output queue still holds while the output is open, at the queue's own pace,
    // before a close that would drop it (the last settings of a program that ends). Waits at
    // most `deadlineMs` on the manager's clock, and not at all for a port that is closed or not
    // connected; true when everything left. What is left unsent is dropped and told as a
    // warning, and nothing of it leaves later (a SysEx message cut short after some of its
    // pieces left gets its F7); so is what a send that failed dropped (which closes the ports,
    // as it always does).
    bool finishOutput(int deadlineMs);
    // The same for several managers at once, side by side, each at its own pace and within the
    // one deadline: true when every queue left whole.
    static bool finishOutputs(const QList<MidiDeviceManager *> &managers, int deadlineMs);
    // The next piece of a SysEx message that leaves in pieces is its last.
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
    // Recognises one received SysEx message, on the GUI thread. `message` is the MIDI library's
    // vector when the caller holds it for signalRxSysEx, else null.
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
    // Tests put the manager into a state of the update directly.
    friend struct MidiDeviceManagerState;

    void setDeviceName(const QString &name);
    void setPollingStatus(bool wanted) { m_pollingStatus = wanted; }
    void setFirmwareUpdateState(int state) { m_firmwareUpdateState = state; }
    void setFwVerPollSkipConnectCycles(int cycles) { m_fwVerPollSkipConnectCycles = cycles; }
    void setFwSaveRestoreGlobals(bool save) { m_fwSaveRestoreGlobals = save; }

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
    // The index of the port named `portName` now: `index` while it still names it.
    int currentIndexOf(const QString &portName, int index, bool input) const;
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
    bool sendToPort(const uchar *data, std::size_t size, const char *errorFormat, std::size_t queued,
                    bool paced = false);
    void splitAndSend();
    bool pacesSysEx() const;
    std::size_t messageLength(std::size_t from, bool *closed) const;
    void sendSysExPiece();
    // Why the drain at the close stops for this output before its queue is empty (the output
    // closed or not connected, or `deadlineMs` passed on the manager's clock); null while it goes
    // on.
    const char *outputUnfinished(qint64 deadlineMs) const;
    // The drain gave up: the queue is dropped and told (see finishOutput).
    void abandonOutput(const char *why);
    void handleDataEntry(uchar channel, uchar cc, uchar value);
    // On the MIDI library's thread: one whole message, put together from what the library handed
    // over, on its way to the GUI thread (`message` is the library's vector of the callback).
    void takeFromLibrary(const uchar *data, std::size_t size, std::vector<unsigned char> *message);
    void reportTooLong(std::size_t size) const;
    void reportStrayInput();
    // On the MIDI library's thread: the message goes into the inbox, unless it is full.
    void queueInput(const QByteArray &bytes);
    void reportDroppedInput(unsigned count) const;
    // On the GUI thread: takes messages from the inbox for a few milliseconds, then leaves the
    // rest for the next round of the event loop.
    void drainInput();
    // One message as the manager takes it: SysEx to recognition, the rest to the parser.
    void takeInput(const QByteArray &bytes);
    // Whether the port's SysEx reaches anyone: only the controller's manager reads SysEx.
    bool takesSysEx() const { return m_pid != 0; }
    // A SysEx message without end grows in the MIDI library: the port starts over (poll tick).
    void dropEndlessSysEx();
    // A port the MIDI system closed underneath is closed with a report (poll tick).
    void dropPortsGivenUp();
    // An input port that failed is closed with a report, and the port list looked at again.
    void dropInputPort();

    // What a SysEx message is, from its bytes alone.
    enum class SysExKind { Other, OldFirmwareReply, DovrelReply, IdentityReply };
    static SysExKind sysExKind(const QByteArray &message);
    void takeOldFirmwareReply(const QByteArray &reply);
    void takeDovrelReply(const QByteArray &reply);
    void takeIdentityReply(const QByteArray &reply);
    void versionReplyTail();
    void feedbackLoopReaction(const QByteArray &message);

    void console(const QString &text);
    void sendIdentityRequest();
    void recheckPorts();
    // The firmware update: one function per state, each run by one poll tick.
    bool runUpdateState(int state, int secondsLeft);
    void updateBegin();
    void updateBackupGlobals();
    void updateWaitGlobals(int secondsLeft);
    void updateGlobalsSaved();
    void updateEnterBootloader();
    void updateWaitBootloader(int secondsLeft);
    void updateInBootloader();
    bool updateSendFirmware();
    void updateWaitReboot(int secondsLeft);
    void updateRestoreGlobals();
    void updateComplete();
    void updateFailed();
    void enterBootloader();

    QSettings *m_settings = nullptr;
    int m_pid;
    int m_pidMidi = 0;
    bool m_connected = false;
    bool m_inputOpen = false;
    bool m_outputOpen = false;
    bool m_virtualPorts = false;
    bool m_ignoreFwChecks = false;
    int m_inputPort = -1;
    int m_outputPort = -1;
    QString m_inputPortName;
    QString m_outputPortName;
    QString m_lastOpenError;
    std::unique_ptr<MidiInPort> m_midiIn;
    std::unique_ptr<MidiOutPort> m_midiOut;
    ZEL_Ports *m_ports = nullptr;
    QString m_deviceName; // written under m_inputMutex
    const QString m_managerName;
    QByteArray m_bootloaderVersion;
    QByteArray m_firmwareVersion;
    QByteArray m_expectedFirmwareVersion;
    QByteArray m_firmwareImage;
    QByteArray m_bootloaderImage;
    bool m_firmwareCarried = true;
    bool m_fwSaveRestoreGlobals = false;
    bool m_bootloaderMode = false;
    bool m_pollingStatus = false;
    int m_firmwareUpdateState = FwIdle;
    int m_bootloaderInstallStep = InstallNone;
    ClockElapsedTimer m_fwWindowTimer;
    int m_fwVerPollSkipConnectCycles = 0;
    ClockElapsedTimer m_versionRequestTimer;
    bool m_requestSent = false;
    ClockElapsedTimer m_chunkTimer;
    const int m_chunkSize;
    const int m_chunkInterval;
    // Ticks of the version poll and of the firmware update, on the manager's clock.
    std::unique_ptr<ClockTimer> m_pollTimer;
    bool m_pollConnected = false; // whether the ticks poll
    bool m_heldSysExBeyond = false; // whether the last tick found SysEx held beyond the bound
    std::atomic<bool> m_ioGate{true};
    // The output queue: bytes from m_txHead on are still to be sent.
    std::vector<uchar> m_txBuffer;
    std::size_t m_txHead = 0;
    bool m_finalChunk = false;
    // A SysEx message leaving in pieces: its bytes still queued, and whether it ends with F7 there
    // (one cut short gets its F7 with the last piece).
    std::size_t m_sysExLeft = 0;
    bool m_sysExClosed = true;
    // When the queue last sent whole messages (a flush, or a short message sent at once); far in
    // the past until it has.
    qint64 m_lastShortSendMs = std::numeric_limits<qint64>::min() / 2;
    // Reused for the rare message that must be altered before it leaves (a padded final chunk,
    // a SysEx message closed with F7), so that a flush allocates nothing once it has grown.
    std::vector<uchar> m_txScratch;
    // Drains the output queue while the output is open, on the system clock.
    std::unique_ptr<ClockTimer> m_txTimer;
    RpnState m_rpn;
    std::array<unsigned short, 16> m_nrpnSendCache{};
    bool m_callbackInstalled = false;
    // Running status of this manager's parser: last status type (high byte) and channel. Only
    // the thread that delivers the manager's input touches it.
    unsigned short m_runningStatus = 0;

    // Input on its way to the GUI thread: what the library's thread put in the inbox (under the
    // mutex, with whether a drain is on its way and what was dropped since the last report), and
    // what the GUI thread took out of it and has not parsed yet.
    mutable QMutex m_inboxMutex;
    // The library's thread only (one callback at a time, behind the port's gate): SysEx messages
    // put together from the pieces the library hands over; what it held goes when the input
    // opens again. What it dropped, and when that was last told.
    SysExAssembler m_inputAssembler{DeviceConstants::maxHeldSysExBytes};
    std::atomic<unsigned> m_strayInput{0};
    std::atomic<qint64> m_strayReportedMs{std::numeric_limits<qint64>::min() / 2};
    // When the library last handed over a message (steady milliseconds).
    std::atomic<qint64> m_lastInputMs{std::numeric_limits<qint64>::min() / 2};
    std::vector<QByteArray> m_inbox;
    bool m_drainPosted = false;
    unsigned m_inputDropped = 0;
    qint64 m_droppedReportedMs = std::numeric_limits<qint64>::min() / 2;
    std::vector<QByteArray> m_inputTaken;
    std::size_t m_inputAt = 0;

    MidiBackend *m_backend = nullptr;
    Clock *m_clock = nullptr;
    // Guards what the parser on the MIDI library's thread shares with the GUI thread: the
    // RPN/NRPN receive state, which opening the output resets, and the device name.
    mutable QMutex m_inputMutex;
};

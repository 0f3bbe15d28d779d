#pragma once

#include "app/scrolleventfilter.h"
#include "device/controllerconnection.h"
#include "device/runend.h"
#include "foundation/clock.h"
#include "foundation/editormode.h"
#include "engine/displaysink.h"
#include "engine/keysafetylockout.h"
#include "engine/midiformatoutput.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

class AppLauncher;
class CopyPasteHandler;
class HostedOutputPorts;
class ImportOldPresetHandler;
class Key;
class MidiDeviceManager;
class MidiParse;
class NavKey;
class OscInterface;
class PresetInterface;
class QAction;
class QActionGroup;
class QComboBox;
class QMenu;
class QMenuBar;
class QSettings;
class Setlist;
class Settings;
class StoreWriter;
class SysExComposer;
class Ui_AboutForm;
class Ui_ImportOldNotFoundForm;
class Ui_ImportOldPresetsForm;
class Ui_MainWindow;
class Ui_ModlineWarningForm;
class Ui_deleteDialogForm;
class Ui_saveAsDialogForm;
class ZEL_Decode;
class ZEL_Encode;
class ZEL_Ports;
class ZEL_Updates;
class cvCal;
class fwUpdate;
class pedalCal;
class troubleshoot;

// The Advanced Editor's hub: creates, owns and wires every long-lived object of the program,
// switches the editor mode, and carries the main form, the in-window panels and the menus.
class MainWindow : public QMainWindow, public KeySafetyLockout
{
    Q_OBJECT

public:
    // Everything the window builds reads the clock current at construction, so tests can step
    // through polls and windows.
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Hands an address to the desktop (a web page to the browser, a folder to the file manager),
    // false when the system could not open it; tests replace it so that nothing leaves them.
    std::function<bool(const QUrl &)> openUrl;
    // Starts the editor anew and quits after a successful firmware update; tests replace it.
    std::unique_ptr<AppLauncher> launcher;

    // Splits a version literal "major.minor.patch[.suffix]" into at most three bytes and the
    // fourth part.
    static void parseVersion(const QString &literal, QByteArray *version, QString *suffix);
    // The application and organisation names, which name the data folder and the settings store.
    static void setApplicationIdentity();
    // Keeps default_dir when it names an existing folder outside an application bundle;
    // otherwise stores the first existing Desktop folder there.
    static void checkDefaultDir(QSettings &store);
    // The mode the constructor hands to the mode switch, which toggles it: Standalone when the
    // store's previousMode is exactly "hosted", else Hosted (a first start stores "Hosted").
    static EditorMode modeBeforeStartSwitch(QSettings &store);
    // The mode the start switches to when it can: the one the user left.
    static EditorMode startMode(const QSettings &store);

    // Member phase.
    QByteArray appVersion;
    QByteArray expectedFirmwareVersion;
    QString appVersionSuffix;
    QPointer<fwUpdate> fwUpdateWindow;
    QPointer<troubleshoot> troubleshootWindow;
    QPointer<pedalCal> pedalCalDialog;
    QPointer<cvCal> cvCalDialog;
    QString fwUpdateStyleSheet;
    QString appDialogStyleSheet;
    QString thruPortKey;
    QStringList auxPortKeys;
    // The stored thru port under its name now, once the port scan has announced it; empty again
    // once the user chose from the thru menu, the port failed to open, or it went away. While it
    // is set, "None" in the menu only means that the port was not offered yet when the choice was
    // recalled, and the controller's connection takes the stored port.
    QString thruPortName;
    // The thru port whose open failed: its announcements (a failed open makes the port list
    // announce every port again) do not make it the stored port to take again, until the user
    // chooses it or it goes away and comes back.
    QString thruPortFailed;
    // The user chose from the thru menu while the controller was away: the choice is stored at
    // the next connection, and until then the stored port's announcements do not take it back.
    bool thruChoiceUnstored = false;
    QString dialogButtonStyleSheet;
    DisplaySink displaySink;
    ScrollEventFilter scrollFilter;
    EditorMode editorMode = EditorMode::Unset;
    QStringList standaloneDestinationList;
    QStringList standaloneSourceList;
    QStringList standaloneTableList;
    QStringList hostedDestinationList;
    QStringList hostedSourceList;
    QStringList hostedTableList;
    QStringList standaloneNavSourceList;
    QStringList hostedNavSourceList;
    QStringList hostedNavTableList;
    QStringList hostedDisplayModeList;
    QStringList standaloneDisplayModeList;
    QWidget *saveAsPanel = nullptr;
    QWidget *deletePanel = nullptr;
    QWidget *aboutPanel = nullptr;
    QWidget *importProgressPanel = nullptr;
    QWidget *importNotFoundPanel = nullptr;
    QWidget *modlineWarningPanel = nullptr;
    QMenuBar *mainMenuBar = nullptr;
    QMenu *fileMenu = nullptr;
    QMenu *editMenu = nullptr;
    QMenu *hardwareMenu = nullptr;
    QMenu *helpMenu = nullptr;
    QList<QAction *> menuActions;
    QAction *importOldPresetsAction = nullptr;
    QAction *openPresetDirectoryAction = nullptr;
    QAction *clearPresetAction = nullptr;
    QAction *copyPresetAction = nullptr;
    QAction *pastePresetAction = nullptr;
    QAction *pastePresetToNewAction = nullptr;
    QAction *copyKeyAction = nullptr;
    QAction *pasteKeyAction = nullptr;
    QAction *resetSettingsAction = nullptr;
    QAction *calibratePedalAction = nullptr;
    QAction *calibrateCVAction = nullptr;
    QAction *forceFirmwareUpdateAction = nullptr;
    QAction *toolTipsAction = nullptr;
    QAction *ignoreFirmwareChecksAction = nullptr;
    QActionGroup *hardwareRevisionGroup = nullptr;
    // Darken the window while a calibration dialog is open; the dialog's close hides them.
    QWidget *pedalCalOverlay = nullptr;
    QWidget *cvCalOverlay = nullptr;
    MidiFormatOutput midiFormatter;
    QMap<QString, int> externalDevices;
    QMap<QString, int> midiSources;
    Ui_MainWindow *ui = nullptr;
    Ui_saveAsDialogForm *saveAsUi = nullptr;
    Ui_deleteDialogForm *deleteUi = nullptr;
    Ui_AboutForm *aboutUi = nullptr;
    Ui_ImportOldPresetsForm *importProgressUi = nullptr;
    Ui_ImportOldNotFoundForm *importNotFoundUi = nullptr;
    Ui_ModlineWarningForm *modlineWarningUi = nullptr;

    // Construction steps 2 to 5.
    QSettings *settingsStore = nullptr;
    // The last selected preset of each mode goes into the settings store through it: a program
    // change on the share port selects presets as fast as it comes, and the window must not wait
    // for the store's file to reach the disk each time.
    std::unique_ptr<StoreWriter> selectionStore;
    uint lastConnectedRevision = 3;
    bool deviceConnected = false;
    bool forcedFirmwareUpdate = false;
    bool startingUp = false;
    bool populatingPresetMenu = false;

    // Device connection.
    ZEL_Ports *ports = nullptr;
    MidiDeviceManager *deviceManager = nullptr;
    ZEL_Decode *packetDecoder = nullptr;
    ZEL_Encode *packetEncoder = nullptr;
    MidiDeviceManager *shareManager = nullptr;
    QList<MidiDeviceManager *> auxInputManagers;
    MidiDeviceManager *thruManager = nullptr;
    // The computer's ports the hosted rows send to that no manager above holds, open ahead of use.
    std::unique_ptr<HostedOutputPorts> hostedOutputs;
    ClockElapsedTimer shareFeedbackTimer;
    // The last list width slotFixDropDownWidth measured at once, and what it measured.
    struct ListWidth
    {
        QString font;
        QStringList texts;
        int scroll = -1;
        int icon = -1;
        bool displayMode = false;
        int width = 0;
    } m_lastListWidth;
    quint32 lastSharePacket = 0;

    // The version texts of the About panel, the update window and the troubleshooter.
    QString appFirmwareVersionString() const;
    QString deviceBootloaderVersionString() const;
    QString deviceFirmwareVersionString() const;
    // The setlist position a program change on the share port selects: the preset selector's
    // index, or -1 when the change is ignored (other channel, number beyond the active names,
    // or "[EMPTY]").
    int shareProgramChangeTarget(uchar program, uchar chan) const;
    // Whether a program change from the share port waits for the port to be quiet to select.
    bool shareSelectionPending() const { return m_shareSelectionWaiting; }

    ZEL_Updates *updateChecker = nullptr;
    SysExComposer *composer = nullptr;
    PresetInterface *presets = nullptr;
    CopyPasteHandler *copyPaste = nullptr;
    MidiParse *midiParse = nullptr;
    QWidget *dialogOverlay = nullptr;
    ImportOldPresetHandler *importOldPresets = nullptr;
    OscInterface *osc = nullptr;
    QList<Key *> keys;
    NavKey *navKey = nullptr;
    Settings *settings = nullptr;
    Setlist *setlist = nullptr;
    QComboBox *settingsThruMenu = nullptr;

signals:
    void signalSaveAs(QString presetName);
    void signalSetMode(QString mode);
    void signalStoreValue(QString name, QVariant value, int presetNum);
    void signalCheckSavedState();
    void signalSelectedKeyOutline(int selectedKey, bool outlined);
    void signalSetPresetNameInKeys(QString);
    void signalUpdateSensor(uchar cc, uchar val);

public slots:
    void slotMIDIPortChange(QString portName, uchar direction, uchar event, int port);
    void slotRefreshConnection();
    void slotBootloaderMode(bool fwUpdateRequested);
    void relaunchApplication();
    void slotFwUpdateSuccessCloseDialog(bool success);
    void slotForceFirmwareUpdate();
    void slotFirmwareDetected(MidiDeviceManager *thisMDM, bool match);
    void slotUpdateMIDIThru();
    void slotCreateDialog(QString dialogText);
    void slotParseMidiAuxIn_A(uchar status, uchar d1, uchar d2, uchar chan);
    void slotParseMidiAuxIn_B(uchar status, uchar d1, uchar d2, uchar chan);
    void slotParseMidiAuxIn_C(uchar status, uchar d1, uchar d2, uchar chan);
    void slotParseMidiAuxIn_D(uchar status, uchar d1, uchar d2, uchar chan);
    void slotParseMidiAuxIn_E(uchar status, uchar d1, uchar d2, uchar chan);
    void slotParseMidiAuxIn_F(uchar status, uchar d1, uchar d2, uchar chan);
    void slotParseMidiAuxIn_G(uchar status, uchar d1, uchar d2, uchar chan);
    void slotParseMidiAuxIn_H(uchar status, uchar d1, uchar d2, uchar chan);
    void slotParseMidiAuxIn_TrevalonShare(uchar status, uchar d1, uchar d2, uchar chan);
    void slotParseMidiAuxInputs(QString auxInput, int midiInputPortNumber, uchar status, uchar d1, uchar d2,
                                uchar chan);
    void slotRestoreAllAuxDropdowns();
    void slotUserUpdatedMIDIAuxInputPort(QString auxInput, QString portName);
    void slotUpdateMIDIAuxInputPorts(QString auxInput, QString port);
    void slotRecallMIDIThru();
    void slotClearMIDIThruDropdown();
    void slotTether(bool state, bool flag);
    void slotEnableTether();
    void slotDisableTether();
    void slotProcessNRPN(uchar chan, int nrpn, int val);
    void slotProcessInputToHostedMode(uchar chan, uchar cc, uchar val);
    void slotConnectInterfaces();
    void slotConnectElements();
    void slotDisconnectElements();
    void slotInitMenuBar();
    void slotPortOptionSelected(QString selectedOption);
    void slotOpenDoc();
    void slotOpenTroubleshooting();
    void slotOpenPresetDirectory();
    void slotEnableDisableToolTips();
    void slotResetSettings();
    void slotUpdatePasteAvailability();
    void slotSelectedKey(int selectedKey);
    void slotValueChanged();
    void slotRecallPreset(QVariantMap preset, QVariantMap master);
    void slotUpdateAboutWindow();
    uchar slotTVHardwareToDisplay();
    void slotUpdateTVHardwareRevStrings();
    void slotConnected(bool connected);
    void slotSaveAs();
    void slotPopulatePresetMenu();
    void slotRecallLastSelectedPreset();
    void slotStoreLastSelectedPreset(int presetNum);
    void slotSetPresetMenu(int presetNum);
    void slotDisplaySaveState(bool dirty);
    void slotModlineWarning(QString modlineWarningMessage);
    void slotSetMode();
    void slotPopulateSourceDestLists();
    void slotPopulateDeviceMenus(QMap<QString, int> externalDevices);
    void slotRecallPresetFromSetlist(QString presetName);
    void slotLockoutKeyPressedReleased(int keyNumber, bool pressedReleased) override;
    void slotUpdatePresets();
    void slotUpdateSettings();
    void slotDisconnectUpdate();
    void slotConnectUpdate();
    void slotSetModeMIDI(QString m);
    void hosted_slotSendPacket(QString portName, uchar status, uchar d1, uchar d2, uchar chan);
    void hosted_slotSendPacketOrArray(QString portName, QByteArray packetArray, uchar status, uchar d1, uchar d2,
                                      uchar chan);
    void hosted_slotSendPacketArray(QString portName, QByteArray packetArray);
    void hosted_slotReceiveMIDI(uchar status, uchar d1, uchar d2, uchar chan);
    void slotProcessZELPacket(uint8_t PID, uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length);
    void slotFixDropDownWidth(QComboBox *thisDropDown);
    void slotNoSharePortDialog();
    void slotDownloadLoopMIDI();

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // A debug line that opens a construction or wiring phase.
    static void banner(const char *phase);
    // Handlers of the menu items "Display Hardware Revision" and "Ignore Firmware Version Checks".
    void hardwareRevisionActionTriggered(QAction *action);
    void ignoreFirmwareChecksToggled();
    // Sets the tool-tip item's text and the filter from the stored choice.
    void showToolTipChoice(bool shown);
    // A hidden child that covers the whole window, like dialogOverlay.
    QWidget *newOverlay();
    // Every widget below the window at this moment, all generations.
    QList<QWidget *> allWidgets() const;
    // The connection indicator's states.
    enum class Indicator { Detected, Connected, NotConnected, PortLost, Bootloader, FirmwareOutOfDate };
    void showIndicator(Indicator state);
    // The busy-port message for one port; while it is open, further failures of the same port
    // are only logged.
    // A port that did not open, with the MIDI system's reason.
    void showBusyPortDialog(bool output, const QString &portName, const QString &reason);
    bool busyPortDialogOpen(const QString &portName) const { return m_busyPortDialogs.contains(portName); }
    // The manager whose open output is `portName`, in routing order (controller, share, thru,
    // auxiliary A to H, then the hosted rows' own ports); null when none.
    MidiDeviceManager *outputHolder(const QString &portName) const;
    // The same without the hosted rows' own ports.
    MidiDeviceManager *windowOutputHolder(const QString &portName) const;
    // Hands a routed message to the manager that holds its port; `atOnce` for messages that
    // waited.
    void deliverRouted(MidiDeviceManager *holder, const QByteArray &packetArray, uchar status,
                       uchar d1, uchar d2, uchar chan, bool atOnce);
    // A routed message whose port no manager holds: it waits for the port the rows' next sync
    // opens, is dropped for a port that has gone, or meets the busy-port rule.
    void routeToUnheldPort(const QString &portName, const QString &name,
                           const QByteArray &packetArray, uchar status, uchar d1, uchar d2,
                           uchar chan);
    // The full name of an output port the system offers now, for a name a row shows (cut to 25
    // characters in the menus); empty when there is none.
    QString offeredOutputName(const QString &menuName) const;
    // The same for a name whose 25-character cut has already been resolved.
    QString availableOutputName(const QString &name) const;
    // The ports the enabled hosted rows with a MIDI destination send to, as the system names them.
    QSet<QString> rowOutputPorts() const;
    // Asks once, for the next turn of the event loop, for the hosted rows' ports to be opened and
    // closed as the rows, the auxiliary inputs and the mode now need them.
    void requestHostedOutputSync();
    void syncHostedOutputs();
    // Sends what waited for ports now open and live; the rest waits on, or meets its port's rule
    // once the sync has shown the port will not open.
    void flushWaitingOutputs();
    // Every hosted row's enable switch, destination and device menu ask for a sync when they
    // change.
    void watchRowOutputs();
    // Opens and closes the auxiliary managers' ports so that every port a row's drop-down shows
    // is held by exactly one manager, of a row that shows it.
    void reconcileAuxPorts();
    // Asks once, for the next turn of the event loop: a port list refresh reports every port
    // again, and each report would otherwise read all the rows.
    void requestAuxReconcile();
    bool m_auxReconcilePosted = false;
    // The program's own "Trevalon Share" pair among the auxiliary rows' input ports while it is
    // open.
    void offerOwnSharePort(bool offered);
    // The program's own pair stands for the share port: no other program offers one.
    bool ownSharePortOpen() const;
    // The port list reports a port of another program gone or back.
    void portVanished(const QString &portName, bool input);
    void portReturned(const QString &portName, bool input);
    // The port list reports a port that may be the thru's chosen one (either direction) back, or
    // its output gone.
    void thruPortAnnounced(const QString &portName);
    void thruPortGone(const QString &portName);
    // Whether `portName` is the thru's choice: the stored port, or the user's pick not stored yet.
    bool isThruChoice(const QString &portName) const;
    // The first output port, by index, whose name begins with a 25-character menu name.
    QString fullOutputName(const QString &cutName) const;
    // The index the port list's last scan shows for the input port a manager holds (-1 when it
    // holds none): the list moves a port to another index as other programs' ports come and go,
    // so the index the port was opened at can be stale.
    int heldInputIndex(MidiDeviceManager *manager) const;
    int listedInputIndex(const QString &name) const;
    // Row 0 to 7 of a device drop-down's name ("midia_settings_device" ...), -1 otherwise.
    static int auxRowOf(const QString &auxInput);
    // The controller's connection steps, with this window's dialogs and indicator: made at the
    // first port announcement, kept for the window's life.
    ControllerConnection &controllerConnection();
    std::unique_ptr<ControllerConnection> m_controllerConnection;

    QSet<QString> m_busyPortDialogs;
    // The controller's ports ("in:"/"out:" and the name) whose failed open the user has been told
    // of: a refused open is tried again at every scan (the failure refreshes the port list), and
    // told once, until the port opens or goes away.
    QSet<QString> m_controllerOpensTold;
    // The firmware update window is open only to say that this build carries no firmware: its
    // closing changes nothing about the connection.
    bool m_fwWindowOnlyInforms = false;
    // The end of the run (see RunEnd), once, whoever asks first: a settings edit still to be
    // saved is written and sent, every output leaves what it queued, the controller's ports
    // close, the mode is stored as standalone, the stores reach their files and the event loop
    // ends. `last` runs just before the loop ends (the relaunch starts the new copy there). The
    // close, Quit and the relaunch run it; false when it had run before.
    bool endRun(const std::function<void()> &last = {});
    std::unique_ptr<RunEnd> m_runEnd;
    RunEnd::Steps endOfRunSteps();
    // Every manager of the window that may hold an output.
    QList<MidiDeviceManager *> outputManagers() const;
    // Notices about the user's files wait here for the event loop (never shown from inside a
    // read or a save); the end shows them at once, while a window can still show them.
    struct WaitingNotice
    {
        QString text;
        std::function<void()> shown;
    };
    QList<WaitingNotice> m_waitingNotices;
    bool m_noticesPosted = false;
    // The user was told at the start that the data folder keeps nothing this run.
    bool m_toldNothingSaved = false;
    void tellNotice(const QString &text, const std::function<void()> &shown);
    void showWaitingNotices();
    // Program changes on the share port select presets; while more of the port's input waits,
    // the selection waits until the port has been quiet for a moment, a quarter second at most,
    // and the last program change of the run selects.
    void selectFromShare(int index);
    void selectFromShareOnceQuiet();
    int m_pendingShareSelection = -1;
    bool m_shareSelectionWaiting = false;
    qint64 m_shareSelectionWaitStartMs = 0;
    // A routed message kept while the port it names is opened or its new connection settles.
    struct WaitingMessage
    {
        QString portName;
        QByteArray packetArray;
        uchar status;
        uchar d1;
        uchar d2;
        uchar chan;
    };
    // Routed messages that wait, by port, for the port's open or for its new connection to carry
    // them; drained every millisecond while any wait.
    QHash<QString, QList<WaitingMessage>> m_waitingOutputs;
    void keepWaiting(const QString &name, const WaitingMessage &message);
    std::unique_ptr<ClockTimer> m_outputWaitTimer;
    bool m_flushingOutputs = false;
    bool m_outputSyncPosted = false;
    // Outputs the port list reported gone and not back yet; a message to one is dropped, with one
    // debug line per port (the value: whether it has been written) until it returns.
    QHash<QString, bool> m_vanishedOutputs;
    // "Trevalon Share" is listed among the auxiliary inputs for the program's own pair.
    bool m_ownShareOffered = false;
    // Opens the share port for hosted mode: the one a loopback driver offers, else the program's
    // own pair of that name. False when neither can be had.
    bool openSharePort();
    // The settings-store key of the current mode's remembered preset.
    const char *lastSelectedPresetKey() const;
    // The working presets the setlist names, in its order, for the standalone download.
    QList<QVariantMap> setlistPresets() const;

    // The style files stay open while the window lives.
    QFile m_fwUpdateStyleFile;
    QFile m_appDialogStyleFile;
};

#pragma once

#include "basic/scrolleventfilter.h"
#include "device/controllerconnection.h"
#include "device/runend.h"
#include "foundation/clock.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class AppLauncher;
class MidiDeviceManager;
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QSettings;
class ZEL_Ports;
class fwUpdate;
class troubleshoot;

namespace basic {

class CopyPasteHandler;
class Key;
class PresetInterface;
class SendButtonStyles;
class SysExComposer;
class Ui_AboutForm;
class Ui_MainWindow;

// The Basic Editor's window: ten preset slots, the key tiles and the controller connection.
// It creates every long-lived object of the program and wires them together.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Splits a version literal "major.minor.patch[.suffix]" into at most three bytes and the
    // fourth part.
    static void parseVersion(const QString &literal, QByteArray *version, QString *suffix);
    // The application and organisation names, which name the data folder and the settings store.
    static void setApplicationIdentity();
    // Keeps `default_dir` when it names an existing folder outside an application bundle;
    // otherwise stores the desktop folder there.
    static void checkDefaultDir(QSettings &settings);

    QString appFirmwareVersionString() const;
    QString deviceBootloaderVersionString() const;
    QString deviceFirmwareVersionString() const;

    // What the window asks of the desktop; tests replace these so that nothing blocks or leaves
    // the test. `confirm` shows a question with OK and Cancel (true for OK), `launcher` starts a
    // new instance after a firmware update and ends this one's event loop, `openUrl` hands an
    // address to the desktop (false when the system could not open it).
    std::function<bool(const QString &)> confirm;
    std::unique_ptr<AppLauncher> launcher;
    std::function<bool(const QUrl &)> openUrl;

    // The objects below live as long as the window; the pointers only name them. Widgets and
    // QObjects with a parent are owned by Qt through that parent; what has no parent, and the two
    // MIDI managers, which must end before the port list, are owned by the window's private
    // std::unique_ptr members.
    QByteArray appVersion;
    QByteArray appFirmwareVersion;
    QString appVersionSuffix;
    fwUpdate *fwUpdateWindow = nullptr;
    troubleshoot *troubleshootWindow = nullptr;
    QString fwUpdateStyleSheet;
    QString dialogStyleSheet;
    QString thruSettingsKey;
    ZEL_Ports *ports = nullptr;
    MidiDeviceManager *deviceManager = nullptr;
    MidiDeviceManager *thruManager = nullptr;
    QString grayButtonStyleSheet;
    SysExComposer *composer = nullptr;
    SendButtonStyles *sendButtonStyles = nullptr;
    PresetInterface *presetInterface = nullptr;
    CopyPasteHandler *copyPasteHandler = nullptr;
    ScrollEventFilter scrollFilter;
    bool controllerConnected = false;
    bool forcedUpdatePending = false;
    QWidget *aboutPanel = nullptr;
    QWidget *windowOverlay = nullptr;
    QWidget *keyOverlay = nullptr;
    QLabel *factoryPresetLabel = nullptr;
    QSettings *settings = nullptr;
    QMenuBar *menuBar = nullptr;
    QList<QAction *> menuActions;
    QAction *useCustomPresetAction = nullptr;
    bool customPresetAvailable = false;
    QAction *copyPresetAction = nullptr;
    QAction *pastePresetAction = nullptr;
    QAction *forceFirmwareUpdateAction = nullptr;
    QAction *toolTipsAction = nullptr;
    QList<Key *> keys;
    Ui_MainWindow *ui = nullptr;
    Ui_AboutForm *aboutUi = nullptr;

signals:
    void signalStandaloneOn();

public slots:
    void slotEnableDisableToolTips();
    void slotMIDIPortChange(QString name, uchar direction, uchar event, int index);
    void slotRefreshConnection();
    void slotBootloaderMode(bool fwUpdateRequested);
    void relaunchApplication();
    void slotFwUpdateSuccessCloseDialog(bool success);
    void slotForceFirmwareUpdate();
    void slotFirmwareDetected(MidiDeviceManager *thisMDM, bool match);
    void slotUpdateMIDIThru();
    void slotCreateDialog(QString dialogText);
    void slotRecallMIDIThru();
    void slotClearMIDIThruDropdown();
    void slotConnectInterfaces();
    void slotRecallPreset(QVariantMap preset, QVariantMap master);
    void slotUpdateAboutWindow();
    void slotConnected(bool connected);
    void slotInitMenuBar();
    void slotUpdatePasteAvailability();
    void slotOpenDocumentation();
    void slotOpenTroubleshooting();
    void slotDisconnectUpdate();
    void slotConnectUpdate();
    void slotDisplaySaveState(bool dirty);
    void slotEnableDisableUseCustomPreset(bool available);
    void slotEnableDisableMenu();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Indicator { NotConnected, NotConnectedVanished, Detected, Connected, Disconnected, Bootloader, OutOfDate };
    void showIndicator(Indicator state);
    // Opens a controller port; reports a failure once and remembers it (see m_failedPorts).
    bool openControllerPort(const QString &name, bool input, int index);
    // The controller's connection steps, with this window's refusal memory and indicator: made
    // at the first port announcement, kept for the window's life.
    ControllerConnection &controllerConnection();
    std::unique_ptr<ControllerConnection> m_controllerConnection;
    // The clock current when the window was made: its delayed steps run on it.
    Clock *const m_clock = Clock::current();
    // A port that did not open, with the MIDI system's reason.
    void reportBusyPort(const QString &name, bool input, const QString &reason);
    // The port list reports an output gone that may be the THRU's chosen port.
    void thruPortGone(const QString &name);
    // Whether `name` is the THRU's choice: the stored port, or the user's pick not stored yet.
    bool isThruChoice(const QString &name) const;
    // Every widget below the window, all generations.
    QList<QWidget *> allWidgets() const;
    // Strong focus for spin boxes, check boxes and line edits below `root`, or no focus at all.
    static void applyFocusRule(QWidget *root, bool locked);

    // The stored THRU port under its name now, once the port scan has announced it; empty again
    // once the user chose from the THRU menu, the port failed to open, or it went away. While it
    // is set, "None" in the menu only means that the port has not been selected yet (its recall
    // waits a moment after the announcement), and the controller's connection takes it.
    QString m_thruAnnounced;
    // The THRU port whose open failed: its announcements (a failed open makes the port list
    // announce every port again) do not make it the port to take or recall again, until the user
    // chooses it or it goes away and comes back.
    QString m_thruFailed;
    // The user chose from the THRU menu while the controller was away: the choice is stored at the
    // next connection, and until then the stored port's announcements do not take it back.
    bool m_thruChoiceUnstored = false;
    // Ports whose opening failed ("in:", "out:" or "thru:" and the name). Such a port is not
    // opened again by the scan until it vanishes or (THRU) the user chooses it again: a port held
    // by another program would otherwise give a new dialog at every scan and every connection.
    QSet<QString> m_failedPorts;
    // The firmware update window is open only to say that this build carries no firmware: its
    // closing changes nothing about the connection.
    bool m_fwWindowOnlyInforms = false;
    // The end of the run (see RunEnd), once, whoever asks first: what is queued for the
    // controller and the THRU leaves, the controller's ports close, the store reaches its file
    // and the event loop ends; `last` runs just before the loop ends (the relaunch starts the
    // new copy there). False when it had run before.
    bool endRun(const std::function<void()> &last = {});
    std::unique_ptr<RunEnd> m_runEnd;

    // Owners of what has no parent.
    std::unique_ptr<Ui_MainWindow> m_ui;
    std::unique_ptr<Ui_AboutForm> m_aboutUi;
    std::unique_ptr<SendButtonStyles> m_sendButtonStyles;
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<ZEL_Ports> m_ports;
    std::unique_ptr<SysExComposer> m_composer;
    std::unique_ptr<QMenu> m_fileMenu;
    std::unique_ptr<QMenu> m_editMenu;
    std::unique_ptr<QMenu> m_factoryMenu;
    std::unique_ptr<QMenu> m_hardwareMenu;
    std::unique_ptr<QMenu> m_helpMenu;
    // The two MIDI managers are children of the window like its other widgets, but they hold the
    // port list and must end before it does: the destructor ends them through these first, and a
    // child that ends leaves its parent's list, so Qt does not delete it again.
    std::unique_ptr<MidiDeviceManager> m_deviceManager;
    std::unique_ptr<MidiDeviceManager> m_thruManager;
};

} // namespace basic

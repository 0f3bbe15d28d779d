/*
 * Builds the basic editor's main window and joins its parts: the port list, two device managers,
 * the settings, the preset code, the keys and the overlay panels. Edits travel by signal from the
 * keys and global controls to PresetInterface, and on a save through SysExComposer to the
 * controller's device manager. The constructor's order matters: the application's identity comes
 * before the settings, and the objects come before slotConnectInterfaces, which connects them.
 * Closing the window goes through endRun to the RunEnd object built near the constructor's end.
 */
#include "basic/Mainwindow.h"

#include "basic/basicconstants.h"
#include "basic/basiclog.h"
#include "basic/copypastehandler.h"
#include "basic/key.h"
#include "basic/presetinterface.h"
#include "basic/sendbuttonstyles.h"
#include "basic/sysexcomposer.h"
#include "device/controllerimages.h"
#include "device/controllerprotocol.h"
#include "device/deviceconstants.h"
#include "device/deviceresources.h"
#include "device/fwupdate.h"
#include "device/midi/jack/jackmidi.h"
#include "device/mididevicemanager.h"
#include "device/troubleshoot.h"
#include "device/zel_ports.h"
#include "forms/messagedialog.h"
#include "foundation/applauncher.h"
#include "foundation/quotedvalue.h"
#include "foundation/versiontext.h"
#include "resources/fontloader.h"
#include "ui_Mainwindow.h"
#include "ui_aboutform.h"

#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>

namespace basic {

namespace {

// Black at alpha 200 of 255, about 78 percent opaque, so what lies under an overlay still shows
// dimly.
const char *const overlayStyle = "QWidget{ background: rgba(0,0,0,200); }";
const char *const fwUpdateStyleFile = ":/stylesheets/fwUpdateStyles_Trevalon_WIN.qss";
const char *const dialogStyleFile = ":/stylesheets/appDialog_Trevalon_WIN.qss";

} // namespace

// Turns up to three dotted parts into one byte each and the fourth into the suffix: "1.2.3.b4"
// gives the bytes 1, 2, 3 and "b4". "1.2" gives just two bytes and an empty suffix. A part that is
// not a whole number reads as 0, and one above 255 keeps its low byte, so 256 becomes 0.
void MainWindow::parseVersion(const QString &literal, QByteArray *version, QString *suffix)
{
    const QStringList parts = literal.split(QLatin1Char('.'));
    version->clear();
    for (int i = 0; i < parts.size() && i < 3; ++i)
        version->append(char(parts.at(i).toInt(nullptr, 10)));
    *suffix = parts.size() > 3 ? parts.at(3) : QString();
}

// Must run before the first default-constructed QSettings, which finds its storage place from
// these names.
void MainWindow::setApplicationIdentity()
{
    QCoreApplication::setApplicationName(QLatin1String(BasicApp::applicationName));
    QCoreApplication::setOrganizationName(QLatin1String(BasicApp::organisationName));
    QCoreApplication::setOrganizationDomain(QLatin1String(BasicApp::organisationDomain));
}

void MainWindow::checkDefaultDir(QSettings &store)
{
    const QString key = QLatin1String(BasicSettingsKey::defaultDir);
    const QString stored = store.value(key).toString();
    qCDebug(lcBasic).noquote() << "Default file save location - pre: " << QuotedValue::of(stored);
    const QFileInfo info(stored);
    // A folder inside a macOS application bundle counts as unusable even when it exists, as does a
    // path that names a plain file. In those cases the stored value is overwritten with the
    // desktop folder, so later readers of the key find the replacement.
    const bool usable = !stored.isEmpty() && info.exists() && info.isDir()
                        && !info.absoluteFilePath().contains(QLatin1String("Contents/MacOS"));
    if (!usable) {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        qCDebug(lcBasic) << "Desktop: " << desktop;
        store.setValue(key, desktop);
    }
    qCDebug(lcBasic).noquote() << "Default file save location - post: "
                               << QuotedValue::of(store.value(key).toString());
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent, Qt::WindowFlags())
    , scrollFilter(nullptr)
{
    // The unique_ptr members own these objects, while the raw pointers beside them, such as ui,
    // merely refer to them. The same pairing is used below for the managers, the settings and the
    // composer, so a raw pointer must not be deleted.
    m_ui = std::make_unique<Ui_MainWindow>();
    ui = m_ui.get();
    ui->setupUi(this);
    m_aboutUi = std::make_unique<Ui_AboutForm>();
    aboutUi = m_aboutUi.get();
    controllerConnected = false;
    m_sendButtonStyles = std::make_unique<SendButtonStyles>();
    sendButtonStyles = m_sendButtonStyles.get();

    // Kept as a replaceable function, like openUrl below. Closing the box or pressing Escape
    // counts as Cancel and gives false.
    confirm = [](const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, QString(), text, QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        return box.exec() == QMessageBox::Ok;
    };
    launcher = std::make_unique<AppLauncher>();
    openUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    setApplicationIdentity();
    // The program's JACK client bears its name.
    JackMidi::setProgram(QLatin1String(BasicApp::applicationName), false);

    parseVersion(QLatin1String(BasicApp::versionLiteral), &appVersion, &appVersionSuffix);
    // The length is given explicitly because a version byte may be 0, which would end a C string
    // early.
    appFirmwareVersion = QByteArray(reinterpret_cast<const char *>(BasicApp::firmwareVersion), 3);

    qCDebug(lcBasic).noquote() << "Trevalon Basic Editor - Application Version:"
                               << versionText("%1.%2.%3", appVersion) << "Firmware Version:"
                               << versionText("%1.%2.%3", appFirmwareVersion);
    qCDebug(lcBasic) << "System Locale: " << QLocale::system().name() << " Time: "
                     << m_clock->localDateTime().toString(QStringLiteral("yyyy::MM::dd::hh:mm:ss"));

    // The port list comes first because both device managers receive a pointer to it.
    m_ports = std::make_unique<ZEL_Ports>(nullptr);
    ports = m_ports.get();
    connect(ports, &ZEL_Ports::signalPortUpdated, this, &MainWindow::slotMIDIPortChange);
    connect(ports, &ZEL_Ports::signalClearPortMaps, this, &MainWindow::slotClearMIDIThruDropdown);

    m_deviceManager =
        std::make_unique<MidiDeviceManager>(this, ControllerProtocol::pidTrevalon2, QStringLiteral("Trevalon"), ports);
    deviceManager = m_deviceManager.get();

    for (const QString &missing : ControllerImages::open(deviceManager, appFirmwareVersion))
        slotCreateDialog(missing);

    qCDebug(lcBasic) << "Create MIDI THRU";
    m_thruManager =
        std::make_unique<MidiDeviceManager>(this, 0, QStringLiteral("MIDI THRU"), ports);
    thruManager = m_thruManager.get();

    qCDebug(lcBasic) << "Load application settings";
    // Reads the names set by setApplicationIdentity; with them unset it would open a different
    // store.
    m_settings = std::make_unique<QSettings>();
    settings = m_settings.get();
    checkDefaultDir(*settings);

    qCDebug(lcBasic) << "PresetInterface";
    presetInterface = new PresetInterface(this);

    qCDebug(lcBasic) << "SysExComposer";
    m_composer = std::make_unique<SysExComposer>(nullptr);
    composer = m_composer.get();

    qCDebug(lcBasic) << "copyPasteHandler";
    copyPasteHandler = new CopyPasteHandler(presetInterface, this);

    qCDebug(lcBasic) << "EventFilter";
    // The window needs its own call because allWidgets returns its descendants without the window
    // itself.
    installEventFilter(&scrollFilter);
    for (QWidget *widget : allWidgets()) {
        widget->installEventFilter(&scrollFilter);
        widget->setAttribute(Qt::WA_MacShowFocusRect, false);
    }

    // Key numbers start at 1 but list positions at 0, so key n is keys.at(n - 1).
    for (int n = 1; n <= keyCount; ++n)
        keys << new Key(ui->centralWidget, n);

    // Takes the sixth key's size as the tile size, so at least six keys must exist. The overlay
    // spans five columns, with 14 pixels added to each, and two rows with 40 added: a tile of 100
    // by 80 gives 570 by 200.
    const QSize tile = keys.at(5)->size();
    keyOverlay = new QWidget(ui->centralWidget);
    keyOverlay->hide();
    keyOverlay->resize(5 * (tile.width() + 14), 2 * tile.height() + 40);
    keyOverlay->setStyleSheet(QLatin1String(overlayStyle));

    // A sibling of keyOverlay, not its child: a child would take on the overlay's style sheet,
    // whose QWidget rule also matches labels. Being created later, it stacks above the overlay.
    factoryPresetLabel = new QLabel(ui->centralWidget);
    factoryPresetLabel->hide();
    factoryPresetLabel->resize(keyOverlay->size());
    factoryPresetLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    factoryPresetLabel->setStyleSheet(QStringLiteral("font: 26pt \"Futura\"; color: white"));

    windowOverlay = new QWidget(this);
    windowOverlay->hide();
    windowOverlay->resize(size());
    windowOverlay->setStyleSheet(QLatin1String(overlayStyle));

    // Created after windowOverlay so that it stacks above the dimmed window.
    aboutPanel = new QWidget(this);
    aboutPanel->hide();
    aboutUi->setupUi(aboutPanel);
    // Follows setupUi so that the form's size is used: a 300 wide panel in an 800 wide window goes
    // to x = 400 - 150 = 250.
    aboutPanel->move(width() / 2 - aboutPanel->width() / 2, height() / 2 - aboutPanel->height() / 2);

    fwUpdateWindow = new fwUpdate(this, QStringLiteral("Trevalon"), appFirmwareVersionString());
    troubleshootWindow = new troubleshoot(this, QStringLiteral("Trevalon"), appFirmwareVersionString());
    troubleshootWindow->hide();

    connect(ports, &ZEL_Ports::signalInputCount, troubleshootWindow, &troubleshoot::slotInputCount);
    connect(ports, &ZEL_Ports::signalOutputCount, troubleshootWindow, &troubleshoot::slotOutputCount);
    connect(ports, &ZEL_Ports::signalInputPort, troubleshootWindow, &troubleshoot::slotInputPort);
    connect(ports, &ZEL_Ports::signalOutputPort, troubleshootWindow, &troubleshoot::slotOutputPort);

    slotInitMenuBar();
    // Connects through the raw pointers set above, so a new object that it uses must be created
    // before this call.
    slotConnectInterfaces();

    showIndicator(Indicator::NotConnected);

    grayButtonStyleSheet = DeviceResources::readLatin1(QLatin1String(DeviceConstants::grayButtonStyleSheet));
    bool ok = false;
    // A style file that cannot be read costs just a log line; start-up goes on, and the update
    // window keeps the style it has.
    fwUpdateStyleSheet = DeviceResources::readLatin1(QLatin1String(fwUpdateStyleFile), &ok);
    if (ok)
        fwUpdateWindow->setStyleSheet(fwUpdateStyleSheet);
    else
        qCDebug(lcBasic) << "ERROR - could not find fwUpdate style file: " << fwUpdateStyleFile;
    dialogStyleSheet = DeviceResources::readLatin1(QLatin1String(dialogStyleFile), &ok);
    if (!ok)
        qCDebug(lcBasic) << "ERROR: could not open stylesheet: " << dialogStyleFile;

    // Comes after slotConnectInterfaces because a signalRecallPreset sent earlier would reach
    // neither this window nor the keys.
    presetInterface->slotRecallPreset(0);
    for (Key *key : std::as_const(keys))
        key->slotConnectElements();

    // Searches again so that widgets created since the first pass, such as the overlays and the
    // about panel, are covered too.
    for (QWidget *widget : allWidgets())
        widget->setContextMenuPolicy(Qt::NoContextMenu);
    // Reaches spin boxes added after the first pass. Installing the same filter twice on an object
    // is harmless: Qt moves it to the front and still calls it once per event.
    for (QAbstractSpinBox *spin : findChildren<QAbstractSpinBox *>())
        spin->installEventFilter(&scrollFilter);

    qCDebug(lcBasic)
        << "------------ [FONTS SETUP] ---------------------------------------------------";
    FontLoader::registerBuiltInFonts();

    slotUpdateAboutWindow();
    RunEnd::Steps endSteps;
    // The steps capture this and read the members when they are called, not now, so they see the
    // pointers as they stand at the end of the run.
    endSteps.outputs = [this] { return QList<MidiDeviceManager *>{deviceManager, thruManager}; };
    endSteps.afterControllerClosed = [] { qCDebug(lcBasic) << "closing..."; };
    endSteps.stores = [this] { return QList<QSettings *>{settings}; };
    // A user told at the start that nothing can be saved is not told again for the store.
    endSteps.tell = [this](const QString &text) {
        if (!presetInterface->standsIn())
            slotCreateDialog(text);
    };
    endSteps.endEventLoop = [this] { launcher->quit(); };
    // endRun uses m_runEnd without a null check, so it must exist before a close event can arrive.
    m_runEnd = std::make_unique<RunEnd>(this, deviceManager, std::move(endSteps));
    // Scanning starts once the windows and connections are in place, so that port changes it
    // reports find their receivers.
    ports->pollTimer()->start(DeviceConstants::portScanIntervalMs);

    ui->noFocus->setFocus(Qt::OtherFocusReason);
    controllerConnected = false;
    forcedUpdatePending = false;

    // Shown this late because slotCreateDialog passes on the two style sheets read above.
    if (!presetInterface->readProblem().isEmpty())
        slotCreateDialog(presetInterface->readProblem());
}

MainWindow::~MainWindow()
{
    // The managers use the port list until they are gone, so they end first, the controller's
    // before the THRU manager; then the members end, the port list among them, and last Qt
    // deletes the window's remaining children.
    m_deviceManager.reset();
    // Explicit resets fix this order whatever the order in which the members are declared.
    m_thruManager.reset();
}

QList<QWidget *> MainWindow::allWidgets() const
{
    // The search is recursive and gives a snapshot: widgets created later are missing from a list
    // already taken.
    return findChildren<QWidget *>();
}

// Meant to run once, from the constructor, since a second call would double the connections and
// run their slots twice per signal. Slots on one signal run in the order they are connected here.
void MainWindow::slotConnectInterfaces()
{
    // activated fires on a user's choice and not when code changes the selection, so refilling the
    // list does not by itself run the slot. A new controller connection runs it as well, ahead of
    // slotConnected.
    connect(ui->midi_thru, &QComboBox::activated, this, &MainWindow::slotUpdateMIDIThru);
    connect(deviceManager, &MidiDeviceManager::signalConnected, this, &MainWindow::slotUpdateMIDIThru);
    thruSettingsKey = QLatin1String(BasicSettingsKey::midiThruPort);
    qCDebug(lcBasic) << "connected midi thru port";
    connect(deviceManager, &MidiDeviceManager::signalFirmwareDetected, this, &MainWindow::slotFirmwareDetected);
    // A firmware update goes out from the update window to the device manager, whose messages,
    // progress and completion come back. The window then signals success, which resets the
    // manager, and closes the dialog through a separate signal. The troubleshoot window listens to
    // the request, the messages and the completion.
    connect(fwUpdateWindow, &fwUpdate::signalRequestFwUpdate, deviceManager, &MidiDeviceManager::slotRequestFirmwareUpdate);
    connect(deviceManager, &MidiDeviceManager::signalFwConsoleMessage, fwUpdateWindow, &fwUpdate::slotAppendTextToConsole);
    connect(deviceManager, &MidiDeviceManager::signalFwProgress, fwUpdateWindow, &fwUpdate::slotUpdateProgressBar);
    connect(deviceManager, &MidiDeviceManager::signalFirmwareUpdateComplete, fwUpdateWindow, &fwUpdate::slotFwUpdateComplete);
    connect(fwUpdateWindow, &fwUpdate::signalFwUpdateSuccess, deviceManager, &MidiDeviceManager::slotFirmwareUpdateReset);
    connect(fwUpdateWindow, &fwUpdate::signalFwUpdateSuccessCloseDialog, this, &MainWindow::slotFwUpdateSuccessCloseDialog);
    connect(deviceManager, &MidiDeviceManager::signalFwConsoleMessage, troubleshootWindow, &troubleshoot::slotAppendToStatusLog);
    connect(fwUpdateWindow, &fwUpdate::signalRequestFwUpdate, troubleshootWindow, &troubleshoot::slotRequestFwUpdate);
    connect(deviceManager, &MidiDeviceManager::signalFirmwareUpdateComplete, troubleshootWindow, &troubleshoot::slotFirmwareUpdated);
    connect(deviceManager, &MidiDeviceManager::signalBootloaderMode, this, &MainWindow::slotBootloaderMode);
    connect(deviceManager, &MidiDeviceManager::signalConnected, this, &MainWindow::slotConnected);
    // By the time slotEnableDisableMenu runs, the panel is closed and the overlay hidden.
    connect(aboutUi->ok, &QPushButton::clicked, aboutPanel, &QWidget::close);
    connect(aboutUi->ok, &QPushButton::clicked, windowOverlay, &QWidget::hide);
    connect(aboutUi->ok, &QPushButton::clicked, this, &MainWindow::slotEnableDisableMenu);
    // Unlike activated, this also fires when code changes the index, and it passes -1 when the box
    // becomes empty.
    connect(ui->currentPreset, &QComboBox::currentIndexChanged, presetInterface, &PresetInterface::slotRecallPreset);
    connect(presetInterface, &PresetInterface::signalRecallPreset, this, &MainWindow::slotRecallPreset);
    for (Key *key : std::as_const(keys))
        connect(presetInterface, &PresetInterface::signalRecallPreset, key, &Key::slotRecallPreset);
    // The valueChanged signals also fire when code sets a new value, while clicked and textEdited
    // below come from the user. Filling in the spin boxes therefore stores globals too unless
    // their signals are blocked.
    connect(ui->midiChannel, &QSpinBox::valueChanged, presetInterface, &PresetInterface::slotStoreGlobal);
    connect(ui->sensitivity, &QDoubleSpinBox::valueChanged, presetInterface, &PresetInterface::slotStoreGlobal);
    connect(ui->pedalCC, &QSpinBox::valueChanged, presetInterface, &PresetInterface::slotStoreGlobal);
    connect(ui->navPadCC, &QSpinBox::valueChanged, presetInterface, &PresetInterface::slotStoreGlobal);
    connect(ui->backlight, &QCheckBox::clicked, presetInterface, &PresetInterface::slotStoreGlobal);
    connect(ui->displayName, &QLineEdit::textEdited, presetInterface, &PresetInterface::slotStoreGlobal);
    for (Key *key : std::as_const(keys)) {
        connect(key, &Key::signalStoreValue, presetInterface, &PresetInterface::slotStoreValue);
        connect(key, &Key::signalCheckSavedState, presetInterface, &PresetInterface::slotCheckSaveState);
    }
    connect(presetInterface, &PresetInterface::signalPresetDirty, this, &MainWindow::slotDisplaySaveState);
    connect(copyPasteHandler, &CopyPasteHandler::signalUpdatePasteAvailability, this, &MainWindow::slotUpdatePasteAvailability);
    // A save runs as a chain: the click reaches PresetInterface, signalUpdateStarted calls
    // slotDisconnectUpdate, and the preset goes to the composer. The composer sends its bytes to
    // the device manager through signalSendSysEx, and its signalUpdateComplete calls
    // slotConnectUpdate.
    connect(ui->update, &QPushButton::clicked, presetInterface, &PresetInterface::slotUpdateClicked);
    connect(presetInterface, &PresetInterface::signalUpdateStarted, this, &MainWindow::slotDisconnectUpdate);
    connect(presetInterface, &PresetInterface::signalAttributeFormatPreset, composer,
            &SysExComposer::slotComposeAttributeListFromPreset);
    connect(composer, &SysExComposer::signalUpdateComplete, this, &MainWindow::slotConnectUpdate);
    connect(ui->revert, &QToolButton::clicked, presetInterface, &PresetInterface::slotRevertPreset);
    ui->update->setText(QStringLiteral("SAVE"));
    connect(composer, &SysExComposer::signalSendSysEx, deviceManager, &MidiDeviceManager::slotSendSysEx);
    // An error signalled before this connection has no receiver, so the constructor asks for
    // readProblem itself at its end.
    connect(presetInterface, &PresetInterface::signalErrorMessage, this, &MainWindow::slotCreateDialog);
}

void MainWindow::slotCreateDialog(QString dialogText)
{
    MessageDialog::exec(this, dialogText, dialogStyleSheet, grayButtonStyleSheet);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A send the user started (the settings and the presets' image) reaches the controller before
    // its ports close; the windows hide meanwhile rather than stand there without answering.
    // After a relaunch there is nothing left to do.
    endRun();
    // The result of endRun is not consulted: the window closes whatever it returns.
    event->accept();
}

// Hands last on to RunEnd unchanged and returns RunEnd's result; closeEvent supplies no last of
// its own.
bool MainWindow::endRun(const std::function<void()> &last)
{
    return m_runEnd->run(last);
}

} // namespace basic

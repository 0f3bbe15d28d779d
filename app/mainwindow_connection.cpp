// The controller's connection, firmware flows, hardware revision and output-device menus.
#include "app/Mainwindow.h"

#include "app/appconstants.h"
#include "app/applog.h"
#include "app/mainform.h"
#include "app/panelforms.h"
#include "calibration/cvcal.h"
#include "device/controllerconnection.h"
#include "device/controllerports.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/midi/portmessages.h"
#include "device/thrumenu.h"
#include "device/troubleshoot.h"
#include "device/zel_ports.h"
#include "editors/editormodeswitch.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/navkey.h"
#include "editors/navmodline.h"
#include "engine/datacooker.h"
#include "foundation/applauncher.h"
#include "foundation/versiontext.h"
#include "image/sysexcomposer.h"
#include "library/presetinterface.h"
#include "settings/settings.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include <utility>

namespace {

const char *const hostedVirtualPort = "Trevalon Hosted Virtual Port";

// The revision a controller's identity names; 0 for an identifier that names none.
uint revisionOfProduct(int productId)
{
    // Revisions run from 1 to 3. An identifier outside the list, such as 12, gives 0, which
    // slotConnected takes as "keep the revision already known" and not as a revision of its own.
    switch (productId) {
    case 10:
        return 1;
    case 11:
        return 2;
    case 13:
        return 3;
    default:
        return 0;
    }
}

} // namespace

// Formats expectedFirmwareVersion, the same value handed to ControllerConnection, so the text
// tells what the editor expects and not what the device reports.
QString MainWindow::appFirmwareVersionString() const
{
    return versionText("Application Firmware Version: %1.%2.%3\n\n", expectedFirmwareVersion);
}

QString MainWindow::deviceBootloaderVersionString() const
{
    return versionText("Device Bootloader Version: %1.%2.%3\n\n", deviceManager->bootloaderVersion());
}

// Unlike the two texts above, this one ends without line breaks because the About window puts it
// last. slotFirmwareDetected adds the blank line itself when it writes to the update console.
QString MainWindow::deviceFirmwareVersionString() const
{
    return versionText("Device Firmware Version: %1.%2.%3", deviceManager->firmwareVersion());
}

void MainWindow::showIndicator(Indicator state)
{
    // NotConnected and PortLost set only a style and so share this text. Text and style are both
    // written to the label at the end, whatever the state, so nothing of the previous state is
    // left behind.
    QString text = QStringLiteral("TREVALON NOT CONNECTED");
    QString style;
    switch (state) {
    case Indicator::Detected:
        text = QStringLiteral("TREVALON DETECTED");
        style = QStringLiteral("font: 8pt \"Futura-Normal\";color: yellow;background: rgb(255, 125, 0);padding: 0px 0px 0px 3px;");
        break;
    case Indicator::Connected:
        text = QStringLiteral("TREVALON CONNECTED");
        style = QStringLiteral("font:8pt \"Futura\";color: rgba(0,200,0,255); background: rgba(40, 40, 40, 255); "
                               "padding-top: 2px; padding-bottom: 2px;");
        break;
    case Indicator::NotConnected:
        style = QStringLiteral("font:8pt \"Futura\";color: rgba(200,200,200,255); background: rgba(40, 40, 40, 255); "
                               "padding-top: 2px; padding-bottom: 2px;");
        break;
    case Indicator::PortLost:
        style = QStringLiteral("font: 8pt \"Futura-Normal\";color: rgba(200,200,200,255);padding-top: 2px; "
                               "padding-bottom: 2px;background: rgba(40, 40, 40, 255);");
        break;
    case Indicator::Bootloader:
        text = QStringLiteral("BOOTLOADER");
        style = QStringLiteral("font: 8pt \"Futura-Normal\";color: rgba(0,0,255,255);padding-top: 2px; "
                               "padding-bottom: 2px;background: rgba(0, 0, 88, 255);");
        break;
    case Indicator::FirmwareOutOfDate:
        text = QStringLiteral("FIRMWARE OUT OF DATE");
        style = QStringLiteral("font: 8pt \"Futura-Normal\";color: red;background: rgb(50, 0, 0);padding: 0px 0px 0px 3px;");
        break;
    }
    ui->connectedLabel->setText(text);
    ui->connectedLabel->setStyleSheet(style);
}

void MainWindow::showBusyPortDialog(bool output, const QString &portName, const QString &reason)
{
    const QString text = PortMessages::openFailed(output, portName, reason);
    // The dialog runs an event loop of its own: a stream of messages to the same port must not
    // open one dialog inside the other.
    if (m_busyPortDialogs.contains(portName)) {
        appDebug().noquote() << "busy-port message already shown, dropped:" << text;
        return;
    }
    // The name stays in the set only while the dialog is open. Once the user has closed it, a
    // later failure of the same port is shown again; a failure of another port can still open its
    // own dialog meanwhile.
    m_busyPortDialogs.insert(portName);
    slotCreateDialog(text);
    m_busyPortDialogs.remove(portName);
}

// Builds the connection on first use and returns the same object from then on. The device manager,
// both windows and the expected version are passed to its constructor, so they must be set before
// the first call. The reactions capture this window, which holds the connection and therefore has
// to outlive it.
ControllerConnection &MainWindow::controllerConnection()
{
    if (m_controllerConnection)
        return *m_controllerConnection;
    ControllerConnection::Reactions reactions;
    // Opens one side of the controller and tells the user about a failure once per direction and
    // port. For a port "X" whose input fails twice, the first failure stores "in:X" and shows the
    // dialog, and the second is only logged. A later success removes "in:X", so the next failure
    // is shown again; "out:X" is tracked separately.
    reactions.open = [this](const QString &portName, bool input, int index) {
        const bool opened = input ? deviceManager->openInputPort(portName, index)
                                  : deviceManager->openOutputPort(portName, index);
        const QString told = (input ? QStringLiteral("in:") : QStringLiteral("out:")) + portName;
        if (opened)
            m_controllerOpensTold.remove(told);
        else if (!m_controllerOpensTold.contains(told)) {
            // Recorded before the dialog opens: the dialog runs an event loop, and another attempt
            // on the same port during it must land in the logging branch below.
            m_controllerOpensTold.insert(told);
            showBusyPortDialog(!input, portName, deviceManager->lastOpenError());
        } else {
            appDebug() << "controller port did not open again, told already: " << told << " - "
                       << deviceManager->lastOpenError();
        }
        // The result goes back to ControllerConnection whether or not the user was told.
        return opened;
    };
    reactions.detected = [this] { showIndicator(Indicator::Detected); };
    reactions.lost = [this] { showIndicator(Indicator::PortLost); };
    m_controllerConnection =
        std::make_unique<ControllerConnection>(deviceManager, fwUpdateWindow, troubleshootWindow,
                                               expectedFirmwareVersion, std::move(reactions));
    return *m_controllerConnection;
}

// Sorts each port event by kind and direction. The controller's own ports are passed on to
// ControllerConnection; the others update the name-to-index maps and the menus filled from them.
// An event of another kind changes nothing.
void MainWindow::slotMIDIPortChange(QString portName, uchar direction, uchar event, int port)
{
    const QStringList &events = ports->eventNames();
    const QStringList &directions = ports->directionNames();
    // QStringList::value() returns an empty string for an index out of range, so an unexpected
    // number is still logged.
    appDebug().noquote() << "slotMIDIPortChange - " + events.value(event)
                                + directions.value(direction) + " portName:" + portName
                                + " messageType: " + QString::number(event)
                                + " portNum: " + QString::number(port) + QLatin1Char('\n');
    // Whatever is not ZEL_Ports::In counts as an output from here on.
    const bool input = direction == ZEL_Ports::In;
    const bool controller = ControllerPorts::isController(portName);
    ControllerConnection &connection = controllerConnection();

    if (event == ZEL_Ports::Connect && !input) {
        // The control surface output is kept out of the MIDI thru menu but still goes through the
        // steps below. For a listed port, thruPortName is taken over only if the thru choice is
        // stored, the port is not the one marked as failed, and the stored name resolves to this
        // very port.
        if (portName != QLatin1String(ControllerPorts::controlSurface)) {
            settingsThruMenu->addItem(portName);
            slotFixDropDownWidth(settingsThruMenu);
            // The stored port may be named in an earlier form.
            if (!thruChoiceUnstored && portName != thruPortFailed
                && ports->presentOutputName(settingsStore->value(thruPortKey).toString())
                       == portName)
                thruPortName = portName;
        }
        if (controller) {
            connection.outputAppeared(portName, port);
        } else {
            // Keyed by name, so a port that comes back replaces its old index instead of appearing
            // twice. The menus are refilled after the map has changed, since they are built from
            // the copy passed here.
            externalDevices[portName] = port;
            slotPopulateDeviceMenus(externalDevices);
            portReturned(portName, false);
        }
        // Comes after the port's own handling, and for controller outputs as well as external
        // ones.
        thruPortAnnounced(portName);
    } else if (event == ZEL_Ports::Connect) {
        if (controller) {
            // A false result ends the event here, so the dropdowns restored at the end of the
            // method are left alone.
            if (!connection.inputAppeared(portName, port))
                return;
        } else if (!portName.contains(QLatin1String(hostedVirtualPort))) {
            midiSources[portName] = port;
            settings->slotPopulateInputMenus(midiSources);
            portReturned(portName, true);
            thruPortAnnounced(portName);
        }
    } else if (event == ZEL_Ports::Disconnect) {
        // Both thru names are cleared before thruPortGone runs, so neither still names the lost
        // port by then. The menu entry is removed last.
        if (!input) {
            if (thruPortName == portName)
                thruPortName.clear();
            if (thruPortFailed == portName)
                thruPortFailed.clear();
            thruPortGone(portName);
            ThruMenu::removeListed(settingsThruMenu, portName);
        }
        if (controller) {
            // Forgets that a failure was told, so a port that is unplugged and comes back still
            // busy gets a new dialog.
            m_controllerOpensTold.remove((input ? QStringLiteral("in:") : QStringLiteral("out:")) + portName);
            connection.portGone(portName, input);
        } else {
            portVanished(portName, input);
            if (!input) {
                // The entry is removed only after portVanished has run, and before the menus are
                // refilled, so the lost device is no longer offered.
                externalDevices.remove(portName);
                slotPopulateDeviceMenus(externalDevices);
            }
        }
    } else if (event == ZEL_Ports::Changed) {
        // The name stays the same and only the index differs: the controller's connection is told
        // the new one, and an external output has its map entry overwritten.
        if (controller) {
            connection.portMoved(portName, input, port);
        } else if (!input) {
            externalDevices[portName] = port;
            slotPopulateDeviceMenus(externalDevices);
        }
    } else {
        return;
    }
    slotRestoreAllAuxDropdowns();
}

void MainWindow::slotRefreshConnection()
{
}

// Brings the indicator, menu items, composer and troubleshooting window in line with the
// connection. slotFwUpdateSuccessCloseDialog calls it too, with the outcome of a firmware update.
void MainWindow::slotConnected(bool connected)
{
    if (!connected) {
        showIndicator(Indicator::NotConnected);
        forceFirmwareUpdateAction->setEnabled(false);
        composer->connected = false;
        troubleshootWindow->slotConnected(false);
        slotUpdateAboutWindow();
        return;
    }
    showIndicator(Indicator::Connected);
    // Set before the About window is updated, because slotUpdateAboutWindow chooses its text by
    // this flag.
    deviceConnected = true;
    slotUpdateAboutWindow();
    forceFirmwareUpdateAction->setEnabled(true);
    composer->connected = true;
    // The calibration is not requested while the update state is FwComplete, nor before the dialog
    // exists.
    if (deviceManager->firmwareUpdateState() != MidiDeviceManager::FwComplete && cvCalDialog)
        cvCalDialog->slotGetDeviceCVCalibration();
    composer->slotComposeSettings(settings->settingsMapGlobal, settings->pedalTable);
    // Must come before slotUpdateTVHardwareRevStrings, which reads lastConnectedRevision under
    // "Auto Detect". Product 13 sets it to 3; an unlisted product yields 0 and leaves the earlier
    // value, which is then stored again.
    if (const uint revision = revisionOfProduct(deviceManager->pidMidi()))
        lastConnectedRevision = revision;
    settingsStore->setValue(QLatin1String(AppSettingsKey::lastConnectedRevision), int(lastConnectedRevision));
    slotUpdateTVHardwareRevStrings();
    composer->slotHostedOnOff(editorMode == EditorMode::Hosted);
    slotRestoreAllAuxDropdowns();
    troubleshootWindow->slotConnected(true);
    slotUpdateAboutWindow();
}

void MainWindow::slotFirmwareDetected(MidiDeviceManager *thisMDM, bool match)
{
    appDebug() << "slotFirmwareDetected called";
    troubleshootWindow->slotSetDevVersion(deviceFirmwareVersionString(), deviceBootloaderVersionString());
    // slotForceFirmwareUpdate and slotBootloaderMode set this flag after their own call to this
    // method, so it is the next call that requests the update. Clearing it here keeps that to a
    // single request.
    if (forcedFirmwareUpdate) {
        troubleshootWindow->slotRequestFwUpdate();
        forcedFirmwareUpdate = false;
    }
    // The manager may be null; both values serve only the log lines.
    const int pid = thisMDM ? thisMDM->pid() : -1;
    const QString name = thisMDM ? thisMDM->deviceName() : QString();
    if (match) {
        appDebug() << "FirmwareMatch: " << pid << "name:" << name;
        return;
    }
    appDebug() << "Firmware MisMatch: " << pid << "name:" << name;
    // From now on the window offers the update (or says why it cannot): closing it ends the try.
    m_fwWindowOnlyInforms = false;
    showIndicator(Indicator::FirmwareOutOfDate);
    // Clears the console first, so it shows one set of version lines however often the window is
    // opened.
    fwUpdateWindow->slotClearText();
    fwUpdateWindow->slotAppendTextToConsole(deviceBootloaderVersionString());
    fwUpdateWindow->slotAppendTextToConsole(deviceFirmwareVersionString() + QStringLiteral("\n\n"));
    fwUpdateWindow->show();
}

void MainWindow::slotBootloaderMode(bool fwUpdateRequested)
{
    appDebug() << "slotBootloaderMode called - fwUpdateRequested: " << fwUpdateRequested;
    showIndicator(Indicator::Bootloader);
    troubleshootWindow->slotSetDevVersion(deviceFirmwareVersionString(), deviceBootloaderVersionString());
    troubleshootWindow->slotBootloaderMode();
    // An update that was already requested needs no question; the indicator and the
    // troubleshooting window have been updated by now.
    if (fwUpdateRequested)
        return;
    QMessageBox box(QMessageBox::NoIcon, QString(),
                    QStringLiteral("Your device is in bootloader mode. Click OK to attempt a firmware update."),
                    QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    // The output is checked after the dialog has closed, because the port can disappear while the
    // question is open.
    if (box.exec() == QMessageBox::Ok && deviceManager->isOutputOpen()) {
        slotFirmwareDetected(deviceManager, false);
        // Set after the call above, which would otherwise use up the flag at once.
        forcedFirmwareUpdate = true;
    }
}

void MainWindow::relaunchApplication()
{
    // The new copy reads the files this one writes at its end (the stores synced among them)
    // and opens the controller this one still sends to: this one ends first. A run that is
    // ending already, because the user closed it or quit, starts nothing.
    const bool relaunched = endRun([this] { launcher->startThisProgramAgain(); });
    if (!relaunched)
        appDebug() << "relaunchApplication: the run has ended, no new copy is started";
}

void MainWindow::slotFwUpdateSuccessCloseDialog(bool success)
{
    appDebug() << "slotFwUpdateSuccessCloseDialog called - success: " << success;
    // Closed after the run's end (Qt closes the windows the main one left): the user asked to
    // quit, and the ports are closed.
    if (m_runEnd->begun())
        return;
    // Reads and clears the flag in one step, so it covers one closing of the window; success is
    // ignored in that case.
    if (std::exchange(m_fwWindowOnlyInforms, false)) {
        // The window only said that this build cannot update: the connection is as it was.
        dialogOverlay->hide();
        return;
    }
    if (success) {
        slotUpdateMIDIThru();
        slotConnected(true);
        // Comes after slotConnected, which stores the revision that the new copy will read.
        relaunchApplication();
    } else {
        // The manager's update state is reset before the window is switched to its disconnected
        // state.
        deviceManager->slotFirmwareUpdateReset();
        slotConnected(false);
    }
    dialogOverlay->hide();
}

void MainWindow::slotForceFirmwareUpdate()
{
    if (!deviceManager->isOutputOpen())
        return;
    if (!fwUpdateWindow->firmwareCarried()) {
        // Nothing to update with: the window says so, and the indicator, the version poll and
        // "Send To Trevalon" stay as they are.
        m_fwWindowOnlyInforms = true;
        fwUpdateWindow->show();
        fwUpdateWindow->raise();
        return;
    }
    // Passes false without comparing versions: a forced update takes the same path as a mismatch.
    // The flag follows the call because slotFirmwareDetected would clear it.
    slotFirmwareDetected(deviceManager, false);
    forcedFirmwareUpdate = true;
}

void MainWindow::slotOpenTroubleshooting()
{
    troubleshootWindow->show();
    troubleshootWindow->slotScrollTroubleUp();
}

void MainWindow::slotUpdateAboutWindow()
{
    appDebug() << "slotUpdateAboutWindow called";
    QString title = versionText("Trevalon Advanced Editor\nv%1.%2.%3", appVersion);
    if (!appVersionSuffix.isEmpty())
        title += appVersionSuffix;
    aboutUi->aboutTitle->setText(title);
    // With a device, the first two texts end in a blank line that separates the three parts.
    // Without one, only the expected firmware version is given.
    aboutUi->fwInfo->setText(deviceConnected
                                 ? deviceBootloaderVersionString() + appFirmwareVersionString() + deviceFirmwareVersionString()
                                 : appFirmwareVersionString() + QStringLiteral("Device Not Connected"));
}

void MainWindow::slotPortOptionSelected(QString selectedOption)
{
    // Stored first, because both calls below read the choice back through slotTVHardwareToDisplay.
    settingsStore->setValue(QLatin1String(AppSettingsKey::hardwareRevisionDisplay), selectedOption);
    slotUpdateTVHardwareRevStrings();
    slotPopulateDeviceMenus(externalDevices);
}

// Turns the stored menu choice into the revision the editor displays. "Trevalon 1/2" gives 2 for
// both models, "Auto Detect" gives the low byte of the last connected revision, and an unknown
// text gives 3.
uchar MainWindow::slotTVHardwareToDisplay()
{
    const QString choice =
        settingsStore->value(QLatin1String(AppSettingsKey::hardwareRevisionDisplay), QStringLiteral("Auto Detect")).toString();
    if (choice == QLatin1String("Trevalon 1/2"))
        return 2;
    if (choice == QLatin1String("Trevalon 3"))
        return 3;
    if (choice == QLatin1String("Auto Detect"))
        return uchar(lastConnectedRevision & 0xFF);
    return 3;
}

// Passes the displayed revision to the presets, each key with its modlines, and the modlines of
// the navigation key. slotInitMenuBar creates calibrateCVAction, so it must have run before.
void MainWindow::slotUpdateTVHardwareRevStrings()
{
    appDebug() << "Trevalon Hardware Revision: " << lastConnectedRevision
               << " PID: " << deviceManager->pidMidi();
    const int revision = slotTVHardwareToDisplay();
    presets->hardwareRevision = revision;
    for (Key *key : std::as_const(keys)) {
        key->cooker()->setHardwareRevision(revision);
        for (int i = 0; i < PresetKeys::modlinesPerKey; ++i)
            key->modline(i)->setHardwareRevision(revision);
    }
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i)
        navKey->modline(i)->setHardwareRevision(revision);
    // The displayed revision decides, not the connected hardware: choosing "Trevalon 3" while
    // revision 2 is connected still gives the wide window and enables CV calibration. Any value
    // other than 3 gives the narrow one.
    const bool third = revision == 3;
    calibrateCVAction->setEnabled(third);
    setFixedSize(third ? AppConstants::windowWidth : AppConstants::narrowWindowWidth, AppConstants::windowHeight);
}

void MainWindow::slotPopulateDeviceMenus(QMap<QString, int> outputs)
{
    // Outside hosted mode the menus offer the device's own outputs, chosen by the displayed
    // revision. QMap sorts by name, so "Trevalon CV Out" comes first although its number is 2; the
    // number identifies the output, not the position.
    QMap<QString, int> standaloneDevices;
    if (slotTVHardwareToDisplay() == 3)
        standaloneDevices = {{QStringLiteral("Trevalon USB MIDI"), 0},
                             {QStringLiteral("Trevalon TRS MIDI Out"), 1},
                             {QStringLiteral("Trevalon CV Out"), 2}};
    else
        standaloneDevices = {{QStringLiteral("Trevalon USB MIDI"), 0}, {QStringLiteral("Trevalon Expander"), 1}};
    // Both operands are lvalues of the same type, so the reference binds to one of them without a
    // copy.
    const QMap<QString, int> &devices =
        editorMode == EditorMode::Hosted ? outputs : standaloneDevices;
    for (Key *key : std::as_const(keys))
        EditorModeSwitch::refillDeviceMenus(key, devices);
    EditorModeSwitch::refillDeviceMenus(navKey, devices);
    // Recalled after the last menu is refilled; an earlier recall would set choices in menus about
    // to be replaced.
    slotRecallLastSelectedPreset();
}

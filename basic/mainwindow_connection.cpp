// The main window's side of the controller connection: port announcements, the connection,
// firmware and bootloader answers, the firmware update's end, MIDI THRU, the send button while
// a download runs, the troubleshooter and the About panel.
#include "basic/Mainwindow.h"

#include "basic/basicconstants.h"
#include "basic/basiclog.h"
#include "basic/presetinterface.h"
#include "basic/sysexcomposer.h"
#include "device/controllerconnection.h"
#include "device/controllerports.h"
#include "device/deviceconstants.h"
#include "device/fwupdate.h"
#include "device/mididevicemanager.h"
#include "device/thrumenu.h"
#include "foundation/quotedvalue.h"
#include "device/midi/midiport.h"
#include "device/midi/portmessages.h"
#include "device/troubleshoot.h"
#include "device/zel_ports.h"
#include "forms/desktopopening.h"
#include "foundation/applauncher.h"
#include "foundation/versiontext.h"
#include "ui_Mainwindow.h"
#include "ui_aboutform.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>

#include <utility>

namespace basic {

namespace {

constexpr int thruRecallDelayMs = 500;

QString failedKey(const char *kind, const QString &name)
{
    return QLatin1String(kind) + name;
}

} // namespace

QString MainWindow::appFirmwareVersionString() const
{
    return versionText("Application Firmware Version: %1.%2.%3\n\n", appFirmwareVersion);
}

QString MainWindow::deviceBootloaderVersionString() const
{
    qCDebug(lcBasic) << "deviceBootloaderVersionString called";
    const QByteArray version = deviceManager->bootloaderVersion();
    qCDebug(lcBasic) << "devicebootloaderVersion: " << version;
    return versionText("Device Bootloader Version: %1.%2.%3\n\n", version);
}

QString MainWindow::deviceFirmwareVersionString() const
{
    return versionText("Device Firmware Version: %1.%2.%3", deviceManager->firmwareVersion());
}

void MainWindow::showIndicator(Indicator state)
{
    QString text;
    QString style;
    switch (state) {
    case Indicator::NotConnected:
        text = QStringLiteral("NOT CONNECTED");
        style = QStringLiteral("font: 8pt \"Futura-Normal\";background: rgba(0,0,0,0);color: rgba(200,200,200,255);border: 0px solid rgba(0,174,239,0);");
        break;
    case Indicator::NotConnectedVanished:
        text = QStringLiteral("NOT CONNECTED");
        style = QStringLiteral("font: 8pt \"Futura-Normal\";color: rgba(200,200,200,255);background: rgba(0,0,0,0);border: 0px solid rgba(0,174,239,0);");
        break;
    case Indicator::Detected:
        text = QStringLiteral("DETECTED");
        style = QStringLiteral("font: 8pt \"Futura-Normal\";color: yellow;background: rgba(0,0,0,0);border: 0px solid rgba(0,174,239,0);");
        break;
    case Indicator::Connected:
        text = QStringLiteral("CONNECTED");
        style = QStringLiteral("font: 8pt \"Futura-Normal\";background: rgba(0,0,0,0);color: rgba(0,200,0,255);border: 0px solid rgba(0,174,239,0);");
        break;
    case Indicator::Disconnected:
        text = QStringLiteral("NOT CONNECTED");
        style = QStringLiteral("font: 8pt \"Futura-Normal\";color: rgba(200,0,0,255);background: rgba(0,0,0,0);border: 0px solid rgba(0,174,239,0);");
        break;
    case Indicator::Bootloader:
        text = QStringLiteral("BOOTLOADER");
        style = QStringLiteral("font: 8pt \"Futura-Normal\";color: rgba(0,0,255,255);background: rgba(0,0,0,0);border: 0px solid rgba(0,174,239,0);");
        break;
    case Indicator::OutOfDate:
        text = QStringLiteral("FIRMWARE OUT OF DATE");
        style = QStringLiteral("font: 6pt \"Futura-Normal\";color: red;background: rgba(0,0,0,0);border: 0px solid rgba(0,174,239,0);");
        break;
    }
    ui->connectedLabel->setText(text);
    ui->connectedLabel->setStyleSheet(style);
}

void MainWindow::reportBusyPort(const QString &name, bool input, const QString &reason)
{
    slotCreateDialog(PortMessages::openFailed(!input, name, reason));
}

bool MainWindow::openControllerPort(const QString &name, bool input, int index)
{
    const QString key = failedKey(input ? "in:" : "out:", name);
    if (m_failedPorts.contains(key))
        return false;
    // The index the port list reported may name another port by now (the controller's other port,
    // opened a moment ago, can move it): the manager takes the port by its name.
    const bool opened = input ? deviceManager->openInputPort(name, index) : deviceManager->openOutputPort(name, index);
    if (!opened) {
        m_failedPorts.insert(key);
        reportBusyPort(name, input, deviceManager->lastOpenError());
    }
    return opened;
}

ControllerConnection &MainWindow::controllerConnection()
{
    if (m_controllerConnection)
        return *m_controllerConnection;
    ControllerConnection::Reactions reactions;
    reactions.open = [this](const QString &name, bool input, int index) {
        return openControllerPort(name, input, index);
    };
    reactions.detected = [this] { showIndicator(Indicator::Detected); };
    reactions.lost = [this] { showIndicator(Indicator::NotConnectedVanished); };
    m_controllerConnection =
        std::make_unique<ControllerConnection>(deviceManager, fwUpdateWindow, troubleshootWindow,
                                               appFirmwareVersion, std::move(reactions));
    return *m_controllerConnection;
}

void MainWindow::slotMIDIPortChange(QString name, uchar direction, uchar event, int index)
{
    static const char *const eventNames[] = {"CONNECT", "DISCONNECT", "CHANGED"};
    qCDebug(lcBasic) << "slotMIDIPortChange - " << (event < 3 ? eventNames[event] : "?")
                     << (direction == 0 ? "IN" : "OUT") << " portName:" << name
                     << " messageType: " << event << " portNum: " << index;
    const bool input = direction == ZEL_Ports::In;
    const bool controller = ControllerPorts::isController(name);

    if (event == ZEL_Ports::Connect) {
        if (!input) {
            if (name != QLatin1String(ControllerPorts::controlSurface)) {
                ui->midi_thru->addItem(name);
                // The stored port may be named in an earlier form.
                if (!m_thruChoiceUnstored && name != m_thruFailed
                    && ports->presentOutputName(settings->value(thruSettingsKey).toString())
                           == name) {
                    m_thruAnnounced = name;
                    m_clock->singleShot(thruRecallDelayMs, this, [this] { slotRecallMIDIThru(); });
                } else if (m_thruChoiceUnstored && ThruMenu::absentPort(ui->midi_thru) == name) {
                    // The port the user chose while the controller was away is back.
                    ThruMenu::selectListed(ui->midi_thru, name);
                }
            }
            if (controller)
                controllerConnection().outputAppeared(name, index);
            return;
        }
        if (!controller)
            return;
        controllerConnection().inputAppeared(name, index);
        return;
    }

    if (event == ZEL_Ports::Disconnect) {
        // A port that is gone may be tried again when it comes back.
        m_failedPorts.remove(failedKey(input ? "in:" : "out:", name));
        if (!input) {
            m_failedPorts.remove(failedKey("thru:", name));
            if (m_thruAnnounced == name)
                m_thruAnnounced.clear();
            if (m_thruFailed == name)
                m_thruFailed.clear();
            thruPortGone(name);
            ThruMenu::removeListed(ui->midi_thru, name);
        }
        if (!controller)
            return;
        controllerConnection().portGone(name, input);
        return;
    }

    if (event == ZEL_Ports::Changed) {
        if (controller)
            controllerConnection().portMoved(name, input, index);
    }
}

void MainWindow::slotRefreshConnection()
{
}

void MainWindow::slotConnected(bool connected)
{
    if (connected) {
        composer->slotStandaloneOn();
        showIndicator(Indicator::Connected);
        ui->update->setText(QStringLiteral("SAVE + SEND"));
    } else {
        showIndicator(Indicator::Disconnected);
        ui->update->setText(QStringLiteral("SAVE"));
    }
    presetInterface->deviceConnected = connected;
    controllerConnected = connected;
    // While the overlay is up the menu is off; taking the overlay down asks the connection again.
    forceFirmwareUpdateAction->setEnabled(connected && !windowOverlay->isVisible());
    troubleshootWindow->slotConnected(connected);
    slotUpdateAboutWindow();
}

void MainWindow::slotFirmwareDetected(MidiDeviceManager *thisMDM, bool match)
{
    qCDebug(lcBasic) << "slotFirmwareDetected called";
    troubleshootWindow->slotSetDevVersion(deviceFirmwareVersionString(), deviceBootloaderVersionString());
    if (forcedUpdatePending) {
        troubleshootWindow->slotRequestFwUpdate();
        forcedUpdatePending = false;
    }
    const int pid = thisMDM ? thisMDM->pid() : -1;
    const QString name = thisMDM ? thisMDM->deviceName() : QString();
    if (match) {
        qCDebug(lcBasic) << "FirmwareMatch: " << pid << "name:" << name;
        return;
    }
    qCDebug(lcBasic) << "Firmware MisMatch: " << pid << "name:" << name;
    // From now on the window offers the update (or says why it cannot): closing it ends the try.
    m_fwWindowOnlyInforms = false;
    showIndicator(Indicator::OutOfDate);
    fwUpdateWindow->slotClearText();
    fwUpdateWindow->slotAppendTextToConsole(deviceBootloaderVersionString());
    fwUpdateWindow->slotAppendTextToConsole(deviceFirmwareVersionString());
    fwUpdateWindow->show();
}

void MainWindow::slotBootloaderMode(bool fwUpdateRequested)
{
    qCDebug(lcBasic) << "slotBootloaderMode called - fwUpdateRequested: " << fwUpdateRequested;
    showIndicator(Indicator::Bootloader);
    troubleshootWindow->slotSetDevVersion(deviceFirmwareVersionString(), deviceBootloaderVersionString());
    troubleshootWindow->slotBootloaderMode();
    if (fwUpdateRequested)
        return;
    if (confirm(QStringLiteral("Your device is in bootloader mode. Click OK to attempt a firmware update."))
        && deviceManager->isOutputOpen()) {
        slotFirmwareDetected(deviceManager, false);
        forcedUpdatePending = true;
    }
}

void MainWindow::slotForceFirmwareUpdate()
{
    if (deviceManager->isOutputOpen() && !fwUpdateWindow->firmwareCarried()) {
        // Nothing to update with: the window says so, and the indicator, the version poll and
        // the send button stay as they are.
        m_fwWindowOnlyInforms = true;
        fwUpdateWindow->show();
        fwUpdateWindow->raise();
        return;
    }
    if (deviceManager->isOutputOpen()) {
        slotFirmwareDetected(deviceManager, false);
        forcedUpdatePending = true;
        return;
    }
    // Nothing to update: take the overlay down again so the window stays usable.
    windowOverlay->hide();
    slotEnableDisableMenu();
}

void MainWindow::slotFwUpdateSuccessCloseDialog(bool success)
{
    qCDebug(lcBasic) << "slotFwUpdateSuccessCloseDialog called - success: " << success;
    // Closed after the run's end (Qt closes the windows the main one left): the user asked to
    // quit, and the ports are closed.
    if (m_runEnd->begun())
        return;
    if (std::exchange(m_fwWindowOnlyInforms, false)) {
        // The window only said that this build cannot update: the connection is as it was.
        windowOverlay->hide();
        slotEnableDisableMenu();
        return;
    }
    if (success) {
        slotUpdateMIDIThru();
        slotConnected(true);
        relaunchApplication();
    } else {
        deviceManager->slotFirmwareUpdateReset();
        slotConnected(false);
    }
    windowOverlay->hide();
    slotEnableDisableMenu();
}

void MainWindow::relaunchApplication()
{
    // The new copy opens the controller this one still sends to and reads the store this one
    // writes: this one ends first. A run that is ending already starts nothing.
    const bool relaunched = endRun([this] { launcher->startThisProgramAgain(); });
    if (!relaunched)
        qCDebug(lcBasic) << "relaunchApplication: the run has ended, no new copy is started";
}

void MainWindow::slotClearMIDIThruDropdown()
{
    // The chosen port stays the choice while the port list announces every port anew.
    const QString absent = ThruMenu::absentPort(ui->midi_thru);
    const QString chosen = absent.isEmpty() ? ui->midi_thru->currentText() : absent;
    ui->midi_thru->clear();
    ui->midi_thru->addItem(QStringLiteral("None"));
    if (!chosen.isEmpty() && chosen != QLatin1String("None") && isThruChoice(chosen))
        ThruMenu::showAbsent(ui->midi_thru, chosen);
}

bool MainWindow::isThruChoice(const QString &name) const
{
    return m_thruChoiceUnstored
           || (name != m_thruFailed
               && ports->presentOutputName(settings->value(thruSettingsKey).toString()) == name);
}

void MainWindow::thruPortGone(const QString &name)
{
    // The chosen port's device went: the choice stands, shown as not there, and the THRU that
    // wrote to it closes until it returns. A "None" that stands for the stored port (its open
    // failed, or its selection was not due yet) is its choice too.
    const QString shown = ui->midi_thru->currentText();
    if (ThruMenu::absentPort(ui->midi_thru).isEmpty() && isThruChoice(name)
        && (shown == name || (shown == QLatin1String("None") && !m_thruChoiceUnstored)))
        ThruMenu::showAbsent(ui->midi_thru, name);
    if (thruManager->isOutputOpen() && thruManager->outputPortName() == name) {
        disconnect(deviceManager, &MidiDeviceManager::signalRxMidi_raw, thruManager, nullptr);
        thruManager->slotCloseMidiIn(false);
        thruManager->slotCloseMidiOut(false);
    }
}

void MainWindow::slotRecallMIDIThru()
{
    const QString stored = settings->value(thruSettingsKey).toString();
    qCDebug(lcBasic).noquote() << "slotRecallMIDIThru called, connected: " << deviceManager->isConnected()
                     << " recallMidiThruPortName: " << QuotedValue::of(stored);
    // A port stored in an earlier form of its name is selected, and at the next store written,
    // under its name now. A choice the user made since the port was announced stands, as does
    // "None" after the port failed to open.
    if (!m_thruAnnounced.isEmpty())
        ThruMenu::selectListed(ui->midi_thru, m_thruAnnounced);
    slotUpdateMIDIThru();
}

void MainWindow::slotUpdateMIDIThru()
{
    // The thru's two ports are one choice: the window waits for the MIDI system once for both.
    MidiWaitBudget budget(DeviceConstants::jackCallDeadlineMs);
    disconnect(deviceManager, &MidiDeviceManager::signalRxMidi_raw, nullptr, nullptr);
    const bool userChoice = sender() == ui->midi_thru;
    // The choice of a port that is not there is that port's name.
    QString absent = ThruMenu::absentPort(ui->midi_thru);
    if (userChoice) {
        // The menu holds the user's choice from now on, "None" too.
        m_thruAnnounced.clear();
        m_thruFailed.clear();
        if (absent.isEmpty())
            ThruMenu::dropAbsent(ui->midi_thru);
    }
    QString current = absent.isEmpty() ? ui->midi_thru->currentText() : absent;
    qCDebug(lcBasic).noquote() << "slotUpdateMIDIThru called - currentPort: " << QuotedValue::of(current)
                     << " connected: " << deviceManager->isConnected();
    const auto selectNone = [this] {
        ThruMenu::dropAbsent(ui->midi_thru);
        const QSignalBlocker blocker(ui->midi_thru);
        const int item = ui->midi_thru->findText(QStringLiteral("None"));
        if (item >= 0)
            ui->midi_thru->setCurrentIndex(item);
    };
    if (current.isEmpty()) {
        current = QStringLiteral("None");
        selectNone();
    }
    if (!deviceManager->isConnected()) {
        if (userChoice)
            m_thruChoiceUnstored = true;
        return;
    }
    // The controller connects (or an update ends) before the stored port, announced a moment ago,
    // was selected: the stored choice is taken now rather than overwritten with "None". A "None"
    // the user chose, or left by a failed open, stands.
    if (!userChoice && current == QLatin1String("None") && !m_thruAnnounced.isEmpty()) {
        if (ThruMenu::selectListed(ui->midi_thru, m_thruAnnounced))
            current = ui->midi_thru->currentText();
    } else if (!userChoice && current == QLatin1String("None") && !m_thruChoiceUnstored) {
        // The stored port's device is away (switched off, not plugged in yet): its choice stands,
        // and the THRU opens when the port is announced.
        const QString waiting =
            ports->presentOutputName(settings->value(thruSettingsKey).toString());
        if (!waiting.isEmpty() && waiting != QLatin1String("None")
            && !ThruMenu::isListed(ui->midi_thru, waiting)) {
            ThruMenu::showAbsent(ui->midi_thru, waiting);
            absent = current = waiting;
        }
    }
    if (!absent.isEmpty()) {
        // Nothing to open until the port is there; only the user's own choice is stored.
        if (userChoice || m_thruChoiceUnstored)
            settings->setValue(thruSettingsKey, current);
        m_thruChoiceUnstored = false;
        thruManager->slotCloseMidiIn(false);
        thruManager->slotCloseMidiOut(false);
        return;
    }
    settings->setValue(thruSettingsKey, current);
    m_thruChoiceUnstored = false;
    if (current == QLatin1String("None")) {
        thruManager->slotCloseMidiIn(false);
        thruManager->slotCloseMidiOut(false);
        return;
    }

    const QString key = failedKey("thru:", current);
    if (userChoice)
        m_failedPorts.remove(key);
    bool opened = false;
    if (!m_failedPorts.contains(key)) {
        const int in = ports->inputPortIndex(current);
        const int out = ports->outputPortIndex(current);
        // The output's open can move the input's index: each port is taken by its name.
        // A port that does not open is told once: neither the next connection nor its next
        // announcement takes it again (noted before the dialog, whose event loop may see the port
        // announced again).
        const auto failed = [&](bool input) {
            m_failedPorts.insert(key);
            m_thruFailed = current;
            m_thruAnnounced.clear();
            reportBusyPort(current, input, thruManager->lastOpenError());
        };
        if (!thruManager->openOutputPort(current, out))
            failed(false);
        else if (!thruManager->openInputPort(current, in))
            failed(true);
        else
            opened = true;
    }
    if (opened) {
        connect(deviceManager, &MidiDeviceManager::signalRxMidi_raw, thruManager,
                qOverload<uchar, uchar, uchar, uchar>(&MidiDeviceManager::slotSendMIDI));
        return;
    }
    selectNone();
    thruManager->slotCloseMidiIn(false);
    thruManager->slotCloseMidiOut(false);
}

void MainWindow::slotDisconnectUpdate()
{
    qCDebug(lcBasic) << "download preset started";
    disconnect(ui->update, &QPushButton::clicked, presetInterface, &PresetInterface::slotUpdateClicked);
}

void MainWindow::slotConnectUpdate()
{
    qCDebug(lcBasic) << "download preset ended";
    connect(ui->update, &QPushButton::clicked, presetInterface, &PresetInterface::slotUpdateClicked, Qt::UniqueConnection);
}

void MainWindow::slotOpenTroubleshooting()
{
    troubleshootWindow->show();
    troubleshootWindow->slotScrollTroubleUp();
}

void MainWindow::slotUpdateAboutWindow()
{
    QString title = versionText("Trevalon Basic Editor v%1.%2.%3", appVersion);
    if (!appVersionSuffix.isEmpty())
        title += appVersionSuffix;
    qCDebug(lcBasic) << "slotUpdateAboutWindow called - " << title;
    aboutUi->aboutTitle->setText(title);
    aboutUi->fwInfo->setText(controllerConnected
                                 ? deviceBootloaderVersionString() + appFirmwareVersionString() + deviceFirmwareVersionString()
                                 : appFirmwareVersionString() + QStringLiteral("Device Not Connected"));
}

void MainWindow::slotOpenDocumentation()
{
    const QUrl address{QLatin1String(BasicApp::documentationUrl)};
    // The system may have nothing to open it with (no browser, no desktop launcher).
    if (!openUrl(address))
        slotCreateDialog(
            DesktopOpening::cannotOpen(QStringLiteral("the documentation"), address.toString()));
}

} // namespace basic

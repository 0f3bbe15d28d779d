// The auxiliary MIDI inputs A to H and the MIDI thru.
#include "app/Mainwindow.h"

#include "app/appconstants.h"
#include "app/applog.h"
#include "device/deviceconstants.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "device/thrumenu.h"
#include "device/zel_ports.h"
#include "engine/midiinput.h"
#include "settings/settings.h"

#include <QComboBox>
#include <QDebug>
#include <QSettings>
#include <QSignalBlocker>

#include <algorithm>

namespace {

const char *const noPort = "None";
// The tag of messages that arrive on the share port.
const char *const shareTag = "tv_Share";

// Selects "None" without telling the drop-down's listeners; a thru port shown as not there goes.
void showNoPort(QComboBox *menu)
{
    ThruMenu::dropAbsent(menu);
    const QSignalBlocker blocker(menu);
    const int item = menu->findText(QLatin1String(noPort));
    menu->setCurrentIndex(item >= 0 ? item : 0);
}

} // namespace

int MainWindow::heldInputIndex(MidiDeviceManager *manager) const
{
    return manager->isInputOpen() ? listedInputIndex(manager->inputPortName()) : -1;
}

// The index the port list's last scan shows for an input. Messages are matched against it, not
// against a fresh listing: asking the MIDI system for every port on each incoming message would
// put that work on the GUI thread's hot path, and both sides of the match read the same scan.
int MainWindow::listedInputIndex(const QString &name) const
{
    return ports->inputMap().value(name, -1);
}

int MainWindow::auxRowOf(const QString &auxInput)
{
    // "midia_settings_device" .. "midih_settings_device": the fifth character names the row.
    if (auxInput.size() < 5)
        return -1;
    const QChar letter = auxInput.at(4);
    return letter >= QLatin1Char('a') && letter <= QLatin1Char('h') ? letter.unicode() - 'a' : -1;
}

void MainWindow::slotUpdateMIDIThru()
{
    // The thru's two ports are one choice: the window waits for the MIDI system once for both.
    MidiWaitBudget budget(DeviceConstants::jackCallDeadlineMs);
    using SendShort = void (MidiDeviceManager::*)(uchar, uchar, uchar, uchar);
    const SendShort sendShort = &MidiDeviceManager::slotSendMIDI;
    disconnect(deviceManager, &MidiDeviceManager::signalRxMidi_raw, thruManager, sendShort);
    // The choice of a port that is not there is that port's name.
    QString absent = ThruMenu::absentPort(settingsThruMenu);
    QString current = absent.isEmpty() ? settingsThruMenu->currentText() : absent;
    appDebug().noquote() << "slotUpdateMIDIThru called - currentPortName: "
                         << QuotedValue::of(current);
    const bool userChoice = sender() == settingsThruMenu;
    if (userChoice) {
        // The menu holds the user's choice from now on, "None" too.
        thruPortName.clear();
        thruPortFailed.clear();
        if (absent.isEmpty())
            ThruMenu::dropAbsent(settingsThruMenu);
    }
    if (current.isEmpty()) {
        current = QLatin1String(noPort);
        showNoPort(settingsThruMenu);
    }
    if (!deviceManager->isConnected()) {
        if (userChoice)
            thruChoiceUnstored = true;
        return;
    }
    // The controller connects (or an update ends) while the menu shows "None" only because the
    // stored port was not offered when it was last recalled (at start-up, before the port scan):
    // the stored choice is taken now rather than overwritten. Hosted mode keeps the thru off and
    // its stored port for standalone.
    if (!userChoice && current == QLatin1String(noPort)) {
        if (editorMode == EditorMode::Hosted) {
            thruManager->slotCloseMidiIn();
            thruManager->slotCloseMidiOut();
            return;
        }
        if (!thruPortName.isEmpty() && ThruMenu::selectListed(settingsThruMenu, thruPortName)) {
            current = settingsThruMenu->currentText();
        } else if (!thruChoiceUnstored) {
            // The stored port's device is away (switched off, not plugged in yet): its choice
            // stands, and the thru opens when the port is announced.
            const QString waiting =
                ports->presentOutputName(settingsStore->value(thruPortKey).toString());
            if (!waiting.isEmpty() && waiting != QLatin1String(noPort)
                && !ThruMenu::isListed(settingsThruMenu, waiting)) {
                ThruMenu::showAbsent(settingsThruMenu, waiting);
                slotFixDropDownWidth(settingsThruMenu);
                absent = current = waiting;
            }
        }
    }
    if (!absent.isEmpty()) {
        // Nothing to open until the port is there; only the user's own choice is stored.
        if (userChoice || thruChoiceUnstored)
            settingsStore->setValue(thruPortKey, current);
        thruChoiceUnstored = false;
        thruManager->slotCloseMidiIn();
        thruManager->slotCloseMidiOut();
        return;
    }
    settingsStore->setValue(thruPortKey, current);
    thruChoiceUnstored = false;
    if (current != QLatin1String(noPort)) {
        // A port that does not open is told once: the next connection does not take it again
        // (noted before the dialog, whose event loop may see the port announced again).
        const auto failed = [&](bool output) {
            thruPortFailed = current;
            thruPortName.clear();
            showBusyPortDialog(output, current, thruManager->lastOpenError());
            showNoPort(settingsThruMenu);
        };
        if (!thruManager->openOutputPort(current)) {
            failed(true);
        } else if (!thruManager->openInputPort(current)) {
            failed(false);
        } else {
            connect(deviceManager, &MidiDeviceManager::signalRxMidi_raw, thruManager, sendShort);
            return;
        }
    }
    thruManager->slotCloseMidiIn();
    thruManager->slotCloseMidiOut();
}

void MainWindow::slotRecallMIDIThru()
{
    const QString stored = settingsStore->value(thruPortKey).toString();
    appDebug().noquote() << "slotRecallMIDIThru called, connected: " << deviceManager->isConnected()
                         << " recallMidiThruPortName: " << QuotedValue::of(stored);
    if (editorMode != EditorMode::Hosted) {
        // The stored choice is shown again: a choice made while the controller was away is gone.
        thruChoiceUnstored = false;
        // A port stored in an earlier form of its name is shown, and at the next store written,
        // under its name now; a port that is not there is shown as such.
        const QString present = ports->presentOutputName(stored);
        if (!ThruMenu::selectListed(settingsThruMenu, present)) {
            if (!present.isEmpty() && present != QLatin1String(noPort)) {
                ThruMenu::showAbsent(settingsThruMenu, present);
                slotFixDropDownWidth(settingsThruMenu);
            } else {
                ThruMenu::dropAbsent(settingsThruMenu);
                const QSignalBlocker blocker(settingsThruMenu);
                settingsThruMenu->setCurrentText(present);
            }
        }
        slotUpdateMIDIThru();
        return;
    }
    // The thru is a standalone feature: hosted mode switches it off and keeps the stored port.
    showNoPort(settingsThruMenu);
    using SendShort = void (MidiDeviceManager::*)(uchar, uchar, uchar, uchar);
    disconnect(deviceManager, &MidiDeviceManager::signalRxMidi_raw, thruManager, SendShort(&MidiDeviceManager::slotSendMIDI));
    thruManager->slotCloseMidiIn();
    thruManager->slotCloseMidiOut();
}

void MainWindow::slotClearMIDIThruDropdown()
{
    // The chosen port stays the choice while the port list announces every port anew.
    const QString absent = ThruMenu::absentPort(settingsThruMenu);
    const QString chosen = absent.isEmpty() ? settingsThruMenu->currentText() : absent;
    settingsThruMenu->clear();
    settingsThruMenu->addItem(QLatin1String(noPort));
    if (!chosen.isEmpty() && chosen != QLatin1String(noPort) && isThruChoice(chosen))
        ThruMenu::showAbsent(settingsThruMenu, chosen);
}

bool MainWindow::isThruChoice(const QString &portName) const
{
    return thruChoiceUnstored
           || (portName != thruPortFailed
               && ports->presentOutputName(settingsStore->value(thruPortKey).toString())
                      == portName);
}

void MainWindow::thruPortAnnounced(const QString &portName)
{
    // The chosen port returns: it is shown again, and the thru opens once both of its ports are
    // listed (while the controller is connected, in standalone mode).
    if (ThruMenu::absentPort(settingsThruMenu) == portName && portName != thruPortFailed)
        ThruMenu::selectListed(settingsThruMenu, portName);
    if (!deviceManager->isConnected() || editorMode == EditorMode::Hosted
        || settingsThruMenu->currentText() != portName || portName == thruPortFailed
        || !ports->inputMap().contains(portName) || !ports->outputMap().contains(portName))
        return;
    const bool open = thruManager->isOutputOpen() && thruManager->outputPortName() == portName
                      && thruManager->isInputOpen() && thruManager->inputPortName() == portName;
    if (!open)
        slotUpdateMIDIThru();
}

void MainWindow::thruPortGone(const QString &portName)
{
    // The chosen port's device went: the choice stands, shown as not there (hosted mode, where
    // the thru is off, shows "None"), and the thru that wrote to it closes until it returns. A
    // "None" that stands for the stored port (its open failed, or it was not offered yet) is
    // its choice too: the port is tried again once it is back.
    const QString shown = settingsThruMenu->currentText();
    const bool chosen =
        shown == portName
        || (shown == QLatin1String(noPort) && !thruChoiceUnstored && isThruChoice(portName));
    if (ThruMenu::absentPort(settingsThruMenu).isEmpty() && chosen) {
        if (editorMode == EditorMode::Hosted || !isThruChoice(portName)) {
            settingsThruMenu->setCurrentIndex(0);
        } else {
            ThruMenu::showAbsent(settingsThruMenu, portName);
            slotFixDropDownWidth(settingsThruMenu);
        }
    }
    if (thruManager->isOutputOpen() && thruManager->outputPortName() == portName) {
        using SendShort = void (MidiDeviceManager::*)(uchar, uchar, uchar, uchar);
        disconnect(deviceManager, &MidiDeviceManager::signalRxMidi_raw, thruManager,
                   SendShort(&MidiDeviceManager::slotSendMIDI));
        thruManager->slotCloseMidiIn();
        thruManager->slotCloseMidiOut();
    }
}

void MainWindow::slotParseMidiAuxIn_A(uchar status, uchar d1, uchar d2, uchar chan)
{
    slotParseMidiAuxInputs(QStringLiteral("aux_A"), heldInputIndex(auxInputManagers.at(0)), status,
                           d1, d2, chan);
}

void MainWindow::slotParseMidiAuxIn_B(uchar status, uchar d1, uchar d2, uchar chan)
{
    slotParseMidiAuxInputs(QStringLiteral("aux_B"), heldInputIndex(auxInputManagers.at(1)), status,
                           d1, d2, chan);
}

void MainWindow::slotParseMidiAuxIn_C(uchar status, uchar d1, uchar d2, uchar chan)
{
    slotParseMidiAuxInputs(QStringLiteral("aux_C"), heldInputIndex(auxInputManagers.at(2)), status,
                           d1, d2, chan);
}

void MainWindow::slotParseMidiAuxIn_D(uchar status, uchar d1, uchar d2, uchar chan)
{
    slotParseMidiAuxInputs(QStringLiteral("aux_D"), heldInputIndex(auxInputManagers.at(3)), status,
                           d1, d2, chan);
}

void MainWindow::slotParseMidiAuxIn_E(uchar status, uchar d1, uchar d2, uchar chan)
{
    slotParseMidiAuxInputs(QStringLiteral("aux_E"), heldInputIndex(auxInputManagers.at(4)), status,
                           d1, d2, chan);
}

void MainWindow::slotParseMidiAuxIn_F(uchar status, uchar d1, uchar d2, uchar chan)
{
    slotParseMidiAuxInputs(QStringLiteral("aux_F"), heldInputIndex(auxInputManagers.at(5)), status,
                           d1, d2, chan);
}

void MainWindow::slotParseMidiAuxIn_G(uchar status, uchar d1, uchar d2, uchar chan)
{
    slotParseMidiAuxInputs(QStringLiteral("aux_G"), heldInputIndex(auxInputManagers.at(6)), status,
                           d1, d2, chan);
}

void MainWindow::slotParseMidiAuxIn_H(uchar status, uchar d1, uchar d2, uchar chan)
{
    slotParseMidiAuxInputs(QStringLiteral("aux_H"), heldInputIndex(auxInputManagers.at(7)), status,
                           d1, d2, chan);
}

void MainWindow::slotParseMidiAuxIn_TrevalonShare(uchar status, uchar d1, uchar d2, uchar chan)
{
    static const QString tag = QLatin1String(shareTag);
    slotParseMidiAuxInputs(tag, heldInputIndex(shareManager), status, d1, d2, chan);
}

void MainWindow::slotParseMidiAuxInputs(QString auxInput, int midiInputPortNumber, uchar status, uchar d1, uchar d2,
                                        uchar chan)
{
    // This runs for every message of every input: it looks up no more than it must, and builds
    // no string.
    static const QString share = QLatin1String(EditorModes::sharePortName);
    const bool fromShare = auxInput == QLatin1String(shareTag);
    // The program's own share port is not listed and has no index: the share manager's input
    // is then the port "Trevalon Share" itself.
    const bool ownSharePort = fromShare && shareManager->hasVirtualPorts();
    if (!ownSharePort && midiInputPortNumber == -1)
        return;
    // A message from the share port reaches the rows that listen to "Trevalon Share" (a row
    // takes only what arrives by its own port's name), once that name is the port it came by.
    if (fromShare && !ownSharePort && listedInputIndex(share) != midiInputPortNumber)
        return;
    for (int row = 0; row < auxInputManagers.size(); ++row) {
        MidiInput *input = settings->midiInput(row);
        const QString device = input->deviceName();
        if (fromShare) {
            if (device != share)
                continue;
        } else if (device.isEmpty() || device == QLatin1String(noPort)
                   || listedInputIndex(device) != midiInputPortNumber) {
            // No port or "None" is ever listed: such a row can match no message.
            continue;
        }
        input->slotReceiveInput(status, d1, d2, chan, device);
    }
}

bool MainWindow::ownSharePortOpen() const
{
    return shareManager->hasVirtualPorts();
}

void MainWindow::offerOwnSharePort(bool offered)
{
    const QString share = QLatin1String(EditorModes::sharePortName);
    // Another program's port of that name is listed by the port list and stays as it is.
    if (offered == m_ownShareOffered || ports->inputMap().contains(share))
        return;
    m_ownShareOffered = offered;
    if (offered)
        midiSources.insert(share, -1);
    else
        midiSources.remove(share);
    settings->slotPopulateInputMenus(midiSources);
    reconcileAuxPorts();
}

void MainWindow::slotRestoreAllAuxDropdowns()
{
    const QString share = QLatin1String(EditorModes::sharePortName);
    for (int row = 0; row < auxPortKeys.size() && row < auxInputManagers.size(); ++row) {
        const QString stored = settingsStore->value(auxPortKeys.at(row)).toString();
        QComboBox *menu = settings->deviceCombo(row);
        // The program's own share pair is no listed port, but a row may listen to it.
        if (stored == share && ownSharePortOpen()) {
            if (menu->currentText() != stored)
                menu->setCurrentText(stored);
            continue;
        }
        // A port stored in an earlier form of its name is found by its name now, which is stored
        // in its place.
        const QString present = ports->presentInputName(stored);
        if (ports->inputPortIndex(present) == -1)
            continue;
        if (present != stored)
            settingsStore->setValue(auxPortKeys.at(row), present);
        if (menu->currentText() != present)
            menu->setCurrentText(present);
    }
}

void MainWindow::slotUserUpdatedMIDIAuxInputPort(QString auxInput, QString portName)
{
    const int row = auxRowOf(auxInput);
    if (row < 0) {
        appDebug() << "slotUserUpdatedMIDIAuxInputPort: no auxiliary input row named " << auxInput;
        return;
    }
    settingsStore->setValue(auxPortKeys.at(row), portName);
}

void MainWindow::slotUpdateMIDIAuxInputPorts(QString auxInput, QString port)
{
    const int r = auxRowOf(auxInput);
    if (r < 0) {
        appDebug() << "slotUpdateMIDIAuxInputPorts: no auxiliary input row named " << auxInput;
        return;
    }
    appDebug() << "slotUpdateMIDIAuxInputPorts called - auxInput: " << auxInput << " index: " << r
               << " portName: " << port << " thisPort: " << ports->inputPortIndex(port);
    reconcileAuxPorts();
}

// Who holds a port follows what the rows' drop-downs show now. The names the rows listen by
// follow the drop-downs only at the next settings save, so reading them here would let a quick
// second pick leave a port that a row shows with nobody holding it.
void MainWindow::reconcileAuxPorts()
{
    // Every row's ports in one wait for the MIDI system.
    MidiWaitBudget budget(DeviceConstants::jackCallDeadlineMs);
    const QString share = QLatin1String(EditorModes::sharePortName);
    const int rows = int(auxInputManagers.size());
    QStringList shown;
    for (int row = 0; row < rows; ++row)
        shown << settings->deviceCombo(row)->currentText();
    const auto isPort = [&](const QString &name) {
        // The program's own share pair is held by the share port's manager.
        return !name.isEmpty() && name != QLatin1String(noPort)
               && !(name == share && ownSharePortOpen());
    };

    // A manager lets go of a port its own row no longer shows.
    QSet<QString> released;
    for (int row = 0; row < rows; ++row) {
        MidiDeviceManager *manager = auxInputManagers.at(row);
        if (!manager->isInputOpen() || manager->inputPortName() == shown.at(row))
            continue;
        const QString old = manager->inputPortName();
        appDebug() << "close old port: " << old
                   << " oldEquivalentOutPort:" << manager->isOutputOpen();
        manager->slotCloseMidiIn();
        if (manager->isOutputOpen())
            manager->slotCloseMidiOut();
        released.insert(old);
    }

    // Every port a row shows is held once, by the first row that shows it when nobody does.
    for (int row = 0; row < rows; ++row) {
        const QString name = shown.at(row);
        if (!isPort(name))
            continue;
        const auto holder = std::find_if(auxInputManagers.cbegin(), auxInputManagers.cend(),
                                         [&name](const MidiDeviceManager *m) {
            return m->isInputOpen() && m->inputPortName() == name;
        });
        if (holder != auxInputManagers.cend()) {
            const int holderRow = int(holder - auxInputManagers.cbegin());
            if (holderRow != row)
                appDebug() << "MidiAux[" << row << "] already listening to " << name
                           << " on port: " << heldInputIndex(*holder) << " through MidiAux["
                           << holderRow << "]";
            continue;
        }
        const int in = ports->inputPortIndex(name);
        if (in == -1) {
            // A port that has gone: the row keeps it and takes it again when it returns.
            appDebug() << "MidiAux[" << row << "] waits for its port to return: " << name;
            continue;
        }
        const int out = ports->outputPortIndex(name);
        appDebug() << (released.contains(name) ? "Reassign: Set MidiAux["
                                               : "New Assign: Set MidiAux[")
                   << row << "] to  listen to " << name << " on port: " << in
                   << " equivalentOutPort: " << out;
        MidiDeviceManager *manager = auxInputManagers.at(row);
        QComboBox *menu = settings->deviceCombo(row);
        const QSignalBlocker blocker(menu);
        // Both ports by their name: the input's open can move the output's index.
        if (!manager->openInputPort(name, in)) {
            showNoPort(menu);
            showBusyPortDialog(false, name, manager->lastOpenError());
        } else if (out != -1 && !manager->openOutputPort(name, out)) {
            // The row shows "None" now: its manager holds nothing.
            manager->slotCloseMidiIn();
            showNoPort(menu);
            showBusyPortDialog(true, name, manager->lastOpenError());
        }
    }
    // An auxiliary manager that takes or lets go of an output changes what the hosted rows'
    // own ports must hold.
    requestHostedOutputSync();
}

// The auxiliary MIDI inputs A to H and the MIDI thru.
#include "app/Mainwindow.h"

#include "app/appconstants.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "engine/midiinput.h"
#include "settings/settings.h"

#include <QComboBox>
#include <QDebug>
#include <QSettings>
#include <QSignalBlocker>

namespace {

const char *const noPort = "None";
// The tag of messages that arrive on the share port.
const char *const shareTag = "tv_Share";

// Selects "None" without telling the drop-down's listeners.
void showNoPort(QComboBox *menu)
{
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
    using SendShort = void (MidiDeviceManager::*)(uchar, uchar, uchar, uchar);
    const SendShort sendShort = &MidiDeviceManager::slotSendMIDI;
    disconnect(deviceManager, &MidiDeviceManager::signalRxMidi_raw, thruManager, sendShort);
    QString current = settingsThruMenu->currentText();
    qDebug() << "slotUpdateMIDIThru called - currentPortName: " << current;
    if (current.isEmpty()) {
        current = QLatin1String(noPort);
        showNoPort(settingsThruMenu);
    }
    if (!deviceManager->isConnected())
        return;
    settingsStore->setValue(thruPortKey, current);
    if (current != QLatin1String(noPort)) {
        if (!thruManager->slotUpdatePortOut(ports->outputPortIndex(current))) {
            showBusyPortDialog(true, current);
            showNoPort(settingsThruMenu);
        } else if (!thruManager->slotUpdatePortIn(ports->inputPortIndex(current))) {
            showBusyPortDialog(false, current);
            showNoPort(settingsThruMenu);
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
    qDebug() << "slotRecallMIDIThru called, connected: " << deviceManager->isConnected()
             << " recallMidiThruPortName: " << stored;
    if (editorMode != EditorMode::Hosted) {
        {
            const QSignalBlocker blocker(settingsThruMenu);
            settingsThruMenu->setCurrentText(stored);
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
    settingsThruMenu->clear();
    settingsThruMenu->addItem(QLatin1String(noPort));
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
    slotParseMidiAuxInputs(QLatin1String(shareTag), heldInputIndex(shareManager), status, d1, d2,
                           chan);
}

void MainWindow::slotParseMidiAuxInputs(QString auxInput, int midiInputPortNumber, uchar status, uchar d1, uchar d2,
                                        uchar chan)
{
    const QString share = QLatin1String(EditorModes::sharePortName);
    const bool fromShare = auxInput == QLatin1String(shareTag);
    // The program's own share port is not listed and has no index: the share manager's input
    // is then the port "Trevalon Share" itself.
    const bool ownSharePort = fromShare && shareManager->hasVirtualPorts();
    for (int row = 0; row < auxInputManagers.size(); ++row) {
        MidiInput *input = settings->midiInput(row);
        const QString name = fromShare ? share : input->deviceName();
        if (ownSharePort ? input->deviceName() != share
                         : midiInputPortNumber == -1 || listedInputIndex(name) != midiInputPortNumber)
            continue;
        input->slotReceiveInput(status, d1, d2, chan, name);
    }
}

void MainWindow::slotRestoreAllAuxDropdowns()
{
    for (int row = 0; row < auxPortKeys.size() && row < auxInputManagers.size(); ++row) {
        const QString stored = settingsStore->value(auxPortKeys.at(row)).toString();
        QComboBox *menu = settings->deviceCombo(row);
        if (ports->inputPortIndex(stored) != -1 && menu->currentText() != stored)
            menu->setCurrentText(stored);
    }
}

void MainWindow::slotUserUpdatedMIDIAuxInputPort(QString auxInput, QString portName)
{
    const int row = auxRowOf(auxInput);
    if (row < 0) {
        qDebug() << "slotUserUpdatedMIDIAuxInputPort: no auxiliary input row named " << auxInput;
        return;
    }
    settingsStore->setValue(auxPortKeys.at(row), portName);
}

void MainWindow::slotUpdateMIDIAuxInputPorts(QString auxInput, QString port)
{
    const int r = auxRowOf(auxInput);
    if (r < 0) {
        qDebug() << "slotUpdateMIDIAuxInputPorts: no auxiliary input row named " << auxInput;
        return;
    }
    MidiDeviceManager *own = auxInputManagers.at(r);
    const int newIn = ports->inputPortIndex(port);
    // A hand-over opens ports by index, so the held port is looked up in a fresh listing, as the
    // new port and the other rows' ports are below.
    const QString oldName = own->isInputOpen() ? own->inputPortName() : QString();
    const int oldIn = oldName.isEmpty() ? -1 : ports->inputPortIndex(oldName);
    const int oldOut = oldIn == -1 ? -1 : ports->outputPortIndex(oldName);
    const int newOut = ports->outputPortIndex(port);
    qDebug() << "slotUpdateMIDIAuxInputPorts called - auxInput: " << auxInput << " index: " << r
             << " portName: " << port << " thisPort: " << newIn;

    // Opens input `in` (and its equivalent output `out`) on a row's manager with the row's
    // drop-down quiet; a port that fails leaves the row at "None" and is reported.
    const auto open = [this](int row, const QString &name, int in, int out) {
        MidiDeviceManager *manager = auxInputManagers.at(row);
        QComboBox *menu = settings->deviceCombo(row);
        const QSignalBlocker blocker(menu);
        if (!manager->slotUpdatePortIn(in)) {
            showNoPort(menu);
            showBusyPortDialog(false, name);
            return;
        }
        if (out != -1 && !manager->slotUpdatePortOut(out)) {
            showNoPort(menu);
            showBusyPortDialog(true, name);
        }
    };

    // Only a port this row's manager holds is handed over: a row that merely names a port listens
    // through its holder, and a second holder would deliver every message twice.
    const bool held = own->isInputOpen();
    if (held) {
        qDebug() << "close old port: " << oldIn << " oldEquivalentOutPort:" << oldOut;
        own->slotCloseMidiIn();
        if (oldOut != -1)
            own->slotCloseMidiOut();
    }
    bool handedOver = false;
    bool alreadyListening = false;
    for (int i = 0; i < auxInputManagers.size(); ++i) {
        if (i == r)
            continue;
        const QString name = settings->midiInput(i)->deviceName();
        const int idx = ports->inputPortIndex(name);
        if (held && !handedOver && oldIn != -1 && idx == oldIn) {
            qDebug() << "Reassign: Set MidiAux[" << i << "] to  listen to " << name << " on port: " << oldIn
                     << " oldEquivalentOutPort: " << oldOut;
            open(i, name, oldIn, oldOut);
            handedOver = true;
        }
        if (newIn != -1 && idx == newIn) {
            qDebug() << "MidiAux[" << i << "] already listening to " << name << " on port: " << newIn;
            alreadyListening = true;
        }
    }
    if (port == QLatin1String(noPort) || port.isEmpty() || alreadyListening)
        return;
    qDebug() << "New Assign: Set MidiAux[" << r << "] to  listen to " << port << " on port: " << newIn
             << " newEquivalentOutPort: " << newOut;
    open(r, port, newIn, newOut);
}

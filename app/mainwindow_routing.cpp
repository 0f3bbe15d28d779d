// Hosted-mode routing, the share port, the tether and the key-safety lockout.
#include "app/Mainwindow.h"

#include "app/appconstants.h"
#include "app/mainform.h"
#include "calibration/calibrationlink.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "editors/editorwiring.h"
#include "editors/key.h"
#include "engine/datacooker.h"
#include "engine/pedal.h"
#include "foundation/clock.h"
#include "settings/setlist.h"

#include <QComboBox>
#include <QDebug>

namespace {

// What a short message is routed with in place of a byte array.
const QByteArray shortMessageMarker = QByteArrayLiteral("empty");

quint32 packShortMessage(uchar status, uchar d1, uchar d2, uchar chan)
{
    return quint32(status) << 24 | quint32(d1) << 16 | quint32(d2) << 8 | quint32(chan);
}

} // namespace

void MainWindow::slotTether(bool state, bool flag)
{
    qDebug() << "slotTether called - state: " << state;
    CalibrationLink::sendTether(packetEncoder, state, flag);
}

void MainWindow::slotEnableTether()
{
    slotTether(true, false);
}

void MainWindow::slotDisableTether()
{
    slotTether(false, false);
}

void MainWindow::slotProcessNRPN(uchar, int nrpn, int val)
{
    CalibrationLink::nrpnToPedal(pedalCalDialog, nrpn, val);
}

void MainWindow::slotProcessInputToHostedMode(uchar, uchar cc, uchar val)
{
    // The channel carries nothing: every cooker picks its own controllers.
    if (editorMode == QLatin1String(EditorModes::hosted) || keys.first()->cooker()->pedal()->isCalibrating())
        emit signalUpdateSensor(cc, val);
}

void MainWindow::slotLockoutKeyPressedReleased(int keyNumber, bool pressedReleased)
{
    // Every key cooker keeps the same list; the nav pad's cooker has none.
    applyKeyLockout(EditorWiring::cookersOf(keys), keyNumber, pressedReleased);
}

void MainWindow::hosted_slotSendPacket(QString portName, uchar status, uchar d1, uchar d2, uchar chan)
{
    if (editorMode == QLatin1String(EditorModes::hosted))
        hosted_slotSendPacketOrArray(portName, shortMessageMarker, status, d1, d2, chan);
}

void MainWindow::hosted_slotSendPacketArray(QString portName, QByteArray packetArray)
{
    if (editorMode == QLatin1String(EditorModes::hosted))
        hosted_slotSendPacketOrArray(portName, packetArray, 0, 0, 0, 0);
}

MidiDeviceManager *MainWindow::outputHolder(const QString &portName) const
{
    const auto holds = [&portName](const MidiDeviceManager *manager) {
        return manager->isOutputOpen() && manager->outputPortName() == portName;
    };
    for (MidiDeviceManager *manager : {deviceManager, shareManager, thruManager}) {
        if (holds(manager))
            return manager;
    }
    for (MidiDeviceManager *manager : auxInputManagers) {
        if (holds(manager))
            return manager;
    }
    return nullptr;
}

QString MainWindow::fullOutputName(const QString &cutName) const
{
    QString found;
    int foundIndex = -1;
    const QMap<QString, int> &outputs = ports->outputMap();
    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it) {
        if (it.key().startsWith(cutName) && (foundIndex == -1 || it.value() < foundIndex)) {
            found = it.key();
            foundIndex = it.value();
        }
    }
    return found;
}

void MainWindow::hosted_slotSendPacketOrArray(QString portName, QByteArray packetArray, uchar status, uchar d1,
                                              uchar d2, uchar chan)
{
    if (editorMode != QLatin1String(EditorModes::hosted))
        return;
    const bool isShort = packetArray == shortMessageMarker;
    const auto send = [&](MidiDeviceManager *manager) {
        if (isShort)
            manager->slotSendMIDI(status, d1, d2, chan);
        else
            manager->slotSendSysExBA(packetArray);
    };

    // The rows' menus show names cut to 25 characters: such a name stands for the first port
    // whose name begins with it, once no port bears it exactly.
    QString name = portName;
    MidiDeviceManager *holder = outputHolder(name);
    if (!holder && name.size() == AppConstants::deviceMenuNameLength) {
        const QString full = fullOutputName(name);
        if (!full.isEmpty()) {
            name = full;
            holder = outputHolder(name);
        }
    }

    if (holder == shareManager) {
        shareFeedbackTimer.restart();
        if (isShort)
            lastSharePacket = packShortMessage(status, d1, d2, chan);
    }
    if (holder) {
        send(holder);
        if (auxInputManagers.contains(holder))
            holder->slotEmptyMIDIBuffer();
        return;
    }

    if (busyPortDialogOpen(portName)) {
        qDebug() << "hosted output dropped while its port is reported busy: " << portName;
        return;
    }
    // A port nobody holds is opened for this one message.
    if (hostedOutputManager->slotUpdatePortOut(ports->outputPortIndex(name))) {
        send(hostedOutputManager);
        hostedOutputManager->slotEmptyMIDIBuffer();
        hostedOutputManager->slotCloseMidiOut();
        return;
    }
    hostedOutputManager->slotCloseMidiOut();
    showBusyPortDialog(true, portName);
}

int MainWindow::shareProgramChangeTarget(uchar program, uchar chan) const
{
    const uchar channel = cvCalDialog ? cvCalDialog->nrpnChannel : uchar(9);
    if (chan != channel)
        return -1;
    const QStringList names = setlist->activePresetNames();
    if (program >= names.size() || names.at(program) == QLatin1String("[EMPTY]"))
        return -1;
    const int index = ui->presetmenu->findText(names.at(program), Qt::MatchExactly | Qt::MatchCaseSensitive);
    return index >= 0 ? index : 0;
}

void MainWindow::hosted_slotReceiveMIDI(uchar status, uchar d1, uchar d2, uchar chan)
{
    if (editorMode != QLatin1String(EditorModes::hosted))
        return;
    const quint32 packet = packShortMessage(status, d1, d2, chan);
    if (packet == lastSharePacket && shareFeedbackTimer.elapsed() < AppConstants::shareEchoWindowMs) {
        qDebug() << "WARNING: Blocked Trevalon Share message/feedback";
        lastSharePacket = 0;
        return;
    }
    if (status != 0xC0)
        return;
    qDebug() << "Trevalon Share Program Change received - PC: " << d1
             << " RX channel: " << (cvCalDialog ? int(cvCalDialog->nrpnChannel) : 9);
    if (!cvCalDialog)
        return;
    const int index = shareProgramChangeTarget(d1, chan);
    if (index >= 0)
        selectFromShare(index);
}

void MainWindow::selectFromShare(int index)
{
    m_pendingShareSelection = index;
    if (m_shareSelectionWaiting)
        return;
    // A program change behind which more of the port's input waits selects nothing yet: the
    // recall would keep that input, and the window's own events, waiting. Of a run of them, the
    // last one selects, once the port has been quiet for a moment.
    if (shareManager->inputPending()) {
        m_shareSelectionWaiting = true;
        Clock::system()->singleShot(AppConstants::shareQuietMs, this,
                                    [this] { selectFromShareOnceQuiet(); });
        return;
    }
    slotSetPresetMenu(index);
}

void MainWindow::selectFromShareOnceQuiet()
{
    if (!shareManager->inputQuietFor(AppConstants::shareQuietMs)) {
        Clock::system()->singleShot(AppConstants::shareQuietMs, this,
                                    [this] { selectFromShareOnceQuiet(); });
        return;
    }
    m_shareSelectionWaiting = false;
    if (editorMode == QLatin1String(EditorModes::hosted))
        slotSetPresetMenu(m_pendingShareSelection);
}

void MainWindow::slotProcessZELPacket(uint8_t PID, uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length)
{
    qDebug() << "slotProcessZELPacket called - PID: " << PID << " category: " << category << "type: " << type
             << "payloadLength: " << length;
    CalibrationLink::packetToCvDialog(cvCalDialog, category, type, ptr, length);
}

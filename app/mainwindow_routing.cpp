// Hosted-mode routing, the share port, the tether and the key-safety lockout.
#include "app/Mainwindow.h"

#include "app/appconstants.h"
#include "app/applog.h"
#include "app/hostedoutputports.h"
#include "app/mainform.h"
#include "calibration/calibrationlink.h"
#include "device/devicelog.h"
#include "device/mididevicemanager.h"
#include "device/zel_ports.h"
#include "editors/editorwiring.h"
#include "editors/key.h"
#include "editors/modline.h"
#include "editors/modlinevocabulary.h"
#include "editors/navkey.h"
#include "editors/navmodline.h"
#include "engine/datacooker.h"
#include "engine/pedal.h"
#include "foundation/clock.h"
#include "preset/presetkeys.h"
#include "settings/setlist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>

#include <utility>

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
    appDebug() << "slotTether called - state: " << state;
    // The pedal dialog closed after the run's end (Qt closes the windows the main one left):
    // the controller's ports are closed and nothing is sent.
    if (m_runEnd && m_runEnd->begun())
        return;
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
    if (editorMode == EditorMode::Hosted || keys.first()->cooker()->pedal()->isCalibrating())
        emit signalUpdateSensor(cc, val);
}

void MainWindow::slotLockoutKeyPressedReleased(int keyNumber, bool pressedReleased)
{
    // Every key cooker keeps the same list; the nav pad's cooker has none.
    applyKeyLockout(EditorWiring::cookersOf(keys), keyNumber, pressedReleased);
}

void MainWindow::hosted_slotSendPacket(QString portName, uchar status, uchar d1, uchar d2, uchar chan)
{
    if (editorMode == EditorMode::Hosted)
        hosted_slotSendPacketOrArray(portName, shortMessageMarker, status, d1, d2, chan);
}

void MainWindow::hosted_slotSendPacketArray(QString portName, QByteArray packetArray)
{
    if (editorMode == EditorMode::Hosted)
        hosted_slotSendPacketOrArray(portName, packetArray, 0, 0, 0, 0);
}

MidiDeviceManager *MainWindow::windowOutputHolder(const QString &portName) const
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

MidiDeviceManager *MainWindow::outputHolder(const QString &portName) const
{
    if (MidiDeviceManager *manager = windowOutputHolder(portName))
        return manager;
    return hostedOutputs->holder(portName);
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

QString MainWindow::offeredOutputName(const QString &menuName) const
{
    if (menuName.size() == AppConstants::deviceMenuNameLength
        && !ports->outputMap().contains(menuName)) {
        const QString full = fullOutputName(menuName);
        if (!full.isEmpty())
            return full;
    }
    return availableOutputName(menuName);
}

QString MainWindow::availableOutputName(const QString &name) const
{
    if (name.isEmpty())
        return QString();
    if (ports->outputMap().contains(name))
        return name;
    // The port list forgets its ports after a failed open until its next scan: ask the system.
    return ports->outputPortIndex(name) != -1 ? name : QString();
}

void MainWindow::deliverRouted(MidiDeviceManager *holder, const QByteArray &packetArray,
                               uchar status, uchar d1, uchar d2, uchar chan, bool atOnce)
{
    const bool isShort = packetArray == shortMessageMarker;
    if (holder == shareManager) {
        shareFeedbackTimer.restart();
        if (isShort)
            lastSharePacket = packShortMessage(status, d1, d2, chan);
    }
    if (isShort)
        holder->slotSendMIDI(status, d1, d2, chan);
    else
        holder->slotSendSysExBA(packetArray);
    // The auxiliary managers and the rows' own ports send at once; so does every manager but the
    // controller's for messages that waited, which would otherwise pile up in its queue and leave
    // in raw chunks instead of whole messages.
    const bool ownQueue =
        holder == deviceManager || holder == shareManager || holder == thruManager;
    if (atOnce ? holder != deviceManager : !ownQueue)
        holder->slotEmptyMIDIBuffer();
}

void MainWindow::keepWaiting(const QString &name, const WaitingMessage &message)
{
    QList<WaitingMessage> &waiting = m_waitingOutputs[name];
    if (waiting.size() >= AppConstants::outputPortWaitingMessages) {
        appDebug() << "hosted output dropped: too many messages wait for their port: " << name;
        return;
    }
    waiting.append(message);
    if (!m_outputWaitTimer->isActive())
        m_outputWaitTimer->start(1);
}

void MainWindow::hosted_slotSendPacketOrArray(QString portName, QByteArray packetArray, uchar status, uchar d1,
                                              uchar d2, uchar chan)
{
    if (editorMode != EditorMode::Hosted)
        return;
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
    if (!holder) {
        routeToUnheldPort(portName, name, packetArray, status, d1, d2, chan);
    } else if (holder->isOutputLive() && !m_waitingOutputs.contains(name)) {
        deliverRouted(holder, packetArray, status, d1, d2, chan, false);
    } else {
        // A connection just made, or messages before this one still wait for it.
        keepWaiting(name, {portName, packetArray, status, d1, d2, chan});
    }
}

// Routing never opens or closes a port: opening one takes a MIDI client and, on JACK, tens to
// hundreds of milliseconds of this thread, and a message written right after the open may leave
// before the new connection carries it. The rows' ports are opened when a row comes to name them
// (syncHostedOutputs); a message that comes first waits for that open.
void MainWindow::routeToUnheldPort(const QString &portName, const QString &name,
                                   const QByteArray &packetArray, uchar status, uchar d1, uchar d2,
                                   uchar chan)
{
    const auto vanished = m_vanishedOutputs.find(name);
    if (vanished != m_vanishedOutputs.end()) {
        if (!vanished.value()) {
            vanished.value() = true;
            appDebug() << "hosted output dropped until its port returns - port gone: " << name;
        }
        return;
    }
    if (busyPortDialogOpen(portName)) {
        appDebug() << "hosted output dropped while its port is reported busy: " << portName;
        return;
    }
    // The caller has resolved a cut name already.
    const QString offered = availableOutputName(name);
    if (offered.isEmpty() || hostedOutputs->failed(offered)) {
        showBusyPortDialog(true, portName, offered.isEmpty() ? QString() : hostedOutputs->failureReason(offered));
        return;
    }
    keepWaiting(offered, {portName, packetArray, status, d1, d2, chan});
    requestHostedOutputSync();
}

QSet<QString> MainWindow::rowOutputPorts() const
{
    using namespace ModlineVocabulary;
    QSet<QString> menuNames;
    const auto take = [&menuNames](const ModlineRowWidgets &row) {
        const int code = row.destination->currentIndex();
        const bool midi = (code >= DestNoteSet && code <= DestMMC) || code == DestAftertouch
                          || code == DestPolyAftertouch;
        if (midi && row.enable->isChecked())
            menuNames.insert(row.dest_device->currentText());
    };
    for (const Key *key : keys) {
        for (int i = 0; i < PresetKeys::modlinesPerKey; ++i)
            take(key->modline(i)->form());
    }
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i)
        take(navKey->modline(i)->form());
    QSet<QString> offered;
    for (const QString &menuName : std::as_const(menuNames)) {
        // Most rows send to the share port, which its own manager holds: no need to look it up.
        if (windowOutputHolder(menuName))
            continue;
        const QString name = offeredOutputName(menuName);
        if (!name.isEmpty() && !windowOutputHolder(name))
            offered.insert(name);
    }
    return offered;
}

void MainWindow::requestHostedOutputSync()
{
    if (m_outputSyncPosted)
        return;
    m_outputSyncPosted = true;
    QMetaObject::invokeMethod(this, &MainWindow::syncHostedOutputs, Qt::QueuedConnection);
}

void MainWindow::syncHostedOutputs()
{
    m_outputSyncPosted = false;
    if (editorMode == EditorMode::Hosted)
        hostedOutputs->hold(rowOutputPorts());
    else
        hostedOutputs->closeAll();
    flushWaitingOutputs();
}

void MainWindow::flushWaitingOutputs()
{
    // A busy-port dialog runs an event loop of its own, in which this timer fires again.
    if (m_flushingOutputs)
        return;
    m_flushingOutputs = true;
    const QHash<QString, QList<WaitingMessage>> waiting = std::exchange(m_waitingOutputs, {});
    // Their dialogs wait until every deliverable message has left: a message routed while one
    // is shown must not overtake older ones still in this copy.
    QList<QPair<QString, QString>> busyPorts; // menu name, reason
    for (auto it = waiting.cbegin(); it != waiting.cend(); ++it) {
        const QString &name = it.key();
        const QList<WaitingMessage> &messages = it.value();
        if (editorMode != EditorMode::Hosted) {
            appDebug() << "hosted output dropped on leaving hosted mode: " << messages.size()
                       << " for " << name;
            continue;
        }
        MidiDeviceManager *holder = outputHolder(name);
        if (holder && holder->isOutputLive()) {
            for (const WaitingMessage &m : messages)
                deliverRouted(holder, m.packetArray, m.status, m.d1, m.d2, m.chan, true);
        } else if (holder || m_outputSyncPosted) {
            // Still to come: the connection, or the open itself. Later messages queue behind.
            m_waitingOutputs[name] = messages + m_waitingOutputs.value(name);
        } else if (m_vanishedOutputs.contains(name)) {
            appDebug() << "hosted output dropped: its port has gone: " << name
                       << " messages: " << messages.size();
        } else if (hostedOutputs->failed(name)) {
            busyPorts.append({messages.first().portName, hostedOutputs->failureReason(name)});
        } else {
            appDebug() << "hosted output dropped: no row sends to the port: " << name
                       << " messages: " << messages.size();
        }
    }
    m_flushingOutputs = false;
    if (m_waitingOutputs.isEmpty())
        m_outputWaitTimer->stop();
    else if (!m_outputWaitTimer->isActive())
        m_outputWaitTimer->start(1);
    for (const auto &[portName, reason] : std::as_const(busyPorts))
        showBusyPortDialog(true, portName, reason);
}

void MainWindow::portVanished(const QString &portName, bool input)
{
    for (MidiDeviceManager *manager : std::as_const(auxInputManagers)) {
        if (input && manager->isInputOpen() && manager->inputPortName() == portName) {
            appDebug() << "auxiliary input port gone, closed until it returns: " << portName;
            manager->slotCloseMidiIn();
        }
        if (!input && manager->isOutputOpen() && manager->outputPortName() == portName)
            manager->slotCloseMidiOut();
    }
    if (input)
        return;
    m_vanishedOutputs.insert(portName, false);
    hostedOutputs->forget(portName);
}

void MainWindow::portReturned(const QString &portName, bool input)
{
    if (!input && m_vanishedOutputs.remove(portName)) {
        // A row's input whose port of the same name came back sends to it again.
        for (MidiDeviceManager *manager : std::as_const(auxInputManagers)) {
            if (manager->isInputOpen() && manager->inputPortName() == portName
                && !manager->isOutputOpen()
                && !manager->slotUpdatePortOut(ports->outputPortIndex(portName)))
                appDebug() << "auxiliary input's output port did not open again: " << portName;
        }
    }
    requestAuxReconcile();
}

void MainWindow::requestAuxReconcile()
{
    if (m_auxReconcilePosted)
        return;
    m_auxReconcilePosted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_auxReconcilePosted = false;
            reconcileAuxPorts();
        },
        Qt::QueuedConnection);
}

void MainWindow::watchRowOutputs()
{
    const auto watch = [this](const ModlineRowWidgets &row) {
        connect(row.enable, &QCheckBox::toggled, this, &MainWindow::requestHostedOutputSync);
        connect(row.destination, &QComboBox::currentIndexChanged, this,
                &MainWindow::requestHostedOutputSync);
        connect(row.dest_device, &QComboBox::currentTextChanged, this,
                &MainWindow::requestHostedOutputSync);
    };
    for (const Key *key : std::as_const(keys)) {
        for (int i = 0; i < PresetKeys::modlinesPerKey; ++i)
            watch(key->modline(i)->form());
    }
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i)
        watch(navKey->modline(i)->form());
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
    if (editorMode != EditorMode::Hosted)
        return;
    const quint32 packet = packShortMessage(status, d1, d2, chan);
    if (packet == lastSharePacket && shareFeedbackTimer.elapsed() < AppConstants::shareEchoWindowMs) {
        qCDebug(lcTraffic) << "WARNING: Blocked Trevalon Share message/feedback";
        lastSharePacket = 0;
        return;
    }
    if (status != 0xC0)
        return;
    qCDebug(lcTraffic) << "Trevalon Share Program Change received - PC: " << d1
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
    // last one selects, once the port has been quiet for a moment or the wait has lasted long
    // enough that the selection would seem lost.
    if (shareManager->inputPending()) {
        m_shareSelectionWaiting = true;
        m_shareSelectionWaitStartMs = Clock::system()->nowMs();
        Clock::system()->singleShot(AppConstants::shareQuietMs, this,
                                    [this] { selectFromShareOnceQuiet(); });
        return;
    }
    slotSetPresetMenu(index);
}

void MainWindow::selectFromShareOnceQuiet()
{
    const bool waitedLongest = Clock::system()->nowMs() - m_shareSelectionWaitStartMs
                               >= AppConstants::shareSelectionMaxWaitMs;
    if (!waitedLongest && !shareManager->inputQuietFor(AppConstants::shareQuietMs)) {
        Clock::system()->singleShot(AppConstants::shareQuietMs, this,
                                    [this] { selectFromShareOnceQuiet(); });
        return;
    }
    m_shareSelectionWaiting = false;
    if (editorMode == EditorMode::Hosted)
        slotSetPresetMenu(m_pendingShareSelection);
}

void MainWindow::slotProcessZELPacket(uint8_t PID, uint8_t category, uint8_t type, uint8_t *ptr, uint16_t length)
{
    appDebug() << "slotProcessZELPacket called - PID: " << PID << " category: " << category
               << "type: " << type << "payloadLength: " << length;
    CalibrationLink::packetToCvDialog(cvCalDialog, category, type, ptr, length);
}

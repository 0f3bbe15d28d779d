#include "app/hostedoutputports.h"

#include "app/applog.h"
#include "device/deviceconstants.h"
#include "device/mididevicemanager.h"
#include "device/midi/midiport.h"
#include "device/zel_ports.h"

#include <QDebug>

HostedOutputPorts::HostedOutputPorts(ZEL_Ports *ports)
    : m_ports(ports)
{
}

HostedOutputPorts::~HostedOutputPorts() = default;

void HostedOutputPorts::hold(const QSet<QString> &wanted)
{
    // One pick or one recalled preset can name several ports: the window waits for the MIDI
    // system once for all of them, the closes included.
    MidiWaitBudget budget(DeviceConstants::jackCallDeadlineMs);
    for (auto it = m_held.begin(); it != m_held.end();) {
        // A manager closes its ports itself when a send fails: such a port is opened anew.
        if (wanted.contains(it->first) && it->second->isOutputOpen()) {
            ++it;
            continue;
        }
        appDebug() << "hosted output port closed: " << it->first;
        it = m_held.erase(it);
    }
    // A port that failed is tried again once nothing wants it any more and something wants it
    // again: the user picked it anew.
    for (auto it = m_failed.begin(); it != m_failed.end();) {
        if (wanted.contains(it.key()))
            ++it;
        else
            it = m_failed.erase(it);
    }
    for (const QString &name : wanted) {
        if (m_held.count(name) || m_failed.contains(name))
            continue;
        auto manager = std::make_unique<MidiDeviceManager>(
            nullptr, 0, QStringLiteral("Hosted Output ") + name, m_ports);
        appDebug() << "hosted output port opened ahead of use: " << name;
        if (manager->slotUpdatePortOut(m_ports->outputPortIndex(name))) {
            m_held.emplace(name, std::move(manager));
        } else {
            appDebug() << "hosted output port could not be opened: " << name;
            m_failed.insert(name, manager->lastOpenError());
        }
    }
}

void HostedOutputPorts::closeAll()
{
    m_held.clear();
    m_failed.clear();
}

void HostedOutputPorts::forget(const QString &name)
{
    m_held.erase(name);
    m_failed.remove(name);
}

MidiDeviceManager *HostedOutputPorts::holder(const QString &name) const
{
    const auto it = m_held.find(name);
    return it == m_held.end() || !it->second->isOutputOpen() ? nullptr : it->second.get();
}

QStringList HostedOutputPorts::heldNames() const
{
    QStringList names;
    for (const auto &entry : m_held)
        names << entry.first;
    return names;
}

QList<MidiDeviceManager *> HostedOutputPorts::managers() const
{
    QList<MidiDeviceManager *> managers;
    for (const auto &entry : m_held)
        managers << entry.second.get();
    return managers;
}

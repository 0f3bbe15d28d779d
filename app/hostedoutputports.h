#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class MidiDeviceManager;
class ZEL_Ports;

// Holds open the computer's output ports that hosted rows send to and no other manager of the
// window holds, one manager per port: a port is opened once, when a row comes to name it, and
// kept while one does. Opening a port costs the MIDI system a client and, on JACK, tens to
// hundreds of milliseconds, so that cost is paid when a port is picked or a preset recalled,
// never for a message.
class HostedOutputPorts
{
public:
    explicit HostedOutputPorts(ZEL_Ports *ports);
    ~HostedOutputPorts();
    HostedOutputPorts(const HostedOutputPorts &) = delete;
    HostedOutputPorts &operator=(const HostedOutputPorts &) = delete;

    // Opens every port of `wanted` that is not held yet and closes every held port that is not
    // wanted. A port that does not open is remembered as failed and not tried again while it
    // stays wanted; it is tried again once it has left the wanted ports or vanished.
    void hold(const QSet<QString> &wanted);
    // Closes every port; nothing is remembered as failed any more.
    void closeAll();
    // The port vanished from the system: its manager is closed and forgotten, and it may be
    // tried again when it returns.
    void forget(const QString &name);

    // The manager whose output is the port, or null.
    MidiDeviceManager *holder(const QString &name) const;
    bool failed(const QString &name) const { return m_failed.contains(name); }
    // Why a port that failed did not open.
    QString failureReason(const QString &name) const { return m_failed.value(name); }
    QStringList heldNames() const;
    // Every manager held, open or not (the end drains what they queued).
    QList<MidiDeviceManager *> managers() const;

private:
    ZEL_Ports *m_ports;
    std::map<QString, std::unique_ptr<MidiDeviceManager>> m_held;
    QHash<QString, QString> m_failed; // name to the MIDI system's reason
};

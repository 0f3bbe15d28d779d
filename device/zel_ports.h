#pragma once

#include "foundation/clock.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class MidiBackend;
class MidiPortLister;

// The system's MIDI ports under the names the editors know them by: scanned on a timer,
// every appearance, disappearance and move reported, and name/index lookups answered.
class ZEL_Ports : public QWidget
{
    Q_OBJECT

public:
    enum Direction : uchar { In = 0, Out = 1 };
    enum Event : uchar { Connect = 0, Disconnect = 1, Changed = 2 };

    // Lists ports through two clients of `backend` (the system's MIDI when null); opens none.
    explicit ZEL_Ports(QWidget *parent = nullptr, MidiBackend *backend = nullptr);
    ~ZEL_Ports() override;

    // Texts of the direction and event codes of signalPortUpdated.
    const QStringList &directionNames() const { return m_directionNames; }
    const QStringList &eventNames() const { return m_eventNames; }

    // The scan timer, on the system clock; not running until started (the main windows start it
    // at 100 ms).
    ClockTimer *pollTimer() const { return m_pollTimer.get(); }

    // Normalised name of a port; "None" when there is no such port.
    QString inputPortName(int port);
    QString outputPortName(int port);
    // First port, in index order, whose normalised name is `name`; -1 when none.
    int inputPortIndex(const QString &name);
    int outputPortIndex(const QString &name);

    // The name a port bears now that a stored choice (a thru port, an auxiliary input's port) names
    // in an earlier form: the same name where a port of that direction bears it, else the name of
    // the port that bore it in earlier releases (JACK's bridges and jackd's drivers named ports
    // otherwise), else the stored name in the present form (MidiPortNames::presentForm), which
    // is the name unchanged for most. Read from the last scan's listing: the MIDI system is not
    // asked.
    QString presentInputName(const QString &stored) const;
    QString presentOutputName(const QString &stored) const;

    // A library port name ("<name> <index>") to the name the editors know the port by.
    QString normalizePortName(const QString &name);

    // The ports as last reported.
    const QMap<QString, int> &inputMap() const { return m_inputMap; }
    const QMap<QString, int> &outputMap() const { return m_outputMap; }

signals:
    // Normalised name, direction (In/Out), event (Connect/Disconnect/Changed), port index.
    void signalPortUpdated(QString portName, uchar direction, uchar event, int port);
    void signalInputCount(int count);
    void signalInputPort(QString portName, int port);
    void signalOutputCount(int count);
    void signalOutputPort(QString portName, int port);
    void signalClearPortMaps();

public slots:
    void slotPollDevices();
    // Forgets both maps, so the next scan reports every present port as new.
    void slotRefreshPortMaps();

private:
    int scanPorts();
    void listMap();
    QString portName(MidiPortLister *lister, int port);
    QString listedPortName(MidiPortLister *lister, int port);
    int portIndex(MidiPortLister *lister, const QString &name);
    // One direction as the last scan listed it: its names, and the name now of each port that bore
    // another in earlier releases, by that earlier name.
    struct Listed
    {
        QSet<QString> names;
        QHash<QString, QString> earlier;
    };
    QString presentName(const Listed &listed, const QMap<QString, int> &reported,
                        const QString &stored) const;
    QString normalizeMidiPrefixed(const QString &stripped, const QString &prefix, int *lastNumber);

    QStringList m_directionNames;
    QStringList m_eventNames;
    std::unique_ptr<MidiPortLister> m_inputLister;
    std::unique_ptr<MidiPortLister> m_outputLister;
    QMap<QString, int> m_inputMap;
    QMap<QString, int> m_outputMap;
    Listed m_listedInputs;
    Listed m_listedOutputs;
    std::unique_ptr<ClockTimer> m_pollTimer;
    // The Lumetra product's ports are told apart by the order their numbers are seen in.
    int m_lastMidiInNumber = 0;
    int m_lastMidiOutNumber = 0;
    quint64 m_generation = 0; // counts refreshes
};

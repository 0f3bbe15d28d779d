#include "device/zel_ports.h"

#include "device/controllerports.h"
#include "device/deviceconstants.h"
#include "device/devicelog.h"
#include "device/midi/midiport.h"
#include "foundation/clock.h"

namespace {

// Port families that a foreign driver names by function rather than by product.
bool isVeliskFunction(const QString &text)
{
    return text == QLatin1String("Audio Control") || text == QLatin1String("Control Surface")
        || text == QLatin1String("Expander");
}

// The last two characters as a decimal number above 9, or 0.
int twoDigitSuffix(const QString &name)
{
    if (name.size() < 2)
        return 0;
    const QChar tens = name.at(name.size() - 2);
    const QChar ones = name.at(name.size() - 1);
    if (!tens.isDigit() || !ones.isDigit())
        return 0;
    return tens.digitValue() * 10 + ones.digitValue();
}

// The old firmware's own port as its driver names it ("TVCOM Port 1"), or the bare family name.
bool isOldFirmwarePort(const QString &stripped)
{
    const QLatin1String family(ControllerPorts::oldFirmware);
    return stripped == family || stripped == QString(family) + QLatin1String(" Port 1");
}

} // namespace

ZEL_Ports::ZEL_Ports(QWidget *parent, MidiBackend *backend)
    : QWidget(parent)
{
    deviceDebug() << "ZEL_Ports instance created";
    MidiBackend &midi = backend ? *backend : MidiBackend::system();
    QString error;
    // Where the MIDI system shows clients (ALSA), the listers bear the program's name as all its
    // clients do.
    MidiBackend::PortListers listers =
        midi.createListers(MidiPortNames::programClientName(), MidiPortNames::programClientName(), &error);
    m_inputLister = std::move(listers.in);
    m_outputLister = std::move(listers.out);
    if (m_inputLister && m_outputLister) {
        m_inputLister->pairWith(m_outputLister.get());
        m_outputLister->pairWith(m_inputLister.get());
    }
    // Ports come and go in real time: the scan runs on the system clock whatever clock the rest
    // of the program reads.
    m_pollTimer = Clock::system()->createTimer([this] { slotPollDevices(); });
    m_directionNames = {QStringLiteral("IN"), QStringLiteral("OUT")};
    m_eventNames = {QStringLiteral("CONNECT"), QStringLiteral("DISCONNECT"), QStringLiteral("CHANGED")};
}

ZEL_Ports::~ZEL_Ports() = default;

QString ZEL_Ports::normalizeMidiPrefixed(const QString &stripped, const QString &prefix, int *lastNumber)
{
    const QChar after = stripped.size() > prefix.size() ? stripped.at(prefix.size()) : QChar();
    const int number = after.isDigit() ? after.digitValue() : 0;
    if (stripped.contains(QLatin1String("Lumetra"))) {
        const bool second = number > *lastNumber && *lastNumber != 0;
        *lastNumber = number;
        return second ? QStringLiteral("Lumetra CV") : QStringLiteral("Lumetra Expander");
    }
    if (stripped.contains(QLatin1String("TVCOM")) || stripped.contains(QLatin1String("Trevalon")))
        return QStringLiteral("Trevalon Expander");
    return stripped;
}

QString ZEL_Ports::normalizePortName(const QString &name)
{
    const int blank = name.indexOf(QLatin1Char(' '));
    // Take off the blank and the library's index (0 to 99).
    const int cut = twoDigitSuffix(name) > 9 ? 3 : 2;
    const QString stripped = name.left(qMax(0, name.size() - cut));
    const QString rest = blank + 1 < stripped.size() ? stripped.mid(blank + 1) : QString();

    if (isVeliskFunction(rest))
        return QStringLiteral("Velisk %1").arg(rest);
    if (isVeliskFunction(stripped))
        return QStringLiteral("Velisk %1").arg(stripped);
    if (stripped.startsWith(QLatin1String("MIDIIN")))
        return normalizeMidiPrefixed(stripped, QStringLiteral("MIDIIN"), &m_lastMidiInNumber);
    if (stripped.startsWith(QLatin1String("MIDIOUT")))
        return normalizeMidiPrefixed(stripped, QStringLiteral("MIDIOUT"), &m_lastMidiOutNumber);
    if (stripped.startsWith(QLatin1String("Lumetra")))
        return QStringLiteral("Lumetra Control Surface");
    if (stripped.startsWith(QLatin1String("PANDIRO")))
        return QStringLiteral("Pandiro");
    // Old firmware's port, and only its first: another name of the family (a second unit's
    // "TVCOM MIDI 1", its other port "TVCOM Port 2") keeps its own name, so that two units stay
    // two ports and the controller's is never the other's.
    if (isOldFirmwarePort(stripped))
        return QString::fromLatin1(ControllerPorts::oldFirmware);
    if (stripped == QLatin1String("Trevalon"))
        return QString::fromLatin1(ControllerPorts::controlSurface);
    return stripped;
}

QString ZEL_Ports::portName(MidiPortLister *lister, int port)
{
    if (!m_inputLister || !m_outputLister)
        return QString();
    if (port < 0 || port >= int(lister->portCount())) {
        deviceDebug() << "Couldn't find port: " << port;
        return QStringLiteral("None");
    }
    return listedPortName(lister, port);
}

// The program's own ports come back unnamed and are never listed.
QString ZEL_Ports::listedPortName(MidiPortLister *lister, int port)
{
    const QString listed = lister->portName(unsigned(port));
    return listed.isEmpty() ? QString() : normalizePortName(listed);
}

int ZEL_Ports::portIndex(MidiPortLister *lister, const QString &name)
{
    if (!m_inputLister || !m_outputLister)
        return -1;
    const int count = int(lister->portCount());
    for (int port = 0; port < count; ++port) {
        const QString listed = lister->portName(unsigned(port));
        if (!listed.isEmpty() && normalizePortName(listed) == name)
            return port;
    }
    return -1;
}

QString ZEL_Ports::presentName(const Listed &listed, const QMap<QString, int> &reported,
                               const QString &stored) const
{
    // Most stored names are a port's name now, or none at all: nothing to look up.
    if (stored.isEmpty() || stored == QLatin1String("None") || reported.contains(stored)
        || listed.names.contains(stored))
        return stored;
    // The very port that bore the name in the last scan's listing, also where another of the same
    // device name is listed.
    const auto bore = listed.earlier.constFind(stored);
    if (bore != listed.earlier.cend())
        return *bore;
    // A port that is not there now (or was plugged in elsewhere) is known by its name in the
    // present form when it returns.
    return MidiPortNames::presentForm(stored);
}

QString ZEL_Ports::presentInputName(const QString &stored) const
{
    return presentName(m_listedInputs, m_inputMap, stored);
}

QString ZEL_Ports::presentOutputName(const QString &stored) const
{
    return presentName(m_listedOutputs, m_outputMap, stored);
}

QString ZEL_Ports::inputPortName(int port)
{
    return portName(m_inputLister.get(), port);
}

QString ZEL_Ports::outputPortName(int port)
{
    return portName(m_outputLister.get(), port);
}

int ZEL_Ports::inputPortIndex(const QString &name)
{
    return portIndex(m_inputLister.get(), name);
}

int ZEL_Ports::outputPortIndex(const QString &name)
{
    return portIndex(m_outputLister.get(), name);
}

int ZEL_Ports::scanPorts()
{
    if (!m_inputLister || !m_outputLister)
        return 0;
    // The system is asked for its port count once per direction, not once per port; both
    // directions are listed before either is named, as a device's ports are named from both.
    const int inputCount = int(m_inputLister->portCount());
    const int outputCount = int(m_outputLister->portCount());
    auto freshMap = [this](MidiPortLister *lister, int count, Listed *listed) {
        QMap<QString, int> map;
        listed->names.clear();
        listed->earlier.clear();
        for (int port = 0; port < count; ++port) {
            const QString name = listedPortName(lister, port);
            if (name.isEmpty() || name == QLatin1String("None"))
                continue;
            map.insert(name, port);
            listed->names.insert(name);
            // A stored choice is found by the name the port bore in earlier releases: the first
            // port that bore it.
            const QString earlier = lister->earlierName(unsigned(port));
            if (!earlier.isEmpty() && !listed->earlier.contains(earlier))
                listed->earlier.insert(earlier, name);
        }
        return map;
    };
    const QMap<QString, int> freshIn = freshMap(m_inputLister.get(), inputCount, &m_listedInputs);
    const QMap<QString, int> freshOut =
        freshMap(m_outputLister.get(), outputCount, &m_listedOutputs);

    // A receiver may refresh the maps while this scan reports (a failed open does); the
    // refresh wins and the rest of this scan is dropped, so the next one reports every port.
    const quint64 generation = m_generation;
    int reported = 0;
    auto report = [&](QMap<QString, int> &stored, const QString &name, Direction direction, Event event, int port) {
        if (generation != m_generation)
            return;
        if (event == Disconnect)
            stored.remove(name);
        else
            stored.insert(name, port);
        ++reported;
        emit signalPortUpdated(name, uchar(direction), uchar(event), port);
    };
    auto vanished = [](const QMap<QString, int> &stored, const QMap<QString, int> &fresh) {
        QList<QPair<QString, int>> list;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it)
            if (!fresh.contains(it.key()))
                list.append({it.key(), it.value()});
        return list;
    };
    auto appeared = [](const QMap<QString, int> &stored, const QMap<QString, int> &fresh) {
        QList<QPair<QString, int>> list;
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it)
            if (!stored.contains(it.key()))
                list.append({it.key(), it.value()});
        return list;
    };
    auto moved = [](const QMap<QString, int> &stored, const QMap<QString, int> &fresh) {
        QList<QPair<QString, int>> list;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            const auto found = fresh.constFind(it.key());
            if (found != fresh.cend() && found.value() != it.value())
                list.append({it.key(), found.value()});
        }
        return list;
    };
    for (const auto &entry : vanished(m_inputMap, freshIn))
        report(m_inputMap, entry.first, In, Disconnect, entry.second);
    for (const auto &entry : vanished(m_outputMap, freshOut))
        report(m_outputMap, entry.first, Out, Disconnect, entry.second);
    for (const auto &entry : appeared(m_inputMap, freshIn))
        report(m_inputMap, entry.first, In, Connect, entry.second);
    for (const auto &entry : appeared(m_outputMap, freshOut))
        report(m_outputMap, entry.first, Out, Connect, entry.second);
    for (const auto &entry : moved(m_inputMap, freshIn))
        report(m_inputMap, entry.first, In, Changed, entry.second);
    for (const auto &entry : moved(m_outputMap, freshOut))
        report(m_outputMap, entry.first, Out, Changed, entry.second);
    if (generation != m_generation)
        return 0;
    return reported;
}

void ZEL_Ports::listMap()
{
    deviceDebug() << "#################################";
    deviceDebug() << "listMap inputs - count: " << m_inputMap.size();
    emit signalInputCount(int(m_inputMap.size()));
    for (auto it = m_inputMap.cbegin(); it != m_inputMap.cend(); ++it) {
        deviceDebug() << "Name: " << it.key() << " Port: " << it.value();
        emit signalInputPort(it.key(), it.value());
    }
    deviceDebug() << "\nlistMap outputs - count: " << m_outputMap.size();
    emit signalOutputCount(int(m_outputMap.size()));
    for (auto it = m_outputMap.cbegin(); it != m_outputMap.cend(); ++it) {
        deviceDebug() << "Name: " << it.key() << " Port: " << it.value();
        emit signalOutputPort(it.key(), it.value());
    }
    deviceDebug() << "#################################\n\n";
}

void ZEL_Ports::slotPollDevices()
{
    // One scan may open several ports as their owners hear of them (a controller's two, the thru,
    // the program's own virtual ports once a JACK server returns): the window waits for the MIDI
    // system once for all of them.
    MidiWaitBudget budget(DeviceConstants::jackCallDeadlineMs);
    if (scanPorts() > 0)
        listMap();
}

void ZEL_Ports::slotRefreshPortMaps()
{
    ++m_generation;
    emit signalClearPortMaps();
    m_inputMap.clear();
    m_outputMap.clear();
    deviceDebug() << "************ all ports disconnected, listing ports **************";
    listMap();
}

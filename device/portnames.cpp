#include "device/portnames.h"

#include "device/deviceconstants.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace MidiPortNames {

namespace {

// The controller as its USB descriptors name the device, in each of its firmwares.
enum class Firmware { Running, Bootloader, Old };

struct ControllerDevice
{
    const char *name;
    Firmware firmware;
};

constexpr ControllerDevice controllerDevices[] = {
    {"Trevalon", Firmware::Running},
    {"Trevalon Bootloader", Firmware::Bootloader},
    {"TVCOM", Firmware::Old},
};

// The words of a name, whatever separates them: blanks, or the dashes and underscores some systems
// put in their place.
QStringList wordsOf(const QString &text)
{
    QStringList words;
    QString word;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            word.append(c);
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty())
        words.append(word);
    return words;
}

// A port's number as printed: 1 to 999, else 0.
int portNumber(const QString &text)
{
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok && number > 0 && number < 1000 && text.at(0).isDigit() ? number : 0;
}

// What one way of printing a port says of it.
struct Reading
{
    // The device (ALSA's client) as printed.
    QString device;
    // The port's own name; empty where only a number is printed.
    QString port;
    // The port's number apart from its name (ALSA's port id + 1, a driver's count); 0 for none.
    int number = 0;
    // What tells two devices of one name apart (ALSA's client id, PipeWire's card number); empty
    // where nothing does.
    QString instance;
};

struct Recognised
{
    const ControllerDevice *device = nullptr;
    int port = 0;
};

// The device's name and the port's number, when they are the controller's: the port named after
// the device, "<device> MIDI <n>" or "<device> Port <n>"; or, where a driver prints the device and
// the port together, "<device> MIDI <n>" as the device.
Recognised recognise(const Reading &reading)
{
    static const QList<QStringList> names = [] {
        QList<QStringList> words;
        for (const ControllerDevice &candidate : controllerDevices)
            words.append(wordsOf(QLatin1String(candidate.name)));
        return words;
    }();
    // Every device name of the controller begins with one of these words: other devices' ports,
    // most of a listing, cost no more than this look.
    if (!reading.device.startsWith(QLatin1String("Trevalon")) && !reading.device.startsWith(QLatin1String("TVCOM")))
        return {};
    const QStringList device = wordsOf(reading.device);
    const QStringList port = wordsOf(reading.port);
    for (qsizetype c = 0; c < names.size(); ++c) {
        const ControllerDevice &candidate = controllerDevices[c];
        const QStringList &name = names.at(c);
        const qsizetype n = name.size();
        const auto numbered = [&](const QStringList &words) {
            return words.size() == n + 2 && words.mid(0, n) == name
                           && (words.at(n) == QLatin1String("MIDI") || words.at(n) == QLatin1String("Port"))
                       ? portNumber(words.last())
                       : 0;
        };
        int number = 0;
        if (device == name) {
            if (port.isEmpty() || port == name)
                number = reading.number > 0 ? reading.number : 1;
            else
                number = numbered(port);
        } else if (port.isEmpty()) {
            number = numbered(device);
        }
        if (number > 0)
            return {&candidate, number};
    }
    return {};
}

// The controller's port under the name the port list knows it by; empty for a port it does not
// take (a third port, a bootloader's second).
QString knownName(const Recognised &recognised, bool sources)
{
    const QString device = QLatin1String(recognised.device->name);
    const QString second = QStringLiteral("%1 (%2)").arg(sources ? QStringLiteral("MIDIIN2") : QStringLiteral("MIDIOUT2"));
    switch (recognised.device->firmware) {
    case Firmware::Running:
        return recognised.port == 1 ? device : recognised.port == 2 ? second.arg(device) : QString();
    case Firmware::Bootloader:
        return recognised.port == 1 ? device : QString();
    case Firmware::Old:
        return recognised.port == 1 ? QStringLiteral("TVCOM Port 1")
               : recognised.port == 2 ? second.arg(device)
                                      : QString();
    }
    return QString();
}

// Where the address "clientId:portId" at the end of an ALSA name begins (the blank before it);
// the name's length, with -1 in both numbers, when it ends in none.
qsizetype alsaAddressAt(const QString &name, int *client, int *portId)
{
    *client = *portId = -1;
    const qsizetype lastSpace = name.lastIndexOf(QLatin1Char(' '));
    if (lastSpace <= 0)
        return name.size();
    const QStringView address = QStringView(name).mid(lastSpace + 1);
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return name.size();
    const QStringView clientText = address.left(colon);
    const QStringView portText = address.mid(colon + 1);
    // Digits only: toInt would take a sign or blanks too.
    const auto digits = [](QStringView text) {
        return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
    };
    if (!digits(clientText) || !digits(portText))
        return name.size();
    bool clientOk = false;
    bool portOk = false;
    const int clientId = clientText.toInt(&clientOk);
    const int port = portText.toInt(&portOk);
    if (!clientOk || !portOk)
        return name.size();
    *client = clientId;
    *portId = port;
    return lastSpace;
}

// ALSA's "client:port clientId:portId"; `plain` gets the port's own name.
QList<Reading> readAlsa(const QString &name, QString *plain)
{
    int client = -1;
    int portId = -1;
    const qsizetype addressAt = alsaAddressAt(name, &client, &portId);
    const QString rest = name.left(addressAt);
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    Reading reading;
    reading.device = colon >= 0 ? rest.left(colon) : QString();
    reading.port = colon >= 0 ? rest.mid(colon + 1) : rest;
    reading.number = portId >= 0 ? portId + 1 : 0;
    reading.instance = client >= 0 ? QString::number(client) : QString();
    *plain = reading.port;
    return {reading};
}

// A JACK alias: jackd's MIDI driver prints the device there ("alsa_pcm:Trevalon/midi_capture_2",
// "in-hw-1-0-1-Trevalon-MIDI-2"); PipeWire prints "client:port".
Reading readAlias(const QString &alias)
{
    const qsizetype colon = alias.indexOf(QLatin1Char(':'));
    QString body = colon >= 0 ? alias.mid(colon + 1) : alias;
    Reading reading;
    bool driver = false;
    static const QRegularExpression counted(QStringLiteral("^(.*)/midi_(?:capture|playback)_(\\d+)$"));
    const QRegularExpressionMatch count =
        body.contains(QLatin1String("/midi_")) ? counted.match(body) : QRegularExpressionMatch();
    if (count.hasMatch()) {
        reading.number = portNumber(count.captured(2));
        body = count.captured(1);
        driver = true;
    }
    static const QRegularExpression raw(QStringLiteral("^(?:in|out)-hw-\\d+-\\d+-\\d+-(.+)$"));
    const QRegularExpressionMatch device =
        body.contains(QLatin1String("-hw-")) ? raw.match(body) : QRegularExpressionMatch();
    if (device.hasMatch()) {
        body = device.captured(1);
        reading.number = 0;
        driver = true;
    }
    if (driver) {
        reading.device = body;
    } else if (colon >= 0) {
        reading.device = alias.left(colon);
        reading.port = body;
    }
    return reading;
}

// JACK's "client:port" with its aliases; `plain` gets the port's own name.
QList<Reading> readJack(const QString &name, const QStringList &aliases, QString *plain)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    const QString client = colon >= 0 ? name.left(colon) : QString();
    const QString port = colon >= 0 ? name.mid(colon + 1) : name;
    *plain = port;
    QList<Reading> readings;
    // a2jmidid: "<device> [<client id>] (capture): <port>".
    static const QRegularExpression a2j(QStringLiteral("^(.+?) (?:\\[(\\d+)\\] )?\\((?:capture|playback)\\): (.*)$"));
    // PipeWire's bridge: "<device>[ <card>]:(capture_<port id>) <port>".
    static const QRegularExpression bridge(QStringLiteral("^(.+?)(?: (\\d+))?:\\((?:capture|playback)_(\\d+)\\) (.*)$"));
    // The patterns are tried only where their marks are: most names have neither.
    QRegularExpressionMatch match;
    const bool capture = port.contains(QLatin1String("(capture")) || port.contains(QLatin1String("(playback"));
    if (capture && (match = a2j.match(port)).hasMatch()) {
        readings.append({match.captured(1), match.captured(3), 0, match.captured(2)});
    } else if (capture && (match = bridge.match(port)).hasMatch()) {
        readings.append({match.captured(1), match.captured(4), match.captured(3).toInt() + 1, match.captured(2)});
    } else {
        readings.append({client, port, 0, QString()});
    }
    for (const QString &alias : aliases)
        readings.append(readAlias(alias));
    return readings;
}

} // namespace

bool alsaAddress(const QString &libraryName, int *client, int *port)
{
    int clientId = -1;
    int portId = -1;
    alsaAddressAt(libraryName, &clientId, &portId);
    if (clientId < 0)
        return false;
    *client = clientId;
    *port = portId;
    return true;
}

QString clientOf(const QString &libraryName)
{
    const qsizetype colon = libraryName.indexOf(QLatin1Char(':'));
    return colon >= 0 ? libraryName.left(colon) : QString();
}

bool isOwnVirtualClient(const QString &client)
{
    const QLatin1String own(DeviceConstants::virtualPortClientName);
    if (client == own)
        return true;
    // JACK gives a second client of the same name "<name>-01", "<name>-02", ...
    if (!client.startsWith(own) || client.size() < own.size() + 2 || client.at(own.size()) != QLatin1Char('-'))
        return false;
    for (qsizetype i = own.size() + 1; i < client.size(); ++i) {
        if (!client.at(i).isDigit())
            return false;
    }
    return true;
}

QString programClientName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("Trevalon") : name;
}

QStringList agreedNames(MidiSystemApi api, bool sources, const QList<ListedPort> &ports)
{
    QStringList names;
    names.reserve(ports.size());
    // The controller's device whose ports are taken (by the instance of its first port listed),
    // and its ports taken so far; the names given so far.
    QHash<QString, QString> controllerInstance;
    QHash<QString, bool> controllerPortTaken;
    QHash<QString, int> given;
    for (qsizetype index = 0; index < ports.size(); ++index) {
        const ListedPort &listed = ports.at(index);
        if (listed.own || listed.name.isEmpty() || isOwnVirtualClient(clientOf(listed.name))) {
            names.append(QString());
            continue;
        }
        QString name;
        const QList<Reading> readings = api == MidiSystemApi::Alsa ? readAlsa(listed.name, &name)
                                                                   : readJack(listed.name, listed.aliases, &name);
        for (const Reading &reading : readings) {
            const Recognised recognised = recognise(reading);
            if (!recognised.device)
                continue;
            const QString known = knownName(recognised, sources);
            const QString device = QLatin1String(recognised.device->name);
            const auto first = controllerInstance.constFind(device);
            const bool otherDevice = first != controllerInstance.cend() && !first->isEmpty()
                                     && !reading.instance.isEmpty() && *first != reading.instance;
            const QString portKey = device + QLatin1Char('#') + QString::number(recognised.port);
            if (known.isEmpty() || otherDevice || controllerPortTaken.value(portKey))
                break;
            if (first == controllerInstance.cend())
                controllerInstance.insert(device, reading.instance);
            controllerPortTaken.insert(portKey, true);
            name = known;
            break;
        }
        if (name.isEmpty()) {
            names.append(QString());
            continue;
        }
        const int count = ++given[name];
        if (count > 1)
            name = QStringLiteral("%1- %2").arg(QString::number(count), name);
        names.append(name + QLatin1Char(' ') + QString::number(index));
    }
    return names;
}

QString agreedName(MidiSystemApi api, const QString &libraryName, unsigned index, bool sources)
{
    const QString name = agreedNames(api, sources, {ListedPort{libraryName, {}, false}}).constFirst();
    if (name.isEmpty())
        return name;
    // A listing of one port names it at 0.
    return name.left(name.size() - 1) + QString::number(index);
}

} // namespace MidiPortNames

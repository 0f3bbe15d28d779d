#include "device/midi/portnames.h"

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

bool allDigits(QStringView text)
{
    return !text.isEmpty()
           && std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); });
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
    // What tells two devices of one name apart (ALSA's client id, PipeWire's card number, the USB
    // socket of a card's long name); empty where nothing does.
    QString instance;
    // The device is a sound card's long name: the maker's name, which may be anything, comes
    // before the product's.
    bool makerFirst = false;
};

struct Recognised
{
    const ControllerDevice *device = nullptr;
    int port = 0;
};

bool endsWithWords(const QStringList &words, const QStringList &tail)
{
    return words.size() >= tail.size() && words.mid(words.size() - tail.size()) == tail;
}

// The device's name and the port's number, when they are the controller's: the port named after
// the device, "<device> MIDI <n>" or "<device> Port <n>"; or, where a system prints the port's
// name alone, "<device> MIDI <n>" as the device.
Recognised recognise(const Reading &reading)
{
    static const QList<QStringList> names = [] {
        QList<QStringList> words;
        for (const ControllerDevice &candidate : controllerDevices)
            words.append(wordsOf(QLatin1String(candidate.name)));
        return words;
    }();
    // Every device name of the controller holds one of these words: other devices' ports, most
    // of a listing, cost no more than this look.
    const auto mentions = [&](QLatin1String word) {
        return reading.makerFirst ? reading.device.contains(word) : reading.device.startsWith(word);
    };
    if (!mentions(QLatin1String("Trevalon")) && !mentions(QLatin1String("TVCOM")))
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
        if (reading.makerFirst ? endsWithWords(device, name) : device == name) {
            if (port.isEmpty() || port == name)
                number = reading.number > 0 ? reading.number : 1;
            else
                number = numbered(port);
        } else if (port.isEmpty() && !reading.makerFirst) {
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
    if (!allDigits(clientText) || !allDigits(portText))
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

// What a port's names say: the readings in the order they are tried, the device's own name of the
// port (the same in both directions and after a replug), and the name earlier releases of the
// program gave the port where that differs (empty otherwise).
struct PortReading
{
    QList<Reading> readings;
    QString own;
    QString earlier;
};

// ALSA's "client:port clientId:portId".
PortReading readAlsa(const QString &name)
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
    return {{reading}, reading.port, QString()};
}

// A JACK client of the name a bridge gives its client, or the same numbered by the server as a
// second client of that name ("a2j-01").
bool isClientNamed(const QString &client, QLatin1String name)
{
    if (!client.startsWith(name))
        return false;
    if (client.size() == name.size())
        return true;
    return client.at(name.size()) == QLatin1Char('-')
           && allDigits(QStringView(client).mid(name.size() + 1));
}

// a2jmidid's "<device> [<client id>] (capture): <port>" ("(playback)" for a destination; without
// the client id when it runs with -u).
bool readA2j(const QString &port, Reading *reading)
{
    static const QRegularExpression a2j(
        QStringLiteral("^(.+?) (?:\\[(\\d+)\\] )?\\((?:capture|playback)\\): (.*)$"));
    if (!port.contains(QLatin1String("(capture): "))
        && !port.contains(QLatin1String("(playback): ")))
        return false;
    const QRegularExpressionMatch match = a2j.match(port);
    if (!match.hasMatch())
        return false;
    *reading = Reading{match.captured(1), match.captured(3), 0, match.captured(2), false};
    return true;
}

// A sound card's long name as the kernel's USB audio driver makes it, "<maker> <product> at
// <USB path>, <speed> speed", after PipeWire's bridge turned every character other than letters,
// digits and " /_:()[]" into "-": "<maker> <product> at usb-0000:00:14-0-2- full speed". The
// maker and the product are one text (`device`), the USB path tells sockets apart. The speed is
// left out by kernels that do not know the device's.
bool readLongName(QStringView text, QString *device, QString *path)
{
    static const QLatin1String speeds[] = {
        QLatin1String("- low speed"), QLatin1String("- full speed"), QLatin1String("- high speed"),
        QLatin1String("- super speed"), QLatin1String("- super speed plus")};
    for (const QLatin1String speed : speeds) {
        if (text.endsWith(speed)) {
            text.chop(speed.size());
            break;
        }
    }
    const QLatin1String at(" at usb-");
    const qsizetype where = text.lastIndexOf(at);
    if (where < 0)
        return false;
    const QStringView socket = text.mid(where + 4);
    if (socket.contains(QLatin1Char(' ')))
        return false;
    *device = text.left(where).toString();
    *path = socket.toString();
    return true;
}

// PipeWire's ALSA MIDI bridge. Its 0.3 releases print "<card>:(capture_<port id>) <port>"
// ("playback" for a destination), where <card> is the card's long name (readLongName) or, where
// that cannot be read or `api.alsa.disable-longname` is set, the ALSA client's name with or
// without a number. Its current releases print "<port> (capture)" alone.
bool readBridge(const QString &port, Reading *reading, QString *own)
{
    // Where a marker ":(capture_<n>) " stands, and what follows it.
    struct Marker
    {
        qsizetype at = 0;
        qsizetype after = 0;
        int number = 0;
    };
    QList<Marker> markers;
    static const QLatin1String kinds[] = {QLatin1String(":(capture_"),
                                          QLatin1String(":(playback_")};
    for (const QLatin1String kind : kinds) {
        for (qsizetype at = port.indexOf(kind); at >= 0; at = port.indexOf(kind, at + 1)) {
            qsizetype end = at + kind.size();
            const qsizetype digits = end;
            while (end < port.size() && port.at(end).isDigit())
                ++end;
            if (end == digits || end - digits > 3
                || !QStringView(port).mid(end).startsWith(QLatin1String(") ")))
                continue;
            markers.append({at, end + 2, QStringView(port).mid(digits, end - digits).toInt() + 1});
        }
    }
    if (markers.isEmpty()) {
        static const QLatin1String directions[] = {QLatin1String(" (capture)"),
                                                   QLatin1String(" (playback)")};
        for (const QLatin1String direction : directions) {
            if (port.size() > direction.size() && port.endsWith(direction)) {
                *own = port.chopped(direction.size());
                // Only the port's own name is printed: it names the device too ("<device> MIDI
                // <n>").
                *reading = Reading{*own, QString(), 0, QString(), false};
                return true;
            }
        }
        return false;
    }
    std::sort(markers.begin(), markers.end(),
              [](const Marker &a, const Marker &b) { return a.at < b.at; });
    // The long name may hold anything the maker wrote, a marker too: the last marker that follows
    // a long name is the bridge's own.
    for (auto marker = markers.crbegin(); marker != markers.crend(); ++marker) {
        QString device;
        QString path;
        if (readLongName(QStringView(port).left(marker->at), &device, &path)) {
            *own = port.mid(marker->after);
            *reading = Reading{device, *own, marker->number, path, true};
            return true;
        }
    }
    const Marker &first = markers.constFirst();
    QString device = port.left(first.at);
    QString instance;
    const qsizetype blank = device.lastIndexOf(QLatin1Char(' '));
    if (blank > 0 && allDigits(QStringView(device).mid(blank + 1))) {
        instance = device.mid(blank + 1);
        device.truncate(blank);
    }
    *own = port.mid(first.after);
    *reading = Reading{device, *own, first.number, instance, false};
    return true;
}

// jackd's own MIDI driver names a port after its running count, "midi_capture_<n>", never used
// again after a replug: the device is in the port's aliases. Its sequencer driver (-X seq) prints
// the ALSA client and the port's id + 1, "alsa_pcm:<client>/midi_capture_<n>" and
// "<client>:midi/capture_<n>"; its raw driver (-X raw) the card, device and subdevice and the
// subdevice's name, "in-hw-1-0-1-<name>". Both turn other characters than letters and digits
// (and "/_:()" for the sequencer driver) into "-".
bool isDriverPort(const QString &port)
{
    static const QRegularExpression counted(QStringLiteral("^midi_(?:capture|playback)_\\d+$"));
    return port.startsWith(QLatin1String("midi_")) && counted.match(port).hasMatch();
}

// A name a driver cleaned, with blanks where it put dashes.
QString uncleaned(QString text)
{
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    return text.simplified();
}

// A JACK alias: jackd's MIDI driver prints the device there; PipeWire's bridge prints
// "<client>:<port>". `own` gets the device's own name of the port where a driver's alias tells it.
Reading readAlias(const QString &alias, QString *own)
{
    const qsizetype colon = alias.indexOf(QLatin1Char(':'));
    QString body = colon >= 0 ? alias.mid(colon + 1) : alias;
    Reading reading;
    bool driver = false;
    // The sequencer driver's "alsa_pcm:<client>/midi_capture_<n>" and "<client>:midi/capture_<n>".
    static const QRegularExpression counted(QStringLiteral("^(.*)/midi_(?:capture|playback)_(\\d+)$"));
    static const QRegularExpression second(QStringLiteral("^midi/(?:capture|playback)_(\\d+)$"));
    QRegularExpressionMatch match =
        body.contains(QLatin1String("/midi_")) ? counted.match(body) : QRegularExpressionMatch();
    if (match.hasMatch()) {
        reading.number = portNumber(match.captured(2));
        body = match.captured(1);
        driver = true;
    } else if (colon >= 0 && body.startsWith(QLatin1String("midi/"))
               && (match = second.match(body)).hasMatch()) {
        reading.number = portNumber(match.captured(1));
        body = alias.left(colon);
        driver = true;
    }
    // The raw driver's "in-hw-<card>-<device>-<subdevice>-<name>": the subdevice's name.
    static const QRegularExpression raw(QStringLiteral("^(?:in|out)-hw-\\d+-\\d+-\\d+-(.+)$"));
    match = body.contains(QLatin1String("-hw-")) ? raw.match(body) : QRegularExpressionMatch();
    if (match.hasMatch()) {
        reading.device = match.captured(1);
        reading.number = 0;
        if (own)
            *own = uncleaned(reading.device);
        return reading;
    }
    if (driver) {
        reading.device = body;
        // The kernel's USB MIDI driver names a device's port n "<device> MIDI <n>" unless the
        // device names its jacks: the name the sequencer driver does not print.
        if (own && reading.number > 0)
            *own =
                QStringLiteral("%1 MIDI %2").arg(uncleaned(body), QString::number(reading.number));
    } else if (colon >= 0) {
        reading.device = alias.left(colon);
        reading.port = body;
    }
    return reading;
}

// JACK's "client:port" with its aliases.
PortReading readJack(const QString &name, const QStringList &aliases)
{
    const qsizetype colon = name.indexOf(QLatin1Char(':'));
    const QString client = colon >= 0 ? name.left(colon) : QString();
    const QString port = colon >= 0 ? name.mid(colon + 1) : name;
    PortReading read;
    read.own = port;
    Reading reading;
    QString own;
    // The forms are read only on the clients that print them: most names are neither.
    if (isClientNamed(client, QLatin1String("a2j")) && readA2j(port, &reading)) {
        read.readings.append(reading);
        read.own = reading.port;
        read.earlier = port;
    } else if (isClientNamed(client, QLatin1String("Midi-Bridge"))
               && readBridge(port, &reading, &own)) {
        read.readings.append(reading);
        read.own = own;
        read.earlier = port;
    } else {
        read.readings.append({client, port, 0, QString(), false});
    }
    const bool driver = isDriverPort(port);
    bool ownFromAlias = false;
    for (const QString &alias : aliases) {
        QString aliasOwn;
        read.readings.append(readAlias(alias, driver ? &aliasOwn : nullptr));
        if (driver && !ownFromAlias && !aliasOwn.isEmpty()) {
            read.own = aliasOwn;
            read.earlier = port;
            ownFromAlias = true;
        }
    }
    return read;
}

// The name without the number that tells a second port of the same name apart ("2- ").
QString withoutCount(const QString &name)
{
    const qsizetype dash = name.indexOf(QLatin1String("- "));
    if (dash <= 0 || !allDigits(QStringView(name).left(dash)))
        return name;
    return name.mid(dash + 2);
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

QStringList agreedNames(MidiSystemApi api, bool sources, const QList<ListedPort> &ports,
                        QStringList *earlier)
{
    QStringList names;
    names.reserve(ports.size());
    if (earlier) {
        earlier->clear();
        earlier->reserve(ports.size());
    }
    // The controller's device whose ports are taken (by the instance of its first port listed),
    // and its ports taken so far; the names given so far.
    QHash<QString, QString> controllerInstance;
    QHash<QString, bool> controllerPortTaken;
    QHash<QString, int> given;
    for (qsizetype index = 0; index < ports.size(); ++index) {
        const ListedPort &listed = ports.at(index);
        if (listed.own || listed.name.isEmpty() || isOwnVirtualClient(clientOf(listed.name))) {
            names.append(QString());
            if (earlier)
                earlier->append(QString());
            continue;
        }
        const PortReading read = api == MidiSystemApi::Alsa ? readAlsa(listed.name)
                                                            : readJack(listed.name, listed.aliases);
        QString name = read.own;
        QString before = read.earlier;
        for (const Reading &reading : read.readings) {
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
            // The controller's ports have borne these names all along.
            before.clear();
            break;
        }
        if (earlier)
            earlier->append(before);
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

QString presentForm(const QString &name)
{
    const QString plain = withoutCount(name);
    Reading reading;
    if (readA2j(plain, &reading))
        return reading.port;
    QString own;
    // Only the bridge's 0.3 forms: a name that merely ends in " (capture)" may be anyone's.
    if (plain.contains(QLatin1String(":(")) && readBridge(plain, &reading, &own) && !own.isEmpty())
        return own;
    return name;
}

} // namespace MidiPortNames

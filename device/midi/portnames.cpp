#include "device/midi/portnames.h"

#include "device/midi/midiconstants.h"

#include <QCoreApplication>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <utility>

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

// What tells one device from another of the same name, by kind: ALSA's sequencer client id, a
// sound card's number, the USB socket of a card's long name. Kind and value, so that two kinds
// never match; numbers are padded, so that they sort as numbers.
QString clientInstance(QStringView id)
{
    return QLatin1Char('c') + id.toString().rightJustified(10, QLatin1Char('0'));
}

QString cardInstance(QStringView card)
{
    return QLatin1Char('k') + card.toString().rightJustified(10, QLatin1Char('0'));
}

QString socketInstance(QStringView path)
{
    return QLatin1Char('u') + path.toString();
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
    // What tells two devices of one name apart (see clientInstance); empty where nothing does.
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
// port (the same in both directions and after a replug), the name earlier releases of the program
// gave the port where that differs (empty otherwise), and what its device is told apart by.
struct PortReading
{
    QList<Reading> readings;
    QString own;
    QString earlier;
    // The device behind a bridge's or a driver's port, the same in both directions: its instance,
    // or "t" and a text where the system prints no instance. Empty for another program's port.
    QString device;
    // What tells the device from another of its name, where any of the port's names does.
    QString instance;
    // Where the server numbered a port whose name another bore already ("-<n>" at its end): that
    // number, else 0.
    qint64 repeat = 0;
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
    reading.instance = client >= 0 ? clientInstance(QString::number(client)) : QString();
    PortReading read;
    read.readings = {reading};
    read.own = reading.port;
    read.instance = reading.instance;
    return read;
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

// a2jmidid's "<device> [<client id>] (capture): [<port id>] <port>" ("(playback)" for a
// destination). Its releases before 2019 (Debian 12's among them) print no port id; with -u it
// prints neither id. A port id is read only where the client id is printed too: a port whose own
// name begins with "[<n>] " keeps it under -u.
bool readA2j(const QString &port, Reading *reading)
{
    static const QRegularExpression a2j(
        QStringLiteral("^(.+?) (?:\\[(\\d+)\\] )?\\((?:capture|playback)\\): (.*)$"));
    static const QRegularExpression portId(QStringLiteral("^\\[(\\d{1,9})\\] (.*)$"));
    if (!port.contains(QLatin1String("(capture): "))
        && !port.contains(QLatin1String("(playback): ")))
        return false;
    const QRegularExpressionMatch match = a2j.match(port);
    if (!match.hasMatch())
        return false;
    const QString id = match.captured(2);
    QString own = match.captured(3);
    // ALSA's port id + 1 is the port's number, as ALSA's own listing gives it.
    int number = 0;
    if (!id.isEmpty()) {
        const QRegularExpressionMatch numbered = portId.match(own);
        if (numbered.hasMatch()) {
            number = numbered.captured(1).toInt() + 1;
            own = numbered.captured(2);
        }
    }
    *reading = Reading{match.captured(1), own, number,
                       id.isEmpty() ? QString() : clientInstance(id), false};
    return true;
}

// The kernel keeps a sound card's long name in 80 bytes, its end included: a longer one is cut.
// PipeWire's bridge makes every byte other than an ASCII letter or digit one character, so the
// cut is this many characters of the name it prints.
constexpr qsizetype longNameCut = 79;

// A sound card's long name as the kernel's USB audio driver makes it, "<maker> <product> at
// <USB path>, <speed> speed", after PipeWire's bridge turned every character other than letters,
// digits and " /_:()[]" into "-": "<maker> <product> at usb-0000:00:14-0-2- full speed". The
// maker and the product are one text (`device`), the USB path tells sockets apart (empty where
// the kernel's cut left none). The speed is left out by kernels that do not know the device's;
// a name the kernel cut ends anywhere after the product.
bool readLongName(QStringView text, QString *device, QString *path)
{
    static const QLatin1String speeds[] = {
        QLatin1String("low speed"), QLatin1String("full speed"), QLatin1String("high speed"),
        QLatin1String("super speed"), QLatin1String("super speed plus")};
    const bool cut = text.size() == longNameCut;
    const QLatin1String at(" at usb-");
    const qsizetype where = text.lastIndexOf(at);
    if (where < 0) {
        if (!cut)
            return false;
        // Cut inside " at usb-": what comes before it is the device.
        for (qsizetype kept = at.size() - 1; kept > 0; --kept) {
            if (text.endsWith(at.left(kept))) {
                text.chop(kept);
                *device = text.toString();
                path->clear();
                return !device->isEmpty();
            }
        }
        return false;
    }
    // "usb-<path>", and "- <speed> speed" after it: the comma before the speed made "-".
    const QStringView rest = text.mid(where + 4);
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    QStringView socket = blank < 0 ? rest : rest.left(blank);
    if (blank >= 0) {
        const QStringView speed = rest.mid(blank + 1);
        const bool known = std::any_of(std::begin(speeds), std::end(speeds), [&](QLatin1String s) {
            return speed == s || (cut && s.startsWith(speed));
        });
        if (!known || !socket.endsWith(QLatin1Char('-')))
            return false;
        socket.chop(1);
    } else if (cut && socket.endsWith(QLatin1Char('-'))) {
        socket.chop(1);
    }
    *device = text.left(where).toString();
    *path = socket.toString();
    return true;
}

// PipeWire from 1.6.4 prints a colon after the client's name, before the rest of the port's name
// ("USB Synth: MIDI 1" where 1.4 printed "USB Synth MIDI 1"): the name without it is the one the
// port bore before, so that a choice stored then is found. The client's name may hold ": " of its
// own; the rest, a port's name from its kernel driver, is " MIDI <n>" or the jack's name: the
// last ": " is taken for the bridge's, or a colon that ends the text (a port named after its
// client alone).
QString withoutClientColon(const QString &text)
{
    if (text.endsWith(QLatin1Char(':')))
        return text.left(text.size() - 1);
    const qsizetype colon = text.lastIndexOf(QLatin1String(": "));
    if (colon <= 0)
        return text;
    return text.left(colon) + text.mid(colon + 1);
}

// PipeWire's ALSA MIDI bridge. Its 0.3 releases print "<card>:(capture_<port id>) <port>"
// ("playback" for a destination), where <card> is the card's long name (readLongName) or, where
// that cannot be read or `api.alsa.disable-longname` is set, the ALSA client's name with or
// without the card's number. Its 1.x releases print "<client><port> (capture)", the client's
// name taken off the start of the port's (from 1.6.4 with a colon between them,
// withoutClientColon), "[<client id>:<port id>] " before it unless `api.alsa.disable-longname` is
// set, and every character other than letters, digits and " /_:()[]" made "-". PipeWire's
// libjack numbers a port whose name another port bears already, "-<serial>" at its end. `read`
// gets the port's own name, the device's instance and that number.
bool readBridge(const QString &port, Reading *reading, PortReading *read)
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
        static const QRegularExpression current(QStringLiteral(
            "^(?:\\[(\\d{1,3}):(\\d{1,3})\\] )?(.+) \\((?:capture|playback)\\)(?:-(\\d{1,10}))?$"));
        if (!port.contains(QLatin1String(" (capture)"))
            && !port.contains(QLatin1String(" (playback)")))
            return false;
        const QRegularExpressionMatch match = current.match(port);
        if (!match.hasMatch())
            return false;
        read->own = withoutClientColon(match.captured(3));
        read->repeat = match.captured(4).toLongLong();
        const QString client = match.captured(1);
        // Only the port's own name is printed: it names the device too ("<device> MIDI <n>").
        *reading =
            Reading{read->own, QString(), client.isEmpty() ? 0 : match.captured(2).toInt() + 1,
                    client.isEmpty() ? QString() : clientInstance(client), false};
        return true;
    }
    std::sort(markers.begin(), markers.end(),
              [](const Marker &a, const Marker &b) { return a.at < b.at; });
    // The long name may hold anything the maker wrote, a marker too: the last marker that follows
    // a long name is the bridge's own.
    for (auto marker = markers.crbegin(); marker != markers.crend(); ++marker) {
        QString device;
        QString path;
        if (readLongName(QStringView(port).left(marker->at), &device, &path)) {
            read->own = port.mid(marker->after);
            *reading = Reading{device, read->own, marker->number,
                               path.isEmpty() ? QString() : socketInstance(path), true};
            return true;
        }
    }
    const Marker &first = markers.constFirst();
    QString device = port.left(first.at);
    QString instance;
    const qsizetype blank = device.lastIndexOf(QLatin1Char(' '));
    if (blank > 0 && allDigits(QStringView(device).mid(blank + 1))) {
        instance = cardInstance(QStringView(device).mid(blank + 1));
        device.truncate(blank);
    }
    read->own = port.mid(first.after);
    *reading = Reading{device, read->own, first.number, instance, false};
    return true;
}

// jackd's own MIDI drivers name a port after a running count, never used again after a replug:
// "midi_capture_<n>" (its sequencer and raw drivers), "capture_<n>" (its alsarawmidi driver). The
// device is in the port's aliases.
bool isDriverPort(const QString &port)
{
    static const QRegularExpression counted(
        QStringLiteral("^(?:midi_)?(?:capture|playback)_\\d{1,6}$"));
    return (port.startsWith(QLatin1String("midi_")) || port.startsWith(QLatin1String("capture_"))
            || port.startsWith(QLatin1String("playback_")))
           && counted.match(port).hasMatch();
}

// A name a driver cleaned, with blanks where it put dashes.
QString uncleaned(QString text)
{
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    return text.simplified();
}

// The kernel's USB MIDI driver names a device's port n "<device> MIDI <n>" unless the device
// names its jacks: the name a driver that prints only the device and the number does not print.
QString usbPortName(const QString &device, int number)
{
    const QStringList words = wordsOf(device);
    if (words.size() >= 2 && words.at(words.size() - 2) == QLatin1String("MIDI")
        && portNumber(words.last()) > 0)
        return device;
    return QStringLiteral("%1 MIDI %2").arg(device, QString::number(number));
}

// A JACK alias. jackd's MIDI drivers print the device there: its sequencer driver (-X seq) the
// ALSA client and the port's id + 1, "alsa_pcm:<client>/midi_capture_<n>" and
// "<client>:midi/capture_<n>"; its raw driver (-X raw) the card, device and subdevice and the
// subdevice's name, "in-hw-1-0-1-<name>" (both turn other characters than letters and digits, and
// "/_:()" for the sequencer driver, into "-"); its alsarawmidi driver "system:<card>-<device>
// <name> <subdevice> <in|out>", the numbers from 1. PipeWire's bridge prints "<client>:<port>"
// and its object path "alsa:seq:<device>:client_<id>:capture_<port id>". `own` gets the device's
// own name of the port where a driver's alias tells it; `instance` the device's instance where
// the alias tells one.
Reading readAlias(const QString &alias, QString *own, QString *instance)
{
    const qsizetype colon = alias.indexOf(QLatin1Char(':'));
    QString body = colon >= 0 ? alias.mid(colon + 1) : alias;
    Reading reading;
    // The bridge's object path: the ALSA client behind the port.
    static const QRegularExpression path(
        QStringLiteral("^alsa:seq:[^:]*:client_(\\d{1,3}):(?:capture|playback)_\\d{1,3}$"));
    if (alias.startsWith(QLatin1String("alsa:seq:"))) {
        const QRegularExpressionMatch match = path.match(alias);
        if (match.hasMatch())
            *instance = clientInstance(match.captured(1));
        return reading;
    }
    static const QRegularExpression rawMidi(
        QStringLiteral("^system:(\\d{1,3})-\\d{1,3} (.+) (\\d{1,3}) (?:in|out)$"));
    if (alias.startsWith(QLatin1String("system:"))) {
        const QRegularExpressionMatch match = rawMidi.match(alias);
        if (match.hasMatch()) {
            reading.device = match.captured(2);
            reading.number = portNumber(match.captured(3));
            reading.instance = cardInstance(match.captured(1));
            *instance = reading.instance;
            if (own && reading.number > 0)
                *own = usbPortName(reading.device, reading.number);
            return reading;
        }
    }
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
    static const QRegularExpression raw(QStringLiteral("^(?:in|out)-hw-(\\d+)-\\d+-\\d+-(.+)$"));
    match = body.contains(QLatin1String("-hw-")) ? raw.match(body) : QRegularExpressionMatch();
    if (match.hasMatch()) {
        reading.device = match.captured(2);
        reading.number = 0;
        reading.instance = cardInstance(match.captured(1));
        *instance = reading.instance;
        if (own)
            *own = uncleaned(reading.device);
        return reading;
    }
    if (driver) {
        reading.device = body;
        if (own && reading.number > 0)
            *own = usbPortName(uncleaned(body), reading.number);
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
    const bool bridge = isClientNamed(client, QLatin1String("Midi-Bridge"));
    // The forms are read only on the clients that print them: most names are neither.
    if (isClientNamed(client, QLatin1String("a2j")) && readA2j(port, &reading)) {
        read.readings.append(reading);
        read.own = reading.port;
        read.earlier = port;
        read.instance = reading.instance;
        read.device =
            reading.instance.isEmpty() ? QLatin1Char('t') + reading.device : reading.instance;
    } else if (bridge && readBridge(port, &reading, &read)) {
        read.readings.append(reading);
        read.earlier = port;
        read.instance = reading.instance;
    } else {
        read.readings.append({client, port, 0, QString(), false});
    }
    const bool driver = isDriverPort(port);
    bool ownFromAlias = false;
    for (const QString &alias : aliases) {
        QString aliasOwn;
        QString aliasInstance;
        const Reading aliasReading = readAlias(alias, driver ? &aliasOwn : nullptr, &aliasInstance);
        if (!aliasReading.device.isEmpty())
            read.readings.append(aliasReading);
        if (read.instance.isEmpty())
            read.instance = aliasInstance;
        if (driver && !ownFromAlias && !aliasOwn.isEmpty()) {
            read.own = aliasOwn;
            read.earlier = port;
            ownFromAlias = true;
        }
        // A bridge's port printed in no form read here: the alias "<client>:<port>" names it.
        if (bridge && read.earlier.isEmpty() && !aliasReading.port.isEmpty()) {
            read.own = aliasReading.port;
            read.earlier = port;
        }
    }
    // A bridge's or a driver's port is a device's; any other port is another program's.
    if (read.device.isEmpty() && (bridge || ownFromAlias))
        read.device = read.instance.isEmpty() ? QLatin1Char('t') + read.own : read.instance;
    return read;
}

// The number that tells a second port of the same name apart ("2- ") with what follows it; an
// empty text for a name without one.
QString countOf(const QString &name)
{
    const qsizetype dash = name.indexOf(QLatin1String("- "));
    if (dash <= 0 || !allDigits(QStringView(name).left(dash)))
        return QString();
    return name.left(dash + 2);
}

// What the port list is first given of a listing: a port's name before a second port of the same
// name is numbered, and what tells the port apart from others of its name.
struct Named
{
    // Empty for a port that is not listed.
    QString name;
    // The device behind a bridge's or a driver's port (PortReading::device); empty for the
    // controller's ports and other programs'.
    QString device;
    qint64 repeat = 0;
    // One of the controller's ports.
    bool known = false;
};

// A device's port among those of one name: the device, and the port's place among the device's
// ports of that name in one listing.
using Place = std::pair<QString, int>;

// The places of a listing's device ports (by the server's number, then the listing's order);
// nothing for other ports.
QList<Place> devicePlaces(const QList<Named> &listing)
{
    QHash<QString, QList<qsizetype>> alike;
    for (qsizetype i = 0; i < listing.size(); ++i) {
        const Named &port = listing.at(i);
        if (!port.name.isEmpty() && !port.device.isEmpty())
            alike[port.name + QLatin1Char('\n') + port.device].append(i);
    }
    QList<Place> places(listing.size());
    for (QList<qsizetype> &group : alike) {
        std::stable_sort(group.begin(), group.end(), [&](qsizetype a, qsizetype b) {
            return listing.at(a).repeat < listing.at(b).repeat;
        });
        for (qsizetype n = 0; n < group.size(); ++n)
            places[group.at(n)] = {listing.at(group.at(n)).device, int(n)};
    }
    return places;
}

// PipeWire's libjack gives a port whose name another port bears already "-<serial>" at the end of
// its JACK name, another serial in each direction and at every replug: a bridge's second device of
// one name, when nothing else tells the two apart (long names off, or ALSA clients without a
// card, such as two copies of one program). Taken off, into `serial`, where the listing holds the
// name without it: a name that ends in "-<digits>" of its own ("Midi Through Port-0") keeps them.
QString withoutServerSerial(const QString &jackName, const QSet<QString> &listed, qint64 *serial)
{
    *serial = 0;
    const qsizetype dash = jackName.lastIndexOf(QLatin1Char('-'));
    // A serial is printed as a number from 1, without leading zeros.
    const QStringView number = QStringView(jackName).mid(dash + 1);
    if (dash <= 0 || number.size() > 10 || !allDigits(number) || number.startsWith(QLatin1Char('0'))
        || !isClientNamed(clientOf(jackName), QLatin1String("Midi-Bridge")))
        return jackName;
    const QString base = jackName.left(dash);
    if (!listed.contains(base))
        return jackName;
    *serial = number.toLongLong();
    return base;
}

// A listed port as its names read, before the listing is named.
struct ReadPort
{
    // False for the program's own ports and ports without a name: never listed.
    bool listed = false;
    PortReading read;
};

QList<ReadPort> readPorts(MidiSystemApi api, const QList<ListedPort> &ports)
{
    QSet<QString> names;
    if (api == MidiSystemApi::Jack) {
        names.reserve(ports.size());
        for (const ListedPort &listed : ports)
            names.insert(listed.name);
    }
    QList<ReadPort> read;
    read.reserve(ports.size());
    for (const ListedPort &listed : ports) {
        if (listed.own || listed.name.isEmpty() || isOwnVirtualClient(clientOf(listed.name))) {
            read.append(ReadPort());
            continue;
        }
        if (api == MidiSystemApi::Alsa) {
            read.append({true, readAlsa(listed.name)});
            continue;
        }
        qint64 serial = 0;
        const QString name = withoutServerSerial(listed.name, names, &serial);
        PortReading port = readJack(name, listed.aliases);
        if (serial > 0)
            port.repeat = serial;
        read.append({true, port});
    }
    return read;
}

// The controller's port a reading names, with what tells its unit apart (empty where nothing
// does); no device where it names none.
struct ControllerPort
{
    Recognised recognised;
    QString instance;
};

// Only the first reading the controller is recognised in counts.
ControllerPort controllerPortOf(const PortReading &read)
{
    for (const Reading &reading : read.readings) {
        const Recognised recognised = recognise(reading);
        if (recognised.device)
            return {recognised, reading.instance.isEmpty() ? read.instance : reading.instance};
    }
    return {};
}

// The unit taken for the controller where two or more are plugged in, by the device's name (its
// firmware): the one whose instance ranks first among the units either listing holds, as devices
// of one name are numbered, so that the input and the output opened are one unit's whatever order
// each direction lists them in. It is chosen from both listings together: a unit one direction
// does not list yet may still be it (that direction then shows none of the controller's ports),
// and neither listing's order moves it. Empty where no port tells units apart: the first of each
// port number listed is taken then.
QHash<QString, QString> controllerUnits(const QList<ReadPort> &mine, const QList<ReadPort> &theirs)
{
    QHash<QString, QString> units;
    for (const QList<ReadPort> *listing : {&mine, &theirs}) {
        for (const ReadPort &port : *listing) {
            if (!port.listed)
                continue;
            const ControllerPort controller = controllerPortOf(port.read);
            if (!controller.recognised.device || controller.instance.isEmpty()
                || knownName(controller.recognised, true).isEmpty())
                continue;
            QString &unit = units[QLatin1String(controller.recognised.device->name)];
            if (unit.isEmpty() || controller.instance < unit)
                unit = controller.instance;
        }
    }
    return units;
}

// One direction's listing named as far as each port's own names go: the controller recognised
// (one unit only, `units`), every other port under its own name.
QList<Named> namedPorts(bool sources, const QList<ReadPort> &ports,
                        const QHash<QString, QString> &units, QStringList *earlier)
{
    QList<Named> named;
    named.reserve(ports.size());
    if (earlier) {
        earlier->clear();
        earlier->reserve(ports.size());
    }
    // The controller's ports taken so far.
    QSet<QString> controllerPortTaken;
    for (const ReadPort &listed : ports) {
        if (!listed.listed) {
            named.append(Named());
            if (earlier)
                earlier->append(QString());
            continue;
        }
        const PortReading &read = listed.read;
        Named port{read.own, read.device, read.repeat, false};
        QString before = read.earlier;
        const ControllerPort controller = controllerPortOf(read);
        if (controller.recognised.device) {
            const QString known = knownName(controller.recognised, sources);
            const QString device = QLatin1String(controller.recognised.device->name);
            const QString unit = units.value(device);
            const bool otherUnit =
                !unit.isEmpty() && !controller.instance.isEmpty() && unit != controller.instance;
            const QString portKey =
                device + QLatin1Char('#') + QString::number(controller.recognised.port);
            if (!known.isEmpty() && !otherUnit && !controllerPortTaken.contains(portKey)) {
                controllerPortTaken.insert(portKey);
                port = Named{known, QString(), 0, true};
                // The controller's ports have borne these names all along.
                before.clear();
            }
        }
        if (earlier)
            earlier->append(before);
        named.append(port);
    }
    return named;
}

QString indexed(QString name, int count, qsizetype index)
{
    if (count > 1)
        name = QString::number(count) + QLatin1String("- ") + name;
    return name + QLatin1Char(' ') + QString::number(index);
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
    const QLatin1String own(MidiConstants::virtualPortClientName);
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

bool aliasesNameDevice(const QString &jackName)
{
    const QString client = clientOf(jackName);
    return isClientNamed(client, QLatin1String("Midi-Bridge"))
           || isDriverPort(jackName.mid(client.size() + 1));
}

QStringList agreedNames(MidiSystemApi api, bool sources, const QList<ListedPort> &ports,
                        QStringList *earlier, const QList<ListedPort> *otherDirection)
{
    const QList<ReadPort> myPorts = readPorts(api, ports);
    // ALSA's listings are named each on its own, as they always were (its sequencer lists a
    // device's ports of both directions under one client id, in the order of the ids).
    const QList<ReadPort> theirPorts = otherDirection && api == MidiSystemApi::Jack
                                           ? readPorts(api, *otherDirection)
                                           : QList<ReadPort>();
    const QHash<QString, QString> units = controllerUnits(myPorts, theirPorts);
    const QList<Named> mine = namedPorts(sources, myPorts, units, earlier);
    QStringList names;
    names.reserve(mine.size());
    if (api == MidiSystemApi::Alsa) {
        // ALSA's sequencer lists its clients by number, a device's ports in their order: a name an
        // earlier port bears already is numbered in that order, as the port list always has.
        QHash<QString, int> given;
        for (qsizetype index = 0; index < mine.size(); ++index) {
            const QString &name = mine.at(index).name;
            names.append(name.isEmpty() ? QString() : indexed(name, ++given[name], index));
        }
        return names;
    }
    // On JACK a device's ports of one name are numbered alike among sources and among
    // destinations, so that the name is one device's in both: the controller's port comes first,
    // then other programs' ports in their listing's order (a program may put its input and its
    // output on clients of different names: nothing tells which belong together), then devices
    // after as many ports as either direction gives the first two, by their instance and, for ports
    // of one device, by the server's number and their order.
    const QList<Named> theirs =
        otherDirection ? namedPorts(!sources, theirPorts, units, nullptr) : QList<Named>();
    // Per name: the controller's and programs' ports in each listing (mine, theirs), and the
    // devices' places.
    struct Bearers
    {
        int first[2] = {0, 0};
        QList<Place> devices;
    };
    QHash<QString, Bearers> bearers;
    const QList<Place> myPlaces = devicePlaces(mine);
    const QList<Place> theirPlaces = devicePlaces(theirs);
    // The controller's port first, then the programs' in the listing's order.
    QList<int> firstRank(mine.size(), 0);
    for (const bool known : {true, false}) {
        for (qsizetype i = 0; i < mine.size(); ++i) {
            const Named &port = mine.at(i);
            if (!port.name.isEmpty() && port.device.isEmpty() && port.known == known)
                firstRank[i] = bearers[port.name].first[0]++;
        }
    }
    for (qsizetype i = 0; i < mine.size(); ++i) {
        const Named &port = mine.at(i);
        if (!port.name.isEmpty() && !port.device.isEmpty())
            bearers[port.name].devices.append(myPlaces.at(i));
    }
    for (qsizetype i = 0; i < theirs.size(); ++i) {
        // Only the names this listing bears are numbered here.
        const auto found = bearers.find(theirs.at(i).name);
        if (found == bearers.end())
            continue;
        if (theirs.at(i).device.isEmpty())
            ++found->first[1];
        else
            found->devices.append(theirPlaces.at(i));
    }
    for (Bearers &named : bearers) {
        std::sort(named.devices.begin(), named.devices.end());
        named.devices.erase(std::unique(named.devices.begin(), named.devices.end()),
                            named.devices.end());
    }
    for (qsizetype index = 0; index < mine.size(); ++index) {
        const Named &port = mine.at(index);
        if (port.name.isEmpty()) {
            names.append(QString());
            continue;
        }
        const Bearers &named = *bearers.constFind(port.name);
        qsizetype rank = firstRank.at(index);
        if (!port.device.isEmpty()) {
            rank = std::max(named.first[0], named.first[1])
                   + (std::lower_bound(named.devices.cbegin(), named.devices.cend(),
                                       myPlaces.at(index))
                      - named.devices.cbegin());
        }
        names.append(indexed(port.name, int(rank) + 1, index));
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
    // A second device's count stays: "2- Synth [28] (playback): Synth MIDI 1" is the second
    // synth's.
    const QString count = countOf(name);
    const QString plain = name.mid(count.size());
    Reading reading;
    if (readA2j(plain, &reading))
        return count + reading.port;
    PortReading read;
    // Only the bridge's 0.3 forms: a name that merely ends in " (capture)" may be anyone's.
    if (plain.contains(QLatin1String(":(")) && readBridge(plain, &reading, &read)
        && !read.own.isEmpty())
        return count + read.own;
    return name;
}

} // namespace MidiPortNames

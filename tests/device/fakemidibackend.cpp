/*
 * Plays a MIDI system in memory: clients list, open and close the ports that FakeMidiBackend's
 * fields describe, and those fields also decide which calls fail. A port object keeps its own open
 * state and asks the backend for listings, where JACK mode is tested first, then ALSA mode, then
 * the raw and plain lists. createIn and createOut give ownership to the caller, while the ports
 * enter and remove themselves in liveInputs and liveOutputs, so the backend must outlive them. In
 * ALSA mode an open adds a client to seqClients and a close removes it, so the other direction's
 * indexes can shift meanwhile.
 */
#include "tests/device/fakemidibackend.h"

#include <algorithm>
#include <utility>

template<typename Interface, bool Input>
unsigned FakePort<Interface, Input>::portCount()
{
    // openPort and restart also ask through here, so their own bounds checks raise countQueries
    // too.
    ++m_system->countQueries;
    return Input ? m_system->inputCount() : m_system->outputCount();
}

template<typename Interface, bool Input>
QString FakePort<Interface, Input>::portName(unsigned index)
{
    return Input ? m_system->inputName(index) : m_system->outputName(index);
}

template<typename Interface, bool Input>
QString FakePort<Interface, Input>::earlierName(unsigned index)
{
    return m_system->earlierName(Input, index);
}

template<typename Interface, bool Input>
bool FakePort<Interface, Input>::openPort(unsigned index, QString *error)
{
    // The index is checked before openError, so an index past the end gives its own message even
    // when the test has set an error. Both refusals leave the port's state as it was.
    if (index >= portCount()) {
        if (error)
            *error = QStringLiteral("fake: no %1 port %2").arg(Input ? QStringLiteral("input") : QStringLiteral("output")).arg(index);
        return false;
    }
    if (!m_system->openError.isEmpty()) {
        if (error)
            *error = m_system->openError;
        return false;
    }
    m_open = true;
    m_index = int(index);
    if (m_system->alsa) {
        // The address is remembered because an index can come to mean another port when clients
        // arrive or go; restart looks the port up by it.
        m_address = m_system->seqAddress(Input, index);
        // An input's port is one others write to; it joins the destinations.
        m_ownClient = m_system->addOwnClient(clientName + (Input ? QStringLiteral(" in") : QStringLiteral(" out")), !Input);
    }
    return true;
}

template<typename Interface, bool Input>
bool FakePort<Interface, Input>::openVirtualPort(const QString &name, QString *error)
{
    // Each direction has its own refusal flag. m_index is not set on this path, so openInput and
    // openOutput find a purely virtual port when asked for any port, but not by an index.
    if (Input ? m_system->failVirtualIn : m_system->failVirtualOut) {
        if (error)
            *error = QStringLiteral("fake: virtual port refused");
        return false;
    }
    m_open = true;
    m_virtualName = name;
    if (m_system->alsa)
        m_ownClient = m_system->addOwnClient(name, !Input);
    return true;
}

template<typename Interface, bool Input>
bool FakePort<Interface, Input>::closePort(QString *error)
{
    // A refused close changes nothing: the port still counts as open and its ALSA client stays
    // listed.
    if (m_system->failClose) {
        if (error)
            *error = QStringLiteral("fake close failure");
        return false;
    }
    m_open = false;
    m_index = -1;
    m_virtualName.clear();
    m_address.clear();
    // The number is reset to -1 as it is handed over, so a second close cannot remove another
    // client that has since been given the same number.
    if (m_ownClient >= 0)
        m_system->removeClient(std::exchange(m_ownClient, -1));
    return true;
}

// The member templates are defined in this source file, so these two instantiations are what other
// translation units link against.
template class FakePort<MidiInPort, true>;
template class FakePort<MidiOutPort, false>;

FakeInPort::FakeInPort(FakeMidiBackend *system)
    : FakePort(system)
{
    m_system->liveInputs.append(this);
}

FakeInPort::~FakeInPort()
{
    m_system->liveInputs.removeAll(this);
}

void FakeInPort::setCallback(MidiInCallback callback, void *userData)
{
    m_callback = callback;
    m_user = userData;
}

void FakeInPort::cancelCallback()
{
    m_callback = nullptr;
    m_user = nullptr;
}

bool FakeInPort::deliver(const QByteArray &bytes)
{
    // Only the callback matters here, not whether a port is open. The callback has returned by the
    // time this does.
    if (!m_callback)
        return false;
    deliverMessage(m_callback, m_user, bytes);
    return true;
}

// Closes the port and opens it again in the way it was opened before: by name if virtual, by index
// without ALSA, by address with it. A client with no open port succeeds at once and is not
// counted, while a restart that fails later is.
bool FakeInPort::restart(QString *error)
{
    if (!isPortOpen())
        return true;
    ++restarts;
    heldSysEx = 0;
    // Copies are taken first because closePort clears these members.
    const QString address = m_address;
    const int index = m_index;
    const QString virtualName = m_virtualName;
    if (!closePort(error))
        return false;
    // A virtual port is made anew under its name.
    if (!virtualName.isEmpty())
        return openVirtualPort(virtualName, error);
    if (!m_system->alsa)
        return openPort(unsigned(index), error);
    // With one-port clients 20 and 24, port 24:0 is at index 1; once client 20 is gone it is found
    // at index 0.
    for (unsigned i = 0; i < portCount(); ++i) {
        if (m_system->seqAddress(true, i) == address)
            return openPort(i, error);
    }
    // The old port has already been closed, so the client is left with none open.
    if (error)
        *error = QStringLiteral("fake: port %1 does not exist any more").arg(address);
    return false;
}

void deliverMessage(MidiInCallback callback, void *user, const QByteArray &bytes)
{
    // The vector lives only for the duration of the call, so a callback that wants the bytes later
    // has to copy them.
    std::vector<unsigned char> message(bytes.begin(), bytes.end());
    callback(0.0, &message, user);
}

FakeOutPort::FakeOutPort(FakeMidiBackend *system)
    : FakePort(system)
{
    m_system->liveOutputs.append(this);
}

FakeOutPort::~FakeOutPort()
{
    m_system->liveOutputs.removeAll(this);
}

bool FakeOutPort::sendMessage(const unsigned char *data, std::size_t size, QString *error)
{
    // An empty message is turned away before the counters below, so it uses up none of the sends
    // the test has allowed.
    if (size == 0) {
        if (error)
            *error = QStringLiteral("empty MIDI message");
        return false;
    }
    // With sendsBeforeFailing at 2, two sends pass and bring it to 0, where it stays, and the
    // third fails. The default of -1 neither matches here nor counts down.
    if (m_system->failSends || m_system->sendsBeforeFailing == 0) {
        if (error)
            *error = m_system->sendError;
        return false;
    }
    if (m_system->sendsBeforeFailing > 0)
        --m_system->sendsBeforeFailing;
    m_system->sent.append(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Kept in step with sent, one entry for each message; a virtual port records -1.
    m_system->sentPort.append(m_index);
    // The send that brings the counter to 0 is still recorded and succeeds; only afterwards does
    // connectionLive turn false. The counter then rests at 0 and this branch is not taken again.
    if (m_system->sendsBeforeGone > 0 && --m_system->sendsBeforeGone == 0)
        m_system->connectionsLive = false;
    return true;
}

bool FakeOutPort::connectionLive() const
{
    return m_system->connectionsLive;
}

namespace {
// A client of either direction, unless the test has made creation fail.
template<typename Port>
std::unique_ptr<Port> createFake(FakeMidiBackend *system, const QString &clientName, int *created, QString *error)
{
    // A refused creation is neither counted nor added to clientNames.
    if (system->failCreate) {
        if (error)
            *error = QStringLiteral("fake: no client");
        return nullptr;
    }
    ++*created;
    system->clientNames.append(clientName);
    auto port = std::make_unique<Port>(system);
    port->clientName = clientName;
    return port;
}

// The newest client in `live` that is open on `index` (or on any port for -1).
template<typename Port>
Port *newestOpen(const QList<Port *> &live, int index)
{
    // Ports are appended as they are constructed, so walking backwards meets the newest first.
    // Clients without an open port are passed over.
    for (auto it = live.crbegin(); it != live.crend(); ++it)
        if ((*it)->isPortOpen() && (index < 0 || (*it)->openIndex() == index))
            return *it;
    return nullptr;
}
} // namespace

std::unique_ptr<MidiInPort> FakeMidiBackend::createIn(const QString &clientName, QString *error)
{
    return createFake<FakeInPort>(this, clientName, &inClientsCreated, error);
}

std::unique_ptr<MidiOutPort> FakeMidiBackend::createOut(const QString &clientName, QString *error)
{
    return createFake<FakeOutPort>(this, clientName, &outClientsCreated, error);
}

FakeInPort *FakeMidiBackend::openInput(int index) const
{
    return newestOpen(liveInputs, index);
}

FakeOutPort *FakeMidiBackend::openOutput(int index) const
{
    return newestOpen(liveOutputs, index);
}

// Runs the messages of all output clients together in sending order, without boundaries, so a
// SysEx sent in several pieces can be compared as one.
QByteArray FakeMidiBackend::sentStream() const
{
    QByteArray all;
    for (const QByteArray &m : sent)
        all += m;
    return all;
}

namespace {
// A raw list replaces the plain one entirely and is returned unchanged. For plain names "A", ""
// and "B", index 2 gives "B 2" and index 1 gives an empty string, although the port still counts.
QString listed(const QStringList &plain, const QStringList &raw, unsigned index)
{
    if (!raw.isEmpty())
        return index < unsigned(raw.size()) ? raw.at(int(index)) : QString();
    if (index >= unsigned(plain.size()) || plain.at(int(index)).isEmpty())
        return QString();
    return plain.at(int(index)) + QLatin1Char(' ') + QString::number(index);
}
} // namespace

namespace {
// A name of one direction's listing, named from both as the JACK lister names them.
QString jackName(const QList<MidiPortNames::ListedPort> &ports,
                 const QList<MidiPortNames::ListedPort> &other, bool sources, unsigned index,
                 bool earlier)
{
    // One call yields the current names and, through before, the earlier ones. Both are worked out
    // afresh each time, so a test may change the port lists between calls.
    QStringList before;
    const QStringList names =
        MidiPortNames::agreedNames(MidiSystemApi::Jack, sources, ports, &before, &other);
    const QStringList &wanted = earlier ? before : names;
    return index < unsigned(wanted.size()) ? wanted.at(int(index)) : QString();
}
} // namespace

QString FakeMidiBackend::earlierName(bool sources, unsigned index) const
{
    if (!jack)
        return QString();
    // The asked direction's list goes first and the opposite one second, so the two swap places
    // for destinations.
    return sources ? jackName(jackSources, jackDestinations, true, index, true)
                   : jackName(jackDestinations, jackSources, false, index, true);
}

QString FakeMidiBackend::inputName(unsigned index) const
{
    if (jack)
        return jackName(jackSources, jackDestinations, true, index, false);
    if (alsa) {
        const QStringList names = MidiPortNames::agreedNames(MidiSystemApi::Alsa, true, seqListing(seqNames(true)));
        return index < unsigned(names.size()) ? names.at(int(index)) : QString();
    }
    return listed(inputs, rawInputs, index);
}

QString FakeMidiBackend::outputName(unsigned index) const
{
    if (jack)
        return jackName(jackDestinations, jackSources, false, index, false);
    if (alsa) {
        const QStringList names = MidiPortNames::agreedNames(MidiSystemApi::Alsa, false, seqListing(seqNames(false)));
        return index < unsigned(names.size()) ? names.at(int(index)) : QString();
    }
    return listed(outputs, rawOutputs, index);
}

unsigned FakeMidiBackend::inputCount() const
{
    // The modes are tested in the same order as in inputName, so a count and the indexes below it
    // refer to the same kind of listing.
    if (jack)
        return unsigned(jackSources.size());
    if (alsa)
        return unsigned(seqNames(true).size());
    return unsigned(rawInputs.isEmpty() ? inputs.size() : rawInputs.size());
}

unsigned FakeMidiBackend::outputCount() const
{
    if (jack)
        return unsigned(jackDestinations.size());
    if (alsa)
        return unsigned(seqNames(false).size());
    return unsigned(rawOutputs.isEmpty() ? outputs.size() : rawOutputs.size());
}

namespace {
// The clients in the order of their numbers, as the sequencer walks them.
QList<FakeMidiBackend::SeqClient> byNumber(QList<FakeMidiBackend::SeqClient> clients)
{
    // The list was passed by value, so sorting leaves seqClients in the order in which clients
    // were added.
    std::sort(clients.begin(), clients.end(),
              [](const FakeMidiBackend::SeqClient &a, const FakeMidiBackend::SeqClient &b) { return a.id < b.id; });
    return clients;
}

// Calls each for the ports of one direction, with the port's position in its client as its number.
// Ports that are filtered out still use up a number: if port 0 is only writable, a readable port 1
// is listed as the client's port 1. seqNames and seqAddress both walk through here, so an index
// means the same port in both.
template<typename Each>
void eachListed(const QList<FakeMidiBackend::SeqClient> &clients, bool sources, Each &&each)
{
    for (const FakeMidiBackend::SeqClient &client : byNumber(clients)) {
        for (int port = 0; port < client.ports.size(); ++port) {
            const FakeMidiBackend::SeqPort &p = client.ports.at(port);
            if (sources ? p.readable : p.writable)
                each(client, port);
        }
    }
}
} // namespace

QStringList FakeMidiBackend::seqNames(bool sources) const
{
    QStringList names;
    eachListed(seqClients, sources, [&](const SeqClient &client, int port) {
        // Client 20 named "Keys" with a first port "MIDI 1" becomes "Keys:MIDI 1 20:0". Giving all
        // four strings to one arg call keeps a percent sign in a name from being taken for a
        // placeholder.
        names.append(QStringLiteral("%1:%2 %3:%4")
                         .arg(client.name, client.ports.at(port).name, QString::number(client.id),
                              QString::number(port)));
    });
    return names;
}

QList<MidiPortNames::ListedPort> FakeMidiBackend::seqListing(const QStringList &names)
{
    // The program's own clients bear its name, as the system backend names them.
    QList<MidiPortNames::ListedPort> listing;
    // Ownership is judged by the client part of the name alone, so a client that a test gives the
    // program's name counts as its own too.
    for (const QString &name : names)
        listing.append({name, {}, MidiPortNames::clientOf(name) == MidiPortNames::programClientName()});
    return listing;
}

QString FakeMidiBackend::seqAddress(bool sources, unsigned index) const
{
    QStringList addresses;
    eachListed(seqClients, sources, [&](const SeqClient &client, int port) {
        addresses.append(QStringLiteral("%1:%2").arg(client.id).arg(port));
    });
    return index < unsigned(addresses.size()) ? addresses.at(int(index)) : QString();
}

FakeMidiBackend::SeqClient FakeMidiBackend::seqDevice(int id, const QString &name, const QStringList &ports)
{
    SeqClient client{id, name, {}};
    for (const QString &port : ports)
        client.ports.append({port, true, true});
    return client;
}

QString FakeMidiBackend::openAddress(bool input, const QString &clientName) const
{
    // The oldest open client with that name answers. One holding a virtual port, or one opened
    // outside ALSA mode, has no address and gives an empty string as well.
    if (input) {
        for (const FakeInPort *port : liveInputs)
            if (port->isPortOpen() && port->clientName == clientName)
                return port->openAddress();
    } else {
        for (const FakeOutPort *port : liveOutputs)
            if (port->isPortOpen() && port->clientName == clientName)
                return port->openAddress();
    }
    return QString();
}

int FakeMidiBackend::addOwnClient(const QString &portName, bool readable)
{
    int id = 128;
    // Takes the first gap: with 128 and 130 in use the new client gets 129, and a number freed by
    // a close is used again.
    while (std::any_of(seqClients.cbegin(), seqClients.cend(), [id](const SeqClient &c) { return c.id == id; }))
        ++id;
    // The port goes in one direction only: readable puts it among the sources, otherwise it joins
    // the destinations.
    seqClients.append({id, MidiPortNames::programClientName(), {{portName, readable, !readable}}});
    return id;
}

void FakeMidiBackend::removeClient(int id)
{
    // A number that no client bears leaves the list unchanged.
    seqClients.erase(std::remove_if(seqClients.begin(), seqClients.end(), [id](const SeqClient &c) { return c.id == id; }),
                     seqClients.end());
}

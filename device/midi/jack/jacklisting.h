#pragma once

#include "device/midi/midiport.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The port list's view of the JACK server, through the program's first client (see jackmidi.h).
namespace JackBackend {

struct Session;

// The listed ports of one direction, in the server's order: `sources` lists the ports an input
// reads from. Empty while the session is not usable. False (and `names` left as it was) where the
// library may not list now: an unregistration of one of the program's ports went on for longer
// than the listing may wait for it, or a notice of the server's end came too lately (see
// JackQuirks::listingMeetsUnregistration()).
bool listPorts(Session &session, bool sources, QStringList *names);

// One listing of the server's ports of one direction, whose names a lister hands out until it lists
// again: indexes agree with the listing an open asks for just after.
class PortListing
{
public:
    // Lists through `session` (none while it is null or not usable); the count.
    unsigned take(std::shared_ptr<Session> session, bool sources);
    bool taken() const { return m_taken; }
    // The port list's name of the port at `index` (MidiPortNames::agreedNames, with JACK's aliases
    // of the ports); empty beyond the listing and for the program's own ports.
    QString name(unsigned index) const;
    // The name the port bore in earlier releases where it bears another now (see
    // MidiPortNames::agreedNames); empty otherwise.
    QString earlierName(unsigned index) const;
    // The other direction's listing: a name is one device's in both directions. Its ports as it
    // last took them count for the names this listing gives.
    void pairWith(const PortListing *other) { m_other = other; }
    // The ports as last taken, with their aliases.
    const QList<MidiPortNames::ListedPort> &ports() const { return m_ports; }

private:
    // Names the ports taken, once per take.
    void makeNames() const;

    std::shared_ptr<Session> m_session;
    bool m_sources = true;
    QList<MidiPortNames::ListedPort> m_ports;
    const PortListing *m_other = nullptr;
    // The port list's names of the listing, made when first asked for.
    mutable QStringList m_names;
    mutable QStringList m_earlier;
    mutable bool m_named = false;
    bool m_taken = false;
    // The aliases of the ports whose aliases name their device, by the port's name: a port keeps
    // them while it lives, and each read walks the server's ports. A port none was found for is
    // asked again now and then (a driver may set them just after it registers the port).
    struct Aliases
    {
        QStringList aliases;
        int takesSinceRead = 0;
    };
    QHash<QString, Aliases> m_aliases;
};

// The port list's two listers: they reach the server at their creation (waiting a little for the
// answer), try again at most once a second while it does not answer, and call `reached` each time
// they find the server reached anew (the program's virtual ports are registered again then).
MidiBackend::PortListers createListers(std::function<void()> reached);

} // namespace JackBackend

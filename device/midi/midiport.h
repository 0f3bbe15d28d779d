#pragma once

#include "device/midi/midiapi.h"
#include "device/midi/portnames.h"

#include <QString>

#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

// The MIDI library's input callback signature: called on the library's own thread.
using MidiInCallback = void (*)(double deltaTime, std::vector<unsigned char> *message, void *userData);

// Names the system's MIDI ports of one direction.
class MidiPortLister
{
public:
    virtual ~MidiPortLister() = default;
    virtual unsigned portCount() = 0;
    // The port's name in the form "<device name> <index>" (see MidiPortNames::agreedName),
    // or an empty text for the program's own ports and unknown indexes. A lister may name the
    // ports of the listing its last portCount() took.
    virtual QString portName(unsigned index) = 0;
    // The name the port bore in earlier releases of the program where it bears another now
    // (MidiPortNames::agreedNames), else an empty text; of the same listing as portName.
    virtual QString earlierName(unsigned index)
    {
        Q_UNUSED(index)
        return QString();
    }
    // The lister of the other direction on the same MIDI system: where the system prints a device
    // in each direction apart, a second port of a name is numbered from both listings, so that the
    // name is one device's in both (MidiPortNames::agreedNames). Its ports as it last listed them
    // count for the names this lister gives.
    virtual void pairWith(MidiPortLister *other) { Q_UNUSED(other) }
    // The ports of the listing last taken, as the system printed them; empty where the lister does
    // not name them through MidiPortNames.
    virtual QList<MidiPortNames::ListedPort> listedPorts() const { return {}; }
};

// One MIDI client that lists the system's sources and opens one of them.
// No method throws: library errors come back as false plus the library's text.
class MidiInPort : public MidiPortLister
{
public:
    virtual bool openPort(unsigned index, QString *error) = 0;
    virtual bool openVirtualPort(const QString &name, QString *error) = 0;
    virtual bool closePort(QString *error) = 0;
    virtual bool isPortOpen() const = 0;
    // Callbacks receive every message type, SysEx included, on the library's thread.
    virtual void setCallback(MidiInCallback callback, void *userData) = 0;
    // Once this returns, the callback is not running and will not be called again, so its
    // user data may be destroyed. Never call it from inside the callback.
    virtual void cancelCallback() = 0;

    // SysEx: the library keeps a SysEx message's bytes until its end arrives and delivers
    // nothing else from the port meanwhile. A port whose owner needs no SysEx is told so before
    // it opens: it then keeps none of them, however long a message runs.
    virtual void setSysExAccepted(bool accepted) { Q_UNUSED(accepted) }
    // The bytes of the SysEx message the library is in the middle of on this port (0 when it is
    // in none): it keeps them until the message ends.
    virtual std::size_t sysExBytesHeld() const { return 0; }
    // Opens a listed port again with a fresh client, so that what the library held of a message
    // is gone; a port that cannot be found again is left closed, with the reason in `error`.
    // Only a client made for the open (createDeferredIn) is fresh after its close.
    virtual bool restart(QString *error)
    {
        Q_UNUSED(error)
        return true;
    }
};

// One MIDI client that lists the system's destinations and sends to one of them.
class MidiOutPort : public MidiPortLister
{
public:
    virtual bool openPort(unsigned index, QString *error) = 0;
    virtual bool openVirtualPort(const QString &name, QString *error) = 0;
    virtual bool closePort(QString *error) = 0;
    virtual bool isPortOpen() const = 0;
    // Sends one message of one byte or more. Long messages leave in pieces the backend can
    // carry, and bursts are paced so the backend loses nothing; an empty message is refused.
    virtual bool sendMessage(const unsigned char *data, std::size_t size, QString *error) = 0;
    // The same for a message its sender spaced out from the one before on purpose (a long
    // transfer to a device that must not be flooded): a backend that places each message in time
    // keeps that spacing, where it would otherwise hand over together what arrived within one of
    // its cycles. Plain messages leave as early as they can.
    virtual bool sendPacedMessage(const unsigned char *data, std::size_t size, QString *error)
    {
        return sendMessage(data, size, error);
    }
    // False for a short while after openPort where the backend makes the connection only at its
    // next cycle: a message sent before then goes into a port nobody is connected to yet and is
    // lost. Owners keep their messages until it turns true.
    virtual bool connectionLive() const { return true; }
};

// Creates MIDI clients. The system backend uses RtMidi with the API chosen by MidiApiChooser;
// tests hand their own backend to the classes that take one.
class MidiBackend
{
public:
    virtual ~MidiBackend() = default;
    // A client that could not be created comes back null with the library's text in `error`.
    virtual std::unique_ptr<MidiInPort> createIn(const QString &clientName, QString *error) = 0;
    virtual std::unique_ptr<MidiOutPort> createOut(const QString &clientName, QString *error) = 0;

    // A client that joins the MIDI system only while one of its ports is open, for owners that
    // keep a client per endpoint whether or not the endpoint is in use. Where every client costs
    // the system something (each JACK client is woken every period), it is created when a port
    // opens and given up when it closes or fails to open; a library error in creating it comes
    // back from the open. Listing through it also makes it join. Backends without such a cost
    // give a plain client.
    virtual std::unique_ptr<MidiInPort> createDeferredIn(const QString &clientName, QString *error)
    {
        return createIn(clientName, error);
    }
    virtual std::unique_ptr<MidiOutPort> createDeferredOut(const QString &clientName, QString *error)
    {
        return createOut(clientName, error);
    }

    // The port list's two listers, which open no port: `in` names the sources a MidiInPort
    // opens, `out` the destinations a MidiOutPort opens. The default lists through plain
    // clients; the system backend on JACK lists through clients the server never wakes (see
    // jacklisting.h). A lister that cannot be created is null, with the library's text in `error`.
    struct PortListers
    {
        std::unique_ptr<MidiPortLister> in;
        std::unique_ptr<MidiPortLister> out;
    };
    virtual PortListers createListers(const QString &inClientName, const QString &outClientName,
                                      QString *error)
    {
        PortListers listers;
        listers.in = createIn(inClientName, error);
        listers.out = createOut(outClientName, error);
        return listers;
    }

    static MidiBackend &system();
    // For tests: every later call of system() gives `backend` (null: the system's MIDI again),
    // so that a whole window runs on a MIDI system the test plays.
    static void setSystemForTests(MidiBackend *backend);
};


// The longest the calling thread waits for the MIDI system over one action that opens several
// ports (a virtual pair, the ports one port scan opens, every virtual port registered again once a
// JACK server returns): every open inside the budget's scope ends its wait by one deadline. A
// backend whose opens do not wait has no use for it. Budgets nest; the earliest deadline holds.
class MidiWaitBudget
{
public:
    explicit MidiWaitBudget(int ms);
    ~MidiWaitBudget();
    MidiWaitBudget(const MidiWaitBudget &) = delete;
    MidiWaitBudget &operator=(const MidiWaitBudget &) = delete;

    // The end of an open's wait that would otherwise be `own`: the earlier of it and the calling
    // thread's innermost budget.
    static std::chrono::steady_clock::time_point deadline(std::chrono::steady_clock::time_point own);

private:
    std::chrono::steady_clock::time_point m_deadline;
    MidiWaitBudget *m_outer;
};

namespace MidiPacing {
// Most bytes handed to the backend in one piece: the JACK backend drops a single message of
// over 16379 bytes without a word.
inline constexpr std::size_t maxPieceBytes = 2048;
// Sustained rate and burst, in bytes of the backend's ring buffer (message size + 4). Low enough
// that a JACK period of up to ~23 ms never receives more than its 16 KB ring holds.
inline constexpr double bytesPerMs = 700.0;
inline constexpr double burstBytes = 4096.0;
// How long a JACK connection made by an open is given before messages go through it: the server
// takes a new connection into its graph at the start of a cycle, so the cycle under way when the
// open returns still runs without it. Several periods, with room for a late cycle on a busy
// machine.
inline constexpr int jackConnectionSettleMs = 50;
} // namespace MidiPacing

#pragma once

#include "device/midi/midiport.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QStringList>

class FakeMidiBackend;

// What the fake input and output clients share: listing the fake system's ports of their
// direction, opening and closing one.
template<typename Interface, bool Input>
class FakePort : public Interface
{
public:
    explicit FakePort(FakeMidiBackend *system)
        : m_system(system)
    {
    }
    unsigned portCount() override;
    QString portName(unsigned index) override;
    QString earlierName(unsigned index) override;
    bool openPort(unsigned index, QString *error) override;
    bool openVirtualPort(const QString &name, QString *error) override;
    bool closePort(QString *error) override;
    bool isPortOpen() const override { return m_open; }
    int openIndex() const { return m_index; }
    // The name of the virtual port this client opened; empty for none.
    QString virtualName() const { return m_virtualName; }
    // ALSA: the address of the listed port this client opened ("clientId:portId"); empty for none.
    QString openAddress() const { return m_address; }

    // The name the client was created with.
    QString clientName;

protected:
    FakeMidiBackend *m_system;
    bool m_open = false;
    int m_index = -1;
    QString m_virtualName;
    QString m_address;
    // ALSA: the number of the client this client's open made; -1 for none.
    int m_ownClient = -1;
};

// An input client of the fake backend; tests deliver messages to its callback.
class FakeInPort final : public FakePort<MidiInPort, true>
{
public:
    explicit FakeInPort(FakeMidiBackend *system);
    ~FakeInPort() override;
    void setCallback(MidiInCallback callback, void *userData) override;
    void cancelCallback() override;

    // Hands a message to the callback as the library would; false when none is installed.
    bool deliver(const QByteArray &bytes);
    bool hasCallback() const { return m_callback != nullptr; }

    // The bytes of a SysEx message the library is taken to hold (set by the test); opening the
    // port again (restart) lets go of them. The port is found again by its ALSA address, or at
    // its index.
    std::size_t heldSysEx = 0;
    int restarts = 0;
    std::size_t sysExBytesHeld() const override { return heldSysEx; }
    bool restart(QString *error) override;

private:
    MidiInCallback m_callback = nullptr;
    void *m_user = nullptr;
};

// Hands `bytes` to an input callback as the MIDI library does: one message in a vector.
void deliverMessage(MidiInCallback callback, void *user, const QByteArray &bytes);

// An output client of the fake backend; every send is recorded.
class FakeOutPort final : public FakePort<MidiOutPort, false>
{
public:
    explicit FakeOutPort(FakeMidiBackend *system);
    ~FakeOutPort() override;
    bool sendMessage(const unsigned char *data, std::size_t size, QString *error) override;
    bool connectionLive() const override;
};

// A MIDI system in memory: its port lists are set by the test, its listers name ports as the
// project's layer does ("<name> <index>"; an empty name stands for one of the program's own
// ports), and its output clients record what they send.
//
// With `alsa` set it behaves as ALSA's sequencer does through RtMidi: the ports of `seqClients`
// are listed in the order of their clients' numbers as "client:port clientId:portId" and named by
// MidiPortNames::agreedNames (the program's own clients, which bear its name, left out); every
// open of a listed or virtual port makes a client of the program's at the lowest free number from
// 128 on, whose port joins the other direction's list there (an input's port is one others write
// to, an output's one others read from), and its close takes that client away.
class FakeMidiBackend final : public MidiBackend
{
public:
    struct SeqPort
    {
        QString name;
        bool readable = true; // listed among sources (the program's inputs read it)
        bool writable = true; // listed among destinations
    };
    struct SeqClient
    {
        int id = 0;
        QString name;
        QList<SeqPort> ports; // port id = position
    };

    std::unique_ptr<MidiInPort> createIn(const QString &clientName, QString *error) override;
    std::unique_ptr<MidiOutPort> createOut(const QString &clientName, QString *error) override;

    QStringList inputs;
    QStringList outputs;
    // Names given exactly as the library would (index included); used instead when not empty.
    QStringList rawInputs;
    QStringList rawOutputs;

    bool failSends = false;
    // When 0 or more: that many sends succeed, and every one after fails as failSends makes it.
    int sendsBeforeFailing = -1;
    QString sendError = QStringLiteral("fake send failure");
    // Whether the output clients' connections are live (MidiOutPort::connectionLive).
    bool connectionsLive = true;
    // When above 0: after that many more sends the connections are no longer live (a device
    // unplugged, its port gone from JACK's graph).
    int sendsBeforeGone = -1;
    bool failCreate = false;
    QString openError;                 // when set, every open of a listed port fails with it
    bool failClose = false;
    bool failVirtualIn = false;        // the system refuses virtual inputs, or outputs
    bool failVirtualOut = false;

    QList<QByteArray> sent;            // every message sent by any output client, in order
    QList<int> sentPort;               // the port index each went to
    int countQueries = 0;              // port counts asked for, either direction
    int inClientsCreated = 0;
    int outClientsCreated = 0;
    QStringList clientNames;           // every client's name, in order of creation
    QList<FakeInPort *> liveInputs;    // input clients alive now, oldest first
    QList<FakeOutPort *> liveOutputs;

    // The newest input client open on `index` (or on any port for -1), or null.
    FakeInPort *openInput(int index = -1) const;
    FakeOutPort *openOutput(int index = -1) const;
    QByteArray sentStream() const;
    void clearSent() { sent.clear(); sentPort.clear(); }

    QString inputName(unsigned index) const;
    QString outputName(unsigned index) const;
    unsigned inputCount() const;
    unsigned outputCount() const;

    bool alsa = false;
    QList<SeqClient> seqClients;

    // With `jack` set it lists these ports as the JACK lister does: "client:port" with their
    // aliases, named by MidiPortNames::agreedNames from both directions' listings, the names of
    // earlier releases kept.
    bool jack = false;
    QList<MidiPortNames::ListedPort> jackSources;
    QList<MidiPortNames::ListedPort> jackDestinations;
    QString earlierName(bool sources, unsigned index) const;
    // A device's client whose ports are read and written.
    static SeqClient seqDevice(int id, const QString &name, const QStringList &ports);
    // The ALSA address of the port the client named `clientName` (a manager's name) has open in
    // that direction; empty when none has.
    QString openAddress(bool input, const QString &clientName) const;
    // Makes a client of the program's own with one port; its number.
    int addOwnClient(const QString &portName, bool readable);
    void removeClient(int id);
    // The ALSA address ("clientId:portId") of the port at `index` of a listing; empty beyond it.
    QString seqAddress(bool sources, unsigned index) const;
    // The library's names of a listing, as RtMidi gives them.
    QStringList seqNames(bool sources) const;
    // Those names as the system backend hands them to MidiPortNames::agreedNames.
    static QList<MidiPortNames::ListedPort> seqListing(const QStringList &names);
};

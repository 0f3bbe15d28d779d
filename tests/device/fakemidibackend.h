#pragma once

#include "device/midiport.h"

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
    bool openPort(unsigned index, QString *error) override;
    bool openVirtualPort(const QString &name, QString *error) override;
    bool closePort(QString *error) override;
    bool isPortOpen() const override { return m_open; }
    int openIndex() const { return m_index; }
    // The name of the virtual port this client opened; empty for none.
    QString virtualName() const { return m_virtualName; }

protected:
    FakeMidiBackend *m_system;
    bool m_open = false;
    int m_index = -1;
    QString m_virtualName;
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
};

// A MIDI system in memory: its port lists are set by the test, its listers name ports as the
// project's layer does ("<name> <index>"; an empty name stands for one of the program's own
// ports), and its output clients record what they send.
class FakeMidiBackend final : public MidiBackend
{
public:
    std::unique_ptr<MidiInPort> createIn(const QString &clientName, QString *error) override;
    std::unique_ptr<MidiOutPort> createOut(const QString &clientName, QString *error) override;

    QStringList inputs;
    QStringList outputs;
    // Names given exactly as the library would (index included); used instead when not empty.
    QStringList rawInputs;
    QStringList rawOutputs;

    bool failSends = false;
    QString sendError = QStringLiteral("fake send failure");
    bool failCreate = false;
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
    unsigned inputCount() const { return unsigned(rawInputs.isEmpty() ? inputs.size() : rawInputs.size()); }
    unsigned outputCount() const { return unsigned(rawOutputs.isEmpty() ? outputs.size() : rawOutputs.size()); }
};

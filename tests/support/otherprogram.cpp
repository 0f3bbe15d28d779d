#include "tests/support/otherprogram.h"

#include "tests/support/midicapture.h"

#include <RtMidi.h>

#include <QDebug>
#include <QMutex>

#include <chrono>
#include <thread>

struct OtherProgram::Clients
{
    Clients()
        : in(RtMidi::UNIX_JACK, "other-program-in")
        , out(RtMidi::UNIX_JACK, "other-program-out")
    {
    }

    static void onInput(double, std::vector<unsigned char> *message, void *user)
    {
        auto *self = static_cast<Clients *>(user);
        QMutexLocker lock(&self->mutex);
        const QByteArray bytes(reinterpret_cast<const char *>(message->data()), qsizetype(message->size()));
        self->bytes.append(bytes);
        self->messages.append(bytes);
    }

    template<typename Client>
    static QStringList names(Client &client)
    {
        QStringList list;
        try {
            const unsigned count = client.getPortCount();
            for (unsigned i = 0; i < count; ++i)
                list << QString::fromStdString(client.getPortName(i));
        } catch (const RtMidiError &e) {
            qWarning() << "other program: listing ports failed:" << e.what();
        }
        return list;
    }

    RtMidiIn in;
    RtMidiOut out;
    mutable QMutex mutex;
    QByteArray bytes;
    QList<QByteArray> messages;
};

OtherProgram::OtherProgram()
{
    try {
        m_clients = std::make_unique<Clients>();
        m_clients->in.ignoreTypes(false, false, false);
        m_clients->in.setCallback(&Clients::onInput, m_clients.get());
    } catch (const RtMidiError &e) {
        qWarning() << "other program: no MIDI clients:" << e.what();
        m_clients.reset();
    }
}

OtherProgram::~OtherProgram()
{
    if (!m_clients)
        return;
    try {
        m_clients->in.cancelCallback();
        m_clients->in.closePort();
        m_clients->out.closePort();
    } catch (const RtMidiError &e) {
        qWarning() << "other program: closing failed:" << e.what();
    }
    // A JACK client destroyed right after its port closed can crash in JACK's thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

QStringList OtherProgram::sources()
{
    return m_clients ? Clients::names(m_clients->in) : QStringList();
}

QStringList OtherProgram::sinks()
{
    return m_clients ? Clients::names(m_clients->out) : QStringList();
}

void OtherProgram::listenTo(int source)
{
    try {
        if (m_clients)
            m_clients->in.openPort(unsigned(source), "reader");
        MidiTestPorts::settleNewConnection();
    } catch (const RtMidiError &e) {
        qWarning() << "other program: cannot listen to" << source << e.what();
    }
}

void OtherProgram::stopListening()
{
    try {
        if (m_clients)
            m_clients->in.closePort();
    } catch (const RtMidiError &e) {
        qWarning() << "other program: cannot stop listening:" << e.what();
    }
}

void OtherProgram::writeTo(int sink)
{
    try {
        if (m_clients)
            m_clients->out.openPort(unsigned(sink), "writer");
        MidiTestPorts::settleNewConnection();
    } catch (const RtMidiError &e) {
        qWarning() << "other program: cannot write to" << sink << e.what();
    }
}

void OtherProgram::send(const QByteArray &bytes)
{
    try {
        if (m_clients)
            m_clients->out.sendMessage(reinterpret_cast<const unsigned char *>(bytes.constData()),
                                       std::size_t(bytes.size()));
    } catch (const RtMidiError &e) {
        qWarning() << "other program: sending failed:" << e.what();
    }
}

QByteArray OtherProgram::received() const
{
    if (!m_clients)
        return {};
    QMutexLocker lock(&m_clients->mutex);
    return m_clients->bytes;
}

QList<QByteArray> OtherProgram::messages() const
{
    if (!m_clients)
        return {};
    QMutexLocker lock(&m_clients->mutex);
    return m_clients->messages;
}

void OtherProgram::clearReceived()
{
    if (!m_clients)
        return;
    QMutexLocker lock(&m_clients->mutex);
    m_clients->bytes.clear();
    m_clients->messages.clear();
}

int OtherProgram::onlyMatch(const QStringList &names, const QRegularExpression &pattern)
{
    const QStringList found = names.filter(pattern);
    return found.size() == 1 ? int(names.indexOf(found.first())) : -1;
}

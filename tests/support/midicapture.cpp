/*
 * Collects incoming MIDI messages for tests and opens the ports they travel through. The port
 * library calls MidiCapture::callback, which appends a copy under a mutex that the readers take
 * too. The helpers in MidiTestPorts poll the port list until a name shows up, open the port and
 * pause briefly before reporting success. TestPort combines a reader, a writer and a capture, and
 * either offers virtual ports or connects its writer to an existing one.
 */
#include "tests/support/midicapture.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QTest>

void MidiCapture::callback(double, std::vector<unsigned char> *message, void *user)
{
    auto *self = static_cast<MidiCapture *>(user);
    QMutexLocker lock(&self->m_mutex);
    // The bytes are copied, because the vector belongs to the caller and may change after this
    // returns.
    self->m_messages << QByteArray(reinterpret_cast<const char *>(message->data()), qsizetype(message->size()));
}

QList<QByteArray> MidiCapture::messages() const
{
    // A list of its own, not one that shares the callback's: Qt's shared list decides whether it
    // may grow in place by a relaxed look at its count, which orders nothing against the reader
    // that let go of its copy on another thread (ThreadSanitizer reports it).
    QMutexLocker lock(&m_mutex);
    return QList<QByteArray>(m_messages.cbegin(), m_messages.cend());
}

QByteArray MidiCapture::stream() const
{
    QMutexLocker lock(&m_mutex);
    QByteArray all;
    for (const QByteArray &m : m_messages)
        all += m;
    return all;
}

int MidiCapture::count() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_messages.size());
}

void MidiCapture::clear()
{
    QMutexLocker lock(&m_mutex);
    m_messages.clear();
}

namespace {
template<typename Port>
int findPort(Port &port, const QString &name)
{
    const unsigned count = port.portCount();
    for (unsigned i = 0; i < count; ++i) {
        // The index is part of the name, so "Synth" matches a port listed at index 2 only if it is
        // called "Synth 2".
        if (port.portName(i) == QStringLiteral("%1 %2").arg(name, QString::number(i)))
            return int(i);
    }
    return -1;
}

// The index of the port `name` once it is listed, -1 when it is not before `deadline`.
template<typename Port>
int waitForPort(Port &port, const QString &name, const QDeadlineTimer &deadline)
{
    for (;;) {
        const int index = findPort(port, name);
        // The list is read before the deadline is checked, so even a timeout of 0 gets one look.
        if (index >= 0 || deadline.hasExpired())
            return index;
        // qWait() keeps the event loop running between two looks.
        QTest::qWait(20);
    }
}

// Opens `port` on `name` once it is listed; false with the reason in `error`.
template<typename Port>
bool openListed(Port &port, const QString &name, const QDeadlineTimer &deadline, QString *error)
{
    QString reason;
    const int index = waitForPort(port, name, deadline);
    if (index < 0)
        reason = QStringLiteral("no port \"%1\" was listed in time").arg(name);
    else if (port.openPort(unsigned(index), &reason))
        return true;
    if (error)
        *error = reason;
    return false;
}
} // namespace

namespace MidiTestPorts {
int findInput(MidiInPort &port, const QString &name) { return findPort(port, name); }
int findOutput(MidiOutPort &port, const QString &name) { return findPort(port, name); }

void settleNewConnection()
{
    QTest::qWait(20);
}

bool openInput(MidiInPort &in, const QString &name, MidiCapture *capture, QString *error, int timeoutMs)
{
    // The callback is set before the port opens, so that the first message to arrive already finds
    // it.
    if (capture)
        in.setCallback(&MidiCapture::callback, capture);
    if (!openListed(in, name, QDeadlineTimer(timeoutMs), error))
        return false;
    settleNewConnection();
    return true;
}

bool openOutput(MidiOutPort &out, const QString &name, QString *error, int timeoutMs)
{
    if (!openListed(out, name, QDeadlineTimer(timeoutMs), error))
        return false;
    settleNewConnection();
    return true;
}

bool openPair(MidiInPort &in, const QString &inName, MidiOutPort &out, const QString &outName,
              MidiCapture *capture, int timeoutMs)
{
    // Both ports share one deadline: if the input takes 3000 of 5000 ms to appear, 2000 are left
    // for the output. When the output fails, the input stays open.
    const QDeadlineTimer deadline(timeoutMs);
    in.setCallback(&MidiCapture::callback, capture);
    if (!openListed(in, inName, deadline, nullptr) || !openListed(out, outName, deadline, nullptr))
        return false;
    settleNewConnection();
    return true;
}
} // namespace MidiTestPorts

bool TestPort::open(const QString &name, bool readable, bool writable, QString *error)
{
    QString reason;
    // From here on `error` can be passed on without a null check.
    if (!error)
        error = &reason;
    if (readable) {
        reader = MidiBackend::system().createIn(QStringLiteral("Test ") + name, error);
        if (!reader)
            return false;
        reader->setCallback(&MidiCapture::callback, &capture);
        if (!reader->openVirtualPort(name, error))
            return false;
    }
    if (writable) {
        writer = MidiBackend::system().createOut(QStringLiteral("Test ") + name, error);
        if (!writer || !writer->openVirtualPort(name, error))
            return false;
    }
    return true;
}

bool TestPort::writeTo(const QString &name, QString *error, int timeoutMs)
{
    // Replaces a writer that was opened before, even if the new one then fails to open.
    writer = MidiBackend::system().createOut(QStringLiteral("Test writer ") + name, error);
    return writer && MidiTestPorts::openOutput(*writer, name, error, timeoutMs);
}

bool TestPort::send(const QByteArray &bytes)
{
    QString error;
    // Needs a writer from open() or writeTo(). The reason for a failure is dropped; the caller
    // learns just the result.
    return writer->sendMessage(reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size()),
                               &error);
}

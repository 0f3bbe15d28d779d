#include "tests/support/midicapture.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QTest>

void MidiCapture::callback(double, std::vector<unsigned char> *message, void *user)
{
    auto *self = static_cast<MidiCapture *>(user);
    QMutexLocker lock(&self->m_mutex);
    self->m_messages << QByteArray(reinterpret_cast<const char *>(message->data()), qsizetype(message->size()));
}

QList<QByteArray> MidiCapture::messages() const
{
    QMutexLocker lock(&m_mutex);
    return m_messages;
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
        if (port.portName(i) == QStringLiteral("%1 %2").arg(name).arg(i))
            return int(i);
    }
    return -1;
}
} // namespace

namespace MidiTestPorts {
int findInput(MidiInPort &port, const QString &name) { return findPort(port, name); }
int findOutput(MidiOutPort &port, const QString &name) { return findPort(port, name); }

bool openPair(MidiInPort &in, const QString &inName, MidiOutPort &out, const QString &outName,
              MidiCapture *capture, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    int inIndex = -1;
    int outIndex = -1;
    while (!deadline.hasExpired()) {
        inIndex = findInput(in, inName);
        outIndex = findOutput(out, outName);
        if (inIndex >= 0 && outIndex >= 0)
            break;
        QTest::qWait(20);
    }
    if (inIndex < 0 || outIndex < 0)
        return false;
    in.setCallback(&MidiCapture::callback, capture);
    QString error;
    if (!in.openPort(unsigned(inIndex), &error) || !out.openPort(unsigned(outIndex), &error))
        return false;
    // A new connection carries MIDI from the server's next graph change on: let a few periods
    // pass, so a message sent at once is not sent into a port nobody is connected to yet.
    QTest::qWait(20);
    return true;
}
} // namespace MidiTestPorts

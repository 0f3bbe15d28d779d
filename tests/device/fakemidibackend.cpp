#include "tests/device/fakemidibackend.h"

template<typename Interface, bool Input>
unsigned FakePort<Interface, Input>::portCount()
{
    ++m_system->countQueries;
    return Input ? m_system->inputCount() : m_system->outputCount();
}

template<typename Interface, bool Input>
QString FakePort<Interface, Input>::portName(unsigned index)
{
    return Input ? m_system->inputName(index) : m_system->outputName(index);
}

template<typename Interface, bool Input>
bool FakePort<Interface, Input>::openPort(unsigned index, QString *error)
{
    if (index >= portCount()) {
        if (error)
            *error = QStringLiteral("fake: no %1 port %2").arg(Input ? QStringLiteral("input") : QStringLiteral("output")).arg(index);
        return false;
    }
    m_open = true;
    m_index = int(index);
    return true;
}

template<typename Interface, bool Input>
bool FakePort<Interface, Input>::closePort(QString *error)
{
    if (m_system->failClose) {
        if (error)
            *error = QStringLiteral("fake close failure");
        return false;
    }
    m_open = false;
    m_index = -1;
    return true;
}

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
    if (!m_callback)
        return false;
    std::vector<unsigned char> message(bytes.begin(), bytes.end());
    m_callback(0.0, &message, m_user);
    return true;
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
    if (size == 0) {
        if (error)
            *error = QStringLiteral("empty MIDI message");
        return false;
    }
    if (m_system->failSends) {
        if (error)
            *error = m_system->sendError;
        return false;
    }
    m_system->sent.append(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    m_system->sentPort.append(m_index);
    return true;
}

std::unique_ptr<MidiInPort> FakeMidiBackend::createIn(const QString &, QString *error)
{
    if (failCreate) {
        if (error)
            *error = QStringLiteral("fake: no client");
        return nullptr;
    }
    ++inClientsCreated;
    return std::make_unique<FakeInPort>(this);
}

std::unique_ptr<MidiOutPort> FakeMidiBackend::createOut(const QString &, QString *error)
{
    if (failCreate) {
        if (error)
            *error = QStringLiteral("fake: no client");
        return nullptr;
    }
    ++outClientsCreated;
    return std::make_unique<FakeOutPort>(this);
}

FakeInPort *FakeMidiBackend::openInput(int index) const
{
    for (auto it = liveInputs.crbegin(); it != liveInputs.crend(); ++it)
        if ((*it)->isPortOpen() && (index < 0 || (*it)->openIndex() == index))
            return *it;
    return nullptr;
}

FakeOutPort *FakeMidiBackend::openOutput(int index) const
{
    for (auto it = liveOutputs.crbegin(); it != liveOutputs.crend(); ++it)
        if ((*it)->isPortOpen() && (index < 0 || (*it)->openIndex() == index))
            return *it;
    return nullptr;
}

QByteArray FakeMidiBackend::sentStream() const
{
    QByteArray all;
    for (const QByteArray &m : sent)
        all += m;
    return all;
}

namespace {
QString listed(const QStringList &plain, const QStringList &raw, unsigned index)
{
    if (!raw.isEmpty())
        return index < unsigned(raw.size()) ? raw.at(int(index)) : QString();
    if (index >= unsigned(plain.size()) || plain.at(int(index)).isEmpty())
        return QString();
    return QStringLiteral("%1 %2").arg(plain.at(int(index))).arg(index);
}
} // namespace

QString FakeMidiBackend::inputName(unsigned index) const
{
    return listed(inputs, rawInputs, index);
}

QString FakeMidiBackend::outputName(unsigned index) const
{
    return listed(outputs, rawOutputs, index);
}

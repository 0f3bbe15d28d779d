#include "tests/support/jackpatchbay.h"

#include <QTest>

#include <jack/jack.h>

#include <cerrno>

JackPatchbay::~JackPatchbay()
{
    if (m_client)
        jack_client_close(m_client);
}

bool JackPatchbay::open(QString *error)
{
    jack_status_t status{};
    m_client = jack_client_open("test-patchbay", JackNoStartServer, &status);
    if (!m_client) {
        *error = QStringLiteral("the test's patchbay client was refused (status 0x%1)")
                     .arg(unsigned(status), 0, 16);
        return false;
    }
    jack_set_process_callback(m_client, &JackPatchbay::process, this);
    if (jack_activate(m_client) != 0) {
        *error = QStringLiteral("the test's patchbay client was not activated");
        return false;
    }
    return true;
}

int JackPatchbay::process(unsigned, void *self)
{
    static_cast<JackPatchbay *>(self)->m_periods.fetch_add(1);
    return 0;
}

unsigned long JackPatchbay::periodsIn(int ms) const
{
    const unsigned long before = m_periods.load();
    QTest::qWait(ms);
    return m_periods.load() - before;
}

QStringList JackPatchbay::ports(const QString &pattern, bool outputs) const
{
    QStringList names;
    if (!m_client)
        return names;
    const QByteArray expression = pattern.toUtf8();
    const char **found = jack_get_ports(m_client, expression.constData(), JACK_DEFAULT_MIDI_TYPE,
                                       outputs ? JackPortIsOutput : JackPortIsInput);
    for (const char **name = found; name && *name; ++name)
        names << QString::fromUtf8(*name);
    jack_free(found);
    return names;
}

QStringList JackPatchbay::connections(const QString &port) const
{
    QStringList names;
    jack_port_t *handle = m_client ? jack_port_by_name(m_client, port.toUtf8().constData()) : nullptr;
    if (!handle)
        return names;
    const char **found = jack_port_get_all_connections(m_client, handle);
    for (const char **name = found; name && *name; ++name)
        names << QString::fromUtf8(*name);
    jack_free(found);
    return names;
}

bool JackPatchbay::connect(const QString &source, const QString &destination, QString *error)
{
    const int result = m_client ? jack_connect(m_client, source.toUtf8().constData(),
                                               destination.toUtf8().constData())
                                : -1;
    if (result == 0 || result == EEXIST)
        return true;
    *error = QStringLiteral("JACK did not connect %1 to %2 (%3)").arg(source, destination).arg(result);
    return false;
}

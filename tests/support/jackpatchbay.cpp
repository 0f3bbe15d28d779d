/*
 * Keeps one libjack client for listing ports, connecting them and counting periods. The methods
 * that call the server take the client from client(), which turns null once the shutdown mark is
 * set from libjack's thread; they then return an empty list or an error. The process callback only
 * counts, and periodsIn reads that count from the test's thread, so both shared values are atomic.
 */
#include "tests/support/jackpatchbay.h"

#include <QTest>

#include <jack/jack.h>

#include <cerrno>

namespace {

// The server's shutdown notice, on libjack's thread: only the mark.
void markServerEnded(jack_status_t, const char *, void *ended)
{
    static_cast<std::atomic<bool> *>(ended)->store(true);
}

} // namespace

JackPatchbay::~JackPatchbay()
{
    // A client of a server that ended is libjack's to free: closing it reads freed memory.
    if (jack_client_t *open = client())
        jack_client_close(open);
}

bool JackPatchbay::open(QString *error)
{
    jack_status_t status{};
    // With JackNoStartServer the open fails when no server runs, instead of starting one.
    m_client = jack_client_open("test-patchbay", JackNoStartServer, &status);
    if (!m_client) {
        *error = QStringLiteral("the test's patchbay client was refused (status 0x%1)")
                     .arg(unsigned(status), 0, 16);
        return false;
    }
    // JACK wants its callbacks set before activation. If activation fails, the client stays open
    // until the destructor closes it.
    jack_set_process_callback(m_client, &JackPatchbay::process, this);
    jack_on_info_shutdown(m_client, &markServerEnded, &m_serverEnded);
    if (jack_activate(m_client) != 0) {
        *error = QStringLiteral("the test's patchbay client was not activated");
        return false;
    }
    return true;
}

int JackPatchbay::process(unsigned, void *self)
{
    // Runs on JACK's realtime thread, where nothing may block, hence a bare atomic increment.
    static_cast<JackPatchbay *>(self)->m_periods.fetch_add(1);
    return 0;
}

unsigned long JackPatchbay::periodsIn(int ms) const
{
    const unsigned long before = m_periods.load();
    // The wait turns the event loop, so other work of the test goes on meanwhile.
    QTest::qWait(ms);
    return m_periods.load() - before;
}

QStringList JackPatchbay::ports(const QString &pattern, bool outputs) const
{
    QStringList names;
    jack_client_t *open = client();
    if (!open)
        return names;
    const QByteArray expression = pattern.toUtf8();
    const char **found = jack_get_ports(open, expression.constData(), JACK_DEFAULT_MIDI_TYPE,
                                       outputs ? JackPortIsOutput : JackPortIsInput);
    // JACK returns null when nothing matches, which leaves the list empty.
    for (const char **name = found; name && *name; ++name)
        names << QString::fromUtf8(*name);
    jack_free(found);
    return names;
}

QStringList JackPatchbay::connections(const QString &port) const
{
    QStringList names;
    jack_client_t *open = client();
    jack_port_t *handle = open ? jack_port_by_name(open, port.toUtf8().constData()) : nullptr;
    if (!handle)
        return names;
    const char **found = jack_port_get_all_connections(open, handle);
    for (const char **name = found; name && *name; ++name)
        names << QString::fromUtf8(*name);
    jack_free(found);
    return names;
}

bool JackPatchbay::connect(const QString &source, const QString &destination, QString *error)
{
    jack_client_t *open = client();
    const int result =
        open ? jack_connect(open, source.toUtf8().constData(), destination.toUtf8().constData()) : -1;
    // EEXIST means the two ports were connected already, which counts as success; -1 also stands
    // for a client that is gone.
    if (result == 0 || result == EEXIST)
        return true;
    *error = QStringLiteral("JACK did not connect %1 to %2 (%3)")
                 .arg(source, destination, QString::number(result));
    return false;
}

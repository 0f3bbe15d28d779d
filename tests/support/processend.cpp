#include "tests/support/processend.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

QString databaseFolder()
{
    return QStringLiteral("/dev/shm/jack_db-%1/").arg(::getuid());
}

// Whether every thread of the process has stopped (or the process is gone).
bool allThreadsStopped(qint64 pid)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &id : ids) {
        QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // the thread ended meanwhile
        const QByteArray text = stat.readAll();
        // "<tid> (<name>) <state> ...": the name may hold spaces and parentheses.
        const int close = text.lastIndexOf(')');
        const char state = close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 'X';
        if (state != 'T' && state != 't' && state != 'Z' && state != 'X')
            return false;
    }
    return true;
}

// Whether the process holds a file of the database open or mapped.
bool holdsDatabase(qint64 pid)
{
    const QString folder = databaseFolder();
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString &fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(fds.filePath(fd)).symLinkTarget().startsWith(folder))
            return true;
    }
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(folder.toUtf8());
}

bool gone(qint64 pid)
{
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

bool signalOutsideJackOpen(qint64 pid, int signal, int patienceMs)
{
    if (pid <= 0 || gone(pid))
        return false;
    const QDeadlineTimer deadline(patienceMs);
    for (;;) {
        if (::kill(pid_t(pid), SIGSTOP) != 0)
            return false;
        while (!allThreadsStopped(pid) && !deadline.hasExpired())
            QThread::usleep(100);
        if (!holdsDatabase(pid) || deadline.hasExpired())
            break;
        // Inside libjack's open: let it finish that step (a refused open takes some 20 ms).
        ::kill(pid_t(pid), SIGCONT);
        while (holdsDatabase(pid) && !deadline.hasExpired())
            QThread::usleep(200);
    }
    // A stopped process takes SIGKILL at once; any other signal waits for it to run again, and
    // takes effect before the process runs any code of its own.
    const bool sent = ::kill(pid_t(pid), signal) == 0;
    ::kill(pid_t(pid), SIGCONT);
    return sent;
}

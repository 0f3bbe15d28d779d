#include "foundation/instancelock.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <unistd.h>

namespace {

// Why nothing can be made in `folder`, in the system's words.
QString whyNotWritable(const QString &folder)
{
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0)
        return qt_error_string(errno);
    return QStringLiteral("the lock file cannot be made");
}

} // namespace

InstanceLock *InstanceLock::s_held = nullptr;

InstanceLock::InstanceLock(const QString &folder)
    : m_fileName(folder + QStringLiteral("/editor.lock"))
    , m_lock(m_fileName)
{
    // A copy runs for hours: only a holder that has gone makes its lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

InstanceLock::~InstanceLock()
{
    if (s_held == this)
        s_held = nullptr;
}

void InstanceLock::releaseHeld()
{
    if (s_held) {
        s_held->m_lock.unlock();
        s_held = nullptr;
    }
}

InstanceLock::Outcome InstanceLock::acquire(QString *reason)
{
    m_holder = Holder();
    // QLockFile would take a folder for a lock another copy is still writing, and fail to remove
    // it as a stale one, for ever.
    if (QFileInfo(m_fileName).isDir()) {
        *reason = QStringLiteral("%1 is a folder").arg(m_fileName);
        return Outcome::NotAFile;
    }
    // A round takes over a lock left behind; another copy may take the lock first. A few rounds
    // settle any start.
    for (int round = 0; round < 4; ++round) {
        // Qt takes over by itself the lock of a process that is gone or is another program now.
        if (m_lock.tryLock(0)) {
            s_held = this;
            return Outcome::Held;
        }
        if (m_lock.error() != QLockFile::LockFailedError) {
            *reason = whyNotWritable(QFileInfo(m_fileName).path());
            return Outcome::NotPossible;
        }
        qint64 pid = 0;
        QString host;
        QString application;
        if (m_lock.getLockInfo(&pid, &host, &application)) {
            m_holder = {pid, host, application};
            *reason = QStringLiteral("%1 holds %2 as process %3 on host %4")
                          .arg(application, m_fileName, QString::number(pid), host);
            return Outcome::HeldByOther;
        }
        // No holder in it: a copy writing it right now, or one killed while it wrote it.
        const auto holderless = [this] {
            const QDateTime modified = QFileInfo(m_fileName).lastModified();
            return !modified.isValid()
                   || qAbs(modified.msecsTo(QDateTime::currentDateTime())) >= holderlessGraceMs;
        };
        if (!holderless()) {
            *reason = QStringLiteral("another copy is writing %1").arg(m_fileName);
            return Outcome::HeldByOther;
        }
        // As Qt does for a lock left behind: one copy at a time removes it, and only while it is
        // still holderless, so that a copy never removes the lock another has just taken.
        QLockFile removal(m_fileName + QStringLiteral(".rmlock"));
        if (removal.tryLock(0)) {
            if (!m_lock.getLockInfo(&pid, &host, &application) && holderless())
                m_lock.removeStaleLockFile();
        }
    }
    *reason = QStringLiteral("%1 could not be taken over").arg(m_fileName);
    return Outcome::HeldByOther;
}

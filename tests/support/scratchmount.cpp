/*
 * Moves the whole process into a private mount namespace once, then lets each object mount disks
 * there and take them down again. The outcome of that move is held in two file-level variables,
 * which available() reports and which tmpfs() and readOnly() consult before they touch anything.
 * Each mount that succeeds is noted in m_mounted, and release(), also run by the destructor, works
 * through that list from its end.
 */
#include "tests/support/scratchmount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// This initial text is the reason given when enterOwnNamespace() was never called; a step that
// fails there replaces it.
QString g_unavailable =
    QStringLiteral("the test did not enter a mount namespace of its own (initMain)");
bool g_entered = false;

// Reads errno, so call it straight after the failed call, before anything else can overwrite it.
QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// The content goes out in a single write because the kernel accepts an id map only once; a short
// write counts as failure.
bool writeProcFile(const char *path, const QByteArray &content)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    ::close(fd);
    return written;
}

} // namespace

void ScratchMount::enterOwnNamespace()
{
    if (g_entered)
        return;
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0) {
            g_unavailable = systemError("unshare(CLONE_NEWNS)");
            return;
        }
    } else {
        // The user becomes root of a user namespace of its own, where it may mount.
        const QByteArray uid = QByteArray::number(::getuid());
        // Both ids are read before unshare(): in the new user namespace they would show as the
        // overflow id until the maps are written.
        const QByteArray gid = QByteArray::number(::getgid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            g_unavailable = systemError("unshare(CLONE_NEWUSER | CLONE_NEWNS)");
            return;
        }
        // The order matters: without privileges, the kernel refuses gid_map until setgroups is
        // denied. For uid 1000 the map reads "0 1000 1": one id, 1000 outside, 0 inside.
        if (!writeProcFile("/proc/self/setgroups", "deny")
            || !writeProcFile("/proc/self/uid_map", "0 " + uid + " 1")
            || !writeProcFile("/proc/self/gid_map", "0 " + gid + " 1")) {
            g_unavailable = systemError("the user namespace's id maps");
            return;
        }
    }
    // Nothing mounted here reaches the machine's own namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        g_unavailable = systemError("mount --make-rprivate /");
        return;
    }
    // Set only after the last step, so a failure halfway leaves mounts refused.
    g_entered = true;
}

bool ScratchMount::available(QString *why)
{
    if (!g_entered && why)
        *why = g_unavailable;
    return g_entered;
}

ScratchMount::~ScratchMount()
{
    release(nullptr);
}

bool ScratchMount::tmpfs(const QString &folder, int kilobytes, QString *why)
{
    if (!available(why))
        return false;
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("no folder %1").arg(folder);
        return false;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        *why = systemError("mount tmpfs");
        return false;
    }
    m_mounted.append(folder);
    return true;
}

bool ScratchMount::readOnly(const QString &path, QString *why)
{
    if (!available(why))
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) {
        *why = systemError("mount --bind");
        return false;
    }
    // Noted before the remount, so release() also undoes a bind that could not be made read-only.
    m_mounted.append(path);
    // A second call is needed because the kernel ignores MS_RDONLY while it creates a bind mount.
    if (::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
        != 0) {
        *why = systemError("mount -o remount,bind,ro");
        return false;
    }
    return true;
}

bool ScratchMount::release(QString *why)
{
    bool all = true;
    // Each path leaves the list even if its unmount fails, so the loop ends and a failed one is
    // not retried; *why keeps the last failure. MNT_DETACH lets a mount go while files on it are
    // still open.
    while (!m_mounted.isEmpty()) {
        const QString path = m_mounted.takeLast();
        if (::umount2(QFile::encodeName(path).constData(), MNT_DETACH) != 0) {
            if (why)
                *why = systemError("umount");
            all = false;
        }
    }
    return all;
}

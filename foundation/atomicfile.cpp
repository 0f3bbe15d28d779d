#include "foundation/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

constexpr int temporaryLetters = 6;

QString systemReason(int code)
{
    return qt_error_string(code);
}

// The process's umask. The kernel reports it in /proc/self/status; reading it through umask()
// means setting it for a moment, and a file another thread makes in that moment would get it.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        // Read whole: the file reports a size of 0, so atEnd() would hold from the start.
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok && mask <= 0777)
                return mode_t(mask);
            break;
        }
    }
    // Kernels that do not report it: set and restored once only, to keep that moment to one.
    static const mode_t mask = [] {
        const mode_t current = ::umask(0);
        ::umask(current);
        return current;
    }();
    return mask;
}

// What a program's new file gets: read and write for everyone, less the user's umask.
mode_t newFileMode()
{
    return 0666 & ~currentUmask();
}

std::filesystem::path nativePath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool writeAll(int fd, const QByteArray &bytes, QString *error)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // A disk that fills up takes part of the bytes first; the next write then says why.
        if (written <= 0) {
            *error = systemReason(written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// The file a write of `path` replaces: a link stays a link, and what it leads to is replaced.
QString targetOf(const QString &path)
{
    const QFileInfo link(path);
    return link.isSymLink() ? link.symLinkTarget() : path;
}

// Whether the target exists, with its mode; false with the reason when it may not be replaced.
bool replaceable(const QString &target, bool *exists, mode_t *mode, QString *reason)
{
    const QByteArray native = QFile::encodeName(target);
    struct stat existing = {};
    *exists = ::stat(native.constData(), &existing) == 0;
    *mode = existing.st_mode & 07777;
    if (*exists && S_ISDIR(existing.st_mode)) {
        *reason = systemReason(EISDIR);
        return false;
    }
    // A file the user may read but not write (another user's, or on a read-only disk) is not
    // replaced behind their back, although its folder might allow it.
    if (*exists && ::access(native.constData(), W_OK) != 0) {
        *reason = systemReason(errno);
        return false;
    }
    return true;
}

} // namespace

bool canReplace(const QString &path, QString *reason)
{
    bool exists = false;
    mode_t mode = 0;
    QString why;
    const bool can = replaceable(targetOf(path), &exists, &mode, &why);
    if (!can && reason)
        *reason = why;
    return can;
}

bool write(const QString &path, const QByteArray &bytes, QString *error)
{
    QString reason;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QString target = targetOf(path);
    bool exists = false;
    mode_t mode = 0;
    if (!replaceable(target, &exists, &mode, &reason))
        return fail(reason);

    QTemporaryFile temporary(target + QLatin1String(temporaryMarker)
                             + QString(temporaryLetters, QLatin1Char('X')));
    if (!temporary.open())
        return fail(temporary.errorString());
    const int fd = temporary.handle();
    if (!writeAll(fd, bytes, &reason))
        return fail(reason);
    if (::fsync(fd) != 0)
        return fail(systemReason(errno));
    // Where the file system keeps no permissions, the file gets what it gives.
    ::fchmod(fd, exists ? mode : newFileMode());

    // Where the system allows it the temporary file has had no name so far, so that a program
    // killed while writing leaves nothing behind; it gets one now that its content is whole.
    const QString temporaryPath = temporary.fileName();
    if (!QFileInfo::exists(temporaryPath))
        return fail(QStringLiteral("the new content could not be given a name beside the file"));
    std::error_code renamed;
    std::filesystem::rename(nativePath(temporaryPath), nativePath(target), renamed);
    if (renamed)
        return fail(QString::fromStdString(renamed.message()));
    temporary.setAutoRemove(false);
    return true;
}

bool isTemporaryOf(const QString &candidate, const QString &fileName)
{
    const QLatin1String marker(temporaryMarker);
    const qsizetype tail = marker.size() + temporaryLetters;
    if (fileName.isEmpty() || !candidate.startsWith(fileName)
        || candidate.size() < fileName.size() + tail)
        return false;
    const qsizetype at = candidate.size() - tail;
    if (QStringView(candidate).mid(at, marker.size()) != marker)
        return false;
    for (qsizetype i = at + marker.size(); i < candidate.size(); ++i) {
        const char16_t c = candidate.at(i).unicode();
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')))
            return false;
    }
    return true;
}

int removeStaleTemporaries(const QString &folder, const QStringList &fileNames)
{
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink())
            continue;
        for (const QString &name : fileNames) {
            if (isTemporaryOf(entry.fileName(), name)) {
                if (QFile::remove(entry.filePath()))
                    ++removed;
                break;
            }
        }
    }
    return removed;
}

} // namespace AtomicFile

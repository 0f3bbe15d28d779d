/*
 * Finds and makes the per-user folder and puts missing default files into it. place() runs make()
 * first and then writes through AtomicFile; a failure of either ends up as standsIn with its
 * reason, from which standInNotice() can word the message.
 */
#include "foundation/datafolder.h"

#include "foundation/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <sys/stat.h>

namespace DataFolder {

QString path()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

bool make(const QString &folder, QString *reason)
{
    if (folder.isEmpty()) {
        *reason = QStringLiteral("the system names no folder for it");
        return false;
    }
    if (QFileInfo(folder).isDir())
        return true;
    // Folder by folder from the top, so that the system's reason is the one of the folder that
    // could not be made.
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // Past the leading slash, so that the first part is not empty. /home/ann/x is made as /home,
    // /home/ann and /home/ann/x; the last finds no further slash and ends the loop.
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = absolute.indexOf(QLatin1Char('/'), from);
        const QString part = slash < 0 ? absolute : absolute.left(slash);
        // Parents already there answer EEXIST and are passed over, as is a folder another process
        // makes meanwhile.
        if (::mkdir(QFile::encodeName(part).constData(), 0777) != 0 && errno != EEXIST) {
            *reason = qt_error_string(errno);
            return false;
        }
        if (slash < 0)
            break;
        from = slash + 1;
    }
    // EEXIST says nothing about what is there: a file in a folder's place.
    if (!QFileInfo(absolute).isDir()) {
        *reason = qt_error_string(ENOTDIR);
        return false;
    }
    return true;
}

Placed place(const QString &folder, const QString &fileName, const QByteArray &defaultBytes)
{
    Placed placed;
    // Set before make(), so the path is known even when the default stands in.
    placed.file = folder + fileName;
    if (!make(folder, &placed.reason)) {
        placed.standsIn = true;
        return placed;
    }
    const QFileInfo present(placed.file);
    // exists() follows links and is false for one that leads nowhere, hence the second test.
    if (present.exists() || present.isSymLink())
        return placed;
    placed.standsIn = !AtomicFile::write(placed.file, defaultBytes, &placed.reason);
    return placed;
}

QString standInNotice(const QString &folder, const QString &reason)
{
    return QStringLiteral("The editor's files cannot be kept in\n%1\n(%2).\nIt starts with its "
                          "built-in defaults,\nand nothing you change can be saved.")
        .arg(folder.isEmpty() ? QStringLiteral("a folder of your own") : QDir::toNativeSeparators(folder),
             reason);
}

} // namespace DataFolder

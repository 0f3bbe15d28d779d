#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Replaces a user's file whole or not at all, and tells why it could not, in the system's words.
//
// The new content goes to a temporary file beside the file, which is synced and then renamed
// over it. While that file exists it is named "<file name>.trevalon-save-XXXXXX", so that one a
// killed program leaves behind can be told from the user's own files and removed at the next
// start (removeStaleTemporaries).
namespace AtomicFile {

// Replaces the file at `path` with `bytes`; a link is followed and stays a link. On failure the
// file keeps its previous content, no temporary file is left, and `error` holds the system's
// reason ("No space left on device", "Read-only file system", "Permission denied", ...).
// A file that exists keeps its permissions; a new one gets the usual ones of the user.
bool write(const QString &path, const QByteArray &bytes, QString *error);

// False, with the system's reason, when a write of `path` would be refused at once: a folder in
// its place, or a file there that this user may read but not write (another user's file, a
// read-only disk). A file that is not there yet can be written as far as this tells.
bool canReplace(const QString &path, QString *reason);

// The part of a temporary file's name that marks it as one of ours.
inline constexpr char temporaryMarker[] = ".trevalon-save-";

// True for the name of a temporary file that a write of `fileName`, or of a file whose name
// begins with it (a copy kept beside it), made: "<fileName>...<marker><six letters or digits>".
bool isTemporaryOf(const QString &candidate, const QString &fileName);

// Removes from `folder` the temporary files that writes of the given files left behind when the
// program ended in the middle of them, and nothing else. Returns how many it removed.
int removeStaleTemporaries(const QString &folder, const QStringList &fileNames);

} // namespace AtomicFile

#pragma once

#include <QByteArray>
#include <QString>

// The per-user folder where an editor keeps its files, and the built-in defaults put there when a
// file is missing. When the folder cannot be made, or a default cannot be written into it (a
// read-only home, a full disk), the default stands in for the file in memory: the editor reads
// the default in the file's place, writes nothing there, and tells the user once.
namespace DataFolder {

// The folder of the running program's organisation and application names
// (QStandardPaths::AppDataLocation); empty when the system names none.
QString path();

// Makes `folder` with every missing parent; false, with the system's reason, when it cannot.
bool make(const QString &folder, QString *reason);

// A file of the data folder, put in place by place().
struct Placed
{
    QString file;          // the file in the data folder
    bool standsIn = false; // the default stands in for the file, in memory only
    QString reason;        // why it stands in, in the system's words
};

// Makes `folder` when it is missing and writes `defaultBytes` to `folder` + `fileName` (which
// begins with "/") when no file is there, whole or not at all. A file that is there is the
// user's and is left alone; so is a link that leads nowhere, since what it points to may come
// back.
Placed place(const QString &folder, const QString &fileName, const QByteArray &defaultBytes);

// What the user is told, once, when the defaults stand in for the files of `folder`.
QString standInNotice(const QString &folder, const QString &reason);

} // namespace DataFolder

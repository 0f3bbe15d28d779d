#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// Reads and writes files that hold one JSON object (preset files, single-preset files).
namespace JsonObjectFile {

enum class Parsed { Object, Empty, Invalid };

struct ParseResult
{
    Parsed status = Parsed::Empty;
    QVariantMap map;
    QString error;   // why the text is not one JSON object, for the user
};

// Whitespace only gives Empty; text that is not JSON, or a top level that is not an object,
// gives Invalid with the reason.
ParseResult parse(const QByteArray &bytes);

// Parses the file's whole content; a file that cannot be opened gives Invalid with the reason.
ParseResult read(const QString &path);

// The object as indented JSON: members sorted, four spaces per level.
QByteArray toIndentedJson(const QVariantMap &map);

// Replaces the file with map as indented JSON, atomically: on any failure the previous file is
// left whole and error says why. textMode writes the platform's line ends.
bool write(const QString &path, const QVariantMap &map, bool textMode, QString *error);

// The same for bytes that are already what the file is to hold.
bool writeBytes(const QString &path, const QByteArray &bytes, bool textMode, QString *error);

enum class Aside { Kept, AlreadyKept, Failed };

// Keeps the bytes of a file that could not be parsed beside it, before anything writes over it:
// as path + suffix, or path + suffix + "-2", "-3", ... when such a copy holds other bytes; a copy
// with the same bytes is enough. *aside names the copy; on Failed *error says why.
Aside keepAside(const QString &path, const QByteArray &bytes, const QString &suffix, QString *aside, QString *error);

} // namespace JsonObjectFile

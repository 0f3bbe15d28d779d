#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <thread>

// Reads and writes files that hold one JSON object (preset, single-preset, settings and setlist
// files).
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

// A file read (in text mode) and parsed on a thread of its own while the caller does other
// work: the Advanced Editor's start parses its preset file while the window is built.
class ParseAhead
{
public:
    explicit ParseAhead(const QString &path);
    ~ParseAhead();
    ParseAhead(const ParseAhead &) = delete;
    ParseAhead &operator=(const ParseAhead &) = delete;

    // The parse of `bytes`, read from `path`: the one made ahead when it was made of the same
    // file and the same bytes, else made now. The result made ahead is given out once.
    ParseResult take(const QString &path, const QByteArray &bytes);

private:
    struct Work
    {
        QString path;
        bool read = false;
        QByteArray bytes;
        ParseResult result;
    };
    std::unique_ptr<Work> m_work;
    std::thread m_thread;
};

// The object as indented JSON: members sorted, four spaces per level.
QByteArray toIndentedJson(const QVariantMap &map);

// Replaces the file with map as indented JSON, atomically: on any failure the previous file is
// left whole and error says why. Line ends are "\n" on every system the programs run on.
bool write(const QString &path, const QVariantMap &map, QString *error);

// The same for bytes that are already what the file is to hold.
bool writeBytes(const QString &path, const QByteArray &bytes, QString *error);

// Keeps `bytes`, the content of `path` that could not be read, beside it as "<path><suffix>"
// ("-2", "-3", ... appended while such copies with other content exist), so that rewriting
// the file loses nothing.
struct KeptCopy
{
    enum Outcome { Written, AlreadyKept, Failed };
    Outcome outcome = Failed;
    QString path;    // the copy (Written, AlreadyKept) or the place it could not take (Failed)
    QString error;   // why it failed
};
KeptCopy keepAside(const QString &path, const QByteArray &bytes, const QString &suffix);

} // namespace JsonObjectFile

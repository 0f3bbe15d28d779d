/*
 * Turns JSON object files into variant maps and back. read() loads a file and hands its bytes to
 * parse(), while write() serialises a map and passes it to writeBytes(), which replaces the file
 * through AtomicFile. ParseAhead runs the same parse on its own thread, and take() joins that
 * thread before looking at the shared Work. keepAside() stores content under a free name, also
 * with writeBytes().
 */
#include "library/jsonobjectfile.h"

#include "foundation/atomicfile.h"
#include "foundation/jsonmap.h"
#include "library/librarylog.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace JsonObjectFile {

ParseResult parse(const QByteArray &bytes)
{
    ParseResult result;
    if (bytes.trimmed().isEmpty())
        return result;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        result.status = Parsed::Invalid;
        result.error = QStringLiteral("%1 at byte %2").arg(parseError.errorString(), QString::number(parseError.offset));
        return result;
    }
    if (!doc.isObject()) {
        result.status = Parsed::Invalid;
        result.error = QStringLiteral("the top level is not a JSON object");
        return result;
    }
    result.status = Parsed::Object;
    result.map = JsonMap::toMap(doc.object());
    return result;
}

ParseResult read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ParseResult result;
        result.status = Parsed::Invalid;
        result.error = file.errorString();
        return result;
    }
    return parse(file.readAll());
}

ParseAhead::ParseAhead(const QString &path)
    : m_work(std::make_unique<Work>())
{
    m_work->path = path;
    // No lock guards Work: once the thread runs, it alone touches Work until it is joined.
    m_thread = std::thread([work = m_work.get()] {
        QFile file(work->path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
        work->bytes = file.readAll();
        // Stays false after a failed open or read, and take() then parses the caller's bytes.
        work->read = file.error() == QFileDevice::NoError;
        if (work->read)
            work->result = parse(work->bytes);
    });
}

ParseAhead::~ParseAhead()
{
    // Destroying a joinable std::thread ends the program, and the thread may still be writing to
    // m_work, which is freed after this body.
    if (m_thread.joinable())
        m_thread.join();
}

ParseResult ParseAhead::take(const QString &path, const QByteArray &bytes)
{
    if (m_thread.joinable())
        m_thread.join();
    // The bytes are compared because the file may have changed since it was read ahead.
    if (m_work && m_work->read && m_work->path == path && m_work->bytes == bytes) {
        ParseResult result = std::move(m_work->result);
        m_work.reset();
        return result;
    }
    m_work.reset();
    return parse(bytes);
}

QByteArray toIndentedJson(const QVariantMap &map)
{
    return QJsonDocument(JsonMap::toObject(map)).toJson(QJsonDocument::Indented);
}

bool write(const QString &path, const QVariantMap &map, QString *error)
{
    return writeBytes(path, toIndentedJson(map), error);
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QString reason;
    if (AtomicFile::write(path, bytes, &reason))
        return true;
    if (error)
        *error = reason;
    qCWarning(lcLibrary) << "writing failed -" << path << reason;
    return false;
}

KeptCopy keepAside(const QString &path, const QByteArray &bytes, const QString &suffix)
{
    KeptCopy kept;
    for (int n = 1;; ++n) {
        kept.path = path + suffix + (n > 1 ? QStringLiteral("-%1").arg(n) : QString());
        QFile existing(kept.path);
        // The first free name ends the search: "x.bad", then "x.bad-2", then "x.bad-3" for the
        // suffix ".bad". An existing copy that cannot be opened counts as other content.
        if (!existing.exists())
            break;
        // Once per distinct content.
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes) {
            kept.outcome = KeptCopy::AlreadyKept;
            return kept;
        }
    }
    kept.outcome = writeBytes(kept.path, bytes, &kept.error) ? KeptCopy::Written : KeptCopy::Failed;
    return kept;
}

} // namespace JsonObjectFile

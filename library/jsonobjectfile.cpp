#include "library/jsonobjectfile.h"

#include "foundation/atomicfile.h"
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
        result.error = QStringLiteral("%1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
        return result;
    }
    if (!doc.isObject()) {
        result.status = Parsed::Invalid;
        result.error = QStringLiteral("the top level is not a JSON object");
        return result;
    }
    result.status = Parsed::Object;
    result.map = doc.object().toVariantMap();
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

QByteArray toIndentedJson(const QVariantMap &map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented);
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

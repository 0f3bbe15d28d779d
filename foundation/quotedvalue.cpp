#include "foundation/quotedvalue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QTextBoundaryFinder>

namespace QuotedValue {

namespace {

// `text` on one line: every character that would break or hide the line as an escape.
QString oneLine(const QString &text)
{
    QString line;
    line.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\n':
            line += QLatin1String("\\n");
            break;
        case '\r':
            line += QLatin1String("\\r");
            break;
        case '\t':
            line += QLatin1String("\\t");
            break;
        default:
            // Other controls, and the separators that break lines where Unicode is laid out.
            if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
                || c.category() == QChar::Separator_Paragraph)
                line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                line += c;
        }
    }
    return line;
}

// The first `count` characters as the reader sees them (a letter with its accents, a pair of
// surrogates, stays whole), and whether that is all of `text`.
QString firstCharacters(const QString &text, int count, bool *whole)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int n = 0; n < count; ++n) {
        const qsizetype next = graphemes.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    *whole = end >= text.size();
    return text.left(end);
}

// How many characters `text` holds as the reader sees them.
qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() >= 0)
        ++count;
    return count;
}

// `shown` in `open` and `close`, cut at shownCharacters of `text`.
QString cut(const QString &text, QLatin1String open, QLatin1String close)
{
    bool whole = true;
    const QString first = firstCharacters(text, shownCharacters, &whole);
    if (whole)
        return open + oneLine(text) + close;
    return open + oneLine(first) + close
           + QStringLiteral("\u2026 (%1 characters)").arg(characterCount(text));
}

} // namespace

QString of(const QString &text)
{
    return cut(text, QLatin1String("\""), QLatin1String("\""));
}

QString of(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return of(value.toString());
    case QMetaType::QVariantList:
        return cut(QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(value.toList()))
                                         .toJson(QJsonDocument::Compact)),
                   QLatin1String(""), QLatin1String(""));
    case QMetaType::QVariantMap:
        return cut(QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(value.toMap()))
                                         .toJson(QJsonDocument::Compact)),
                   QLatin1String(""), QLatin1String(""));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        if (!value.isValid() || value.isNull())
            return QStringLiteral("null");
        // Whole numbers, and whatever else a caller hands in, by their text.
        return cut(value.toString(), QLatin1String(""), QLatin1String(""));
    }
}

} // namespace QuotedValue

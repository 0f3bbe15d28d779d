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
QString oneLine(QStringView text)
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

// What is shown of a text: its first characters as the reader sees them, on one line.
struct Shown
{
    QString line;
    bool whole = true;
    // A character longer than all that is shown was cut between its code points.
    bool characterCut = false;
};

// The first shownCharacters characters as the reader sees them (a letter with its accents, a pair
// of surrogates, stays whole) while they fit in shownUnits once on one line; a character that
// alone would not fit gives as many of its code points as do.
Shown firstCharacters(const QString &text)
{
    Shown shown;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    for (int n = 0; n < shownCharacters && start < text.size(); ++n) {
        qsizetype next = graphemes.toNextBoundary();
        if (next < 0 || next > text.size())
            next = text.size();
        const QString character = oneLine(QStringView(text).sliced(start, next - start));
        if (shown.line.size() + character.size() > shownUnits) {
            shown.whole = false;
            if (character.size() <= shownUnits)
                return shown;
            shown.characterCut = true;
            for (qsizetype i = start; i < next;) {
                const qsizetype width =
                    text.at(i).isHighSurrogate() && i + 1 < next && text.at(i + 1).isLowSurrogate()
                        ? 2
                        : 1;
                const QString point = oneLine(QStringView(text).sliced(i, width));
                if (shown.line.size() + point.size() > shownUnits)
                    break;
                shown.line += point;
                i += width;
            }
            return shown;
        }
        shown.line += character;
        start = next;
    }
    shown.whole = start >= text.size();
    return shown;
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

// How many code points `text` holds (a pair of surrogates is one).
qsizetype codePointCount(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!(i > 0 && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

// `text` in `open` and `close`, cut as firstCharacters cuts it.
QString cut(const QString &text, QLatin1String open, QLatin1String close)
{
    const Shown shown = firstCharacters(text);
    if (shown.whole)
        return open + shown.line + close;
    const QString length = shown.characterCut
                               ? QStringLiteral("%1 code points").arg(codePointCount(text))
                               : QStringLiteral("%1 characters").arg(characterCount(text));
    return open + shown.line + close + QStringLiteral("\u2026 (") + length + QLatin1Char(')');
}

} // namespace

QString of(const QString &text)
{
    return cut(text, QLatin1String("\""), QLatin1String("\""));
}

QString shortened(const QString &text)
{
    const Shown shown = firstCharacters(text);
    return shown.whole ? shown.line : shown.line + QStringLiteral("\u2026");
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

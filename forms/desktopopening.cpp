/*
 * Builds the failure message and breaks long paths by adding slash-ended pieces to a line until
 * the next would not fit.
 */
#include "forms/desktopopening.h"

#include <QStringList>

namespace DesktopOpening {

QString cannotOpen(const QString &what, const QString &where)
{
    return QStringLiteral("The system could not open %1:\n%2").arg(what, brokenAtSlashes(where));
}

QString brokenAtSlashes(const QString &text, int length)
{
    QStringList lines;
    QString line;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype slash = text.indexOf(QLatin1Char('/'), start);
        const qsizetype end = slash < 0 ? text.size() : slash + 1;
        const QString piece = text.mid(start, end - start);
        // With length 8, "ab/cdef/gh" gives "ab/cdef/" and "gh". The empty-line test avoids a
        // blank line before an overlong piece.
        if (!line.isEmpty() && line.size() + piece.size() > length) {
            lines << line;
            line.clear();
        }
        line += piece;
        start = end;
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

} // namespace DesktopOpening

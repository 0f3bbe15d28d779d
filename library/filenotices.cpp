/*
 * Passes file problems to the user through a replaceable teller and remembers the last cause told
 * per problem and path, so a repeat stays silent until the cause changes or resolved() forgets it.
 */
#include "library/filenotices.h"

#include "library/librarylog.h"

void FileNotices::setTeller(ImmediateTeller teller)
{
    // Wrapped in the lambda below, an empty function would count as a set teller and throw when
    // called.
    if (!teller) {
        m_teller = Teller();
        return;
    }
    m_teller = [teller = std::move(teller)](const QString &title, const QString &text, const Shown &shown) {
        teller(title, text);
        if (shown)
            shown();
    };
}

bool FileNotices::tellOnce(Problem problem, const QString &path, const QString &cause,
                           const QString &title, const QString &text, const Shown &shown)
{
    const QPair<int, QString> key(int(problem), path);
    const auto told = m_told.constFind(key);
    if (told != m_told.constEnd() && *told == cause)
        return false;
    m_told.insert(key, cause);
    qCWarning(lcLibrary).noquote()
        << title + QLatin1String(": ") + QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (m_teller)
        m_teller(title, text, shown);
    return true;
}

void FileNotices::resolved(Problem problem, const QString &path)
{
    m_told.remove(QPair<int, QString>(int(problem), path));
}

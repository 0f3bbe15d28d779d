#include "resources/fontloader.h"

#include <QDebug>
#include <QFont>
#include <QFontDatabase>

namespace FontLoader {

QStringList builtInFontPaths()
{
    return {QStringLiteral(":/fonts/droid-sans/DroidSansMono.ttf"),
            QStringLiteral(":/fonts/futura/futura-normal.ttf"),
            QStringLiteral(":/fonts/futura/Futura-Bold.ttf"),
            QStringLiteral(":/fonts/corbel/corbel.ttf"),
            QStringLiteral(":/fonts/corbel/corbelb.ttf"),
            QStringLiteral(":/fonts/source-sans-pro/SourceSansPro-Regular.otf")};
}

QStringList familiesServedBy(const QString &path)
{
    // The built-in files are stand-ins with family names of their own, so the names the style
    // sheets and forms use are mapped onto them; faces the program does not carry (the
    // forms also name a few system faces) go to the nearest stand-in.
    if (path.contains(QLatin1String("/droid-sans/")))
        return {QStringLiteral("Droid Sans Mono"), QStringLiteral("Source Code Pro")};
    if (path.endsWith(QLatin1String("futura-normal.ttf")))
        return {QStringLiteral("Futura"), QStringLiteral("Futura-Normal"), QStringLiteral("Futura-normal"),
                QStringLiteral("Futura PT"), QStringLiteral("Futura-PT")};
    if (path.endsWith(QLatin1String("Futura-Bold.ttf")))
        return {QStringLiteral("Futura-Bold")};
    if (path.endsWith(QLatin1String("corbel.ttf")))
        return {QStringLiteral("Corbel"), QStringLiteral("Tahoma"),
                QStringLiteral("MS Shell Dlg 2"), QStringLiteral("Arial")};
    if (path.contains(QLatin1String("/source-sans-pro/")))
        return {QStringLiteral("Source Sans Pro"), QStringLiteral("Open Sans")};
    return {};
}

QStringList registerBuiltInFonts()
{
    QStringList failed;
    for (const QString &path : builtInFontPaths()) {
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            qDebug() << "Could not load font: " << path;
            failed << path;
            continue;
        }
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty())
            continue;
        for (const QString &asked : familiesServedBy(path)) {
            if (!QFont::substitutes(asked).contains(families.first()))
                QFont::insertSubstitution(asked, families.first());
        }
    }
    return failed;
}

} // namespace FontLoader

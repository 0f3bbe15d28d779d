#include "resources/fontloader.h"

#include <QDebug>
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

QStringList registerBuiltInFonts()
{
    QStringList failed;
    for (const QString &path : builtInFontPaths()) {
        if (QFontDatabase::addApplicationFont(path) < 0) {
            qDebug() << "Could not load font: " << path;
            failed << path;
        }
    }
    return failed;
}

} // namespace FontLoader

#include "basic/sendbuttonstyles.h"

#include <QFile>

namespace basic {

namespace {

QString readStyle(const char *path)
{
    QFile file{QString::fromLatin1(path)};
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

SendButtonStyles::SendButtonStyles()
    : dirtyStyleSheet(readStyle(":/resources/sendbuttondirtystylesheet.qss"))
    , cleanStyleSheet(readStyle(":/resources/sendbuttoncleanstylesheet.qss"))
    , dirtyStyleSheetWindows(readStyle(":/resources/sendbuttondirtystylesheet_windows.qss"))
    , cleanStyleSheetWindows(readStyle(":/resources/sendbuttoncleanstylesheet_windows.qss"))
{
}

} // namespace basic

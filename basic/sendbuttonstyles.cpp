/*
 * Reads the four style sheets from the program's resources once, at construction, so that a change
 * of look later only picks a string that is already in memory.
 */
#include "basic/sendbuttonstyles.h"

#include "device/deviceresources.h"

namespace basic {

SendButtonStyles::SendButtonStyles()
    : dirtyStyleSheet(DeviceResources::readLatin1(QStringLiteral(":/resources/sendbuttondirtystylesheet.qss")))
    , cleanStyleSheet(DeviceResources::readLatin1(QStringLiteral(":/resources/sendbuttoncleanstylesheet.qss")))
    , dirtyStyleSheetWindows(DeviceResources::readLatin1(QStringLiteral(":/resources/sendbuttondirtystylesheet_windows.qss")))
    , cleanStyleSheetWindows(DeviceResources::readLatin1(QStringLiteral(":/resources/sendbuttoncleanstylesheet_windows.qss")))
{
}

} // namespace basic

#pragma once

#include <QString>

namespace basic {

// The send button's looks while the current slot has unsaved edits and while it is saved.
class SendButtonStyles
{
public:
    SendButtonStyles();

    QString dirtyStyleSheet;
    QString cleanStyleSheet;
    QString dirtyStyleSheetWindows; // in use while the slot is dirty
    QString cleanStyleSheetWindows; // in use while the slot is saved
};

} // namespace basic

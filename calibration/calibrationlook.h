#pragma once

#include <QString>

class QSettings;
class QWidget;

// What the calibration dialogs and their fields share of their look and manners.
namespace CalibrationLook {
// The dialogs' palette in every colour group: translucent dark window, light text, grey buttons.
void applyPalette(QWidget *dialog);
// Replaces the dialog's style sheet by the built-in one at `path`, read as Latin-1; `name` (the
// dialog's class) begins the debug lines. A missing resource leaves no style sheet.
QString applyStyleSheet(QWidget *dialog, const char *path, const char *name);
// Whether the user wants tool tips, read from the store now (absent reads false).
bool toolTipsEnabled(QSettings *settings);
} // namespace CalibrationLook

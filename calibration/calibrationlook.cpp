/*
 * Gives a calibration dialog its palette and built-in style sheet, and answers from the settings
 * store whether tool tips are wanted. It keeps no state of its own.
 */
#include "calibration/calibrationlook.h"

#include "calibration/calibrationconstants.h"
#include "calibration/calibrationlog.h"
#include "device/deviceresources.h"
#include "forms/heldstylesheets.h"

#include <QPalette>
#include <QSettings>
#include <QWidget>

namespace CalibrationLook {

void applyPalette(QWidget *dialog)
{
    QPalette look = dialog->palette();
    look.setColor(QPalette::All, QPalette::Window, QColor(10, 10, 10, 90));
    look.setColor(QPalette::All, QPalette::ButtonText, Qt::white);
    look.setColor(QPalette::All, QPalette::Button, QColor(60, 60, 60));
    look.setColor(QPalette::All, QPalette::WindowText, QColor(242, 242, 242));
    dialog->setPalette(look);
}

QString applyStyleSheet(QWidget *dialog, const char *path, const char *name)
{
    bool found = false;
    const QString style = DeviceResources::readLatin1(QLatin1String(path), &found);
    // A missing resource is only logged: the sheet is still set and returned, so the caller cannot
    // tell from a failure code.
    if (!found)
        calibrationDebug() << "Error opening " << name << " stylesheet";
    calibrationDebug() << "set " << name << " stylesheet";
    HeldStyleSheets::setStyleSheet(dialog, style);
    return style;
}

bool toolTipsEnabled(QSettings *settings)
{
    // Nothing is cached, so a changed setting counts from the next call on.
    return settings->value(QLatin1String(Calibration::toolTipsEnabledKey), false).toBool();
}

} // namespace CalibrationLook

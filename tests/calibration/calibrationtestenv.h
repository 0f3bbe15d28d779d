#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class QWidget;

// A private settings store for one calibration test program, and the small steps the dialog
// tests share.
namespace CalibrationTestEnv {
// Call first in initTestCase, before anything opens the settings store: the store's folder
// becomes a temporary one, under the names the main window sets.
bool setUp(QString *why);
// Writes `toolTipsEnabled`, or removes it when `enabled` is empty.
void setToolTips(std::optional<bool> enabled);
// The columns "stored" (the key's value, empty when absent) and "shown" (whether a tool tip
// shows), with a row for absent, false and true.
void addToolTipRows();
// Shows the window and waits until it is the active window, so focus and keys reach it.
bool activate(QWidget *window);
// A controller's CV calibration record: version 1, Notes, note 7 of output 2 (word 80) at 1000
// and the other words a pattern.
QByteArray patternCvRecord();
} // namespace CalibrationTestEnv

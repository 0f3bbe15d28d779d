#pragma once

#include <QString>

class QWidget;

// Style sheets of a window that is hidden at start, held back while the window is built and set
// when the window is first polished (shown, grabbed or measured). Qt gives every widget made
// under a style sheet its own caches of the sheet's rules at once (7 to 21 KB a widget, and most
// of the time it takes to make one); a window built without its sheets and given them, in the
// order they were given, before its first polish looks as one built under them.
namespace HeldStyleSheets {

// From now until `window` is first polished, the sheets given through setStyleSheet() for the
// window or any widget in it are kept, in order, and set then. Until then its widgets are not
// polished either: the polish each new widget asks for at the next turn of the event loop waits
// for the window's.
void hold(QWidget *window);
// Sets `sheet` on `widget` now, or keeps it when the window of `widget` holds its sheets.
void setStyleSheet(QWidget *widget, const QString &sheet);
// Whether the window of `widget` holds sheets it has not set yet.
bool isHeld(const QWidget *widget);
// Sets the sheets `window` holds now (nothing when it holds none); it holds none afterwards.
void apply(QWidget *window);
// Off, hold() does nothing, so every sheet is set as it is given: to compare the two.
void setEnabled(bool enabled);

} // namespace HeldStyleSheets

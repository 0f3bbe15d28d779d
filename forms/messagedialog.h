#pragma once

#include <QString>

class QWidget;

// The programs' message dialog: a frameless, modal window of 400 x 125 with the text centred
// above an "Ok" button, never under it, placed over the middle of `over` (of the screen when
// there is no window yet). A text that does not fit, such as one of many lines or one naming a
// long path, makes the dialog as much larger as it needs, as far as the screen allows; a line
// wider than the screen allows is broken, between words or, in a word that is wider on its own,
// inside it. Returns once the user has closed it.
namespace MessageDialog {

void exec(QWidget *over, const QString &text, const QString &styleSheet, const QString &buttonStyleSheet);

} // namespace MessageDialog

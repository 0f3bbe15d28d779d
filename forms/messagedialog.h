#pragma once

#include <QString>

class QWidget;

// The programs' message dialog: a frameless, modal window of 400 x 125 with the text centred
// above an "Ok" button, placed over the middle of `over` (of the screen when there is no window
// yet). A text that does not fit, such as one naming a long path, makes the dialog as much
// larger as it needs, as far as the screen allows. Returns once the user has closed it.
namespace MessageDialog {

void exec(QWidget *over, const QString &text, const QString &styleSheet, const QString &buttonStyleSheet);

} // namespace MessageDialog

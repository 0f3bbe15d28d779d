#pragma once

#include <QString>

// What the programs' message dialog says when the system could not open something for the user
// (a folder in the file manager, a document in the web browser): what it was and where, the
// path or address on lines of their own, so that the user can find it by hand.
namespace DesktopOpening {

// Lines of a path or address are broken after a "/" once they would grow longer than this: the
// dialog shows them whole.
inline constexpr int lineLength = 54;

// "The system could not open <what>:" and `where` on the lines below.
QString cannotOpen(const QString &what, const QString &where);
// `text` broken into lines after a "/" where a line would grow longer than `length`; a piece
// without a "/" that is longer stays whole.
QString brokenAtSlashes(const QString &text, int length = lineLength);

} // namespace DesktopOpening

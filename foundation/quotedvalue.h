#pragma once

#include <QString>
#include <QVariant>

// A value read from a user's file as a notice or a log line quotes it: on one line and short, so
// that a text of any length (a multi-line string of 100 KB) neither fills a dialog nor the log.
// Texts are quoted, lists and objects shown as compact JSON, numbers as JSON writes them; what
// is longer than `shownCharacters` is cut there, marked with "…" and its whole length. Line
// breaks, tabs and other control characters show as escapes ("\n", "\t", "\u001b"). What is shown
// of a value also keeps within `shownUnits` UTF-16 units, escapes included, so that characters
// of many units (a letter with a thousand accents is one character as the reader counts them)
// cannot make it long: a character longer than that alone is cut between its code points, and
// the whole length is then given in code points.
namespace QuotedValue {

inline constexpr int shownCharacters = 40;
inline constexpr int shownUnits = 2 * shownCharacters;

QString of(const QVariant &value);
QString of(const QString &text);
// `text` on one line and cut as of() cuts it, marked "…" where it was cut, without quotes or
// length: for a message that puts its own quotes around the value.
QString shortened(const QString &text);

} // namespace QuotedValue

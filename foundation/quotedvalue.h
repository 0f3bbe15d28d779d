#pragma once

#include <QString>
#include <QVariant>

// A value read from a user's file as a notice or a log line quotes it: on one line and short, so
// that a text of any length (a multi-line string of 100 KB) neither fills a dialog nor the log.
// Texts are quoted, lists and objects shown as compact JSON, numbers as JSON writes them; what
// is longer than `shownCharacters` is cut there, marked with "…" and its whole length. Line
// breaks, tabs and other control characters show as escapes ("\n", "\t", "\u001b").
namespace QuotedValue {

inline constexpr int shownCharacters = 40;

QString of(const QVariant &value);
QString of(const QString &text);

} // namespace QuotedValue

#pragma once

#include <QString>
#include <QVariant>

class QComboBox;

// Reading preset values into editor widgets. A preset comes from a user's file, so a value may be
// absent, of another type or out of any range: each reader gives the widget something it can show
// (false, 0, 0.0 or the empty text when nothing fits) and never converts with undefined results.
namespace PresetValues {

bool toBool(const QVariant &value);
// Numbers round to the nearest integer and saturate at the int range; texts are read as numbers.
int toInt(const QVariant &value);
// Non-finite numbers read as 0.
double toDouble(const QVariant &value);
QString toText(const QVariant &value);

// Selects the item whose text equals text exactly, case included; none when nothing matches.
void selectExact(QComboBox *combo, const QString &text);
// The same, but leaves the selection alone when nothing matches.
void selectExactIfPresent(QComboBox *combo, const QString &text);

} // namespace PresetValues

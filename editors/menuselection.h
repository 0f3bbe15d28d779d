#pragma once

#include <QString>

class QComboBox;

// Selecting a recalled text in an editor's list menu. The preset's values themselves are read
// through preset/presetvalue.h.
namespace MenuSelection {

// Selects the item whose text equals text exactly, case included; none when nothing matches.
void selectExact(QComboBox *combo, const QString &text);
// The same, but leaves the selection alone when nothing matches.
void selectExactIfPresent(QComboBox *combo, const QString &text);

} // namespace MenuSelection

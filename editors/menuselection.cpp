/*
 * Sets a combo's current item by looking up its text; a failed lookup gives -1, which either
 * clears the selection or is ignored.
 */
#include "editors/menuselection.h"

#include <QComboBox>

namespace MenuSelection {

void selectExact(QComboBox *combo, const QString &text)
{
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void selectExactIfPresent(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        combo->setCurrentIndex(index);
}

} // namespace MenuSelection

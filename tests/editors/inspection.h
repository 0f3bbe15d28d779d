#pragma once

#include "tests/support/metamethods.h"

#include <QComboBox>
#include <QStringList>

// The texts of a menu's items, in order.
inline QStringList itemTexts(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

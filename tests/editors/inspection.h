#pragma once

#include <QComboBox>
#include <QMetaMethod>
#include <QMetaObject>
#include <QStringList>

// The texts of a menu's items, in order.
inline QStringList itemTexts(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The names of the signals and slots a class declares itself, in the order of its meta-object.
inline QStringList declaredMethodNames(const QMetaObject &meta)
{
    QStringList names;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        names << QString::fromLatin1(meta.method(i).name());
    return names;
}

#pragma once

#include <QVariantMap>

#include <initializer_list>

// One preset map made of several parts; a later part's key wins.
inline QVariantMap merged(std::initializer_list<QVariantMap> maps)
{
    QVariantMap out;
    for (const QVariantMap &m : maps)
        out.insert(m);
    return out;
}

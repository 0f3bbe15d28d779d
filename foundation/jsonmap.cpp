/*
 * Two mirrored recursions convert one level of entries at a time, calling themselves for a nested
 * object and leaving other values, arrays included, to Qt's own conversion.
 */
#include "foundation/jsonmap.h"

#include <QJsonValue>

namespace JsonMap {

QVariantMap toMap(const QJsonObject &object)
{
    QVariantMap map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue value = it.value();
        // The object's keys come in order, so each one goes in at the end.
        map.insert(map.cend(), it.key(),
                   value.isObject() ? QVariant(toMap(value.toObject())) : value.toVariant());
    }
    return map;
}

QJsonObject toObject(const QVariantMap &map)
{
    QJsonObject object;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Only a value of exactly the type QVariantMap recurses; a QVariantHash, for one, goes to
        // fromVariant().
        const QVariant &value = it.value();
        object.insert(it.key(), value.typeId() == QMetaType::QVariantMap
                                    ? QJsonValue(toObject(value.toMap()))
                                    : QJsonValue::fromVariant(value));
    }
    return object;
}

} // namespace JsonMap

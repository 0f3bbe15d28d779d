#pragma once

#include <QJsonObject>
#include <QVariantMap>

// Conversions between a JSON object and the QVariantMap the editors keep their files in. They give
// what QJsonObject::toVariantMap and QJsonObject::fromVariantMap give, value for value and key for
// key, but convert nested objects directly: Qt's own conversion passes every entry through an
// intermediate CBOR form and back, which made reading and saving a preset file several times
// slower than parsing and writing it.
namespace JsonMap {

QVariantMap toMap(const QJsonObject &object);
QJsonObject toObject(const QVariantMap &map);

} // namespace JsonMap

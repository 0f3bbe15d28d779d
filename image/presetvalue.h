#pragma once

#include <QByteArray>
#include <QVariant>
#include <QVariantMap>

// Reads preset and settings values the way the composer sends them: an absent key, or a value
// of a kind that is no number, reads as 0, 0.0 or an empty text.
namespace PresetValue {

// The value as a 32-bit integer: booleans give 0 or 1, numbers keep their low 32 bits, texts
// that are not numbers give 0.
qint32 toInt(const QVariant &value);
double toFloat(const QVariant &value);
// The text as UTF-8; values that are no text give their text form, maps and lists an empty one.
QByteArray toText(const QVariant &value);

inline qint32 intOf(const QVariantMap &map, const QString &key)
{
    return toInt(map.value(key));
}
inline double floatOf(const QVariantMap &map, const QString &key)
{
    return toFloat(map.value(key));
}
inline QByteArray textOf(const QVariantMap &map, const QString &key)
{
    return toText(map.value(key));
}

} // namespace PresetValue

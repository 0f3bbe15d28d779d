#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Reading the values of presets and settings. A value comes from a user's file, so it may be
// absent, of another kind than expected or out of range; no reader converts with undefined
// results. Two readers of whole numbers keep two different rules, each for its own user:
// - the image composer sends what the preset holds, as the controller's 32-bit fields take it:
//   toIntLow32Bits;
// - the editors show a value in a widget, which needs the nearest number it can hold:
//   toIntRoundedSaturated.
namespace PresetValue {

// The composer's integer: booleans give 0 or 1, numbers round to the nearest whole number, texts
// of whole numbers read as such; the result keeps its low 32 bits (3000000000 gives -1294967296).
// Anything else, a text such as "2.5" included, gives 0.
qint32 toIntLow32Bits(const QVariant &value);
// The editors' integer: numbers, and texts of numbers whole or not, round to the nearest integer
// and saturate at the int range (3000000000 gives 2147483647); booleans give 0 or 1; anything
// else gives 0.
int toIntRoundedSaturated(const QVariant &value);

// The composer's number: anything that reads as a number, as it is; anything else 0.0.
double toFloat(const QVariant &value);
// The editors' number: as toFloat, but non-finite numbers read as 0.
double toFiniteDouble(const QVariant &value);

// The editors' flag: as Qt reads a flag, except that a non-finite number is false.
bool toBool(const QVariant &value);
// Values that are no text give their text form; maps, lists and absent values an empty text.
QString toText(const QVariant &value);

// The composer's look-ups in a preset or settings map; an absent key reads as 0, 0.0 or an empty
// text (as UTF-8).
inline qint32 intOf(const QVariantMap &map, const QString &key)
{
    return toIntLow32Bits(map.value(key));
}
inline double floatOf(const QVariantMap &map, const QString &key)
{
    return toFloat(map.value(key));
}
inline QByteArray textOf(const QVariantMap &map, const QString &key)
{
    return toText(map.value(key)).toUtf8();
}

} // namespace PresetValue

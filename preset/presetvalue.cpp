/*
 * Turns QVariants of unknown kind into plain numbers, flags and text, falling back to zero, false
 * or an empty text. Both integer readers look at the stored type first, because an out-of-range
 * double has to be caught before it becomes an integer. No state is kept between calls.
 */
#include "preset/presetvalue.h"

#include <cmath>
#include <limits>

namespace PresetValue {

namespace {

bool isFloating(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::Float;
}

int saturate(double d)
{
    if (!std::isfinite(d))
        return 0;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The limits are tested before the
    // cast, which is undefined for a double outside the int range.
    d = std::round(d);
    if (d <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (d >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(d);
}

int saturate(qlonglong n)
{
    if (n < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (n > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return int(n);
}

} // namespace

qint32 toIntLow32Bits(const QVariant &value)
{
    if (isFloating(value)) {
        // Beyond 64 bits there is no low part to keep.
        const double d = value.toDouble();
        // The bound lies just under 2^63 (about 9.22e18), so what passes fits the 64-bit read
        // below.
        if (!std::isfinite(d) || std::fabs(d) >= 9.0e18)
            return 0;
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // Going through unsigned types drops the high bits modulo 2^32: 4294967297 gives 1.
    return ok ? static_cast<qint32>(static_cast<quint32>(static_cast<qulonglong>(number))) : 0;
}

int toIntRoundedSaturated(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return saturate(value.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return saturate(value.toLongLong());
    case QMetaType::ULong:
    // Read as signed, the largest unsigned 64-bit value would wrap to -1 instead of saturating
    // upwards.
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        return n > qulonglong(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(n);
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        bool ok = false;
        // Text such as "2.5", or digits too long for 64 bits, fails here and is read as a double.
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            return saturate(n);
        const double d = text.toDouble(&ok);
        return ok ? saturate(d) : 0;
    }
    default:
        return 0;
    }
}

double toFloat(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : 0.0;
}

double toFiniteDouble(const QVariant &value)
{
    bool ok = false;
    const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                          : value.toDouble(&ok);
    // The texts "inf" and "nan" parse successfully, so ok alone is not enough.
    return ok && std::isfinite(d) ? d : 0.0;
}

bool toBool(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // NaN compares unequal to 0.0 and would otherwise count as true.
        return std::isfinite(d) && d != 0.0;
    }
    default:
        return value.toBool();
    }
}

QString toText(const QVariant &value)
{
    return value.canConvert<QString>() ? value.toString() : QString();
}

} // namespace PresetValue

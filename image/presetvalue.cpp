/*
 * Turns loosely typed map values into the fixed types a compose needs, with zero or an empty text
 * for what does not convert.
 */
#include "image/presetvalue.h"

#include <cmath>

namespace PresetValue {

namespace {
bool isFloating(const QVariant &value)
{
    const int type = value.typeId();
    return type == QMetaType::Double || type == QMetaType::Float;
}
} // namespace

qint32 toInt(const QVariant &value)
{
    if (isFloating(value)) {
        // Beyond 64 bits there is no low part to keep.
        const double d = value.toDouble();
        // Staying below 9.0e18, just under 2^63, keeps toLongLong() from converting a double
        // outside its range.
        if (!std::isfinite(d) || std::fabs(d) >= 9.0e18)
            return 0;
    }
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // 4294967297, which is 2^32 + 1, gives 1.
    return ok ? static_cast<qint32>(static_cast<quint32>(static_cast<qulonglong>(number))) : 0;
}

double toFloat(const QVariant &value)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : 0.0;
}

QByteArray toText(const QVariant &value)
{
    if (!value.canConvert<QString>())
        return QByteArray();
    return value.toString().toUtf8();
}

} // namespace PresetValue

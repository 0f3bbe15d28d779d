/*
 * Builds default presets, compares stored values and converts preset maps to and from JSON text.
 * The defaults flow from one table into a single slot, and from there into every slot of the seed
 * map. A number can come back from a file in another storage type, so comparison goes by value
 * across numeric types. The functions share no state; parsing and writing report failure through a
 * bool and an error text.
 */
#include "basic/basicpreset.h"

#include "basic/basicconstants.h"
#include "foundation/atomicfile.h"
#include "foundation/jsonmap.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace basic {
namespace BasicPreset {

bool isCustom(const QVariant &useFactory)
{
    // This is a case-sensitive substring test, so "None" counts as custom too. A factory preset's
    // name must therefore not contain the marker; none of the four present names does.
    return useFactory.toString().contains(QLatin1String(BasicKey::customPreset));
}

void fillDefaults(BasicPresetMap &map)
{
    map.insert(QLatin1String(BasicKey::midiChannel), 1);
    map.insert(QLatin1String(BasicKey::navPadCC), -1);
    map.insert(QLatin1String(BasicKey::pedalCC), -1);
    map.insert(QLatin1String(BasicKey::displayName), QString());
    map.insert(QLatin1String(BasicKey::useFactory), QStringLiteral("No"));
    using namespace BasicKeyField;
    // Keys count from 1 here, while the slots in seedMasterMap count from 0.
    for (int key = 1; key <= keyCount; ++key) {
        const auto put = [&](const char *field, const QVariant &value) {
            map.insert(BasicKey::keyField(key, field), value);
        };
        put(modlineSource, QStringLiteral("None"));
        put(modlineTable, QStringLiteral("1_Lin"));
        put(modlineGain, 1.0);
        put(modlineMin, 0);
        put(modlineMax, 127);
        put(modlineSlew, 0);
        put(modlineDestination, QStringLiteral("None"));
        put(modlineCc, 0);
        put(modline2Source, QStringLiteral("None"));
        put(modline2Min, 0);
        put(modline2Max, 127);
        put(modline2Destination, QStringLiteral("None"));
        put(modline2Cc, 0);
        put(settingYAccel, 85);
        put(ledGreen, QStringLiteral("None"));
        put(ledRed, QStringLiteral("None"));
        put(source, QStringLiteral("None"));
        put(name, QString());
        // Gives each key its own note, from 61 for key 1 to 70 for key 10.
        put(noteNum, 60 + key);
        put(noteVelocity, 127);
        put(noteToggle, 1);
        put(pressureCC, 20);
        put(pressureSmooth, 0);
        put(toggleCC, 21);
        put(toggleLo, 0);
        put(toggleHi, 127);
        put(xyXCC, 22);
        put(xyYCC, 23);
        put(xyLatch, 0);
        put(yIncCC, 24);
        put(yIncSpeed, 0);
        put(programNum, 0);
        put(programBank, 0);
    }
}

BasicPresetMap defaultPreset()
{
    BasicPresetMap map;
    fillDefaults(map);
    return map;
}

BasicMasterPresetMap seedMasterMap()
{
    BasicMasterPresetMap master;
    const BasicPresetMap preset = defaultPreset();
    // Each slot starts from the same map; QVariantMap shares its data until one copy is changed,
    // so the slots stay independent.
    for (int slot = 0; slot < slotCount; ++slot)
        master.insert(BasicKey::slotKey(slot), preset);
    master.insert(QLatin1String(BasicKey::sensitivity), 1.0);
    master.insert(QLatin1String(BasicKey::backlight), true);
    return master;
}

bool isAbsent(const QVariant &value)
{
    // An empty QString still has a type and is present, so a default name does not count as
    // absent.
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

namespace {

bool isIntegral(int type)
{
    // Bool is left out, so sameValue finds true and 1 different.
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

bool isNumber(int type)
{
    return isIntegral(type) || type == QMetaType::Double || type == QMetaType::Float;
}

// The stored value read in place for the types a preset holds most (numbers from the tiles and
// from a file); other types convert as QVariant converts them.
qlonglong integralValue(const QVariant &v, int type)
{
    // The casts read raw storage, so `type` must be the value's own typeId().
    switch (type) {
    case QMetaType::Int: return *static_cast<const int *>(v.constData());
    case QMetaType::LongLong: return *static_cast<const qlonglong *>(v.constData());
    default: return v.toLongLong();
    }
}

double realValue(const QVariant &v, int type)
{
    return type == QMetaType::Double ? *static_cast<const double *>(v.constData()) : v.toDouble();
}

} // namespace

bool sameValue(const QVariant &a, const QVariant &b)
{
    // Every edit and every recalled number compares a whole slot with this: each type is asked
    // for once.
    const int typeA = a.typeId();
    const int typeB = b.typeId();
    const bool absentA = typeA == QMetaType::UnknownType || typeA == QMetaType::Nullptr;
    const bool absentB = typeB == QMetaType::UnknownType || typeB == QMetaType::Nullptr;
    // Settled before any typed read: two absent values are equal even if one is invalid and the
    // other null.
    if (absentA || absentB)
        return absentA && absentB;
    if (isNumber(typeA) && isNumber(typeB)) {
        // Whole numbers compare as 64-bit integers because a double is exact only up to 2^53:
        // 9007199254740993 would otherwise equal 9007199254740992.
        if (isIntegral(typeA) && isIntegral(typeB))
            return integralValue(a, typeA) == integralValue(b, typeB);
        // With at least one floating-point side both are read as double, so an int 1 equals a gain
        // of 1.0.
        return realValue(a, typeA) == realValue(b, typeB);
    }
    // Numeric pairs have already returned, so the text "1" and the number 1 end here as different.
    if (typeA != typeB)
        return false;
    if (typeA == QMetaType::QString)
        return *static_cast<const QString *>(a.constData()) == *static_cast<const QString *>(b.constData());
    return a == b;
}

QByteArray toJson(const QVariantMap &map)
{
    return QJsonDocument(JsonMap::toObject(map)).toJson(QJsonDocument::Indented);
}

bool fromJson(const QByteArray &bytes, QVariantMap *map, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    // `map` is written only after both checks pass, so a failed parse leaves the caller's map as
    // it was. `error` may be null, `map` may not.
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("%1 at offset %2").arg(parseError.errorString(), QString::number(parseError.offset));
        return false;
    }
    // Valid JSON can still be the wrong shape: "[1]" parses without error but is an array.
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("the file holds no JSON object");
        return false;
    }
    *map = JsonMap::toMap(doc.object());
    return true;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error)
{
    return AtomicFile::write(path, bytes, error);
}

} // namespace BasicPreset
} // namespace basic

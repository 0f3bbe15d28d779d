#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace basic {

// One preset slot: 335 keys (five preset-wide keys and 33 "%1_key_" fields for each key).
using BasicPresetMap = QVariantMap;
// The ten slots "Preset_000" to "Preset_009" plus the shared `sensitivity` and `backlight`.
using BasicMasterPresetMap = QVariantMap;

// The preset map's layout and the rules every reader of it applies.
namespace BasicPreset {

// A slot is custom only when its useFactory text contains "No"; anything else, an absent or
// empty value included, names the factory preset the slot uses instead.
bool isCustom(const QVariant &useFactory);

// The default preset: all 335 keys with their defaults.
BasicPresetMap defaultPreset();
// Sets every default key in `map`, inserting or overwriting; other keys stay.
void fillDefaults(BasicPresetMap &map);
// What a first run starts from (the seed file's content): ten default slots, sensitivity 1.0
// and the backlight on.
BasicMasterPresetMap seedMasterMap();

// A value that is missing (or null in a file) counts as absent.
bool isAbsent(const QVariant &value);
// Values compare by value: numbers numerically whatever their storage, texts exactly, an
// absent value equals only another absent one.
bool sameValue(const QVariant &a, const QVariant &b);

// The indented JSON text of a map: four blanks per level, keys in order, a line feed at the end.
QByteArray toJson(const QVariantMap &map);
// Parses a JSON object; false with a text naming the fault and its offset when the bytes are
// not one JSON object.
bool fromJson(const QByteArray &bytes, QVariantMap *map, QString *error);

// Writes through a temporary file that replaces `path` only when every byte is written, so a
// failed write leaves the previous file whole.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);

} // namespace BasicPreset
} // namespace basic

/*
 * Puts a preset file on disk, opens a library rig over it and later compares the file with the
 * rig's saved map, with modeFile giving both sides the same path.
 */
#include "fuzz/support/presetstore.h"

#include "fuzz/support/fuzzsupport.h"
#include "library/jsonobjectfile.h"
#include "library/presetinterface.h"

#include <QDir>
#include <QStandardPaths>

namespace FuzzPresetStore {

QString modeFile(const QString &mode)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    // Every mode other than "hosted" shares presets.json.
    return folder + (mode == QLatin1String("hosted") ? QStringLiteral("/hosted_presets.json") : QStringLiteral("/presets.json"));
}

std::unique_ptr<LibraryRig> open(const QString &mode, const QByteArray &content)
{
    // The content must be on disk before openMode reads it.
    FuzzSupport::writeFile(modeFile(mode), content);
    auto rig = std::make_unique<LibraryRig>(FuzzSupport::home() + QStringLiteral("/settings.ini"));
    rig->openMode(mode);
    return rig;
}

QByteArray onePresetFile()
{
    return QByteArrayLiteral(R"({"Preset_000": {"preset_name": "Already there"}})");
}

void requireFileHoldsSavedPresets(const LibraryRig &rig, const QString &mode)
{
    const JsonObjectFile::ParseResult written = JsonObjectFile::read(modeFile(mode));
    // Contents that do not parse to an object fail here before the maps are compared.
    if (written.status != JsonObjectFile::Parsed::Object || written.map != rig.presets->savedMasterMap)
        FuzzSupport::fail("the mode's file does not hold the mode's saved presets");
}

} // namespace FuzzPresetStore

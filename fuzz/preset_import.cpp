// Single-preset import (File menu "Import Preset") in both modes, the user picking a
// ".trevalonpreset" file that holds the input. Either the mode gains exactly that one preset and
// its file holds every preset of the mode, or the user is told why not and nothing changes.
//
// Input: the picked file's content.
#include "fuzz/support/fuzzsupport.h"
#include "library/jsonobjectfile.h"
#include "library/presetinterface.h"
#include "tests/library/libraryfixture.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// The mode holds one preset before the import.
const QByteArray modeFile = R"({"Preset_000": {"preset_name": "Already there"}})";

void import(const QString &mode, const QString &modeFilePath, const QString &picked)
{
    FuzzSupport::writeFile(modeFilePath, modeFile);
    MainFormStandIn form(FuzzSupport::home() + QStringLiteral("/settings.ini"));
    form.switchMode(mode);
    PresetInterface *store = form.presets;
    const int before = store->slotGetNumPresetsInJson();

    form.dialogs.answers = QStringList{picked};
    store->slotImportPreset();

    const int after = store->slotGetNumPresetsInJson();
    if (after == before) {
        if (form.dialogs.warnings.isEmpty() && form.modlineWarnings.isEmpty())
            FuzzSupport::fail("an import that added nothing told the user nothing");
        if (JsonObjectFile::read(modeFilePath).map != JsonObjectFile::parse(modeFile).map)
            FuzzSupport::fail("an import that added nothing changed the mode's file");
        return;
    }
    if (after != before + 1)
        FuzzSupport::fail("an import added more than one preset");
    const JsonObjectFile::ParseResult written = JsonObjectFile::read(modeFilePath);
    if (written.status != JsonObjectFile::Parsed::Object || written.map != store->savedMasterMap)
        FuzzSupport::fail("the mode's file does not hold the imported preset");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString picked = FuzzSupport::home() + QStringLiteral("/picked.trevalonpreset");
    FuzzSupport::writeFile(picked, FuzzSupport::bytes(data, size));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    import(QStringLiteral("standalone"), folder + QStringLiteral("/presets.json"), picked);
    import(QStringLiteral("hosted"), folder + QStringLiteral("/hosted_presets.json"), picked);
    return 0;
}

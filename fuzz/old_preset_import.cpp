// Import of the previous editor generation's presets (menu "Import All Presets from V1.21") in
// both modes, the user picking an old "Presets" folder whose preset file holds the input. The
// mode keeps what it had and gains at most one preset per old preset, and its file holds every
// preset of the mode afterwards.
//
// Input: the old preset file's content ("standalone/SA_Trevalon.json", "hosted/Trevalon.json").
#include "fuzz/support/fuzzsupport.h"
#include "library/importoldpresethandler.h"
#include "library/jsonobjectfile.h"
#include "library/presetinterface.h"
#include "tests/library/libraryfixture.h"

#include <QDir>
#include <QStandardPaths>

namespace {

const QByteArray modeFile = R"({"Preset_000": {"preset_name": "Already there"}})";

void import(const QString &mode, const QString &modeFilePath, const QString &oldFolder)
{
    FuzzSupport::writeFile(modeFilePath, modeFile);
    MainFormStandIn form(FuzzSupport::home() + QStringLiteral("/settings.ini"));
    form.switchMode(mode);
    PresetInterface *store = form.presets;
    // Its working state, which the import writes (the recall at the mode switch may have stored
    // the CV boxes into it).
    const QVariant kept = store->workingMasterMap.value(QStringLiteral("Preset_000"));

    form.dialogs.answers = QStringList{oldFolder};
    form.importOld->slotImportOldPreset();

    if (store->slotGetNumPresetsInJson() == 1)
        return;
    if (store->savedMasterMap.value(QStringLiteral("Preset_000")) != kept)
        FuzzSupport::fail("the old-preset import changed a preset the mode already had");
    const JsonObjectFile::ParseResult written = JsonObjectFile::read(modeFilePath);
    if (written.status != JsonObjectFile::Parsed::Object || written.map != store->savedMasterMap)
        FuzzSupport::fail("the mode's file does not hold the imported presets");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content = FuzzSupport::bytes(data, size);
    const QString oldFolder = FuzzSupport::home() + QStringLiteral("/Presets");
    QDir().mkpath(oldFolder + QStringLiteral("/standalone"));
    QDir().mkpath(oldFolder + QStringLiteral("/hosted"));
    FuzzSupport::writeFile(oldFolder + QStringLiteral("/standalone/SA_Trevalon.json"), content);
    FuzzSupport::writeFile(oldFolder + QStringLiteral("/hosted/Trevalon.json"), content);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    import(QStringLiteral("standalone"), folder + QStringLiteral("/presets.json"), oldFolder);
    import(QStringLiteral("hosted"), folder + QStringLiteral("/hosted_presets.json"), oldFolder);
    return 0;
}

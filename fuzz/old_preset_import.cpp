// Import of the previous editor generation's presets (menu "Import All Presets from V1.21") in
// both modes, the user picking an old "Presets" folder whose preset file holds the input. The
// mode keeps what it had and gains at most one preset per old preset, and its file holds every
// preset of the mode afterwards.
//
// Input: the old preset file's content ("standalone/SA_Trevalon.json", "hosted/Trevalon.json").
#include "fuzz/support/fuzzsupport.h"
#include "fuzz/support/presetstore.h"
#include "library/importoldpresethandler.h"
#include "library/presetinterface.h"

#include <QDir>

namespace {

void import(const QString &mode, const QString &oldFolder)
{
    const std::unique_ptr<LibraryRig> rig = FuzzPresetStore::open(mode, FuzzPresetStore::onePresetFile());
    PresetInterface *store = rig->presets;
    // Its working state, which the import writes (the recall at the mode switch may have stored
    // the CV boxes into it).
    const QVariant kept = store->workingMasterMap.value(QStringLiteral("Preset_000"));

    rig->dialogs.answers = QStringList{oldFolder};
    rig->importOld->slotImportOldPreset();

    // Nothing imported leaves the file as it was, which is what the store holds as saved.
    FuzzPresetStore::requireFileHoldsSavedPresets(*rig, mode);
    if (store->slotGetNumPresetsInJson() > 1 && store->savedMasterMap.value(QStringLiteral("Preset_000")) != kept)
        FuzzSupport::fail("the old-preset import changed a preset the mode already had");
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
    import(QStringLiteral("standalone"), oldFolder);
    import(QStringLiteral("hosted"), oldFolder);
    return 0;
}

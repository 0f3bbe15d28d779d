// Single-preset import (File menu "Import Preset") in both modes, the user picking a
// ".trevalonpreset" file that holds the input. Either the mode gains exactly that one preset and
// its file holds every preset of the mode, or the user is told why not and nothing changes.
//
// Input: the picked file's content.
#include "fuzz/support/fuzzsupport.h"
#include "fuzz/support/presetstore.h"
#include "library/presetinterface.h"

namespace {

void import(const QString &mode, const QString &picked)
{
    const std::unique_ptr<LibraryRig> rig = FuzzPresetStore::open(mode, FuzzPresetStore::onePresetFile());
    PresetInterface *store = rig->presets;
    const int before = store->slotGetNumPresetsInJson();

    rig->dialogs.answers = QStringList{picked};
    store->slotImportPreset();

    const int after = store->slotGetNumPresetsInJson();
    if (after == before) {
        if (rig->dialogs.warnings.isEmpty() && rig->modlineWarnings.isEmpty())
            FuzzSupport::fail("an import that added nothing told the user nothing");
    } else if (after != before + 1) {
        FuzzSupport::fail("an import added more than one preset");
    }
    // Nothing added leaves the file as it was, which is what the store holds as saved.
    FuzzPresetStore::requireFileHoldsSavedPresets(*rig, mode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString picked = FuzzSupport::home() + QStringLiteral("/picked.trevalonpreset");
    FuzzSupport::writeFile(picked, FuzzSupport::bytes(data, size));
    import(QStringLiteral("standalone"), picked);
    import(QStringLiteral("hosted"), picked);
    return 0;
}

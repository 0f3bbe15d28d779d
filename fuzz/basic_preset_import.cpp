// The Basic Editor's single-preset import (menu "Import Preset"), the user picking a
// ".trevalonbasicpreset" file that holds the input, into a slot shown in the ten key tiles. A file
// that is one JSON object becomes the slot with exactly the default preset's keys; any other is
// reported and the slot keeps what it held.
//
// Input: the picked file's content.
#include "basic/presetinterface.h"
#include "fuzz/support/basiceditor.h"
#include "fuzz/support/fuzzsupport.h"

using namespace basic;

namespace {

const FuzzSupport::SetUp setUp(&FuzzBasicEditor::buildTiles);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzSupport::writeFile(FuzzBasicEditor::presetFile(), "{\"Preset_000\": {\"useFactory\": \"No\"}}");
    const QString picked = FuzzSupport::home() + QStringLiteral("/picked.trevalonbasicpreset");
    FuzzSupport::writeFile(picked, FuzzSupport::bytes(data, size));

    PresetInterface store;
    FuzzBasicEditor::wire(store);
    QStringList errors;
    QObject::connect(&store, &PresetInterface::signalErrorMessage, &store, [&errors](const QString &text) { errors << text; });
    store.setOpenFilePrompt([&picked](QWidget *, const QString &, const QString &, const QString &) { return picked; });

    store.slotRecallPreset(0);
    const QVariantMap before = store.workingCurrentPreset();
    store.slotImportPreset();

    if (!errors.isEmpty()) {
        if (store.workingCurrentPreset() != before)
            FuzzSupport::fail("an import that was refused changed the slot");
        return 0;
    }
    store.slotConstructDefaultMap();
    if (store.workingCurrentPreset().keys() != store.defaultPresetMap.keys())
        FuzzSupport::fail("an imported slot does not hold exactly the default preset's keys");
    return 0;
}

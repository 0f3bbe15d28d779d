// The Advanced Editor's preset files ("presets.json" and "hosted_presets.json") as the store reads
// them at a mode switch, called as the library's tests call it: the selector filled, every preset
// recalled (CV boxes, dirty check, modline limit), the current one renamed and saved. A file that
// cannot be parsed must be kept aside byte for byte; a file that can must come back from the save
// with every other entry as it was.
//
// Input: the file's content.
#include "fuzz/support/fuzzsupport.h"
#include "fuzz/support/presetstore.h"
#include "library/jsonobjectfile.h"
#include "library/presetinterface.h"

#include <QFile>

namespace {

// Recalling every preset of a file with thousands is the same work again and again.
constexpr int mostRecalled = 64;

void readAndSave(const QString &mode, const QByteArray &content)
{
    const std::unique_ptr<LibraryRig> rig = FuzzPresetStore::open(mode, content);
    const QString path = FuzzPresetStore::modeFile(mode);
    // What the store read: in text mode, as the file's reader does.
    const JsonObjectFile::ParseResult parsed = JsonObjectFile::read(path);
    const QString aside = path + QStringLiteral(".unreadable");
    if (parsed.status == JsonObjectFile::Parsed::Invalid) {
        QFile kept(aside);
        if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != content)
            FuzzSupport::fail("an unparsable preset file was not kept aside whole");
        if (rig->dialogs.warnings.size() != 1)
            FuzzSupport::fail("the user was not told once about an unparsable preset file");
        QFile::remove(aside);
        return;
    }
    if (QFile::exists(aside))
        FuzzSupport::fail("a preset file that parses was kept aside");

    PresetInterface *store = rig->presets;
    const int count = store->slotGetNumPresetsInJson();
    for (int n = 0; n < count && n < mostRecalled; ++n)
        store->slotRecallPreset(n);
    store->slotModlineWarning(QStringLiteral("key1_modline1_enable"));

    store->slotRecallPreset(0);
    store->slotStoreValue(QStringLiteral("preset_name"), QStringLiteral("Saved by the fuzzer"), -1);
    store->slotSavePreset();
    if (!store->isPresetNumber(0))
        return;   // nothing to save: the file is left as it was
    const JsonObjectFile::ParseResult saved = JsonObjectFile::read(path);
    if (saved.status != JsonObjectFile::Parsed::Object)
        FuzzSupport::fail("a saved preset file does not read back");
    QVariantMap before = parsed.map;
    QVariantMap after = saved.map;
    const QString current = store->slotGetPresetStringFromInt(0);
    if (after.value(current).toMap().value(QStringLiteral("preset_name")) != QVariant(QStringLiteral("Saved by the fuzzer")))
        FuzzSupport::fail("the saved preset is not in the file");
    before.remove(current);
    after.remove(current);
    if (before != after)
        FuzzSupport::fail("saving one preset changed another entry of the file");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content = FuzzSupport::bytes(data, size);
    readAndSave(QStringLiteral("standalone"), content);
    readAndSave(QStringLiteral("hosted"), content);
    return 0;
}

// The Basic Editor's preset file ("presets.json") as the store reads it at start, with the main
// window's wiring of the store, the ten key tiles and the composer: every slot recalled into the
// tiles (whose numbers write back what they clamp), then SAVE + SEND on the last slot while the
// controller is connected. The ten slots compile into framed messages the controller reads; a
// file that parsed keeps every entry but the saved slot and the two shared values; one that did
// not parse is kept beside it byte for byte before it is replaced.
//
// The key tiles and the composer are built once for the run, before the first input, as the
// program keeps them; each input gets a store of its own.
//
// Input: the file's content.
#include "basic/basicconstants.h"
#include "basic/basicpreset.h"
#include "basic/presetinterface.h"
#include "basic/sysexcomposer.h"
#include "fuzz/support/basiceditor.h"
#include "fuzz/support/fuzzsupport.h"
#include "tools/simcontroller/zelmessage.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

namespace {

using namespace basic;

// The file as the store reads it (in text mode), parsed as the store parses it; an empty file
// parses as no entries. The entries stay JSON values: comparing those finds what comparing them
// as the store's variants would, without converting two large files per input.
QJsonObject readParsed(const QString &path, bool *parsed)
{
    QFile file(path);
    const QByteArray bytes = file.open(QIODevice::ReadOnly | QIODevice::Text) ? file.readAll() : QByteArray();
    // Blank as the store finds it (nothing left once trimmed), without a trimmed copy of the file.
    const bool blank = std::all_of(bytes.cbegin(), bytes.cend(),
                                   [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    if (blank) {
        *parsed = true;
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    *parsed = error.error == QJsonParseError::NoError && document.isObject();
    return *parsed ? document.object() : QJsonObject();
}

// The composer for the whole run, with what it sent for the current input.
struct Composing
{
    SysExComposer composer;
    QList<QByteArray> sent;
};

Composing &composing()
{
    static Composing *const made = [] {
        auto *c = new Composing;
        QObject::connect(&c->composer, &SysExComposer::signalSendSysEx, &c->composer,
                         [c](uchar *message, int length) {
            c->sent.append(QByteArray(reinterpret_cast<const char *>(message), length));
        });
        return c;
    }();
    return *made;
}

void buildRig()
{
    FuzzBasicEditor::buildTiles();
    composing();
}

const FuzzSupport::SetUp setUp(&buildRig);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content = FuzzSupport::bytes(data, size);
    static const QString path = FuzzBasicEditor::presetFile();
    // The copy of an unparsable file the last input left.
    QFile::remove(path + QLatin1String(BasicFiles::backupSuffix));
    FuzzSupport::writeFile(path, content);
    bool parsed = false;
    QJsonObject before = readParsed(path, &parsed);

    PresetInterface store;
    FuzzBasicEditor::wire(store);
    Composing &c = composing();
    QObject::connect(&store, &PresetInterface::signalAttributeFormatPreset, &c.composer,
                     &SysExComposer::slotComposeAttributeListFromPreset);
    c.sent.clear();
    const QList<QByteArray> &sent = c.sent;

    for (int slot = 0; slot < slotCount; ++slot)
        store.slotRecallPreset(slot);
    store.deviceConnected = true;
    store.slotUpdateClicked();

    if (sent.size() != 2 || !ZelMessage::decode(sent.first()).ok)
        FuzzSupport::fail("SAVE + SEND did not send a settings message the controller reads");
    const ZelMessage::Image image = ZelMessage::decodeImage(sent.last());
    if (!image.ok || image.scenes.size() != slotCount)
        FuzzSupport::fail("SAVE + SEND did not send an image of ten scenes the controller reads");

    if (!parsed) {
        QFile kept(path + QLatin1String(BasicFiles::backupSuffix));
        if (!kept.open(QIODevice::ReadOnly) || kept.readAll() != content)
            FuzzSupport::fail("an unparsable preset file was replaced without a copy");
    }
    bool savedParsed = false;
    QJsonObject after = readParsed(path, &savedParsed);
    if (!savedParsed)
        FuzzSupport::fail("the saved preset file does not read back");
    for (const QString &changed : {BasicKey::slotKey(store.currentSlot), QString::fromLatin1(BasicKey::sensitivity),
                                   QString::fromLatin1(BasicKey::backlight)}) {
        before.remove(changed);
        after.remove(changed);
    }
    if (parsed && before != after)
        FuzzSupport::fail("saving one slot changed another entry of the file");
    return 0;
}

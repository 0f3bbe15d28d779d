// The image compiler's attribute messages as a hostile preset file makes the composer send them:
// the standalone file is read by the store, its first sixteen presets become the setlist, and
// the composer compiles them for the connected controller. Whatever the presets hold, the
// settings message and the image must come out as framed messages the controller reads, the
// image with one scene per preset.
//
// Input: the standalone preset file's content.
#include "fuzz/support/fuzzsupport.h"
#include "fuzz/support/presetstore.h"
#include "image/sysexcomposer.h"
#include "library/presetinterface.h"
#include "tools/simcontroller/zelmessage.h"

#include <QFile>

namespace {

constexpr int setlistLength = 16;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString mode = QStringLiteral("standalone");
    const std::unique_ptr<LibraryRig> rig = FuzzPresetStore::open(mode, FuzzSupport::bytes(data, size));
    // A file that does not parse is kept aside; the next input brings its own.
    QFile::remove(FuzzPresetStore::modeFile(mode) + QStringLiteral(".unreadable"));

    QList<QVariantMap> setlist;
    for (int n = 0; n < setlistLength && rig->presets->isPresetNumber(n); ++n)
        setlist.append(rig->presets->presetMap(n));

    SysExComposer composer;
    composer.connected = true;
    QList<QByteArray> sent;
    QObject::connect(&composer, &SysExComposer::signalSendSysEx, &composer,
                     [&sent](uchar *message, int length) { sent.append(QByteArray(reinterpret_cast<const char *>(message), length)); },
                     Qt::DirectConnection);
    composer.slotComposeAttributeListFromSetlist(setlist, QVariantMap(), QList<int>());

    if (sent.size() != (setlist.isEmpty() ? 1 : 2))
        FuzzSupport::fail("the composer did not send the settings message and the image");
    if (!ZelMessage::decode(sent.first()).ok)
        FuzzSupport::fail("the settings message is not a framed message the controller reads");
    if (sent.size() == 2) {
        const ZelMessage::Image image = ZelMessage::decodeImage(sent.last());
        if (!image.ok)
            FuzzSupport::fail("the image is not one the controller reads");
        if (image.scenes.size() != setlist.size())
            FuzzSupport::fail("the image does not hold one scene per preset");
    }
    return 0;
}

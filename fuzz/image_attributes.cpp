// The image compiler's attribute messages as a hostile settings file and preset file make the
// composer send them: the settings window reads "settings.json", the store reads the standalone
// preset file, its first sixteen presets become the setlist, and the composer compiles the
// settings and the presets for the connected controller, as the main window's send does. Whatever
// the files hold, the settings message and the image must come out as framed messages the
// controller reads, the image with one scene per preset.
//
// Input: two bytes, the settings file's length (high byte first), the settings file's content,
// then the standalone preset file's content.
#include "foundation/clock.h"
#include "fuzz/support/fuzzsupport.h"
#include "fuzz/support/presetstore.h"
#include "image/sysexcomposer.h"
#include "library/presetinterface.h"
#include "settings/settings.h"
#include "settings/settingsconstants.h"
#include "tests/support/manualclock.h"
#include "tools/simcontroller/zelmessage.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {

constexpr int setlistLength = 16;

// The settings window for the whole run, built before the first input as the program keeps one.
struct SettingsRig
{
    ManualClock clock;
    Clock::Scope scope{&clock};
    Settings settings;
};

SettingsRig &settingsRig()
{
    static SettingsRig *const made = new SettingsRig;
    return *made;
}

void buildRig()
{
    settingsRig();
}

const FuzzSupport::SetUp setUp(&buildRig);

// The settings as the main window hands them to the composer, read from `content`.
QVariantMap readSettings(const QByteArray &content)
{
    Settings &settings = settingsRig().settings;
    const QString path = settings.settingsFilePath();
    FuzzSupport::removeKeptCopies(path, QLatin1String(SettingsConstants::unreadableSuffix));
    FuzzSupport::writeFile(path, content);
    settings.slotReadSettings();
    return settings.settingsMapGlobal;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = FuzzSupport::bytes(data, size);
    const qsizetype settingsLength =
        input.size() < 2
            ? 0
            : qMin(input.size() - 2, qsizetype(uchar(input.at(0))) << 8 | uchar(input.at(1)));
    const QVariantMap settingsMapGlobal = readSettings(input.mid(2, settingsLength));
    const QString mode = QStringLiteral("standalone");
    const std::unique_ptr<LibraryRig> rig =
        FuzzPresetStore::open(mode, input.mid(2 + settingsLength));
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
    composer.slotComposeAttributeListFromSetlist(setlist, settingsMapGlobal,
                                                 settingsRig().settings.pedalTable);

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

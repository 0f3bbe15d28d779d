// The Advanced Editor's setlist files ("setlist.json" and "hosted_setlist.json") as the main
// window meets them at a mode switch: read, the sixteen menus populated from the preset selector
// and refreshed from the file, compiled and written; then the user's choice in one menu, and the
// nav pad stepping through the list both ways. The file is rewritten with exactly the positions
// "0" to "15", each "[EMPTY]" or the name the file gave there that a preset bears; a file that
// cannot be read is kept aside byte for byte; every step ends on a used position and recalls its
// preset, and a list with none recalls nothing.
//
// Input: the file's content.
#include "fuzz/support/fuzzsupport.h"
#include "library/jsonobjectfile.h"
#include "settings/setlist.h"
#include "settings/setlistconstants.h"

#include <QComboBox>
#include <QDir>
#include <QStandardPaths>

namespace {

using namespace SetlistConstants;

constexpr int positions = 16;

// The preset selector of either mode: both modes' defaults, a name given twice and one that
// holds the empty entry's text.
const QStringList &presetNames()
{
    static const QStringList names{
        QStringLiteral("Program Change"), QStringLiteral("Toggles"), QStringLiteral("Notes"),
        QStringLiteral("Pressure"), QStringLiteral("Ableton Live Control"), QStringLiteral("MMC - DAW Transport"),
        QStringLiteral("Logic Transport Demo"), QStringLiteral("Mainstage Tutorial"),
        QStringLiteral("Mainstage Tutorial Video"), QStringLiteral("CVDual"), QStringLiteral("NoteSplit"),
        QStringLiteral("Notes"), QStringLiteral("Live [EMPTY] set")};
    return names;
}

bool isEmptyEntry(const QString &text)
{
    return text.contains(QLatin1String(emptyEntry));
}

// Ends the run unless the file holds the sixteen positions and the setlist holds the same.
QVariantMap requireSixteenPositions(const Setlist &setlist)
{
    const JsonObjectFile::ParseResult written = JsonObjectFile::read(setlist.path());
    if (written.status != JsonObjectFile::Parsed::Object || written.map.size() != positions)
        FuzzSupport::fail("the setlist file does not hold sixteen positions");
    for (int i = 0; i < positions; ++i) {
        const QVariant value = written.map.value(QString::number(i));
        if (value.typeId() != QMetaType::QString)
            FuzzSupport::fail("a setlist position is missing or not a name");
        if (value.toString() != QLatin1String(emptyEntry) && !presetNames().contains(value.toString()))
            FuzzSupport::fail("a setlist position names no preset");
    }
    if (written.map != setlist.setlistMap())
        FuzzSupport::fail("the setlist file does not hold the setlist");
    return written.map;
}

void stepThrough(Setlist &setlist, bool next)
{
    const QVariantMap map = setlist.setlistMap();
    bool anyUsed = false;
    for (int i = 0; i < positions; ++i)
        anyUsed = anyUsed || !isEmptyEntry(map.value(QString::number(i)).toString());
    for (int step = 0; step <= positions; ++step) {
        QStringList recalled;
        const QMetaObject::Connection c = QObject::connect(&setlist, &Setlist::signalRecallPresetFromSetlist,
                                                           &setlist, [&recalled](QString name) { recalled << name; });
        setlist.slotChangePreset(next);
        QObject::disconnect(c);
        if (!anyUsed) {
            if (!recalled.isEmpty() || setlist.position() != -1)
                FuzzSupport::fail("a step through an empty setlist recalled a preset");
            continue;
        }
        const int p = setlist.position();
        if (recalled.size() != 1 || p < 0 || p >= positions)
            FuzzSupport::fail("a step through a used setlist did not recall one preset");
        const QString name = map.value(QString::number(p)).toString();
        if (isEmptyEntry(name) || recalled.first() != name)
            FuzzSupport::fail("a step ended on an empty position or recalled another preset");
    }
}

void switchTo(Setlist &setlist, QComboBox &selector, const QString &mode, const QByteArray &content)
{
    setlist.slotSetMode(editorModeFromText(mode));
    setlist.slotUpdateJSONPath();
    const QString path = setlist.path();
    FuzzSupport::removeKeptCopies(path, QLatin1String(unreadableSuffix));
    FuzzSupport::writeFile(path, content);
    // What the reader sees: the file in text mode.
    const JsonObjectFile::ParseResult parsed = JsonObjectFile::read(path);

    setlist.slotReadSetlist();
    setlist.slotPopulateSetlistMenus(&selector);
    setlist.slotRefreshSetlistMenus(&selector);

    const QString aside = path + QLatin1String(unreadableSuffix);
    if (parsed.status == JsonObjectFile::Parsed::Invalid) {
        if (!FuzzSupport::fileHolds(aside, content))
            FuzzSupport::fail("an unreadable setlist file was not kept aside byte for byte");
    } else if (QFile::exists(aside)) {
        FuzzSupport::fail("a setlist file that reads was kept aside");
    }
    const QVariantMap written = requireSixteenPositions(setlist);
    for (int i = 0; i < positions; ++i) {
        const QString key = QString::number(i);
        const QString name = written.value(key).toString();
        if (name != QLatin1String(emptyEntry) && parsed.map.value(key).toString() != name)
            FuzzSupport::fail("a setlist position names a preset the file did not name there");
    }
    stepThrough(setlist, true);
    stepThrough(setlist, false);

    // The user picks a preset at one position: the file follows at once.
    const std::size_t hash = qHash(content);
    const int position = int(hash % positions);
    const int choice = int(hash / positions % std::size_t(presetNames().size()));
    setlist.menus().at(position)->setCurrentIndex(choice + 1);
    if (requireSixteenPositions(setlist).value(QString::number(position)) != QVariant(presetNames().at(choice)))
        FuzzSupport::fail("a choice in a setlist menu is not in the file");
    stepThrough(setlist, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content = FuzzSupport::bytes(data, size);
    QComboBox selector;
    selector.addItems(presetNames());
    Setlist setlist;
    switchTo(setlist, selector, QStringLiteral("standalone"), content);
    switchTo(setlist, selector, QStringLiteral("hosted"), content);
    return 0;
}

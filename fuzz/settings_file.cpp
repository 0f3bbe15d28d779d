// The Advanced Editor's settings file ("settings.json") as the main window meets it: read at
// start, recalled into the settings window, every setting emitted to its receivers, a mode switch
// to hosted, then one edit saved a second later and the settings send after it. A file that is
// not one JSON object, or whose "Global" is none, is kept aside byte for byte and the defaults
// stand in for "Global"; one that is comes into the map whole, but for the settings its "Global"
// lacks or holds as another kind of value than their default, which take the default, and the
// numbers out of their setting's range, which take the nearest value in range or the default
// (and the file is kept aside byte for byte, as it will be written whole); every number read
// lies in its range. The save writes every key the map
// holds, with the keys the window does not know and the other top-level entries as the file had
// them. Every widget shows a value within its range, and the gain handed on is one the sliders
// can show. What the user is told quotes values from the file short and on one line: no line of a
// notice runs long, whatever the file holds.
//
// The settings window is built once for the run, before the first input, as the program keeps
// one; each input reads its file into it afresh.
//
// Input: the file's content.
#include "foundation/clock.h"
#include "tests/support/manualclock.h"
#include "fuzz/support/fuzzsupport.h"
#include "library/jsonobjectfile.h"
#include "settings/settings.h"
#include "settings/settingsconstants.h"
#include "settings/settingsranges.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>

#include <cmath>
#include <optional>

namespace {

using namespace SettingsConstants;

QString settingsPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    return folder + QLatin1String(settingsFile);
}

// Equal as JSON: numbers compare by value, whether they were read as integers or not.
bool sameJson(const QVariantMap &a, const QVariantMap &b)
{
    return QJsonObject::fromVariantMap(a) == QJsonObject::fromVariantMap(b);
}

// `map` holds `key`, and with `value`.
bool keeps(const QVariantMap &map, const QString &key, const QVariant &value)
{
    return map.contains(key) && sameJson({{key, value}}, {{key, map.value(key)}});
}

// A setting's value is of its default's kind: a text where the default is one, else a number
// (true and false among them, as check boxes store them).
bool ofItsKind(const QVariant &value, const QVariant &defaultValue)
{
    if (defaultValue.typeId() == QMetaType::QString)
        return value.typeId() == QMetaType::QString;
    return value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::LongLong
           || value.typeId() == QMetaType::Double;
}

template<typename Box>
bool withinRange(const Box *box)
{
    return box->value() >= box->minimum() && box->value() <= box->maximum();
}

void requireWidgetsWithinRange(const Settings &settings)
{
    const QWidget *window = settings.settingsWindow();
    for (const QSpinBox *box : window->findChildren<QSpinBox *>())
        if (!withinRange(box))
            FuzzSupport::fail("a spin box shows a value outside its range");
    for (const QDoubleSpinBox *box : window->findChildren<QDoubleSpinBox *>())
        if (!withinRange(box))
            FuzzSupport::fail("a spin box shows a value outside its range");
    for (const QSlider *slider : window->findChildren<QSlider *>())
        if (!withinRange(slider))
            FuzzSupport::fail("a slider stands outside its range");
    for (const QComboBox *combo : window->findChildren<QComboBox *>())
        if (combo->currentIndex() < -1 || combo->currentIndex() >= combo->count())
            FuzzSupport::fail("a drop-down selects an item it does not have");
}

// The settings window and what it hands on, for the whole run; its timers run on a clock that
// each input advances.
struct Rig
{
    ManualClock clock;
    Clock::Scope scope{&clock};
    Settings settings;
    double gain = -1.0;
    int sends = 0;
    QStringList told;
};

Rig &rig()
{
    static Rig *const made = [] {
        auto *r = new Rig;
        QObject::connect(&r->settings, &Settings::signalSetGlobalGain, &r->settings,
                         [r](float g) { r->gain = double(g); });
        QObject::connect(&r->settings, &Settings::signalUpdateSettings, &r->settings,
                         [r] { ++r->sends; });
        r->settings.setNoticeTeller([r](const QString &, const QString &text) { r->told << text; });
        return r;
    }();
    return *made;
}

void buildRig()
{
    rig();
}

const FuzzSupport::SetUp setUp(&buildRig);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content = FuzzSupport::bytes(data, size);
    const QString path = settingsPath();
    const QString aside = path + QLatin1String(unreadableSuffix);
    FuzzSupport::removeKeptCopies(path, QLatin1String(unreadableSuffix));
    FuzzSupport::writeFile(path, content);
    // What the reader sees: the file in text mode.
    const JsonObjectFile::ParseResult parsed = JsonObjectFile::read(path);

    Rig &r = rig();
    ManualClock &clock = r.clock;
    Settings &settings = r.settings;
    double &gain = r.gain;
    int &sends = r.sends;
    gain = -1.0;
    r.told.clear();

    // Start-up, as the main window runs it.
    settings.slotReadSettings();
    const QVariantMap read = settings.settingsMapGlobal;
    settings.slotConnectElements();
    settings.slotRecallSettings();
    settings.slotSetMode(EditorMode::Standalone);
    settings.slotEmitAllSettings();

    const bool globalIsObject =
        parsed.map.value(QLatin1String(globalKey)).typeId() == QMetaType::QVariantMap;
    if (parsed.status == JsonObjectFile::Parsed::Object && globalIsObject) {
        settings.slotConstructSettingsDefaultMap();
        QVariantMap global = parsed.map.value(QLatin1String(globalKey)).toMap();
        bool completed = false;
        const QVariantMap &defaults = settings.settingsMapDefault;
        for (auto it = defaults.cbegin(); it != defaults.cend(); ++it) {
            if (!global.contains(it.key()) || !ofItsKind(global.value(it.key()), it.value())) {
                global.insert(it.key(), it.value());
                completed = true;
                continue;
            }
            const std::optional<SettingsRanges::Range> range = SettingsRanges::of(it.key());
            QVariant used;
            if (range && !SettingsRanges::within(*range, global.value(it.key()), it.value(), &used)) {
                global.insert(it.key(), used);
                completed = true;
            }
        }
        // The three key-safety buttons are one choice: the one button the file has on (1 or
        // true) keeps its value; with none or several on, Single Key Mode is on. The others are
        // off, keeping the file's own off value (0 or false).
        const QVariantMap original = parsed.map.value(QLatin1String(globalKey)).toMap();
        const auto isOn = [&original](const char *key) {
            const QVariant v = original.value(QLatin1String(key));
            return (v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::LongLong
                    || v.typeId() == QMetaType::Double)
                   && v.toDouble() == 1;
        };
        const auto isOff = [&original](const char *key) {
            const QVariant v = original.value(QLatin1String(key));
            return (v.typeId() == QMetaType::Bool || v.typeId() == QMetaType::LongLong
                    || v.typeId() == QMetaType::Double)
                   && v.toDouble() == 0;
        };
        int ons = 0;
        int chosen = defaultKeySafety;
        for (int i = 0; i < 3; ++i) {
            if (isOn(keySafetyKeys[i])) {
                ++ons;
                chosen = i;
            }
        }
        if (ons != 1)
            chosen = defaultKeySafety;
        for (int i = 0; i < 3; ++i) {
            const QString key = QLatin1String(keySafetyKeys[i]);
            QVariant value = QVariant(0);
            if (i == chosen)
                value = isOn(keySafetyKeys[i]) ? original.value(key) : QVariant(1);
            else if (isOff(keySafetyKeys[i]))
                value = original.value(key);
            if (!sameJson({{key, value}}, {{key, global.value(key)}})) {
                global.insert(key, value);
                completed = true;
            }
        }
        // What the controller would get lies in range.
        const QVariantMap readGlobal = read.value(QLatin1String(globalKey)).toMap();
        for (auto it = SettingsRanges::all().cbegin(); it != SettingsRanges::all().cend(); ++it) {
            const double number = readGlobal.value(it.key()).toDouble();
            if (number < it->minimum || number > it->maximum)
                FuzzSupport::fail("a setting read lies out of its range");
        }
        QVariantMap expected = parsed.map;
        expected.insert(QLatin1String(globalKey), global);
        if (!sameJson(read, expected))
            FuzzSupport::fail("the settings read are not the file's, with the defaults for what it lacks");
        if (completed && !FuzzSupport::fileHolds(aside, content))
            FuzzSupport::fail("a settings file that lacks settings was not kept aside byte for byte");
        if (!completed && QFile::exists(aside))
            FuzzSupport::fail("a whole settings file was kept aside");
    } else {
        // The other entries of a file that parsed stay; "Global" is the defaults.
        settings.slotConstructSettingsDefaultMap();
        QVariantMap expected =
            parsed.status == JsonObjectFile::Parsed::Object ? parsed.map : QVariantMap();
        expected.insert(QLatin1String(globalKey), settings.settingsMapDefault);
        if (!sameJson(read, expected))
            FuzzSupport::fail("the defaults do not stand in for an unreadable settings file");
        if (parsed.status != JsonObjectFile::Parsed::Empty
            && !FuzzSupport::fileHolds(aside, content))
            FuzzSupport::fail("an unreadable settings file was not kept aside byte for byte");
    }
    // A notice's lines: the file's path, texts of the editor's own, and values quoted short.
    for (const QString &text : std::as_const(r.told)) {
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            if (line.size() > 400)
                FuzzSupport::fail("a notice quotes the file at length");
        }
    }
    requireWidgetsWithinRange(settings);
    const QSlider *standaloneGain = settings.form().global_gain_slider;
    if (!std::isfinite(gain) || gain < standaloneGain->minimum() / 100.0 - 1e-6
        || gain > standaloneGain->maximum() / 100.0 + 1e-6)
        FuzzSupport::fail("the gain handed on is not one the slider shows");

    settings.slotSetMode(EditorMode::Hosted);
    settings.slotEmitAllSettings();
    requireWidgetsWithinRange(settings);

    // One edit by the user, saved a second later; the send follows.
    QSpinBox *edited = settings.form().keyRows[0].onthresh;
    edited->setValue(edited->value() == edited->maximum() ? edited->minimum() : edited->maximum());
    clock.advance(saveDelayMs);
    const int sendsBefore = sends;
    clock.advance(sendDelayMs);
    if (sends == sendsBefore)
        FuzzSupport::fail("no settings send followed the save");

    const JsonObjectFile::ParseResult saved = JsonObjectFile::read(path);
    if (saved.status != JsonObjectFile::Parsed::Object || !sameJson(saved.map, settings.settingsMapGlobal))
        FuzzSupport::fail("the saved settings file does not hold the settings map");
    if (saved.map.value(QLatin1String(globalKey)).toMap().value(edited->objectName()) != QVariant(edited->value()))
        FuzzSupport::fail("the edit is not in the saved settings file");
    if (parsed.status == JsonObjectFile::Parsed::Object) {
        // What the window does not know stays as it was.
        for (auto it = parsed.map.cbegin(); it != parsed.map.cend(); ++it) {
            if (it.key() != QLatin1String(globalKey) && !keeps(saved.map, it.key(), it.value()))
                FuzzSupport::fail("saving changed another top-level entry of the settings file");
        }
        const QVariant global = parsed.map.value(QLatin1String(globalKey));
        if (global.typeId() == QMetaType::QVariantMap) {
            settings.slotConstructSettingsDefaultMap();
            const QVariantMap before = global.toMap();
            const QVariantMap after = saved.map.value(QLatin1String(globalKey)).toMap();
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                if (!settings.settingsMapDefault.contains(it.key()) && !keeps(after, it.key(), it.value()))
                    FuzzSupport::fail("saving lost a setting the window does not know");
            }
        }
    }
    return 0;
}

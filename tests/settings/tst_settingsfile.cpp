// The settings file: its built-in defaults, the first start, what bad files do, and writes that
// fail.
#include "image/sysexcomposer.h"
#include "settings/settingsranges.h"
#include "tests/settings/settingsrig.h"
#include "tests/support/logcapture.h"
#include "tests/support/scratchmount.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <cmath>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

class tst_SettingsFile : public QObject
{
    Q_OBJECT

public:
    static void initMain() { ScratchMount::enterOwnNamespace(); }

private slots:
    void defaultsAgreeAndNameTheWidgets();
    void firstStartCopiesTheDefaults();
    void badFiles_data();
    void badFiles();
    void unreadableFileIsKeptAsideOnce();
    void keptAsideFileIsToldOnce_data();
    void keptAsideFileIsToldOnce();
    void fileThatDoesNotOpenLeavesTheMap();
    void failedWriteKeepsTheOldFile();
    void incompleteFilesSendTheDefaults_data();
    void incompleteFilesSendTheDefaults();
    void wrongKindsAndLackingKeysAreWarnedOf();
    void readOnlyFileIsUsedAndToldOnce_data();
    void readOnlyFileIsUsedAndToldOnce();
    void failedSavesAreToldOncePerCause();
    void fileNotKeptAsideOnAFullDisk_data();
    void fileNotKeptAsideOnAFullDisk();
    void keptAsideNoticeIsToldUntilShown();
    void keySafetyIsOneChoice();
    void staleTemporariesGoAtStart();
    void resetWritesTheDefaults();
    void builtInSettingsStandInWhereNoFileCanBe();
    void fileThatIsThereButDoesNotOpen_data();
    void fileThatIsThereButDoesNotOpen();
    void textsFromTheFileAreToldShort();
};

namespace {

QJsonObject resourceGlobal()
{
    return QJsonDocument::fromJson(readFileBytes(QStringLiteral(":/presets/settings.json")))
        .object()
        .value(QStringLiteral("Global"))
        .toObject();
}

// The value a widget shows, as the store would take it.
QVariant shown(const SettingsRig &rig, const QString &name)
{
    QWidget *w = rig.widget<QWidget>(name);
    if (!w)
        return QStringLiteral("<no widget %1>").arg(name);
    if (auto *spin = qobject_cast<QSpinBox *>(w))
        return spin->value();
    if (auto *slider = qobject_cast<QSlider *>(w))
        return slider->value();
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->isChecked();
    if (auto *combo = qobject_cast<QComboBox *>(w))
        return combo->currentIndex();
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return edit->text();
    return QStringLiteral("<unknown widget %1>").arg(name);
}

} // namespace

void tst_SettingsFile::defaultsAgreeAndNameTheWidgets()
{
    SettingsRig rig;
    Settings *settings = rig.build();
    settings->slotConstructSettingsDefaultMap();
    const QJsonObject defaults = QJsonObject::fromVariantMap(settings->settingsMapDefault);
    QCOMPARE(defaults.size(), 144);
    QCOMPARE(defaults, resourceGlobal());

    // Each key names its widget, except the gains (stored by their sliders) and the pedal
    // calibration (stored by its own dialog).
    const QStringList noWidget{"global_gain", "global_gain_hosted", "pedal_calibration_min", "pedal_calibration_max",
                               "pedal_calibration_table"};
    for (const QString &key : defaults.keys()) {
        QWidget *widget = rig.widget<QWidget>(key);
        QVERIFY2(noWidget.contains(key) == (widget == nullptr), qPrintable(key));
    }
    QVERIFY(rig.widget<QSlider>("global_gain_slider"));
    QVERIFY(rig.widget<QSlider>("global_gain_slider_hosted"));

    // Every number has its range, and only the numbers; the defaults lie in them; the window's
    // widgets allow exactly those ranges (the gain sliders in hundredths).
    int numbers = 0;
    for (const QString &key : defaults.keys()) {
        const std::optional<SettingsRanges::Range> range = SettingsRanges::of(key);
        QCOMPARE(bool(range), defaults.value(key).isDouble());
        if (!range)
            continue;
        ++numbers;
        QVariant used;
        QVERIFY2(SettingsRanges::within(*range, defaults.value(key).toVariant(), QVariant(), &used), qPrintable(key));
        const auto same = [&](int minimum, int maximum, int perValue) {
            return minimum == qRound(range->minimum * perValue) && maximum == qRound(range->maximum * perValue);
        };
        if (auto *spin = rig.widget<QSpinBox>(key))
            QVERIFY2(same(spin->minimum(), spin->maximum(), 1), qPrintable(key));
        else if (auto *slider = rig.widget<QSlider>(key))
            QVERIFY2(same(slider->minimum(), slider->maximum(), 1), qPrintable(key));
        else if (auto *combo = rig.widget<QComboBox>(key))
            QCOMPARE(combo->count(), int(range->maximum - range->minimum) + 1);
    }
    QCOMPARE(numbers, SettingsRanges::all().size());
    for (const char *key : {"global_gain", "global_gain_hosted"}) {
        auto *slider = rig.widget<QSlider>(QLatin1String(key) == QLatin1String("global_gain")
                                               ? "global_gain_slider"
                                               : "global_gain_slider_hosted");
        QCOMPARE(slider->minimum(), qRound(SettingsRanges::of(key)->minimum * 100));
        QCOMPARE(slider->maximum(), qRound(SettingsRanges::of(key)->maximum * 100));
    }
    // The ranges the window has always had.
    QCOMPARE(rig.widget<QSpinBox>("key4_settings_onthresh")->maximum(), 127);
    QCOMPARE(rig.widget<QSpinBox>("midic_settings_channel")->minimum(), 1);
    // UDP ports: 65536 is none.
    QCOMPARE(rig.widget<QSpinBox>("osc_in_port")->maximum(), 65535);
    QCOMPARE(rig.widget<QSpinBox>("osc_out_port")->maximum(), 65535);
    QCOMPARE(rig.widget<QSlider>("backlight_slider")->maximum(), 48);
    QCOMPARE(rig.widget<QSlider>("global_gain_slider_hosted")->minimum(), 20);
}

void tst_SettingsFile::firstStartCopiesTheDefaults()
{
    SettingsRig rig;
    QVERIFY(!QFile::exists(rig.filePath()));
    Settings *settings = rig.startUp();
    QCOMPARE(settings->settingsFilePath(), rig.filePath());
    QCOMPARE(readFileBytes(rig.filePath()), readFileBytes(QStringLiteral(":/presets/settings.json")));
    QVERIFY(QFile::permissions(rig.filePath()).testFlags(QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(QJsonObject::fromVariantMap(rig.global()), resourceGlobal());
    // The recall shows the defaults.
    QCOMPARE(shown(rig, "key1_settings_onthresh"), QVariant(50));
    QCOMPARE(shown(rig, "key7_settings_offthresh"), QVariant(45));
    QCOMPARE(shown(rig, "key3_settings_xdead"), QVariant(6));
    QCOMPARE(shown(rig, "progChgCh"), QVariant(9));
    QCOMPARE(shown(rig, "backlight_slider"), QVariant(48));
    QCOMPARE(shown(rig, "global_gain_slider"), QVariant(100));
    QCOMPARE(shown(rig, "keylockoutmode"), QVariant(true));
    QCOMPARE(shown(rig, "multiplekeymode"), QVariant(false));
    QCOMPARE(rig.widget<QLabel>("label_sensitivity")->text(), QStringLiteral("Sensitivity Gain x1"));
}

void tst_SettingsFile::badFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    // Whether the file holds no settings at all (no JSON object, or no "Global" object in it).
    QTest::addColumn<bool>("unparsable");
    QTest::addColumn<bool>("keptAside");
    // Widget name -> what it shows after the start-up recall.
    QTest::addColumn<QVariantMap>("widgets");
    // Keys of "Global" and their values in the file after one edit and its save.
    QTest::addColumn<QVariantMap>("saved");
    // Top-level entries of the file after that save.
    QTest::addColumn<QStringList>("topLevel");

    const QVariantMap defaultsShown{{"key1_settings_onthresh", 50}, {"backlight_slider", 48},
                                    {"global_gain_slider", 100}, {"progChgCh", 9}};
    const QVariantMap defaultsSaved{{"key2_settings_offthresh", 45}, {"backlight_slider", 48},
                                    {"key1_settings_onthresh", 99}};
    QTest::newRow("invalid JSON") << QByteArray("{\"Global\": {\"backlight_slider\": 12,") << true << true
                                  << defaultsShown << defaultsSaved << QStringList{"Global"};
    QTest::newRow("invalid JSON with Windows line ends")
        << QByteArray("{\r\n    \"Global\": {\r\n        \"backlight_slider\": 12,\r\n") << true << true
        << defaultsShown << defaultsSaved << QStringList{"Global"};
    QTest::newRow("array at the top") << QByteArray("[{\"Global\": {}}]") << true << true << defaultsShown
                                      << defaultsSaved << QStringList{"Global"};
    QTest::newRow("empty file") << QByteArray("  \n") << true << false << defaultsShown << defaultsSaved
                                << QStringList{"Global"};
    // A value of the wrong kind is read as the key's default, as a missing key is.
    QTest::newRow("wrong kinds")
        << QByteArray("{\"Global\": {\"key1_settings_onthresh\": \"high\", \"key1_settings_offthresh\": [3],"
                      " \"key1_settings_xaccel\": null, \"backlight_slider\": {\"a\": 1}, \"global_gain\": \"x\","
                      " \"progChgCh\": \"ten\", \"midia_settings_messagetype\": 5, \"osca_input_route\": [1, 2],"
                      " \"scenechange_enable\": null}}")
        << false << true
        << QVariantMap{{"key1_settings_offthresh", 45}, {"key1_settings_xaccel", 0}, {"backlight_slider", 48},
                       {"global_gain_slider", 100}, {"progChgCh", 9}, {"midia_settings_messagetype", 0},
                       {"osca_input_route", QString()}, {"scenechange_enable", true}}
        << QVariantMap{{"key1_settings_onthresh", 99}, {"backlight_slider", 48}, {"global_gain", 1},
                       {"progChgCh", 9}, {"midia_settings_messagetype", "Note"}, {"scenechange_enable", 1}}
        << QStringList{"Global"};
    QTest::newRow("out of range")
        << QByteArray("{\"Global\": {\"global_gain\": 1e308, \"global_gain_hosted\": -1e308,"
                      " \"key2_settings_onthresh\": 5000000000, \"key2_settings_offthresh\": -3,"
                      " \"backlight_slider\": 1e300, \"progChgCh\": 17, \"midia_settings_channel\": 0,"
                      " \"osc_out_port\": 70000}}")
        << false << true
        << QVariantMap{{"global_gain_slider", 500}, {"global_gain_slider_hosted", 20},
                       {"key2_settings_onthresh", 127}, {"key2_settings_offthresh", 0}, {"backlight_slider", 48},
                       {"progChgCh", 9}, {"midia_settings_channel", 1}, {"osc_out_port", 65535}}
        // The values in range are what is written.
        << QVariantMap{{"global_gain", 5}, {"global_gain_hosted", 0.2}, {"key2_settings_onthresh", 127},
                       {"key2_settings_offthresh", 0}, {"backlight_slider", 48}, {"progChgCh", 9},
                       {"midia_settings_channel", 1}, {"osc_out_port", 65535}, {"key1_settings_onthresh", 99}}
        << QStringList{"Global"};
    QTest::newRow("\"Global\" is a list")
        << QByteArray("{\"Global\": [1, 2, 3], \"mine\": \"keep me\"}") << true << true << defaultsShown
        << defaultsSaved << QStringList{"Global", "mine"};
    QTest::newRow("\"Global\" is a text")
        << QByteArray("{\"Global\": \"all on\"}") << true << true << defaultsShown << defaultsSaved
        << QStringList{"Global"};
    QTest::newRow("no \"Global\"") << QByteArray("{\"mine\": {\"n\": 1}}") << true << true << defaultsShown
                                   << defaultsSaved << QStringList{"Global", "mine"};
    // The missing keys take their defaults; what the file holds stays, the keys it alone has too.
    QTest::newRow("\"Global\" lacks keys")
        << QByteArray("{\"Global\": {\"scenechange_enable\": true}, \"mine\": \"keep me\"}") << false << true
        << QVariantMap{{"scenechange_enable", true}, {"key1_settings_onthresh", 50}, {"backlight_slider", 48},
                       {"global_gain_slider", 100}, {"progChgCh", 9}, {"keylockoutmode", true}}
        << QVariantMap{{"scenechange_enable", true}, {"key2_settings_offthresh", 45}, {"backlight_slider", 48},
                       {"key1_settings_onthresh", 99}}
        << QStringList{"Global", "mine"};
    QTest::newRow("16 MB in an entry of the user's")
        << QByteArray("{\"Global\": {\"key1_settings_onthresh\": 60}, \"mine\": \""
                      + QByteArray(16 * 1024 * 1024, 'x') + "\"}")
        << false << true
        << QVariantMap{{"key1_settings_onthresh", 60}, {"key2_settings_onthresh", 50}}
        << QVariantMap{{"key1_settings_onthresh", 99}} << QStringList{"Global", "mine"};
    QTest::newRow("extra keys")
        << QByteArray("{\"Global\": {\"key1_settings_onthresh\": 60, \"from_a_later_version\": \"keep me\"},"
                      " \"Other\": {\"n\": 1}}")
        << false << true << QVariantMap{{"key1_settings_onthresh", 60}, {"key2_settings_onthresh", 50}}
        << QVariantMap{{"from_a_later_version", "keep me"}, {"key1_settings_onthresh", 99}}
        << QStringList{"Global", "Other"};
}

void tst_SettingsFile::badFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, unparsable);
    QFETCH(bool, keptAside);
    QFETCH(QVariantMap, widgets);
    QFETCH(QVariantMap, saved);
    QFETCH(QStringList, topLevel);

    SettingsRig rig;
    QVERIFY(rig.prepareFile(content));
    LogCapture log;
    Settings *settings = rig.startUp();
    QCOMPARE(log.contains(QStringLiteral("ERROR: Settings JSON could not be parsed - ") + rig.filePath()), unparsable);
    QCOMPARE(QFile::exists(rig.filePath() + QStringLiteral(".unreadable")), keptAside);
    if (keptAside)
        QCOMPARE(readFileBytes(rig.filePath() + QStringLiteral(".unreadable")), content);
    for (auto it = widgets.cbegin(); it != widgets.cend(); ++it)
        QVERIFY2(shown(rig, it.key()) == it.value(),
                 qPrintable(QStringLiteral("%1 shows %2").arg(it.key(), shown(rig, it.key()).toString())));

    rig.widget<QSpinBox>("key1_settings_onthresh")->setValue(99);
    rig.clock.advance(1000);
    const QJsonObject file = rig.fileObject();
    QCOMPARE(file.keys(), topLevel);
    const QVariantMap fileGlobal = rig.fileGlobal().toVariantMap();
    for (auto it = saved.cbegin(); it != saved.cend(); ++it)
        QVERIFY2(fileGlobal.value(it.key()) == it.value(), qPrintable(it.key()));
    // Written whole: every setting is in the file.
    for (const QString &key : resourceGlobal().keys())
        QVERIFY2(fileGlobal.contains(key), qPrintable(key));
    // The other entries stay as the user wrote them.
    const QJsonObject original = QJsonDocument::fromJson(content).object();
    for (auto it = original.constBegin(); it != original.constEnd(); ++it) {
        if (it.key() != QLatin1String("Global"))
            QCOMPARE(file.value(it.key()), it.value());
    }
    QCOMPARE(settings->settingsMapGlobal.value("Global").toMap().value("key1_settings_onthresh"), QVariant(99));
}

void tst_SettingsFile::unreadableFileIsKeptAsideOnce()
{
    SettingsRig rig;
    const QByteArray broken = "{\"Global\": ";
    QVERIFY(rig.prepareFile(broken));
    rig.startUp();
    rig.settings.reset();
    // The next start finds the same bytes: the copy is there already.
    rig.startUp();
    const QDir folder(rig.home.dataFolder());
    QCOMPARE(folder.entryList({QStringLiteral("settings.json*")}, QDir::Files),
             (QStringList{"settings.json", "settings.json.unreadable"}));
    // Other bytes get a copy of their own.
    rig.settings.reset();
    QVERIFY(writeFileBytes(rig.filePath(), "nonsense"));
    rig.startUp();
    QCOMPARE(readFileBytes(rig.filePath() + QStringLiteral(".unreadable")), broken);
    QCOMPARE(readFileBytes(rig.filePath() + QStringLiteral(".unreadable-2")), QByteArray("nonsense"));
}

void tst_SettingsFile::keptAsideFileIsToldOnce_data()
{
    QTest::addColumn<QByteArray>("content");
    // What the user is told of it besides the file and its copy.
    QTest::addColumn<QString>("told");
    QTest::newRow("not JSON") << QByteArray("settings, please")
                              << QStringLiteral("could not be read: illegal value at byte ");
    QTest::newRow("50 kB of random bytes") << [] {
        QByteArray bytes(50 * 1024, '\0');
        QRandomGenerator generator(47);
        for (char &byte : bytes)
            byte = char(generator.bounded(256));
        return bytes;
    }() << QStringLiteral("could not be read: ");
    QTest::newRow("16 MB of random bytes") << [] {
        QList<quint32> words(4 * 1024 * 1024);
        QRandomGenerator(48).fillRange(words.data(), words.size());
        return QByteArray(reinterpret_cast<const char *>(words.constData()), words.size() * 4);
    }() << QStringLiteral("could not be read: ");
    QTest::newRow("\"Global\" is no object")
        << QByteArray("{\"Global\": 7}") << QStringLiteral("could not be read: its \"Global\" is no JSON object.");
    QTest::newRow("lacking keys") << QByteArray("{\"Global\": {\"backlight_slider\": 12}}")
                                  << QStringLiteral("could not be used as they were:\nMissing: 143 of the 144 "
                                                    "settings.\nThey take their defaults");
    QTest::newRow("wrong kinds and out of range")
        << QByteArray(R"({"Global": {"backlight_slider": "12", "key1_settings_onthresh": 128,
                         "key2_settings_onthresh": 129, "key3_settings_onthresh": 130,
                         "key4_settings_onthresh": 131, "key5_settings_onthresh": 132}})")
        << QStringLiteral("Of the wrong kind: backlight_slider.\nOut of range: "
                          "key1_settings_onthresh 128 (now 127), key2_settings_onthresh 129 (now 127), "
                          "key3_settings_onthresh 130 (now 127), and 2 more.\n");
}

void tst_SettingsFile::keptAsideFileIsToldOnce()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, told);
    SettingsRig rig;
    QVERIFY(rig.prepareFile(content));
    rig.startUp();
    const QString copy = rig.filePath() + QStringLiteral(".unreadable");
    QCOMPARE(readFileBytes(copy), content);
    QCOMPARE(rig.told.size(), 1);
    const QString text = rig.told.first();
    QVERIFY2(text.startsWith(QStringLiteral("The settings file\n") + QDir::toNativeSeparators(rig.filePath()) + '\n')
                 || text.startsWith(QStringLiteral("Some settings in\n") + QDir::toNativeSeparators(rig.filePath())
                                    + '\n'),
             qPrintable(text));
    QVERIFY2(text.contains(told), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("kept unchanged as\n") + QDir::toNativeSeparators(copy) + '\n'),
             qPrintable(text));

    // Started again on the same file: it is kept already, and the user was told.
    rig.settings.reset();
    rig.startUp();
    QCOMPARE(rig.told.size(), 1);
    // Once saved, the file is whole: nothing more to tell.
    rig.widget<QSpinBox>("key7_settings_onthresh")->setValue(77);
    rig.clock.advance(1000);
    rig.settings.reset();
    rig.startUp();
    QCOMPARE(rig.told.size(), 1);
    QCOMPARE(readFileBytes(copy), content);
}

void tst_SettingsFile::fileThatDoesNotOpenLeavesTheMap()
{
    SettingsRig rig;
    Settings *settings = rig.build();
    settings->slotReadSettings();
    const QVariantMap before = settings->settingsMapGlobal;
    QVERIFY(QFile::remove(rig.filePath()));
    QVERIFY(QDir().mkpath(rig.filePath()));
    LogCapture log;
    settings->slotReadSettings();
    QVERIFY(log.contains(QStringLiteral("ERROR: Settings JSON not found - ") + rig.filePath()));
    QCOMPARE(settings->settingsMapGlobal, before);
}

void tst_SettingsFile::failedWriteKeepsTheOldFile()
{
    SettingsRig rig;
    Settings *settings = rig.startUp();
    // A folder where the file goes: the write cannot replace it.
    QVERIFY(QFile::remove(rig.filePath()));
    QVERIFY(QDir().mkpath(rig.filePath()));
    QVERIFY(writeFileBytes(rig.filePath() + QStringLiteral("/inside"), "old bytes"));
    QSignalSpy update(settings, &Settings::signalUpdateSettings);
    LogCapture log;
    rig.widget<QSpinBox>("key4_settings_yaccel")->setValue(17);
    rig.clock.advance(1000);
    QVERIFY(log.contains(QStringLiteral("ERROR: Settings JSON not found - ") + rig.filePath()));
    QVERIFY(QFileInfo(rig.filePath()).isDir());
    QCOMPARE(readFileBytes(rig.filePath() + QStringLiteral("/inside")), QByteArray("old bytes"));
    QCOMPARE(QDir(rig.home.dataFolder()).entryList(QDir::Files), QStringList());
    // The edit stays in memory and the send still follows.
    QCOMPARE(rig.global().value("key4_settings_yaccel"), QVariant(17));
    rig.clock.advance(100);
    QCOMPARE(update.count(), 1);
}

namespace {

// The built-in file's settings with `change` made to every setting whose value is a number.
QJsonObject everyNumber(const std::function<QJsonValue(const QString &key, const QJsonValue &value)> &change)
{
    QJsonObject global = resourceGlobal();
    for (auto it = global.begin(); it != global.end(); ++it) {
        if (SettingsRanges::of(it.key()))
            *it = change(it.key(), *it);
    }
    return global;
}

// The nearest value in the setting's range, or its default where no nearest value means
// anything (an on/off setting, a choice).
QJsonValue nearestOrDefault(const QString &key, const QJsonValue &defaultValue, double number)
{
    const SettingsRanges::Range range = *SettingsRanges::of(key);
    if (number >= range.minimum && number <= range.maximum
        && (range.kind == SettingsRanges::Kind::Real || number == std::floor(number)))
        return number;
    switch (range.kind) {
    case SettingsRanges::Kind::OnOff:
    case SettingsRanges::Kind::Choice:
        return defaultValue;
    case SettingsRanges::Kind::Whole:
        return qBound(range.minimum, std::round(number), range.maximum);
    case SettingsRanges::Kind::Real:
        return qBound(range.minimum, number, range.maximum);
    }
    return defaultValue;
}

QByteArray fileOf(const QJsonObject &global)
{
    return QJsonDocument(QJsonObject{{"Global", global}, {"mine", "keep me"}}).toJson();
}

} // namespace

void tst_SettingsFile::incompleteFilesSendTheDefaults_data()
{
    QTest::addColumn<QByteArray>("content");
    // The full file whose settings block the controller must get: the built-in one with these
    // settings changed.
    QTest::addColumn<QVariantMap>("sameAs");
    // What the user is told besides the file and its copy.
    QTest::addColumn<QString>("told");
    QTest::newRow("\"Global\" is a list") << QByteArray("{\"Global\": [1, 2, 3], \"mine\": \"keep me\"}")
                                          << QVariantMap()
                                          << QStringLiteral("could not be read: its \"Global\" is no JSON object.");
    QTest::newRow("\"Global\" lacks keys")
        << QByteArray("{\"Global\": {\"scenechange_enable\": true, \"backlight_slider\": 12,"
                      " \"key3_settings_onthresh\": 70, \"multiplekeymode\": true, \"keylockoutmode\": false},"
                      " \"mine\": \"keep me\"}")
        << QVariantMap{{"scenechange_enable", true}, {"backlight_slider", 12}, {"key3_settings_onthresh", 70},
                       {"multiplekeymode", true}, {"keylockoutmode", false}}
        << QStringLiteral("Missing: 139 of the 144 settings.");
    QTest::newRow("a key of the wrong kind")
        << QByteArray("{\"Global\": {\"key3_settings_onthresh\": \"70\", \"backlight_slider\": 12},"
                      " \"mine\": \"keep me\"}")
        << QVariantMap{{"backlight_slider", 12}}
        << QStringLiteral("Of the wrong kind: key3_settings_onthresh.");

    // Numbers of the right kind out of their range: the nearest value in range is sent, or the
    // default for an on/off setting or a choice.
    QJsonObject found = resourceGlobal();
    found.insert("adjacentkeymode", 99999);
    found.insert("backlight_slider", -7);
    QTest::newRow("out of range, as a user found it")
        << fileOf(found) << QVariantMap{{"adjacentkeymode", 0}, {"backlight_slider", 0}}
        << QStringLiteral("Out of range: backlight_slider -7 (now 0).\nKey safety: keylockoutmode 1, "
                          "adjacentkeymode 99999, multiplekeymode 0 (now Single Key Mode).");
    const struct
    {
        const char *row;
        double number;
    } everywhere[] = {{"every number at the 32-bit top", 2147483647.0},
                      {"every number at the 32-bit bottom", -2147483648.0},
                      {"every number negative", -1},
                      {"every number past 64 bits", 18446744073709551616.0},
                      {"every number 1e308", 1e308},
                      {"every number -1e308", -1e308}};
    for (const auto &each : everywhere) {
        QVariantMap used;
        const QJsonObject global = everyNumber([&](const QString &key, const QJsonValue &defaultValue) {
            used.insert(key, nearestOrDefault(key, defaultValue, each.number).toVariant());
            // Written as a whole number where it is one, as a user would.
            return std::fabs(each.number) < 9e15 ? QJsonValue(qint64(each.number)) : QJsonValue(each.number);
        });
        QTest::newRow(each.row) << fileOf(global) << used << QStringLiteral("Out of range: ");
    }
    // Fractions: a whole number rounds to the nearest, an on/off setting or a choice takes its
    // default; the gains take fractions.
    QVariantMap used;
    const QJsonObject fractional = everyNumber([&](const QString &key, const QJsonValue &defaultValue) {
        const double number = defaultValue.toDouble() + 0.4;
        used.insert(key, key.startsWith("global_gain") ? QJsonValue(number).toVariant() : defaultValue.toVariant());
        return QJsonValue(number);
    });
    QTest::newRow("every number a fraction") << fileOf(fractional) << used
                                             << QStringLiteral("Out of range: ");
}

void tst_SettingsFile::incompleteFilesSendTheDefaults()
{
    QFETCH(QByteArray, content);
    QFETCH(QVariantMap, sameAs);
    QFETCH(QString, told);
    SettingsRig rig;
    // What the controller gets from a settings map: its settings block.
    const auto settingsBlock = [&rig](const QVariantMap &settingsMapGlobal) {
        SysExComposer composer;
        composer.connected = true;
        // Past the composer's gate between two sends.
        rig.clock.advance(1000);
        QByteArray block;
        QObject::connect(
            &composer, &SysExComposer::signalSendSysEx, &composer,
            [&block](uchar *message, int length) {
            block = QByteArray(reinterpret_cast<const char *>(message), length);
            },
            Qt::DirectConnection);
        composer.slotComposeSettings(settingsMapGlobal, QList<int>());
        return block;
    };
    QVERIFY(rig.prepareFile(content));
    Settings *settings = rig.startUp();
    QVariantMap full = QJsonDocument::fromJson(readFileBytes(QStringLiteral(":/presets/settings.json")))
                           .object()
                           .toVariantMap();
    QVariantMap fullGlobal = full.value("Global").toMap();
    for (auto it = sameAs.cbegin(); it != sameAs.cend(); ++it)
        fullGlobal.insert(it.key(), it.value());
    full.insert("Global", fullGlobal);
    const QByteArray sent = settingsBlock(settings->settingsMapGlobal);
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.toHex(' '), settingsBlock(full).toHex(' '));
    QCOMPARE(QJsonObject::fromVariantMap(rig.global()), QJsonObject::fromVariantMap(fullGlobal));
    QCOMPARE(settings->settingsMapGlobal.value("mine"), QVariant(QStringLiteral("keep me")));

    // Nothing is lost: the file is kept as it was, and the user is told so once, with the file
    // and its copy.
    const QString copy = rig.filePath() + QStringLiteral(".unreadable");
    QCOMPARE(readFileBytes(copy), content);
    QCOMPARE(rig.told.size(), 1);
    for (const QString &part : {QDir::toNativeSeparators(rig.filePath()) + QLatin1Char('\n'),
                                QDir::toNativeSeparators(copy) + QLatin1Char('\n'), told})
        QVERIFY2(rig.told.first().contains(part), qPrintable(rig.told.first()));

    // The window shows what it shows for a file holding the values used.
    QStringList keys = fullGlobal.keys();
    keys << "global_gain_slider" << "global_gain_slider_hosted";
    QVariantMap showing;
    for (const QString &key : keys) {
        if (rig.widget<QWidget>(key))
            showing.insert(key, shown(rig, key));
    }
    rig.settings.reset();
    rig.told.clear();
    QVERIFY(rig.prepareFile(QJsonDocument(QJsonObject::fromVariantMap(full)).toJson()));
    rig.startUp();
    QCOMPARE(rig.told, QStringList());
    for (auto it = showing.cbegin(); it != showing.cend(); ++it)
        QVERIFY2(it.value() == shown(rig, it.key()),
                 qPrintable(QStringLiteral("%1 shows %2, not %3")
                                .arg(it.key(), it.value().toString(), shown(rig, it.key()).toString())));
}

void tst_SettingsFile::wrongKindsAndLackingKeysAreWarnedOf()
{
    SettingsRig rig;
    QJsonObject global = resourceGlobal();
    global.insert("key1_settings_onthresh", "high");
    global.insert("osca_input_route", 7);
    global.insert("pedal_calibration_max", QJsonValue::Null);
    global.remove("nav_settings_yaccel");
    global.remove("osc_in_port");
    global.insert("backlight_slider", -7);
    global.insert("adjacentkeymode", 99999);
    global.insert("key5_settings_onthresh", 50.5);
    global.insert("global_gain", 1e308);
    QVERIFY(rig.prepareFile(QJsonDocument(QJsonObject{{"Global", global}}).toJson()));
    LogCapture log;
    rig.startUp();
    // One line for the numbers out of range, with the value read and the value used of each.
    const QStringList outOfRange = log.matching(QStringLiteral("holds values out of range"));
    QCOMPARE(outOfRange.size(), 1);
    QVERIFY2(outOfRange.first().endsWith(
                 QStringLiteral("settings.json holds values out of range: backlight_slider read -7, used 0; "
                                "global_gain read 1e+308, used 5; key5_settings_onthresh read 50.5, used 51")),
             qPrintable(outOfRange.first()));
    // The key-safety buttons are told as one choice, on a line of their own.
    const QStringList keySafety = log.matching(QStringLiteral("key-safety choice"));
    QCOMPARE(keySafety.size(), 1);
    QVERIFY2(keySafety.first().contains(QStringLiteral("adjacentkeymode 99999")), qPrintable(keySafety.first()));
    const QStringList wrong = log.matching(QStringLiteral("holds the wrong kind of value for"));
    QCOMPARE(wrong.size(), 1);
    QVERIFY2(wrong.first().contains(QStringLiteral("key1_settings_onthresh (a text), osca_input_route (a number), "
                                                   "pedal_calibration_max (null)")),
             qPrintable(wrong.first()));
    const QStringList lacking = log.matching(QStringLiteral("lacks 2 of its 144 settings"));
    QCOMPARE(lacking.size(), 1);
    QCOMPARE(rig.global().value("key1_settings_onthresh"), QVariant(50));
    QCOMPARE(rig.global().value("osca_input_route"), QVariant(QString()));
    QCOMPARE(rig.global().value("pedal_calibration_max"), QVariant(220));
    QCOMPARE(rig.global().value("osc_in_port"), QVariant(0));
    // A whole file gives no such line.
    log.clear();
    rig.settings.reset();
    QVERIFY(rig.prepareFile(readFileBytes(QStringLiteral(":/presets/settings.json"))));
    rig.startUp();
    QCOMPARE(log.matching(QStringLiteral("holds the wrong kind of value")), QStringList());
    QCOMPARE(log.matching(QStringLiteral("out of range")), QStringList());
    QCOMPARE(log.matching(QStringLiteral("settings: their defaults are used")), QStringList());
}

void tst_SettingsFile::readOnlyFileIsUsedAndToldOnce_data()
{
    QTest::addColumn<bool>("wholeFolder");
    QTest::newRow("the file is read-only") << false;
    QTest::newRow("the folder is on a read-only disk") << true;
}

void tst_SettingsFile::readOnlyFileIsUsedAndToldOnce()
{
    QFETCH(bool, wholeFolder);
    QString why;
    SKIP_UNLESS_SCRATCH_MOUNTS("read-only");
    SettingsRig rig;
    const QByteArray mine = "{\"Global\": {\"key1_settings_onthresh\": 77, \"backlight_slider\": 12,"
                            " \"key3_settings_onthresh\": 300}}";
    QVERIFY(rig.prepareFile(mine));
    ScratchMount mount;
    QVERIFY2(mount.readOnly(wholeFolder ? rig.home.dataFolder() : rig.filePath(), &why),
             qPrintable(why));
    Settings *settings = rig.startUp();
    // Shown as the file has it, where it can be.
    QCOMPARE(shown(rig, "key1_settings_onthresh"), QVariant(77));
    QCOMPARE(shown(rig, "backlight_slider"), QVariant(12));
    QCOMPARE(shown(rig, "key3_settings_onthresh"), QVariant(127));
    QCOMPARE(shown(rig, "key4_settings_onthresh"), QVariant(50));
    QCOMPARE(rig.global().value("key3_settings_onthresh"), QVariant(127));
    // What the window and the controller take instead of the file's values is told with it.
    QCOMPARE(rig.told,
             QStringList{"The settings file can be read but not written:\nRead-only file system.\n"
                         "Changes to the settings are not saved.\n\n"
                         "Some settings in it could not be used as they were:\n"
                         "Missing: 141 of the 144 settings.\n"
                         "Out of range: key3_settings_onthresh 300 (now 127).\n"
                         "They take their defaults, or the nearest value in range,\n"
                         "in the window and on the controller alike."});

    // Edits stay in memory; nothing is written, and nothing more is said.
    rig.widget<QSpinBox>("key2_settings_onthresh")->setValue(66);
    rig.clock.advance(1100);
    settings->slotReadSettings();
    QCOMPARE(rig.told.size(), 1);
    QCOMPARE(readFileBytes(rig.filePath()), mine);
    QCOMPARE(QDir(rig.home.dataFolder()).entryList(QDir::Files), QStringList{"settings.json"});
}

void tst_SettingsFile::failedSavesAreToldOncePerCause()
{
    QString why;
    SKIP_UNLESS_SCRATCH_MOUNTS("small");
    SettingsRig rig;
    ScratchMount disk;
    QVERIFY2(disk.tmpfs(rig.home.dataFolder(), 64, &why), qPrintable(why));
    Settings *settings = rig.startUp();
    const QByteArray old = readFileBytes(rig.filePath());
    QSignalSpy sends(settings, &Settings::signalUpdateSettings);
    QSpinBox *box = rig.widget<QSpinBox>("key3_settings_onthresh");
    const auto editAndSave = [&rig, box] {
        box->setValue(box->value() == 90 ? 91 : 90);
        rig.clock.advance(1100);
    };
    const QString full =
        QStringLiteral("The settings could not be saved:\nNo space left on device.\n"
                       "settings.json keeps its previous content.");

    // A full disk: told once however often the save fails.
    const QString filler = rig.home.dataFolder() + QStringLiteral("/filler");
    QVERIFY(!writeFileBytes(filler, QByteArray(64 * 1024, 'f')));
    editAndSave();
    editAndSave();
    QCOMPARE(rig.told, QStringList{full});
    QCOMPARE(readFileBytes(rig.filePath()), old);
    // The settings still go to the controller.
    QCOMPARE(sends.count(), 2);

    // Another cause is told again.
    ScratchMount readOnly;
    QVERIFY2(readOnly.readOnly(rig.home.dataFolder(), &why), qPrintable(why));
    editAndSave();
    QCOMPARE(rig.told.size(), 2);
    QCOMPARE(rig.told.last(),
             QStringLiteral("The settings could not be saved:\nRead-only file system.\n"
                            "settings.json keeps its previous content."));
    QCOMPARE(readFileBytes(rig.filePath()), old);

    // Once a save succeeds, the full disk is news again.
    QVERIFY2(readOnly.release(&why), qPrintable(why));
    QVERIFY(QFile::remove(filler));
    editAndSave();
    QCOMPARE(rig.told.size(), 2);
    QCOMPARE(rig.fileGlobal().value("key3_settings_onthresh").toInt(), box->value());
    QVERIFY(!writeFileBytes(filler, QByteArray(64 * 1024, 'f')));
    editAndSave();
    QCOMPARE(rig.told, (QStringList{full, rig.told.at(1), full}));
    QCOMPARE(QDir(rig.home.dataFolder()).entryList(QDir::Files),
             (QStringList{"filler", "settings.json"}));
}

void tst_SettingsFile::fileNotKeptAsideOnAFullDisk_data()
{
    QTest::addColumn<QByteArray>("content");
    // What the window shows of it.
    QTest::addColumn<int>("onThreshold");
    QTest::addColumn<QString>("told");
    QTest::newRow("a file that lacks settings")
        << QByteArray("{\"Global\": {\"key1_settings_onthresh\": 77, \"backlight_slider\": 12}}") << 77
        << QStringLiteral("Some settings in\n%1\ncould not be used as they were:\n"
                          "Missing: 142 of the 144 settings.\n"
                          "They take their defaults, or the nearest value in range,\n"
                          "in the window and on the controller alike; the others are used as the file holds them.\n\n"
                          "No copy of the file could be kept (No space left on device), so it is not written over:\n"
                          "changes to the settings cannot be saved until its folder can be written.");
    QTest::newRow("a file that is no JSON")
        << QByteArray("{\"Global\": {\"key1_settings_onthresh\": 77,") << 50
        << QStringLiteral("The settings file\n%1\ncould not be read: unterminated object at byte 41.\n"
                          "The default settings are used.\n\n"
                          "No copy of it could be kept (No space left on device), so it is not written over:\n"
                          "changes to the settings cannot be saved until its folder can be written.");
}

void tst_SettingsFile::fileNotKeptAsideOnAFullDisk()
{
    QFETCH(QByteArray, content);
    QFETCH(int, onThreshold);
    QFETCH(QString, told);
    QString why;
    SKIP_UNLESS_SCRATCH_MOUNTS("small");
    SettingsRig rig;
    ScratchMount disk;
    QVERIFY2(disk.tmpfs(rig.home.dataFolder(), 64, &why), qPrintable(why));
    QVERIFY(rig.prepareFile(content));
    // The rest of the disk is taken.
    const QString filler = rig.home.dataFolder() + QStringLiteral("/filler");
    QVERIFY(!writeFileBytes(filler, QByteArray(64 * 1024, 'f')));
    Settings *settings = rig.startUp();
    QSignalSpy sends(settings, &Settings::signalUpdateSettings);

    // The file's own values where it had them, the defaults for the rest; told as that, with the
    // system's reason.
    QCOMPARE(shown(rig, "key1_settings_onthresh"), QVariant(onThreshold));
    QCOMPARE(shown(rig, "key2_settings_onthresh"), QVariant(50));
    QCOMPARE(rig.told, QStringList{told.arg(QDir::toNativeSeparators(rig.filePath()))});

    // Saves leave the file as it is, and say nothing more; the settings still go to the controller.
    QSpinBox *box = rig.widget<QSpinBox>("key5_settings_onthresh");
    for (int value : {60, 61}) {
        box->setValue(value);
        rig.clock.advance(1100);
    }
    QCOMPARE(readFileBytes(rig.filePath()), content);
    QCOMPARE(rig.told.size(), 1);
    QCOMPARE(sends.count(), 2);

    // Once there is room, the next save keeps the file aside, says so, and writes the edits.
    QVERIFY(QFile::remove(filler));
    box->setValue(62);
    rig.clock.advance(1100);
    QCOMPARE(readFileBytes(rig.filePath() + QStringLiteral(".unreadable")), content);
    QCOMPARE(rig.fileGlobal().value("key5_settings_onthresh").toInt(), 62);
    QCOMPARE(rig.fileGlobal().value("key1_settings_onthresh").toInt(), onThreshold);
    QCOMPARE(rig.told.size(), 2);
    QVERIFY2(rig.told.last().contains(QStringLiteral("kept unchanged as\n")
                                      + QDir::toNativeSeparators(rig.filePath() + QStringLiteral(".unreadable"))),
             qPrintable(rig.told.last()));
}

void tst_SettingsFile::keptAsideNoticeIsToldUntilShown()
{
    SettingsRig rig;
    QVERIFY(rig.prepareFile("{\"Global\": {\"backlight_slider\": 12}}"));
    // A teller that shows its text later, as the main window's dialog waits for the event loop.
    QStringList told;
    FileNotices::Shown shown;
    const auto start = [&] {
        rig.settings.reset();
        rig.settings = std::make_unique<Settings>();
        rig.settings->setStore(&rig.store);
        rig.settings->setNoticeTeller(
            [&](const QString &, const QString &text, const FileNotices::Shown &whenShown) {
                told << text;
                shown = whenShown;
            });
        rig.settings->slotReadSettings();
    };

    // A start that ends before it shows its notice has told nothing: the next one tells it.
    start();
    QCOMPARE(told.size(), 1);
    start();
    QCOMPARE(told.size(), 2);
    QCOMPARE(told.at(1), told.at(0));
    // Shown once, it is not told again.
    QVERIFY(shown);
    shown();
    start();
    QCOMPARE(told.size(), 2);
    // Nor after the shown notice's own object has gone.
    start();
    shown = {};
    QCOMPARE(told.size(), 2);

    // A copy the user removed is told afresh when the same bytes come back.
    QVERIFY(QFile::remove(rig.filePath() + QStringLiteral(".unreadable")));
    start();
    QCOMPARE(told.size(), 3);
    QVERIFY(QFile::exists(rig.filePath() + QStringLiteral(".unreadable")));
}

namespace {

// The key-safety choice of the three buttons as a file holds them: the one that is on (1 or
// true), where exactly one is; else Single Key Mode.
int expectedChoice(const QJsonValue (&buttons)[3])
{
    int ons = 0;
    int choice = 0;
    for (int i = 0; i < 3; ++i) {
        const QJsonValue &v = buttons[i];
        if ((v.isBool() && v.toBool()) || (v.isDouble() && v.toDouble() == 1)) {
            ++ons;
            choice = i;
        }
    }
    return ons == 1 ? choice : 0;
}

// The settings block the controller gets for `global`.
QByteArray settingsBlockOf(const QVariantMap &settingsMapGlobal, ManualClock &clock)
{
    SysExComposer composer;
    composer.connected = true;
    // Past the composer's gate between two sends.
    clock.advance(1000);
    QByteArray block;
    QObject::connect(
        &composer, &SysExComposer::signalSendSysEx, &composer,
        [&block](uchar *message, int length) { block = QByteArray(reinterpret_cast<const char *>(message), length); },
        Qt::DirectConnection);
    composer.slotComposeSettings(settingsMapGlobal, QList<int>());
    return block;
}

} // namespace

void tst_SettingsFile::keySafetyIsOneChoice()
{
    const char *const keys[] = {"keylockoutmode", "adjacentkeymode", "multiplekeymode"};
    const char *const names[] = {"Single Key Mode", "Adjacent Key Lockout", "Multiple Key Mode"};
    // Every combination of these for the three buttons, and a few with a button lacking or of
    // the wrong kind.
    const QJsonValue values[] = {0, 1, 2, true, false, -1};
    QList<std::array<QJsonValue, 3>> files;
    for (const QJsonValue &a : values) {
        for (const QJsonValue &b : values) {
            for (const QJsonValue &c : values)
                files.append({a, b, c});
        }
    }
    const QJsonValue lacking(QJsonValue::Undefined);
    files.append({lacking, lacking, true});
    files.append({lacking, true, true});
    files.append({lacking, 0, 0});
    files.append({lacking, lacking, lacking});
    files.append({QStringLiteral("on"), 0, 0});
    files.append({QStringLiteral("on"), 0, 1});
    files.append({5, 0, true});
    files.append({lacking, 5, true});

    SettingsRig rig;
    QVERIFY(rig.prepareFile(readFileBytes(QStringLiteral(":/presets/settings.json"))));
    // Hosted mode, where all three choices exist.
    Settings *settings = rig.startUp(QStringLiteral("hosted"));
    QSignalSpy engine(settings, &Settings::signalSetKeySafetyMode);
    // What the controller gets for each choice from a file that makes it.
    QByteArray blocks[3];
    for (int choice = 0; choice < 3; ++choice) {
        QVariantMap full = settings->settingsMapGlobal;
        QVariantMap global = full.value("Global").toMap();
        for (int i = 0; i < 3; ++i)
            global.insert(QLatin1String(keys[i]), i == choice ? 1 : 0);
        full.insert("Global", global);
        blocks[choice] = settingsBlockOf(full, rig.clock);
    }
    QCOMPARE(blocks[0], blocks[1]);   // Adjacent Key Lockout is hosted only: the controller keeps Single
    QVERIFY(blocks[0] != blocks[2]);

    for (const auto &file : std::as_const(files)) {
        QJsonObject global = resourceGlobal();
        QStringList row;
        for (int i = 0; i < 3; ++i) {
            if (file[i].isUndefined()) {
                global.remove(QLatin1String(keys[i]));
                row << QStringLiteral("%1 lacking").arg(QLatin1String(keys[i]));
            } else {
                global.insert(QLatin1String(keys[i]), file[i]);
                const QByteArray json = QJsonDocument(QJsonArray{file[i]}).toJson(QJsonDocument::Compact);
                row << QStringLiteral("%1 %2").arg(QLatin1String(keys[i]),
                                                   QString::fromUtf8(json.mid(1, json.size() - 2)));
            }
        }
        const QString what = row.join(QStringLiteral(", "));
        const QJsonValue buttons[3] = {file[0], file[1], file[2]};
        const int choice = expectedChoice(buttons);
        // Each file's copy goes, so that every file is new to the editor.
        for (const QString &copy : QDir(rig.home.dataFolder()).entryList({QStringLiteral("settings.json.*")}))
            QVERIFY(QFile::remove(rig.home.dataFolder() + QLatin1Char('/') + copy));
        QVERIFY(rig.prepareFile(QJsonDocument(QJsonObject{{"Global", global}}).toJson()));
        rig.told.clear();
        engine.clear();
        settings->slotReadSettings();
        settings->slotRecallSettings();

        // The window shows the one choice.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(rig.widget<QRadioButton>(QLatin1String(keys[i]))->isChecked() == (i == choice),
                     qPrintable(QStringLiteral("%1: the window shows %2 %3").arg(what, QLatin1String(keys[i]))
                                    .arg(rig.widget<QRadioButton>(QLatin1String(keys[i]))->isChecked())));
        // The hosted engine gets it.
        QVERIFY2(!engine.isEmpty() && engine.last().at(0).toInt() == choice,
                 qPrintable(QStringLiteral("%1: the engine gets %2")
                                .arg(what, engine.isEmpty() ? QStringLiteral("nothing") : engine.last().at(0).toString())));
        // The settings hold exactly that button on, and the controller gets the block of that choice.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(rig.global().value(QLatin1String(keys[i])).toBool() == (i == choice),
                     qPrintable(QStringLiteral("%1: settings hold %2 %3")
                                    .arg(what, QLatin1String(keys[i]), rig.global().value(QLatin1String(keys[i])).toString())));
        QVERIFY2(settingsBlockOf(settings->settingsMapGlobal, rig.clock) == blocks[choice],
                 qPrintable(what + QStringLiteral(": the settings block")));

        // A file whose buttons made no one choice, or held values no button takes, is told so.
        bool clean = true;
        int ons = 0;
        for (const QJsonValue &v : buttons) {
            const bool on = (v.isBool() && v.toBool()) || v == QJsonValue(1);
            const bool off = (v.isBool() && !v.toBool()) || v == QJsonValue(0);
            ons += on ? 1 : 0;
            clean = clean && (on || off);
        }
        clean = clean && ons == 1;
        QVERIFY2(rig.told.size() == (clean ? 0 : 1), qPrintable(what + QStringLiteral(": told ") + rig.told.join('|')));
        // Told as one choice, with the values used: no button is told on its own as well.
        const QString told = rig.told.join(QLatin1Char('\n'));
        for (const char *key : keys)
            QVERIFY2(told.count(QLatin1String(key)) <= 1, qPrintable(what + QStringLiteral(": told ") + told));
        if (!clean && !file[0].isUndefined() && !file[1].isUndefined() && !file[2].isUndefined()) {
            QVERIFY2(rig.told.first().contains(QStringLiteral("Key safety: ") + what),
                     qPrintable(what + QStringLiteral(": told ") + rig.told.first()));
            QVERIFY2(rig.told.first().contains(QStringLiteral("(now %1).").arg(QLatin1String(names[choice]))),
                     qPrintable(what + QStringLiteral(": told ") + rig.told.first()));
        }
    }
}

void tst_SettingsFile::staleTemporariesGoAtStart()
{
    SettingsRig rig;
    QVERIFY(rig.prepareFile(readFileBytes(QStringLiteral(":/presets/settings.json"))));
    const QString folder = rig.home.dataFolder();
    // Left by a save that was killed before its rename, and the user's own files.
    QVERIFY(writeFileBytes(folder + QStringLiteral("/settings.json.trevalon-save-KqWnZe"),
                           "{\"Global\": {}}"));
    QVERIFY(writeFileBytes(
        folder + QStringLiteral("/settings.json.unreadable.trevalon-save-aBcDeF"), "x"));
    QVERIFY(writeFileBytes(folder + QStringLiteral("/settings.json.backup"), "mine"));
    QVERIFY(writeFileBytes(folder + QStringLiteral("/setlist.json.trevalon-save-KqWnZe"),
                           "not the settings'"));
    rig.startUp();
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             (QStringList{"setlist.json.trevalon-save-KqWnZe", "settings.json",
                          "settings.json.backup"}));
}

void tst_SettingsFile::resetWritesTheDefaults()
{
    SettingsRig rig;
    QVERIFY(rig.prepareFile("{\"Global\": {\"backlight_slider\": 3, \"mine\": 1}, \"Other\": 2}"));
    Settings *settings = rig.startUp();
    QSignalSpy update(settings, &Settings::signalUpdateSettings);
    settings->slotWriteDefaultSettings();
    const QByteArray bytes = readFileBytes(rig.filePath());
    QVERIFY(bytes.startsWith("{\n    \"Global\": {\n        \""));
    QCOMPARE(rig.fileGlobal(), resourceGlobal());
    QCOMPARE(rig.fileObject().value("Other"), QJsonValue(2));
    // The widgets wait for the caller's recall.
    QCOMPARE(shown(rig, "backlight_slider"), QVariant(3));
    rig.clock.advance(99);
    QCOMPARE(update.count(), 0);
    rig.clock.advance(1);
    QCOMPARE(update.count(), 1);
}

void tst_SettingsFile::builtInSettingsStandInWhereNoFileCanBe()
{
    SettingsRig rig;
    // The data folder's place is taken by a file: no folder, so no settings file can be put there.
    QVERIFY(rig.home.blockDataFolder());
    const QMap<QString, QByteArray> before = filesBelow(rig.home.path());
    Settings *settings = rig.startUp();
    const QString problem = settings->dataFolderProblem();
    QVERIFY2(problem.contains(QDir::toNativeSeparators(rig.home.dataFolder())), qPrintable(problem));
    QVERIFY2(problem.contains(QStringLiteral("Not a directory")), qPrintable(problem));
    QCOMPARE(QJsonObject::fromVariantMap(rig.global()), resourceGlobal());
    QCOMPARE(shown(rig, "key1_settings_onthresh"), QVariant(50));

    // An edit is kept in memory and sent; nothing is written, and nothing more is said.
    QSignalSpy update(settings, &Settings::signalUpdateSettings);
    rig.widget<QSpinBox>("key2_settings_onthresh")->setValue(66);
    rig.clock.advance(1100);
    QCOMPARE(update.count(), 1);
    QCOMPARE(rig.global().value("key2_settings_onthresh"), QVariant(66));
    settings->slotWriteDefaultSettings();
    QCOMPARE(rig.told, QStringList());
    QCOMPARE(filesBelow(rig.home.path()), before);
}

void tst_SettingsFile::fileThatIsThereButDoesNotOpen_data()
{
    // Puts something where the settings file goes (the data folder exists); `elsewhere` is a
    // folder of the test's outside the data folder.
    QTest::addColumn<std::function<bool(const QString &file, const QString &elsewhere)>>("make");
    // Whether the start can open it after all.
    QTest::addColumn<bool>("opens");

    using Make = std::function<bool(const QString &, const QString &)>;
    QTest::newRow("a folder of that name") << Make([](const QString &file, const QString &) {
        return QDir().mkpath(file) && writeFileBytes(file + QStringLiteral("/mine"), "the user's")
               && QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                  | QFile::ReadGroup | QFile::ExeGroup);
    }) << false;
    QTest::newRow("a link that leads nowhere")
        << Make([](const QString &file, const QString &elsewhere) {
               return QFile::link(elsewhere + QStringLiteral("/gone/settings.json"), file);
           })
        << false;
    QTest::newRow("a link to a folder") << Make([](const QString &file, const QString &elsewhere) {
        return QDir().mkpath(elsewhere + QStringLiteral("/folder"))
               && QFile::link(elsewhere + QStringLiteral("/folder"), file);
    }) << false;
    // Tests run as root here, for whom a file of mode 000 opens all the same; for its owner the
    // start makes it readable and writable again, as it does every settings file it finds.
    QTest::newRow("a file of mode 000") << Make([](const QString &file, const QString &) {
        return writeFileBytes(file, readFileBytes(QStringLiteral(":/presets/settings.json"))
                                        .replace("\"key1_settings_onthresh\": 50",
                                                 "\"key1_settings_onthresh\": 70"))
               && QFile::setPermissions(file, QFile::Permissions());
    }) << true;
}

void tst_SettingsFile::fileThatIsThereButDoesNotOpen()
{
    QFETCH(std::function<bool(const QString &, const QString &)>, make);
    QFETCH(bool, opens);

    SettingsRig rig;
    QTemporaryDir elsewhere;
    QVERIFY(QDir().mkpath(rig.home.dataFolder()));
    QVERIFY(make(rig.filePath(), elsewhere.path()));
    const QMap<QString, QByteArray> before = filesBelow(rig.home.dataFolder());
    const auto modeOf = [&rig] {
        struct stat info = {};
        return ::lstat(QFile::encodeName(rig.filePath()).constData(), &info) == 0 ? info.st_mode
                                                                                  : mode_t(0);
    };
    const mode_t modeBefore = modeOf();
    const QString linkTarget = QFileInfo(rig.filePath()).symLinkTarget();
    QFile probe(rig.filePath());
    const bool probeOpens = probe.open(QIODevice::ReadOnly);
    const QString reason = probe.errorString();
    probe.close();

    LogCapture log;
    Settings *settings = rig.startUp();
    QSignalSpy onThresh(settings, &Settings::signalSetKeyOnThresh);
    QSignalSpy offThresh(settings, &Settings::signalSetKeyOffThresh);
    settings->slotEmitAllSettings();
    if (opens) {
        // Read as any settings file: its values, nothing told, and it is the user's again.
        QCOMPARE(shown(rig, "key1_settings_onthresh"), QVariant(70));
        QCOMPARE(rig.told, QStringList());
        QCOMPARE(QFile::permissions(rig.filePath()) & (QFile::ReadOwner | QFile::WriteOwner),
                 QFile::ReadOwner | QFile::WriteOwner);
        return;
    }
    QVERIFY(!probeOpens);

    // The defaults stand in: the window, the hosted engine and the controller get no 0 that the
    // defaults do not hold.
    QCOMPARE(QJsonObject::fromVariantMap(rig.global()), resourceGlobal());
    for (const auto &[name, value] : {std::pair{"key1_settings_onthresh", 50},
                                      {"key1_settings_offthresh", 45},
                                      {"backlight_slider", 48},
                                      {"global_gain_slider", 100},
                                      {"progChgCh", 9},
                                      {"nav_west_settings_onthresh", 50}})
        QVERIFY2(shown(rig, QLatin1String(name)) == QVariant(value), name);
    QCOMPARE(onThresh.size(), 10);
    for (int i = 0; i < 10; ++i) {
        QCOMPARE(onThresh.at(i).at(1).toInt(), 50);
        QCOMPARE(offThresh.at(i).at(1).toInt(), 45);
    }
    QVariantMap defaults =
        QJsonDocument::fromJson(readFileBytes(QStringLiteral(":/presets/settings.json")))
            .object()
            .toVariantMap();
    QCOMPARE(settingsBlockOf(settings->settingsMapGlobal, rig.clock).toHex(' '),
             settingsBlockOf(defaults, rig.clock).toHex(' '));

    // Told once, with the file and the system's reason.
    QCOMPARE(rig.told.size(), 1);
    for (const QString &part : {QDir::toNativeSeparators(rig.filePath()) + QLatin1Char('\n'),
                                QStringLiteral("cannot be opened: ") + reason + QLatin1Char('.'),
                                QStringLiteral("The default settings are used.")})
        QVERIFY2(rig.told.first().contains(part), qPrintable(rig.told.first()));
    QVERIFY(log.contains(QStringLiteral("the settings file cannot be opened - ") + rig.filePath()));

    // Edits are sent, and nothing is written over what is there, nor kept aside.
    QSignalSpy update(settings, &Settings::signalUpdateSettings);
    rig.widget<QSpinBox>("key3_settings_onthresh")->setValue(66);
    rig.clock.advance(1100);
    QCOMPARE(update.count(), 1);
    QCOMPARE(rig.global().value("key3_settings_onthresh"), QVariant(66));
    settings->slotWriteDefaultSettings();
    settings->slotReadSettings();
    QCOMPARE(rig.told.size(), 1);
    QCOMPARE(filesBelow(rig.home.dataFolder()), before);
    QCOMPARE(modeOf(), modeBefore);
    QCOMPARE(QFileInfo(rig.filePath()).symLinkTarget(), linkTarget);

    // Once it is a file that opens, the next start reads it.
    rig.settings.reset();
    rig.told.clear();
    if (QFileInfo(rig.filePath()).isSymLink() || QFileInfo(rig.filePath()).isFile())
        QVERIFY(QFile::remove(rig.filePath()));
    else
        QVERIFY(QDir(rig.filePath()).removeRecursively());
    QVERIFY(rig.prepareFile("{\"Global\": {\"key1_settings_onthresh\": 70}}"));
    rig.startUp();
    QCOMPARE(shown(rig, "key1_settings_onthresh"), QVariant(70));
    QCOMPARE(shown(rig, "key1_settings_offthresh"), QVariant(45));
}

void tst_SettingsFile::textsFromTheFileAreToldShort()
{
    // 100 KB of lines in a key-safety button, where a file may hold any text.
    QString text;
    while (text.size() < 100 * 1024)
        text += QStringLiteral("press\n");
    QJsonObject global = resourceGlobal();
    global.insert("keylockoutmode", text);
    SettingsRig rig;
    QVERIFY(rig.prepareFile(QJsonDocument(QJsonObject{{"Global", global}}).toJson()));
    LogCapture log;
    rig.startUp();
    QCOMPARE(shown(rig, "keylockoutmode"), QVariant(true));

    const QString quoted =
        QStringLiteral(
            "keylockoutmode \"press\\npress\\npress\\npress\\npress\\npress\\npres\"\u2026 (%1 characters)")
            .arg(text.size());
    QCOMPARE(rig.told.size(), 1);
    QVERIFY2(
        rig.told.first().contains(
            QStringLiteral("Key safety: ") + quoted
            + QStringLiteral(", adjacentkeymode 0, multiplekeymode 0 (now Single Key Mode).\n")),
        qPrintable(rig.told.first()));
    for (const QString &line : rig.told.first().split(QLatin1Char('\n')))
        QVERIFY2(line.size() < 200, qPrintable(line));
    const QStringList logged = log.matching(QStringLiteral("holds no one key-safety choice"));
    QCOMPARE(logged.size(), 1);
    QVERIFY2(logged.first().contains(quoted) && !logged.first().contains(QLatin1Char('\n'))
                 && logged.first().size() < 400,
             qPrintable(logged.first()));
}

QTEST_MAIN(tst_SettingsFile)
#include "tst_settingsfile.moc"

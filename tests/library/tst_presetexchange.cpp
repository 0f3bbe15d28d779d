// Single-preset files: export of the current preset and import into the current mode.
#include "library/presetinterface.h"
#include "library/presetrules.h"
#include "library/presetschema.h"
#include "preset/presetkeys.h"
#include "tests/library/libraryfixture.h"
#include "tests/support/modalcloser.h"

#include <QtTest>

// Drives export and import of single presets through a rig whose file dialogs are faked. A test
// opens a mode, queues the path the dialog should return, calls the slot, and then checks the
// file, the maps in memory, the signals, the log and the warnings. init gives each test function
// and data row its own home with an exchange folder inside. Opening a mode yields ten presets
// numbered from 0, so the first import lands at 10, a number many checks rely on. An import is
// fitted to the open mode: absent keys are filled with defaults, foreign ones dropped and devices
// translated.
class tst_PresetExchange : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportNamesThePresetAfterItsFile_data();
    void exportNamesThePresetAfterItsFile();
    void exportWritesUnsavedEdits();
    void exportCancelledOrFailing();
    void importIntoHosted();
    void importIntoStandalone();
    void importDeviceTranslation_data();
    void importDeviceTranslation();
    void importModlineLimit_data();
    void importModlineLimit();
    void importCompletesAndDrops();
    void importWritesEveryUnsavedEdit();
    void importRefusesBadFiles_data();
    void importRefusesBadFiles();
    void importCancelled();
    void exportThenImportInTheOtherMode();
    void platformDialogsDoNotBlock();

private:
    // Returns the path for use as a dialog answer, or an empty string if the bytes could not be
    // written.
    QString writeFile(const QString &name, const QByteArray &bytes) const;
    // Accepts partial maps on purpose: the import completes them, so a test needs to list just the
    // keys it cares about.
    QString writePreset(const QString &name, const PresetMap &preset) const;

    // The rig keeps its settings file inside the home, so it is created after the home and
    // released before it.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<LibraryRig> m_rig;
    QString m_exchange;
};

void tst_PresetExchange::init()
{
    m_home = std::make_unique<TestHome>();
    // The settings live in a file under the test's home, which keeps default_dir from carrying
    // over between tests.
    m_rig = std::make_unique<LibraryRig>(m_home->path() + QStringLiteral("/settings.ini"));
    m_exchange = m_home->path() + QStringLiteral("/exchange");
    QVERIFY(QDir().mkpath(m_exchange));
    // Starts at the home, not at the exchange folder, so that a test can tell whether a dialog has
    // moved it.
    m_rig->settings.setValue(QStringLiteral("default_dir"), m_home->path());
}

void tst_PresetExchange::cleanup()
{
    m_rig.reset();
    m_home.reset();
}

QString tst_PresetExchange::writeFile(const QString &name, const QByteArray &bytes) const
{
    const QString path = m_exchange + QLatin1Char('/') + name;
    return writeFileBytes(path, bytes) ? path : QString();
}

QString tst_PresetExchange::writePreset(const QString &name, const PresetMap &preset) const
{
    return writeFile(name, QJsonDocument(QJsonObject::fromVariantMap(preset)).toJson());
}

// The preset name is the file name with the extension's text removed. The removal is
// case-sensitive and hits each occurrence: a.trevalonpreset.b.trevalonpreset loses two pieces and
// leaves a.b, while the capital form is kept whole.
void tst_PresetExchange::exportNamesThePresetAfterItsFile_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("presetName");
    QTest::newRow("extension") << "Live Set.trevalonpreset" << "Live Set";
    QTest::newRow("no extension") << "Plain" << "Plain";
    QTest::newRow("capital extension") << "Loud.TREVALONPRESET" << "Loud.TREVALONPRESET";
    QTest::newRow("every occurrence") << "a.trevalonpreset.b.trevalonpreset" << "a.b";
}

void tst_PresetExchange::exportNamesThePresetAfterItsFile()
{
    QFETCH(QString, fileName);
    QFETCH(QString, presetName);
    m_rig->openMode(QStringLiteral("standalone"));
    m_rig->selectPreset(2);
    // A copy taken before the export, to prove at the end that the new name went to the file and
    // not into the presets in memory.
    const MasterPresetMap working = m_rig->presets->workingMasterMap;
    const QString path = m_exchange + QLatin1Char('/') + fileName;
    m_rig->dialogs.answers << path;
    // Must be in place before the slot runs, since the log lines are checked below.
    LogCapture log;
    m_rig->presets->slotExportPreset();

    QCOMPARE(m_rig->dialogs.shown.size(), 1);
    const FakeDialogs::Shown shown = m_rig->dialogs.shown.first();
    QCOMPARE(shown.caption, QStringLiteral("Save Preset"));
    // The dialog starts at default_dir plus the current preset's name; preset 2 is called Notes.
    QCOMPARE(shown.start, m_home->path() + QStringLiteral("/Notes"));
    QCOMPARE(shown.filter, QStringLiteral("Trevalon Advanced Editor Preset Files (*.trevalonpreset)"));
    // After the choice, default_dir is the folder of the chosen file, so the next dialog opens
    // there.
    QCOMPARE(m_rig->settings.value(QStringLiteral("default_dir")).toString(), m_exchange);
    QCOMPARE(log.count(QStringLiteral("filename: ") + presetName), 1);
    QStringList steps = log.lines();
    // Five lines from "open" onwards: a further line logged in between would push "close" out of
    // the slice and fail the comparison.
    steps = steps.mid(steps.indexOf(QStringLiteral("open")), 5);
    QCOMPARE(steps, QStringList({QStringLiteral("open"), QStringLiteral("jsonDoc"), QStringLiteral("resize"),
                                 QStringLiteral("json write"), QStringLiteral("close")}));

    const PresetMap written = readJsonObjectFile(path);
    QCOMPARE(written.value(QStringLiteral("preset_name")).toString(), presetName);
    // A complete standalone preset is written, not just the changed values.
    QCOMPARE(written.size(), 1418);
    QCOMPARE(m_rig->presets->workingMasterMap, working);
    QCOMPARE(m_rig->presets->presetMap(2).value(QStringLiteral("preset_name")).toString(), QStringLiteral("Notes"));
}

void tst_PresetExchange::exportWritesUnsavedEdits()
{
    m_rig->openMode(QStringLiteral("hosted"));
    // Two kinds of edit: gain is already a key of the preset, while transpose is not and adds one.
    m_rig->presets->slotStoreValue(QStringLiteral("key2_modline2_gain"), 2.5, -1);
    m_rig->presets->slotStoreValue(QStringLiteral("key2_modline2_transpose"), -12, -1);
    const QString path = m_exchange + QStringLiteral("/edited.trevalonpreset");
    m_rig->dialogs.answers << path;
    m_rig->presets->slotExportPreset();
    QFile file(path);
    // Opened without text mode, so that a carriage return would reach the check below unchanged.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(!bytes.contains('\r'));
    // Indented JSON with four spaces, as QJsonDocument writes it by default.
    QVERIFY(bytes.startsWith("{\n    \""));
    const PresetMap written = QJsonDocument::fromJson(bytes).object().toVariantMap();
    // The 1647 keys of a hosted preset plus the added transpose.
    QCOMPARE(written.size(), 1648);
    QCOMPARE(written.value(QStringLiteral("key2_modline2_gain")).toDouble(), 2.5);
    QCOMPARE(written.value(QStringLiteral("key2_modline2_transpose")).toInt(), -12);
    // The preset file and the saved copy are not touched.
    QVERIFY(!readJsonObjectFile(m_home->hostedFile()).value(QStringLiteral("Preset_000")).toMap().contains(
        QStringLiteral("key2_modline2_transpose")));
}

void tst_PresetExchange::exportCancelledOrFailing()
{
    m_rig->openMode(QStringLiteral("standalone"));
    m_rig->presets->slotExportPreset();   // no answer: cancelled
    // A cancelled dialog must leave default_dir alone as well as write no file.
    QCOMPARE(m_rig->settings.value(QStringLiteral("default_dir")).toString(), m_home->path());
    QVERIFY(QDir(m_exchange).isEmpty());
    QVERIFY(m_rig->dialogs.warnings.isEmpty());

    // A folder where the file should go cannot be written over: the user is told.
    const QString blocked = m_exchange + QStringLiteral("/taken.trevalonpreset");
    // Creates a directory under the very name the export will try to open, which makes the opening
    // fail without touching any permissions.
    QVERIFY(QDir().mkpath(blocked));
    m_rig->dialogs.answers << blocked;
    m_rig->presets->slotExportPreset();
    QCOMPARE(m_rig->dialogs.warnings.size(), 1);
    // The warning has to name the path, so that the user knows which file was not written.
    QVERIFY(m_rig->dialogs.warnings.first().contains(blocked));
    QVERIFY(QFileInfo(blocked).isDir());
}

void tst_PresetExchange::importIntoHosted()
{
    // A complete preset of the other mode, so each difference in the result comes from the
    // conversion and not from a gap in the input.
    PresetMap standalone = PresetSchema::defaults(EditorMode::Standalone, 3);
    standalone.insert(QStringLiteral("preset_name"), QStringLiteral("From Standalone"));
    standalone.insert(QStringLiteral("key3_modline1_enable"), true);
    const QString path = writePreset(QStringLiteral("sa.trevalonpreset"), standalone);
    m_rig->openMode(QStringLiteral("hosted"));
    m_rig->dialogs.answers << path;
    m_rig->presets->slotImportPreset();

    QCOMPARE(m_rig->dialogs.shown.first().caption, QStringLiteral("Import Preset"));
    QCOMPARE(m_rig->dialogs.shown.first().start, m_home->path());
    QCOMPARE(m_rig->dialogs.shown.first().filter, QStringLiteral("Trevalon Advanced Editor Preset Files (*.trevalonpreset)"));
    QCOMPARE(m_rig->settings.value(QStringLiteral("default_dir")).toString(), m_exchange);

    // Ten presets occupy 0 to 9, so the import is appended as number 10.
    const PresetMap imported = m_rig->presets->presetMap(10);
    const PresetMap hostedDefaults = PresetSchema::defaults(EditorMode::Hosted, 3);
    QCOMPARE(imported.keys(), hostedDefaults.keys());
    QVERIFY(!imported.contains(QStringLiteral("cv1_sources")));
    // Each key that hosted has beyond the standalone file must hold its hosted default. The
    // counter proves that the loop really compared something, as it would also pass with no such
    // key at all.
    int hostedOnly = 0;
    for (auto it = hostedDefaults.cbegin(); it != hostedDefaults.cend(); ++it) {
        if (!standalone.contains(it.key())) {
            ++hostedOnly;
            QCOMPARE(imported.value(it.key()), it.value());
        }
    }
    QCOMPARE(hostedOnly, 231);
    QCOMPARE(imported.value(QStringLiteral("key9_modline4_device")).toString(), QStringLiteral("Trevalon Share"));
    QCOMPARE(imported.value(QStringLiteral("key3_modline1_enable")), QVariant(true));
    QCOMPARE(imported.value(QStringLiteral("preset_name")).toString(), QStringLiteral("From Standalone"));
    QCOMPARE(m_rig->presetmenu->currentText(), QStringLiteral("From Standalone"));
    // The imported preset also becomes the current one.
    QCOMPARE(m_rig->presets->currentPresetNum, 10);
}

void tst_PresetExchange::importIntoStandalone()
{
    // The reverse direction: hosted keys unknown to standalone must vanish, and standalone keys
    // the file lacks must be filled in.
    PresetMap hosted = PresetSchema::defaults(EditorMode::Hosted, 1);
    hosted.insert(QStringLiteral("preset_name"), QStringLiteral("From Hosted"));
    const QString path = writePreset(QStringLiteral("h.trevalonpreset"), hosted);
    m_rig->openMode(QStringLiteral("standalone"));
    m_rig->dialogs.answers << path;
    m_rig->presets->slotImportPreset();
    const PresetMap imported = m_rig->presets->presetMap(10);
    QCOMPARE(imported.keys(), PresetSchema::defaults(EditorMode::Standalone, 3).keys());
    QCOMPARE(imported.value(QStringLiteral("key1_modline1_device")).toString(), QStringLiteral("Trevalon USB MIDI"));
    // The expander is valid in both modes and is not translated, unlike the share on the line
    // above.
    QCOMPARE(imported.value(QStringLiteral("nav_modline1_device")).toString(), QStringLiteral("Trevalon Expander"));
    // Comes from the standalone defaults, since a hosted preset has no cv1_sources.
    QCOMPARE(imported.value(QStringLiteral("cv1_sources")).toString(), QStringLiteral("Keys/USB"));
}

// Import and paste use separate tables. In these rows they differ in one place: in standalone mode
// the old port TVCOM Port 1 is kept by an import but becomes Trevalon USB MIDI on a paste.
void tst_PresetExchange::importDeviceTranslation_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("imported");
    QTest::addColumn<QString>("pasted");
    QTest::newRow("hosted, old port") << "hosted" << "TVCOM Port 1" << "Trevalon Share" << "Trevalon Share";
    QTest::newRow("hosted, USB") << "hosted" << "Trevalon USB MIDI" << "Trevalon Share" << "Trevalon Share";
    QTest::newRow("hosted, expander") << "hosted" << "Trevalon Expander" << "Trevalon Expander" << "Trevalon Expander";
    QTest::newRow("hosted, TRS") << "hosted" << "Trevalon TRS MIDI Out" << "Trevalon TRS MIDI Out" << "Trevalon TRS MIDI Out";
    QTest::newRow("standalone, old port") << "standalone" << "TVCOM Port 1" << "TVCOM Port 1" << "Trevalon USB MIDI";
    QTest::newRow("standalone, share") << "standalone" << "Trevalon Share" << "Trevalon USB MIDI" << "Trevalon USB MIDI";
    QTest::newRow("standalone, expander") << "standalone" << "Trevalon Expander" << "Trevalon Expander" << "Trevalon Expander";
    QTest::newRow("standalone, TRS") << "standalone" << "Trevalon TRS MIDI Out" << "Trevalon TRS MIDI Out" << "Trevalon TRS MIDI Out";
    QTest::newRow("standalone, CV") << "standalone" << "Trevalon CV Out" << "Trevalon CV Out" << "Trevalon CV Out";
    // Device names are matched with their case, so this spelling counts as unknown and is kept.
    QTest::newRow("case differs") << "hosted" << "tvcom port 1" << "tvcom port 1" << "tvcom port 1";
}

void tst_PresetExchange::importDeviceTranslation()
{
    QFETCH(QString, mode);
    QFETCH(QString, device);
    QFETCH(QString, imported);
    QFETCH(QString, pasted);
    // The two tables side by side.
    QCOMPARE(PresetRules::translateDevice(device, editorModeFromText(mode),
                                          PresetRules::DeviceTable::SinglePresetImport)
                 .toString(),
             imported);
    QCOMPARE(PresetRules::translateDevice(device, editorModeFromText(mode),
                                          PresetRules::DeviceTable::Paste)
                 .toString(),
             pasted);
    // And through a real import.
    const QString path = writePreset(QStringLiteral("d.trevalonpreset"),
                                     {{QStringLiteral("key5_modline3_device"), device},
                                      {QStringLiteral("nav_modline2_device"), device}});
    // The file holds one key modline and one nav modline, because both kinds of device key have to
    // be translated.
    m_rig->openMode(mode);
    m_rig->dialogs.answers << path;
    m_rig->presets->slotImportPreset();
    QCOMPARE(m_rig->presets->presetMap(10).value(QStringLiteral("key5_modline3_device")).toString(), imported);
    QCOMPARE(m_rig->presets->presetMap(10).value(QStringLiteral("nav_modline2_device")).toString(), imported);
}

// Standalone accepts up to and including 50 active modlines; 51 is refused. The three rows with 51
// differ in how "on" is stored, since a file may hold a boolean or a number and each must count.
// Hosted takes 66 without complaint.
void tst_PresetExchange::importModlineLimit_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("active");
    QTest::addColumn<QVariant>("on");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("standalone 50") << "standalone" << 50 << QVariant(true) << true;
    QTest::newRow("standalone 51 booleans") << "standalone" << 51 << QVariant(true) << false;
    QTest::newRow("standalone 51 integers") << "standalone" << 51 << QVariant(1) << false;
    QTest::newRow("standalone 51 doubles") << "standalone" << 51 << QVariant(1.0) << false;
    QTest::newRow("hosted 66") << "hosted" << 66 << QVariant(true) << true;
}

void tst_PresetExchange::importModlineLimit()
{
    QFETCH(QString, mode);
    QFETCH(int, active);
    QFETCH(QVariant, on);
    QFETCH(bool, accepted);
    PresetMap preset;
    enableModlines(preset, active, on);
    const QString path = writePreset(QStringLiteral("many.trevalonpreset"), preset);
    m_rig->openMode(mode);
    m_rig->dialogs.answers << path;
    // Read before the import, to show at the end that a refused preset did not cause the preset
    // file to be rewritten.
    const QDateTime written = QFileInfo(m_rig->presets->presetFilePath).lastModified();
    QSignalSpy added(m_rig->presets, &PresetInterface::signalAddRemovePreset);
    LogCapture log;
    m_rig->presets->slotImportPreset();
    QCOMPARE(m_rig->presets->slotGetNumPresetsInJson(), accepted ? 11 : 10);
    QCOMPARE(added.count(), accepted ? 1 : 0);
    // The count is expected in the log for standalone, where the limit applies, whether the preset
    // is accepted or not.
    if (mode == QLatin1String("standalone"))
        QCOMPARE(log.count(QStringLiteral("Number of Key Modlines enabled: %1").arg(active)), 1);
    if (accepted) {
        QVERIFY(m_rig->modlineWarnings.isEmpty());
        // The checks below describe a refusal, so an accepted row ends here.
        return;
    }
    QCOMPARE(m_rig->modlineWarnings,
             QStringList({QStringLiteral("<center>This preset exceeds the maximum number of active modlines allowed in "
                                         "Standalone Mode. Presets in Standalone Mode must have 50 active modlines or "
                                         "less. Turn off some modlines and try again.</center>")}));
    // A refusal has to clear the map of defaults too, or its entries would still be there for the
    // next operation.
    QVERIFY(m_rig->presets->defaultPresetMap.isEmpty());
    QCOMPARE(QFileInfo(m_rig->presets->presetFilePath).lastModified(), written);
}

void tst_PresetExchange::importCompletesAndDrops()
{
    m_rig->openMode(QStringLiteral("standalone"));
    // The smallest useful file: a name alone must yield a complete preset.
    const QString onlyName = writePreset(QStringLiteral("name.trevalonpreset"),
                                         {{QStringLiteral("preset_name"), QStringLiteral("Just A Name")}});
    // Two keys that standalone does not have (mystery_key and the transpose) and two known keys
    // whose values have the wrong type.
    const QString extra = writePreset(QStringLiteral("extra.trevalonpreset"),
                                      {{QStringLiteral("preset_name"), QStringLiteral("Extra")},
                                       {QStringLiteral("mystery_key"), 7},
                                       {QStringLiteral("key1_modline1_transpose"), 5},
                                       {QStringLiteral("key1_modline1_cc"), QStringLiteral("sixty")},
                                       {QStringLiteral("key1_modline1_note"), QVariantList{1, 2}}});
    LogCapture log;
    // The queued answers are used in order, one for each import below.
    m_rig->dialogs.answers << onlyName << extra;
    m_rig->presets->slotImportPreset();
    PresetMap expected = PresetSchema::defaults(EditorMode::Standalone, 3);
    expected.insert(QStringLiteral("preset_name"), QStringLiteral("Just A Name"));
    // Apart from the name the result equals the defaults, so nothing of the currently open preset
    // slips in.
    QCOMPARE(m_rig->presets->presetMap(10), expected);
    QCOMPARE(log.count(QStringLiteral("From slotImportPreset - This was EXTRA:")), 0);

    m_rig->presets->slotImportPreset();
    // The first import took 10, so this one is 11.
    const PresetMap imported = m_rig->presets->presetMap(11);
    QCOMPARE(imported.size(), 1418);
    QVERIFY(!imported.contains(QStringLiteral("mystery_key")));
    QVERIFY(!imported.contains(QStringLiteral("key1_modline1_transpose")));
    // Values of unexpected types are kept as they are.
    QCOMPARE(imported.value(QStringLiteral("key1_modline1_cc")).toString(), QStringLiteral("sixty"));
    QCOMPARE(imported.value(QStringLiteral("key1_modline1_note")).toList().size(), 2);
    const QStringList dropped = log.linesStartingWith(QStringLiteral("From slotImportPreset - This was EXTRA:"));
    // One log line for each dropped key. They come in key order, which puts
    // key1_modline1_transpose first and mystery_key at index 1.
    QCOMPARE(dropped.size(), 2);
    QVERIFY(dropped.at(1).contains(QStringLiteral("mystery_key")));
    // The name is not checked against the other presets.
    QCOMPARE(m_rig->menuTexts().size(), 12);
}

void tst_PresetExchange::importWritesEveryUnsavedEdit()
{
    m_rig->openMode(QStringLiteral("standalone"));
    m_rig->selectPreset(4);
    // An unsaved edit in preset 4, which has nothing to do with the import that follows.
    m_rig->presets->slotStoreValue(QStringLiteral("3_key_name"), QStringLiteral("EDIT"), -1);
    const QString path = writePreset(QStringLiteral("p.trevalonpreset"), {{QStringLiteral("preset_name"), QStringLiteral("New")}});
    m_rig->dialogs.answers << path;
    QStringList order;
    // The addition has to be announced before the menu is told to go to 10, because that entry
    // must exist by then.
    connect(m_rig->presets, &PresetInterface::signalAddRemovePreset, this, [&] { order << QStringLiteral("added"); });
    connect(m_rig->presets, &PresetInterface::signalPresetMenu, this,
            [&](int n) { order << QStringLiteral("menu %1").arg(n); });
    m_rig->presets->slotImportPreset();
    QCOMPARE(order, QStringList({QStringLiteral("added"), QStringLiteral("menu 10")}));
    // Read from disk: the import writes the whole working map, so the file has the new preset as
    // its eleventh and the pending edit of preset 4 with it.
    const MasterPresetMap file = readJsonObjectFile(m_home->standaloneFile());
    QCOMPARE(file.size(), 11);
    QCOMPARE(file.value(QStringLiteral("Preset_004")).toMap().value(QStringLiteral("3_key_name")).toString(),
             QStringLiteral("EDIT"));
    m_rig->selectPreset(4);
    // Since the edit was written along, going back to preset 4 reports no unsaved change.
    QCOMPARE(m_rig->dirtyStates.last(), false);
}

// Each reason is a fragment of the expected warning, so the wording around it may change. The
// array is valid JSON and is refused for its type, whereas a bare number is already rejected by
// the parser.
void tst_PresetExchange::importRefusesBadFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not JSON") << QByteArray("preset_name = x") << "illegal value";
    QTest::newRow("truncated") << QByteArray("{\"preset_name\": \"Cut") << "at byte";
    QTest::newRow("empty") << QByteArray() << "empty";
    QTest::newRow("array") << QByteArray("[1, 2, 3]") << "not a JSON object";
    QTest::newRow("number") << QByteArray("42") << "illegal value";
}

void tst_PresetExchange::importRefusesBadFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    m_rig->openMode(QStringLiteral("standalone"));
    m_rig->selectPreset(3);
    // An edit that a failed import must neither save nor lose.
    m_rig->presets->slotStoreValue(QStringLiteral("3_key_name"), QStringLiteral("EDIT"), -1);
    const QString path = writeFile(QStringLiteral("bad.trevalonpreset"), content);
    QFile file(m_home->standaloneFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray fileBefore = file.readAll();
    // Closed here because the same QFile is opened again after the import; reopening starts at the
    // beginning, so both reads cover the whole file.
    file.close();
    QSignalSpy added(m_rig->presets, &PresetInterface::signalAddRemovePreset);
    m_rig->dialogs.answers << path;
    m_rig->presets->slotImportPreset();
    QCOMPARE(added.count(), 0);
    QCOMPARE(m_rig->presets->slotGetNumPresetsInJson(), 10);
    QCOMPARE(m_rig->dialogs.warnings.size(), 1);
    QVERIFY(m_rig->dialogs.warnings.first().contains(path));
    // The actual warning is printed on failure, since the bare condition would not show the
    // differing text.
    QVERIFY2(m_rig->dialogs.warnings.first().contains(reason), qPrintable(m_rig->dialogs.warnings.first()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), fileBefore);
    // The unsaved edit stays unsaved.
    QCOMPARE(m_rig->presets->presetMap(3).value(QStringLiteral("3_key_name")).toString(), QStringLiteral("EDIT"));
}

void tst_PresetExchange::importCancelled()
{
    m_rig->openMode(QStringLiteral("hosted"));
    LogCapture log;
    // No answer is queued, which the fake dialogs treat as a cancelled choice.
    m_rig->presets->slotImportPreset();
    QCOMPARE(log.count(QStringLiteral("nothing selected")), 1);
    QCOMPARE(m_rig->presets->slotGetNumPresetsInJson(), 10);
    QCOMPARE(m_rig->settings.value(QStringLiteral("default_dir")).toString(), m_home->path());
}

void tst_PresetExchange::exportThenImportInTheOtherMode()
{
    m_rig->openMode(QStringLiteral("standalone"));
    m_rig->selectPreset(1);
    const QString path = m_exchange + QStringLiteral("/Toggles Mine.trevalonpreset");
    m_rig->dialogs.answers << path;
    m_rig->presets->slotExportPreset();
    // Taken from memory after the export, as the reference for the values that must survive the
    // trip.
    const PresetMap exported = m_rig->presets->presetMap(1);

    m_rig->openMode(QStringLiteral("hosted"));
    m_rig->dialogs.answers << path;
    m_rig->presets->slotImportPreset();
    // The folder chosen for the export is remembered across the change of mode.
    QCOMPARE(m_rig->dialogs.shown.last().start, m_exchange);
    // The name in the menu is that of the file, since the export wrote it into the preset.
    QCOMPARE(m_rig->presetmenu->currentText(), QStringLiteral("Toggles Mine"));
    const PresetMap imported = m_rig->recalled.last();
    // The first modline of each of the ten keys: the device is translated, the cc number carried
    // over, and delay and initmode hold 0 and None.
    for (int key = 1; key <= 10; ++key) {
        const QString prefix = PresetKeys::keyModlinePrefix(key, 1);
        QCOMPARE(imported.value(prefix + QStringLiteral("device")).toString(), QStringLiteral("Trevalon Share"));
        QCOMPARE(imported.value(prefix + QStringLiteral("cc")), exported.value(prefix + QStringLiteral("cc")));
        QCOMPARE(imported.value(prefix + QStringLiteral("delay")), QVariant(0));
        QCOMPARE(imported.value(prefix + QStringLiteral("initmode")), QVariant(QStringLiteral("None")));
    }
    QCOMPARE(imported.value(QStringLiteral("7_key_counter_max")), QVariant(127));
    QCOMPARE(imported.size(), 1647);
}

void tst_PresetExchange::platformDialogsDoNotBlock()
{
    // Without a stand-in the platform's own dialogs open; closed unanswered they change nothing.
    m_rig->openMode(QStringLiteral("standalone"));
    m_rig->presets->setDialogs(nullptr);
    // Has to exist before the first slot call: the platform dialogs are modal and would otherwise
    // wait for a user.
    ModalCloser closer;
    LogCapture log;
    m_rig->presets->slotImportPreset();
    QCOMPARE(log.count(QStringLiteral("nothing selected")), 1);
    m_rig->presets->slotExportPreset();
    QCOMPARE(closer.titles(), QStringList({QStringLiteral("Import Preset"), QStringLiteral("Save Preset")}));
    // A folder that was never created, so writing fails and a message box appears in place of a
    // file dialog.
    m_rig->presets->presetFilePath = m_home->path() + QStringLiteral("/missing/presets.json");
    QVERIFY(!m_rig->presets->slotWriteJSON(m_rig->presets->savedMasterMap));
    // Two file dialogs and the message about the failed write.
    QCOMPARE(closer.closed(), 3);
    QVERIFY(closer.texts().last().contains(QStringLiteral("could not be written")));
    QCOMPARE(m_rig->presets->slotGetNumPresetsInJson(), 10);
}

// As with other test classes declared in a source file, the moc output is included after the
// class.
QTEST_MAIN(tst_PresetExchange)
#include "tst_presetexchange.moc"

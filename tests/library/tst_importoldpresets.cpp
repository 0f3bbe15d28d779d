// One run of the import of the previous editor generation's presets.
#include "library/importoldpresethandler.h"
#include "library/presetinterface.h"
#include "library/presetschema.h"
#include "tests/library/libraryfixture.h"

#include <QtTest>

// Runs the import of old presets from start to end with a prepared answer to the folder dialog,
// and records the handler's signals as one list of texts. Because that list keeps the order across
// different signals, a test can compare a whole run at once. The import picks its file by the
// current mode, so each test opens the mode first, queues the folder next and calls the slot last.
// Results are then checked in the event list, the menu, the stored folder and the preset file.
class tst_ImportOldPresets : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void hostedRun();
    void standaloneRun();
    void onlyTheModesFileIsRead();
    void cancelled();
    void unreadableOrEmptyFiles_data();
    void unreadableOrEmptyFiles();
    void relativeFolderIsStoredAbsolute();

private:
    QString fixtures() const { return QStringLiteral(LIBRARY_FIXTURES "/Presets"); }
    // Returns the folder to give to the dialog, not the path of the file written.
    QString writeOldFile(const QString &relative, const QByteArray &bytes) const;
    MasterPresetMap fileContent() const;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<LibraryRig> m_rig;
    // Shared by the tests of this object, so init() has to empty it.
    QStringList m_events;
};

void tst_ImportOldPresets::init()
{
    m_home = std::make_unique<TestHome>();
    m_rig = std::make_unique<LibraryRig>(m_home->path() + QStringLiteral("/settings.ini"));
    // Gives the dialog a known start folder and lets the tests see whether a run replaced it.
    m_rig->settings.setValue(QStringLiteral("default_dir"), m_home->path());
    m_events.clear();
    ImportOldPresetHandler *handler = m_rig->importOld.get();
    // The two dialogs of the main window, as the events they see.
    connect(handler, &ImportOldPresetHandler::signalPathFound, this, [this] { m_events << QStringLiteral("found"); });
    connect(handler, &ImportOldPresetHandler::signalPathNotFound, this, [this] { m_events << QStringLiteral("not found"); });
    connect(handler, &ImportOldPresetHandler::signalImportingPresetNum, this,
            [this](const QString &text) { m_events << QStringLiteral("label ") + text; });
    // Reads the file at the moment of the signal, so the number shows whether the preset had
    // already been written when its addition was announced.
    connect(handler, &ImportOldPresetHandler::signalAddRemovePreset, this, [this] {
        m_events << QStringLiteral("added, file holds %1").arg(fileContent().size());
    });
    connect(handler, &ImportOldPresetHandler::signalPresetMenu, this,
            [this](int n) { m_events << QStringLiteral("menu %1").arg(n); });
    connect(handler, &ImportOldPresetHandler::signalImportingComplete, this, [this] { m_events << QStringLiteral("complete"); });
}

void tst_ImportOldPresets::cleanup()
{
    // Destroying the rig also ends the connections made in init(), so no event of one test can
    // reach the list of the next.
    m_rig.reset();
    m_home.reset();
}

// The relative path has to begin with a slash because it is appended directly to the folder. An
// empty result means that the write failed.
QString tst_ImportOldPresets::writeOldFile(const QString &relative, const QByteArray &bytes) const
{
    const QString folder = m_home->path() + QStringLiteral("/Old Presets");
    const QString path = folder + relative;
    // Creates the mode's subfolder first, since opening a file for writing does not create missing
    // folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeFileBytes(path, bytes) ? folder : QString();
}

MasterPresetMap tst_ImportOldPresets::fileContent() const
{
    // Goes to the disk each time instead of using the maps in memory, and follows the preset file
    // of the current mode.
    return readJsonObjectFile(m_rig->presets->presetFilePath);
}

void tst_ImportOldPresets::hostedRun()
{
    m_rig->openMode(QStringLiteral("hosted"));
    m_rig->selectPreset(4);
    // Left unsaved on purpose, to see at the end of the test what the run does with edits of other
    // presets.
    m_rig->presets->slotStoreValue(QStringLiteral("2_key_name"), QStringLiteral("EDIT"), -1);
    // Queued before the slot is called because the dialog is answered while the slot runs.
    m_rig->dialogs.answers << fixtures();
    m_rig->importOld->slotImportOldPreset();

    QCOMPARE(m_rig->dialogs.shown.first().caption,
             QStringLiteral("Navigate to your Trevalon Editor Version 1.21 'Presets' Folder"));
    QCOMPARE(m_rig->dialogs.shown.first().start, m_home->path());
    QCOMPARE(m_rig->settings.value(QStringLiteral("default_dir")).toString(), fixtures());
    // The file starts with ten presets and is written after each one, so the additions read 11, 12
    // and 13. The menu is set once, at the end, to the last index, 12.
    QCOMPARE(m_events, QStringList({
                           QStringLiteral("found"),
                           QStringLiteral("label <center>Importing Presets Please Wait...</center>"),
                           QStringLiteral("added, file holds 11"),
                           QStringLiteral("label <center>Importing Preset 'First' Please Wait...</center>"),
                           QStringLiteral("added, file holds 12"),
                           QStringLiteral("label <center>Importing Preset 'Second' Please Wait...</center>"),
                           QStringLiteral("added, file holds 13"),
                           QStringLiteral("menu 12"),
                           QStringLiteral("complete"),
                       }));
    // Skips the ten presets that were there before, leaving only the imported names in the order
    // of the run.
    QCOMPARE(m_rig->menuTexts().mid(10), QStringList({QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")}));
    QCOMPARE(m_rig->presets->currentPresetNum, 12);

    const MasterPresetMap file = fileContent();
    const PresetMap first = file.value(QStringLiteral("Preset_010")).toMap();
    // An imported preset must have exactly the names of the current schema, whatever the old file
    // contained.
    QCOMPARE(first.keys(), PresetSchema::defaults(EditorMode::Hosted, 3).keys());
    QCOMPARE(first.value(QStringLiteral("preset_displayname")).toString(), QStringLiteral("FRST"));
    QCOMPARE(first.value(QStringLiteral("1_key_name")).toString(), QStringLiteral("KICK"));
    QCOMPARE(first.value(QStringLiteral("key1_modline1_note")).toInt(), 36);
    QCOMPARE(first.value(QStringLiteral("key1_modline1_channel")).toInt(), 10);
    QCOMPARE(first.value(QStringLiteral("key1_modline1_device")).toString(), QStringLiteral("Trevalon Share"));
    const PresetMap second = file.value(QStringLiteral("Preset_011")).toMap();
    QCOMPARE(second.value(QStringLiteral("nav_modlinemode")).toInt(), 1);
    QCOMPARE(second.value(QStringLiteral("key2_modline2_cc")).toInt(), 64);
    QCOMPARE(second.value(QStringLiteral("key2_modline2_device")).toString(), QStringLiteral("Trevalon Share"));
    const PresetMap third = file.value(QStringLiteral("Preset_012")).toMap();
    QCOMPARE(third.value(QStringLiteral("key3_modline1_channel")).toInt(), 4);
    // Differs from the device of the first two presets, so the import cannot simply give every
    // modline the same one.
    QCOMPARE(third.value(QStringLiteral("key3_modline1_device")).toString(), QStringLiteral("Trevalon Expander"));
    // An unsaved edit of another preset went to the file with the run.
    QCOMPARE(file.value(QStringLiteral("Preset_004")).toMap().value(QStringLiteral("2_key_name")).toString(),
             QStringLiteral("EDIT"));
    QVERIFY(m_rig->dialogs.warnings.isEmpty());
}

void tst_ImportOldPresets::standaloneRun()
{
    m_rig->openMode(QStringLiteral("standalone"));
    m_rig->dialogs.answers << fixtures();
    m_rig->importOld->slotImportOldPreset();
    QCOMPARE(m_events.first(), QStringLiteral("found"));
    // Only the start and the end of the list are compared here; the full sequence is covered by
    // hostedRun().
    QCOMPARE(m_events.mid(m_events.size() - 2), QStringList({QStringLiteral("menu 12"), QStringLiteral("complete")}));
    // A preset without a name is still imported and gets an empty menu text, so it keeps its place
    // and the one after it stays at index 12.
    QCOMPARE(m_rig->menuTexts().mid(10), QStringList({QStringLiteral("Stage"), QString(), QStringLiteral("7")}));
    const PresetMap stage = m_rig->presets->presetMap(10);
    QCOMPARE(stage.keys(), PresetSchema::defaults(EditorMode::Standalone, 3).keys());
    QCOMPARE(stage.value(QStringLiteral("10_key_name")).toString(), QStringLiteral("ZERO"));
    QCOMPARE(stage.value(QStringLiteral("key10_modline6_destination")).toString(), QStringLiteral("Pitch Bend"));
    QCOMPARE(stage.value(QStringLiteral("key10_modline6_channel")).toInt(), 2);
    QCOMPARE(stage.value(QStringLiteral("key10_modline6_device")).toString(), QStringLiteral("Trevalon USB MIDI"));
    const PresetMap unnamed = m_rig->presets->presetMap(11);
    QCOMPARE(unnamed.value(QStringLiteral("key1_modline1_destination")).toString(), QStringLiteral("None"));
    // "data" that is no object reads as an empty preset: every fallback.
    const PresetMap noData = m_rig->presets->presetMap(12);
    // Two spaces, unlike the "None" of the preset before it, so the two cases must not be merged
    // into one fallback.
    QCOMPARE(noData.value(QStringLiteral("key1_modline1_destination")).toString(), QStringLiteral("  "));
    QCOMPARE(noData.value(QStringLiteral("key1_modline1_max")).toInt(), 127);
}

void tst_ImportOldPresets::onlyTheModesFileIsRead()
{
    // Only the standalone file exists in the folder, while the run below is in hosted mode and
    // must not accept it as a substitute.
    const QString folder = writeOldFile(QStringLiteral("/standalone/SA_Trevalon.json"), "{}");
    m_rig->openMode(QStringLiteral("hosted"));
    m_rig->dialogs.answers << folder;
    m_rig->importOld->slotImportOldPreset();
    QCOMPARE(m_events, QStringList({QStringLiteral("not found")}));
    // The chosen folder is remembered even though the file was not found in it.
    QCOMPARE(m_rig->settings.value(QStringLiteral("default_dir")).toString(), folder);
    QCOMPARE(m_rig->presets->slotGetNumPresetsInJson(), 10);
}

void tst_ImportOldPresets::cancelled()
{
    m_rig->openMode(QStringLiteral("hosted"));
    LogCapture log;
    // No answer is queued, which stands for closing the dialog. The run still has to report that
    // it is complete, but it sends neither "found" nor "not found" and keeps the stored folder.
    m_rig->importOld->slotImportOldPreset();
    QCOMPARE(log.count(QStringLiteral("nothing selected")), 1);
    QCOMPARE(m_events, QStringList({QStringLiteral("complete")}));
    QCOMPARE(m_rig->settings.value(QStringLiteral("default_dir")).toString(), m_home->path());
}

void tst_ImportOldPresets::unreadableOrEmptyFiles_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // Each reason is only a part of the warning text, chosen so that the four causes can be told
    // apart.
    QTest::newRow("not JSON") << QByteArray("{\"Bank\": {") << "at byte";
    QTest::newRow("empty file") << QByteArray() << "empty";
    QTest::newRow("array") << QByteArray("[]") << "not a JSON object";
    // Valid JSON that still holds no preset: "name" lies inside "B" while "data" lies beside it,
    // so no object has both.
    QTest::newRow("no presets") << QByteArray(R"({"A": {"B": {"name": "x"}, "data": {}}})") << "no presets";
}

void tst_ImportOldPresets::unreadableOrEmptyFiles()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const QString folder = writeOldFile(QStringLiteral("/hosted/Trevalon.json"), content);
    m_rig->openMode(QStringLiteral("hosted"));
    QFile presetFile(m_rig->presets->presetFilePath);
    QVERIFY(presetFile.open(QIODevice::ReadOnly));
    const QByteArray before = presetFile.readAll();
    // Closed so that the same object can be opened again after the run, when it reads from the
    // start of the file.
    presetFile.close();
    m_rig->dialogs.answers << folder;
    m_rig->importOld->slotImportOldPreset();
    // "found" depends only on the file being there, so it comes even when the contents turn out to
    // be useless. "complete" follows, with no label or addition between them.
    QCOMPARE(m_events, QStringList({QStringLiteral("found"), QStringLiteral("complete")}));
    QCOMPARE(m_rig->presets->slotGetNumPresetsInJson(), 10);
    QVERIFY(presetFile.open(QIODevice::ReadOnly));
    // Compares the bytes, not just the number of presets, so rewriting the file with the same
    // presets in another form would also fail.
    QCOMPARE(presetFile.readAll(), before);
    QCOMPARE(m_rig->dialogs.warnings.size(), 1);
    QVERIFY2(m_rig->dialogs.warnings.first().contains(reason), qPrintable(m_rig->dialogs.warnings.first()));
    // The warning has to name the full path, so the user can see which file was meant.
    QVERIFY(m_rig->dialogs.warnings.first().contains(folder + QStringLiteral("/hosted/Trevalon.json")));
}

void tst_ImportOldPresets::relativeFolderIsStoredAbsolute()
{
    writeOldFile(QStringLiteral("/hosted/Trevalon.json"), "{}");
    const QString previous = QDir::currentPath();
    // The relative answer below has a meaning only from this folder, because it is resolved
    // against the process's current directory.
    QVERIFY(QDir::setCurrent(m_home->path()));
    m_rig->openMode(QStringLiteral("hosted"));
    m_rig->dialogs.answers << QStringLiteral("Old Presets");
    m_rig->importOld->slotImportOldPreset();
    // Put back before the comparisons, since a failing one leaves the test at once and later tests
    // would then start in a folder that cleanup() removes.
    QDir::setCurrent(previous);
    QCOMPARE(m_rig->settings.value(QStringLiteral("default_dir")).toString(), m_home->path() + QStringLiteral("/Old Presets"));
    QCOMPARE(m_events.first(), QStringLiteral("found"));
}

QTEST_MAIN(tst_ImportOldPresets)
#include "tst_importoldpresets.moc"

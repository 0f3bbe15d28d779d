// The preset store's files: seeding, reading, writing, numbering and what bad files do.
#include "library/jsonobjectfile.h"
#include "library/presetinterface.h"
#include "tests/library/libraryfixture.h"
#include "tests/support/scratchmount.h"

#include <QtTest>

// Runs the preset store against real files below a temporary home, either as a bare
// PresetInterface or through LibraryRig, which adds the selector menu and records warnings and
// recalls. Tests that need a store create the home first, because constructing the store is what
// seeds the standalone and hosted files. Most then change a file on disk, open a mode so that the
// store reads it, and compare the maps, the menu, the warnings and the bytes left on disk. Nothing
// carries over from one test to the next, since each builds its own home. Slots ending in _data
// supply the rows for the slot of the same name.
class tst_PresetFiles : public QObject
{
    Q_OBJECT

public:
    // QTEST_MAIN finds this method by name and calls it before it creates the application object,
    // so the process has changed namespace before Qt sets anything up. It has to stay public,
    // static and spelled like this: with another name the test would still compile, but the call
    // would silently drop out.
    static void initMain() { ScratchMount::enterOwnNamespace(); }

private slots:
    void initTestCase();
    void seedsBothFiles();
    void existingFilesAreNotReplaced();
    void permissions();
    void builtInPresetsStandInWhereNoFileCanBe_data();
    void builtInPresetsStandInWhereNoFileCanBe();
    void pathFollowsMode_data();
    void pathFollowsMode();
    void missingFileIsCreatedEmpty();
    void emptyFileGivesEmptyMode();
    void unreadableFileIsKeptAside_data();
    void unreadableFileIsKeptAside();
    void writtenFormat();
    void valuesOfAnyTypeSurvive();
    void wholeNumbersReadBackAsIntegers();
    void failedWriteKeepsFileAndTellsUser();
    void fileThatCannotBeOpenedIsNotReplaced();
    void fileThatCannotBeOpenedAtStartIsReportedOnce_data();
    void fileThatCannotBeOpenedAtStartIsReportedOnce();
    void unopenedFileThatTurnsUnparsableIsKeptAside();
    void readOnlyFileIsShownAndToldOnce_data();
    void readOnlyFileIsShownAndToldOnce();
    void fullDiskGivesTheSystemsReason();
    void staleTemporariesGoAtStart();
    void readAheadServesOnlyTheFileAsItIs_data();
    void readAheadServesOnlyTheFileAsItIs();
    void parseAheadGivesWayToOtherBytes();
    void presetKeys_data();
    void presetKeys();
    void countsKeysContainingPreset();
    void gapInNumbering();
    void deleteFromListsAndRenumber();
    void selectorListsWorkingNames();
    void presetMapByNumber();
};

namespace {

QByteArray resource(const char *path)
{
    // A path starting with ":/" goes to Qt's resource system, so the tests compare against the
    // very bytes built into the program and need no second copy of the expected presets.
    return readFileBytes(QString::fromLatin1(path));
}

// Gives Preset_000 to Preset_002 with the names P0 to P2, and no other values. The different names
// let a test see which preset ended up under which key after a move or a delete.
MasterPresetMap threePresets()
{
    MasterPresetMap master;
    // The two zeroes in the key are literal text, so the counter must stay below 10: with i = 10
    // the key would be Preset_0010, which has four digits.
    for (int i = 0; i < 3; ++i)
        master.insert(QStringLiteral("Preset_00%1").arg(i),
                      QVariantMap{{QStringLiteral("preset_name"), QStringLiteral("P%1").arg(i)}});
    return master;
}

} // namespace

void tst_PresetFiles::initTestCase()
{
    // A signal spy keeps the arguments as variants, and selectorListsWorkingNames() takes a combo
    // box pointer back out of one. Qt Test runs this slot before the first test, so the type is
    // known by then.
    qRegisterMetaType<QComboBox *>();
}

void tst_PresetFiles::seedsBothFiles()
{
    TestHome home;
    // The folder must be missing before the store exists; otherwise the files found below could
    // have come from somewhere other than the constructor.
    QVERIFY(!QFile::exists(home.dataFolder()));
    PresetInterface store(nullptr, {});
    QCOMPARE(readFileBytes(home.standaloneFile()), resource(":/presets/presets.json"));
    QCOMPARE(readFileBytes(home.hostedFile()), resource(":/presets/hosted_presets.json"));
    // Guards the comparisons above: if the resource were missing and the file too, two empty
    // arrays would compare equal.
    QVERIFY(!resource(":/presets/presets.json").isEmpty());
    // Construction seeds files but picks no mode. Until a mode is set and read there is no path,
    // no current preset (-1) and nothing in the working map.
    QCOMPARE(store.mode, EditorMode::Unset);
    QCOMPARE(store.presetFilePath, QString());
    QCOMPARE(store.currentPresetNum, -1);
    QCOMPARE(store.hardwareRevision, 3);
    QVERIFY(store.workingMasterMap.isEmpty());
}

void tst_PresetFiles::existingFilesAreNotReplaced()
{
    TestHome home;
    QVERIFY(QDir().mkpath(home.dataFolder()));
    // The spacing differs from the indented form the store writes, so the byte comparison also
    // notices a file that was merely parsed and written back with the same data.
    const QByteArray mine = "{\"Preset_000\": {\"preset_name\": \"Mine\"}}\n";
    QVERIFY(writeFileBytes(home.standaloneFile(), mine));
    QVERIFY(writeFileBytes(home.hostedFile(), mine));
    PresetInterface first(nullptr, {});
    // A second store on the same home stands for a later start, where seeding has to hold back
    // again.
    PresetInterface second(nullptr, {});
    QCOMPARE(readFileBytes(home.standaloneFile()), mine);
    QCOMPARE(readFileBytes(home.hostedFile()), mine);
}

void tst_PresetFiles::permissions()
{
    using P = QFile::Permissions;
    const P ownerRW = QFile::ReadOwner | QFile::WriteOwner;
    {
        // Fresh copies of the read-only resources become writable for their owner.
        TestHome home;
        PresetInterface store(nullptr, {});
        // Qt reports the rights of the current user in separate User bits next to the owner, group
        // and other bits. They are masked out so that the comparison covers only what is set on
        // the file.
        QCOMPARE(QFile::permissions(home.standaloneFile()) & ~P(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                 ownerRW);
        QVERIFY((QFile::permissions(home.hostedFile()) & ownerRW) == ownerRW);
    }
    {
        TestHome home;
        QVERIFY(QDir().mkpath(home.dataFolder()));
        QVERIFY(writeFileBytes(home.standaloneFile(), "{}"));
        QVERIFY(writeFileBytes(home.hostedFile(), "{}"));
        // The owner's write bit is left out on purpose, so the store has something to add. In
        // octal the hosted file starts as 0454 and the standalone file, with write for others, as
        // 0456; they should end as 0654 and 0600.
        const P odd = QFile::ReadOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(home.standaloneFile(), odd | QFile::WriteOther));
        QVERIFY(QFile::setPermissions(home.hostedFile(), odd));
        PresetInterface store(nullptr, {});
        const P userBits = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        // The hosted file gains owner read and write and keeps its other bits; the standalone
        // file ends with owner read and write only.
        QCOMPARE(QFile::permissions(home.hostedFile()) & ~userBits, odd | ownerRW);
        QCOMPARE(QFile::permissions(home.standaloneFile()) & ~userBits, ownerRW);
    }
}

void tst_PresetFiles::builtInPresetsStandInWhereNoFileCanBe_data()
{
    QTest::addColumn<bool>("readOnlyHome"); // else a file where the data folder goes
    QTest::addColumn<QString>("reason");
    // The reasons are the system's own English texts for ENOTDIR and EROFS, so these rows rely on
    // messages that are not translated.
    QTest::newRow("a file in the data folder's place") << false << "Not a directory";
    QTest::newRow("a read-only home") << true << "Read-only file system";
}

void tst_PresetFiles::builtInPresetsStandInWhereNoFileCanBe()
{
    QFETCH(bool, readOnlyHome);
    QFETCH(QString, reason);
    TestHome home;
    // Declared after the home and therefore destroyed before it, so the home is not taken down
    // while the mount object still stands for a path inside it.
    ScratchMount mount;
    QString why;
    if (readOnlyHome) {
        SKIP_UNLESS_SCRATCH_MOUNTS("read-only");
        QVERIFY2(mount.readOnly(home.path(), &why), qPrintable(why));
    } else {
        QVERIFY(home.blockDataFolder());
    }
    // Taken after the obstacle is in place and before the store starts, so the comparison at the
    // end covers the start, both modes and the saves together.
    const QMap<QString, QByteArray> before = filesBelow(home.path());
    // The settings live outside the home: there they could not be written in the read-only row,
    // and in the other row a settings file would show up as a difference in the final comparison.
    QTemporaryDir elsewhere;
    LibraryRig rig(elsewhere.path() + QStringLiteral("/settings.ini"));
    const QString problem = rig.presets->dataFolderProblem();
    QVERIFY2(problem.contains(QDir::toNativeSeparators(home.dataFolder())), qPrintable(problem));
    QVERIFY2(problem.contains(reason), qPrintable(problem));

    // Each mode shows the built-in presets.
    for (const char *mode : {"standalone", "hosted"}) {
        rig.openMode(QLatin1String(mode));
        const QVariantMap builtIn = readJsonObjectFile(
            QLatin1String(qstrcmp(mode, "hosted") == 0 ? ":/presets/hosted_presets.json" : ":/presets/presets.json"));
        // Both sides pass through QJsonObject, so they are compared as JSON values and not by the
        // variant types that happen to hold them.
        QCOMPARE(QJsonObject::fromVariantMap(rig.presets->savedMasterMap), QJsonObject::fromVariantMap(builtIn));
        QCOMPARE(rig.presetmenu->count(), builtIn.size());
    }
    // Saving writes nothing and says nothing more: the start has told the user.
    rig.presets->slotStoreValue(QStringLiteral("preset_name"), QStringLiteral("Renamed"), -1);
    rig.presets->slotSavePreset();
    rig.presets->slotSavePresetAs(QStringLiteral("Another"));
    QVERIFY(!rig.presets->slotWriteJSON(rig.presets->savedMasterMap));
    QCOMPARE(rig.dialogs.warnings, QStringList());
    QCOMPARE(filesBelow(home.path()), before);
}

void tst_PresetFiles::pathFollowsMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("file");
    QTest::newRow("hosted") << "hosted" << "/hosted_presets.json";
    QTest::newRow("standalone") << "standalone" << "/presets.json";
    // The mode text is matched with its case: "Hosted" is not "hosted" and ends at the standalone
    // file, as empty text does.
    QTest::newRow("capital H") << "Hosted" << "/presets.json";
    QTest::newRow("empty") << "" << "/presets.json";
}

void tst_PresetFiles::pathFollowsMode()
{
    QFETCH(QString, mode);
    QFETCH(QString, file);
    TestHome home;
    PresetInterface store(nullptr, {});
    store.slotSetMode(editorModeFromText(mode));
    QCOMPARE(store.mode, editorModeFromText(mode));
    // Setting the mode does not touch the path. slotUpdateJSONPath() works it out from the mode,
    // so it has to be called after slotSetMode(), or reads and writes would go by the old path.
    QCOMPARE(store.presetFilePath, QString());
    store.slotUpdateJSONPath();
    QCOMPARE(store.presetFilePath, home.dataFolder() + file);
}

void tst_PresetFiles::missingFileIsCreatedEmpty()
{
    TestHome home;
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    // Removed only after the rig is built, since its store would otherwise seed the file again and
    // the case of a missing file would never arise.
    QVERIFY(QFile::remove(home.standaloneFile()));
    QSignalSpy setlistMenus(rig.presets, &PresetInterface::signalPopulateSetlistMenus);
    rig.openMode(QStringLiteral("standalone"));
    QVERIFY(QFile::exists(home.standaloneFile()));
    // The new file has no bytes at all, not even "{}". That is enough because a blank file counts
    // as a mode without presets, which emptyFileGivesEmptyMode() checks.
    QCOMPARE(QFileInfo(home.standaloneFile()).size(), 0);
    QCOMPARE(rig.presets->slotGetNumPresetsInJson(), 0);
    QCOMPARE(rig.presetmenu->count(), 0);
    // The setlist menus are told to refill even when there is nothing to list, so that they do not
    // go on showing the presets of an earlier mode.
    QCOMPARE(setlistMenus.count(), 1);
    QVERIFY(rig.dialogs.warnings.isEmpty());
}

void tst_PresetFiles::emptyFileGivesEmptyMode()
{
    TestHome home;
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    rig.openMode(QStringLiteral("standalone"));
    // Ten presets are loaded first, so the zero further down proves that reading a blank file
    // clears the maps, and not just that they were never filled.
    QCOMPARE(rig.presets->slotGetNumPresetsInJson(), 10);
    // White space alone is no valid JSON document, yet it counts as empty and not as unreadable:
    // no copy is put aside and no warning is shown.
    QVERIFY(writeFileBytes(home.standaloneFile(), " \n"));
    rig.openMode(QStringLiteral("standalone"));
    QCOMPARE(rig.presets->slotGetNumPresetsInJson(), 0);
    QVERIFY(rig.dialogs.warnings.isEmpty());
    QVERIFY(!QFile::exists(home.standaloneFile() + QStringLiteral(".unreadable")));
}

void tst_PresetFiles::unreadableFileIsKeptAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not JSON") << QByteArray("{\"Preset_000\": {\"preset_name\": \"Half");
    // This is valid JSON, but a preset file needs an object at the top level, so it is treated
    // like a file that does not parse.
    QTest::newRow("top-level array") << QByteArray("[{\"preset_name\": \"A\"}]");
    // The length is given because the content starts with a zero byte. Without it the array would
    // end there and be empty, and the row would test the blank file instead.
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\xfe{", 4);
    // Reading in text mode drops carriage returns; the copy keeps them.
    QTest::newRow("carriage returns") << QByteArray("{\r\n    \"Preset_000\": \r`\x7f");
}

void tst_PresetFiles::unreadableFileIsKeptAside()
{
    QFETCH(QByteArray, content);
    TestHome home;
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    QVERIFY(writeFileBytes(home.hostedFile(), content));
    rig.openMode(QStringLiteral("hosted"));
    QCOMPARE(rig.presets->slotGetNumPresetsInJson(), 0);
    QVERIFY(rig.presets->savedMasterMap.isEmpty());
    const QString aside = home.hostedFile() + QStringLiteral(".unreadable");
    // The copy is compared byte for byte: it has to be the file as it was, not a cleaned or partly
    // parsed form, since it is what the user has left to recover presets from.
    QCOMPARE(readFileBytes(aside), content);
    QCOMPARE(rig.dialogs.warnings.size(), 1);
    QVERIFY(rig.dialogs.warnings.first().contains(aside));

    // Reading it again neither tells the user again nor copies it twice.
    rig.openMode(QStringLiteral("hosted"));
    QCOMPARE(rig.dialogs.warnings.size(), 1);
    QVERIFY(!QFile::exists(aside + QStringLiteral("-2")));

    // Writing the mode's file afterwards leaves the copy alone.
    QVERIFY(rig.presets->slotWriteJSON(QVariantMap()));
    QCOMPARE(readFileBytes(aside), content);

    // Another unreadable content gets a copy of its own.
    QVERIFY(writeFileBytes(home.hostedFile(), "nope"));
    rig.openMode(QStringLiteral("hosted"));
    QCOMPARE(readFileBytes(aside + QStringLiteral("-2")), QByteArray("nope"));
    QCOMPARE(rig.dialogs.warnings.size(), 2);
}

void tst_PresetFiles::writtenFormat()
{
    TestHome home;
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    rig.openMode(QStringLiteral("standalone"));
    // The key sorts after the other members and 2.5 is not a whole number, so one value checks the
    // sorting, the writing of fractions and that unknown keys are kept.
    rig.presets->slotStoreValue(QStringLiteral("zz_extra"), 2.5, 0);
    rig.presets->slotSavePreset();
    const QByteArray bytes = readFileBytes(home.standaloneFile());
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.object().toVariantMap().size(), 10);
    // Parsing the file and printing it again must give the same bytes, which pins the whole layout
    // to Qt's indented form without spelling it out.
    QCOMPARE(doc.toJson(QJsonDocument::Indented), bytes);
    QVERIFY(bytes.startsWith("{\n    \"Preset_000\": {\n        \""));
    QVERIFY(bytes.endsWith("}\n"));
    // Members are sorted at every level.
    QStringList presetKeys;
    QStringList innerKeys;
    for (const QByteArray &line : bytes.split('\n')) {
        // The indent tells the level: four spaces and a quote start a preset key, eight start a
        // member. Splitting a line such as "Preset_000": { at the quotes gives an empty piece,
        // then Preset_000, then the rest, so piece 1 is the key.
        if (line.startsWith("    \"") && !line.startsWith("        "))
            presetKeys << QString::fromUtf8(line.trimmed().split('"').value(1));
        // The list of preset keys has exactly one entry between the first preset's line and the
        // second's, so only the members of the first preset are gathered. Mixing in those of the
        // next would break the sorted order.
        if (presetKeys.size() == 1 && line.startsWith("        \""))
            innerKeys << QString::fromUtf8(line.trimmed().split('"').value(1));
    }
    QStringList sorted = presetKeys;
    sorted.sort();
    QCOMPARE(presetKeys, sorted);
    sorted = innerKeys;
    sorted.sort();
    QCOMPARE(innerKeys, sorted);
    QVERIFY(innerKeys.contains(QStringLiteral("zz_extra")));
}

void tst_PresetFiles::valuesOfAnyTypeSurvive()
{
    TestHome home;
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    // The odd values sit in the first preset while the edit goes to the second. A save writes the
    // whole map, so anything lost in reading a preset nobody touched would show up in the file.
    const QByteArray file = R"({
    "Preset_000": {
        "key1_modline1_gain": "not a number",
        "key1_modline1_note": [60, "x", null],
        "key1_modline1_enable": true,
        "key1_modline1_source": {"nested": 1},
        "nav_modline1_": null,
        "preset_name": "Odd"
    },
    "Preset_001": {"preset_name": "Second"}
}
)";
    QVERIFY(writeFileBytes(home.standaloneFile(), file));
    rig.openMode(QStringLiteral("standalone"));
    QCOMPARE(rig.menuTexts(), QStringList({QStringLiteral("Odd"), QStringLiteral("Second")}));
    rig.presets->slotRecallPreset(1);
    // The number -1 means the current preset, here number 1 after the recall above; the check on
    // Preset_001 below depends on that.
    rig.presets->slotStoreValue(QStringLiteral("preset_name"), QStringLiteral("Second edited"), -1);
    rig.presets->slotSavePreset();
    const QJsonObject written = QJsonDocument::fromJson(readFileBytes(home.standaloneFile())).object();
    const QJsonObject original = QJsonDocument::fromJson(file).object();
    QCOMPARE(written.value(QStringLiteral("Preset_000")), original.value(QStringLiteral("Preset_000")));
    QCOMPARE(written.value(QStringLiteral("Preset_001")).toObject().value(QStringLiteral("preset_name")).toString(),
             QStringLiteral("Second edited"));
    // The null-valued prefix key reads back as null and is written as null.
    QVERIFY(written.value(QStringLiteral("Preset_000")).toObject().value(QStringLiteral("nav_modline1_")).isNull());
}

void tst_PresetFiles::wholeNumbersReadBackAsIntegers()
{
    TestHome home;
    {
        // The inner block ends the first rig before the second one starts, so the types checked
        // below come from the file and not from maps still in memory.
        LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
        rig.openMode(QStringLiteral("standalone"));
        rig.presets->slotStoreValue(QStringLiteral("key1_modline1_gain"), 1.0, -1);
        rig.presets->slotStoreValue(QStringLiteral("key1_modline1_enable"), true, -1);
        rig.presets->slotSavePreset();
    }
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    rig.openMode(QStringLiteral("standalone"));
    const PresetMap preset = rig.presets->presetMap(0);
    // The double 1.0 is written as 1, and Qt's parser turns a number without fraction into a
    // 64-bit integer. The true stays a bool and does not become 1.
    QCOMPARE(preset.value(QStringLiteral("key1_modline1_gain")).typeId(), QMetaType::LongLong);
    QCOMPARE(preset.value(QStringLiteral("key1_modline1_enable")).typeId(), QMetaType::Bool);
    // An editor stores a double 1.0 over the integer read back: still clean.
    rig.dirtyStates.clear();
    rig.presets->slotStoreValue(QStringLiteral("key1_modline1_gain"), 1.0, -1);
    rig.presets->slotCheckSaveState();
    QCOMPARE(rig.dirtyStates, QList<bool>({false}));
}

void tst_PresetFiles::failedWriteKeepsFileAndTellsUser()
{
    TestHome home;
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    rig.openMode(QStringLiteral("standalone"));
    LogCapture log;

    // A folder in the file's place cannot be replaced: the folder and what it holds stay.
    const QString blocked = home.path() + QStringLiteral("/blocked.json");
    QVERIFY(QDir().mkpath(blocked));
    QVERIFY(writeFileBytes(blocked + QStringLiteral("/inside"), "kept"));
    // Setting the path by hand leaves mode and maps as they are, so only the write meets the
    // obstacle and the earlier read has succeeded.
    rig.presets->presetFilePath = blocked;
    rig.presets->slotStoreValue(QStringLiteral("preset_name"), QStringLiteral("Renamed"), -1);
    rig.presets->slotSavePreset();
    QCOMPARE(rig.dialogs.warnings.size(), 1);
    QVERIFY(rig.dialogs.warnings.first().contains(blocked));
    QCOMPARE(readFileBytes(blocked + QStringLiteral("/inside")), QByteArray("kept"));
    QCOMPARE(log.count(QStringLiteral("WARNING: Trevalon Advanced Editor JSON Not Found - ") + blocked), 1);
    // The maps keep their new state.
    QCOMPARE(rig.presets->savedMasterMap.value(QStringLiteral("Preset_000")).toMap().value(QStringLiteral("preset_name")),
             QVariant(QStringLiteral("Renamed")));

    // A missing folder: nothing is created, the user is told.
    rig.presets->presetFilePath = home.path() + QStringLiteral("/missing/presets.json");
    QVERIFY(!rig.presets->slotWriteJSON(rig.presets->savedMasterMap));
    // The write must not create the folder on its own: a mistyped or vanished folder would
    // otherwise come back with a single file in it.
    QVERIFY(!QFile::exists(home.path() + QStringLiteral("/missing")));
    QCOMPARE(rig.dialogs.warnings.size(), 2);
}

void tst_PresetFiles::fileThatCannotBeOpenedIsNotReplaced()
{
    TestHome home;
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    // The hosted mode is opened first to fill the maps with ten presets. The danger tested here
    // needs them: a failed read of the standalone file leaves these presets loaded under the
    // standalone path.
    rig.openMode(QStringLiteral("hosted"));
    // A link to itself cannot be opened, but an atomic write could replace it.
    QVERIFY(QFile::remove(home.standaloneFile()));
    QVERIFY(QFile::link(home.standaloneFile(), home.standaloneFile()));
    LogCapture log;
    rig.openMode(QStringLiteral("standalone"));
    QCOMPARE(log.count(QStringLiteral("WARNING: Trevalon Advanced Editor JSON Not Found - ") + home.standaloneFile()), 1);
    QCOMPARE(rig.dialogs.warnings.size(), 1);
    // The hosted presets are still in the maps; they must not land in the standalone file.
    QCOMPARE(rig.presets->slotGetNumPresetsInJson(), 10);
    rig.presets->slotSavePreset();
    QCOMPARE(rig.dialogs.warnings.size(), 2);
    QCOMPARE(rig.dialogs.warningTitles.last(), QStringLiteral("Presets Not Saved"));
    QVERIFY(rig.dialogs.warnings.last().contains(home.standaloneFile()));
    QVERIFY(QFileInfo(home.standaloneFile()).isSymLink());

    // Once the file reads again, writing works again.
    QVERIFY(QFile::remove(home.standaloneFile()));
    rig.openMode(QStringLiteral("standalone"));
    QVERIFY(rig.presets->slotWriteJSON(rig.presets->savedMasterMap));
}

void tst_PresetFiles::fileThatCannotBeOpenedAtStartIsReportedOnce_data()
{
    QTest::addColumn<bool>("folder"); // a folder in the file's place, else a link that leads nowhere
    QTest::newRow("folder") << true;
    QTest::newRow("dangling link") << false;
}

void tst_PresetFiles::fileThatCannotBeOpenedAtStartIsReportedOnce()
{
    QFETCH(bool, folder);
    TestHome home;
    QVERIFY(QDir().mkpath(home.dataFolder()));
    const QString file = home.standaloneFile();
    // The link leads into a folder that exists: opening it for writing would create its target.
    const QString target = home.path() + QStringLiteral("/moved-presets.json");
    if (folder) {
        QVERIFY(QDir().mkpath(file));
        QVERIFY(writeFileBytes(file + QStringLiteral("/inside"), "kept"));
    } else {
        QVERIFY(QFile::link(target, file));
    }
    const QFile::Permissions before = QFile::permissions(file);

    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    rig.openMode(QStringLiteral("standalone"));
    // A folder keeps its permissions: read and write alone would lock the user out of it.
    if (folder)
        QCOMPARE(QFile::permissions(file), before);
    // No mode was read before, so the maps are empty here, unlike in
    // fileThatCannotBeOpenedIsNotReplaced(), where the presets of the other mode stay loaded.
    QCOMPARE(rig.presets->slotGetNumPresetsInJson(), 0);
    // The whole list is compared, so the start and the first read together may produce just this
    // one message.
    QCOMPARE(rig.dialogs.warningTitles, QStringList{QStringLiteral("Preset File Cannot Be Opened")});
    QVERIFY(rig.dialogs.warnings.first().contains(QDir::toNativeSeparators(file)));
    QVERIFY(rig.dialogs.warnings.first().contains(QStringLiteral("Nothing is saved into it until it can be read.")));

    // Switching modes reads the file again: the user is not told twice.
    rig.openMode(QStringLiteral("hosted"));
    rig.openMode(QStringLiteral("standalone"));
    QCOMPARE(rig.dialogs.warnings.size(), 1);

    // Saving is refused with its own message; whatever is in the file's place stays.
    QVERIFY(!rig.presets->slotWriteJSON(rig.presets->savedMasterMap));
    QCOMPARE(rig.dialogs.warningTitles.last(), QStringLiteral("Presets Not Saved"));
    if (folder) {
        QCOMPARE(readFileBytes(file + QStringLiteral("/inside")), QByteArray("kept"));
    } else {
        QVERIFY(QFileInfo(file).isSymLink());
        QVERIFY(!QFile::exists(target));
    }
}

void tst_PresetFiles::unopenedFileThatTurnsUnparsableIsKeptAside()
{
    TestHome home;
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    rig.openMode(QStringLiteral("hosted"));
    QVERIFY(QFile::remove(home.standaloneFile()));
    QVERIFY(QFile::link(home.standaloneFile(), home.standaloneFile()));
    rig.openMode(QStringLiteral("standalone"));
    // Later the file opens, but holds no JSON: it is copied aside, and then it may be written.
    QVERIFY(QFile::remove(home.standaloneFile()));
    QVERIFY(writeFileBytes(home.standaloneFile(), "{\"Preset_000\": "));
    rig.openMode(QStringLiteral("standalone"));
    const QString aside = home.standaloneFile() + QStringLiteral(".unreadable");
    QCOMPARE(readFileBytes(aside), QByteArray("{\"Preset_000\": "));
    // Told first that the file could not be opened, then that it was kept aside.
    QCOMPARE(rig.dialogs.warnings.size(), 2);
    QVERIFY(rig.dialogs.warnings.last().contains(aside));
    // The failed open had blocked writing. The later read put a copy aside, and from then on
    // overwriting the file loses nothing, so the write must succeed without a further warning.
    QVERIFY(rig.presets->slotWriteJSON(QVariantMap{{QStringLiteral("Preset_000"), QVariantMap()}}));
    QCOMPARE(rig.dialogs.warnings.size(), 2);
    QCOMPARE(readFileBytes(aside), QByteArray("{\"Preset_000\": "));
}

void tst_PresetFiles::readOnlyFileIsShownAndToldOnce_data()
{
    QTest::addColumn<bool>("wholeFolder");
    QTest::newRow("the file is read-only") << false;
    QTest::newRow("the folder is on a read-only disk") << true;
}

void tst_PresetFiles::readOnlyFileIsShownAndToldOnce()
{
    QFETCH(bool, wholeFolder);
    QString why;
    SKIP_UNLESS_SCRATCH_MOUNTS("read-only");
    TestHome home;
    // The rig comes before the mount because its store has to seed both files, and the three
    // presets must be written too, while the folder can still be written to.
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    QVERIFY(writeFileBytes(home.standaloneFile(), JsonObjectFile::toIndentedJson(threePresets())));
    const QByteArray before = readFileBytes(home.standaloneFile());
    ScratchMount mount;
    // The block is a read-only mount and not a missing permission bit, so the reason shown is the
    // one for a read-only file system, which the check on the message expects.
    QVERIFY2(mount.readOnly(wholeFolder ? home.dataFolder() : home.standaloneFile(), &why),
             qPrintable(why));

    rig.openMode(QStringLiteral("standalone"));
    QCOMPARE(rig.presets->slotGetNumPresetsInJson(), 3);
    QCOMPARE(rig.menuTexts(), (QStringList{"P0", "P1", "P2"}));
    QCOMPARE(rig.dialogs.warningTitles, QStringList{QStringLiteral("Preset File Is Read-Only")});
    QVERIFY(rig.dialogs.warnings.first().contains(QStringLiteral("(Read-only file system)")));
    QVERIFY(rig.dialogs.warnings.first().contains(QDir::toNativeSeparators(home.standaloneFile())));

    // Saves write nothing and say nothing more; nor does reading the file again.
    rig.presets->slotStoreValue(QStringLiteral("preset_name"), QStringLiteral("Renamed"), -1);
    rig.presets->slotSavePreset();
    rig.presets->slotSavePresetAs(QStringLiteral("Copy"));
    rig.openMode(QStringLiteral("hosted"));
    rig.openMode(QStringLiteral("standalone"));
    QCOMPARE(rig.presets->slotGetNumPresetsInJson(), 3);
    QCOMPARE(readFileBytes(home.standaloneFile()), before);
    // The warning is given once for each file. With the whole folder read-only, opening the hosted
    // mode meets a second read-only file and makes two; with only the standalone file read-only it
    // stays at one.
    QCOMPARE(rig.dialogs.warnings.size(), wholeFolder ? 2 : 1);
    QCOMPARE(rig.dialogs.warningTitles.last(), QStringLiteral("Preset File Is Read-Only"));
}

void tst_PresetFiles::fullDiskGivesTheSystemsReason()
{
    QString why;
    SKIP_UNLESS_SCRATCH_MOUNTS("small");
    // Room for the two built-in preset files and about a quarter of another.
    TestHome home;
    ScratchMount disk;
    // Mounted before the rig is built, so that the seeded files land on the small disk. Mounted
    // later, it would hide them.
    QVERIFY2(disk.tmpfs(home.dataFolder(), 1400, &why), qPrintable(why));
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));

    // A save that runs out of room part-way.
    rig.openMode(QStringLiteral("standalone"));
    // A save writes the new content next to the old file and replaces it only when complete, so
    // the disk needs room for a third file for a moment. When that runs out, the old bytes must
    // still be there.
    const QByteArray before = readFileBytes(home.standaloneFile());
    rig.presets->slotStoreValue(QStringLiteral("preset_name"), QStringLiteral("Renamed"), -1);
    rig.presets->slotSavePreset();
    QCOMPARE(rig.dialogs.warningTitles, QStringList{QStringLiteral("Presets Not Saved")});
    QVERIFY2(
        rig.dialogs.warnings.last().contains(QStringLiteral("\n\nNo space left on device\n\n")),
        qPrintable(rig.dialogs.warnings.last()));
    QCOMPARE(readFileBytes(home.standaloneFile()), before);

    // An unreadable file with no room for its copy.
    QVERIFY(writeFileBytes(home.standaloneFile(), QByteArray(400 * 1024, '{')));
    rig.openMode(QStringLiteral("standalone"));
    QCOMPARE(rig.dialogs.warningTitles.last(), QStringLiteral("Preset File Unreadable"));
    QVERIFY2(rig.dialogs.warnings.last().contains(
                 QStringLiteral("No copy of it could be kept (No space left on device)")),
             qPrintable(rig.dialogs.warnings.last()));
    // Neither a partial .unreadable file nor a temporary one may stay behind, as it would take up
    // the little room there is.
    QCOMPARE(QDir(home.dataFolder()).entryList(QDir::Files),
             (QStringList{"hosted_presets.json", "presets.json"}));
}

void tst_PresetFiles::staleTemporariesGoAtStart()
{
    TestHome home;
    QVERIFY(QDir().mkpath(home.dataFolder()));
    // Only names with the marker .trevalon-save- go, whether they came from a save or from putting
    // a copy aside. The last two names also begin like a preset file but lack the marker, so they
    // may belong to the user and stay.
    for (const char *name :
         {"presets.json.trevalon-save-AbCdEf", "hosted_presets.json.trevalon-save-ZyXwVu",
          "presets.json.unreadable.trevalon-save-q1W2e3", "presets.json.mine",
          "presets.json.AbCdEf"})
        QVERIFY(writeFileBytes(home.dataFolder() + QLatin1Char('/') + QLatin1String(name), "{}"));
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    QCOMPARE(QDir(home.dataFolder()).entryList(QDir::Files),
             (QStringList{"hosted_presets.json", "presets.json", "presets.json.AbCdEf",
                          "presets.json.mine"}));
}

void tst_PresetFiles::readAheadServesOnlyTheFileAsItIs_data()
{
    QTest::addColumn<QString>("aheadMode");
    QTest::addColumn<QByteArray>(
        "replacement"); // the file's content after the read ahead; null: kept
    QTest::addColumn<int>("presets");
    QTest::newRow("unchanged") << "standalone" << QByteArray() << 10;
    QTest::newRow("emptied") << "standalone" << QByteArray("{}") << 0;
    QTest::newRow("unparsable") << "standalone" << QByteArray("{\"Preset_000\": [") << 0;
    // The hosted file is parsed ahead but the standalone mode is opened, so the result belongs to
    // another path and must not be used.
    QTest::newRow("the other mode's file") << "hosted" << QByteArray() << 10;
}

// The start parses the preset file while the window is built; what the read then loads is the
// file as it is when read, whenever the parse ahead ran.
void tst_PresetFiles::readAheadServesOnlyTheFileAsItIs()
{
    QFETCH(QString, aheadMode);
    QFETCH(QByteArray, replacement);
    QFETCH(int, presets);
    TestHome home;
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    // The hosted file is emptied so that a mix-up shows: using its result would give 0 presets,
    // while the standalone file gives 10. With the seeded files both would count 10.
    if (aheadMode == QLatin1String("hosted"))
        QVERIFY(writeFileBytes(home.hostedFile(), "{}"));
    rig.presets->readAhead(editorModeFromText(aheadMode));
    // Tests for null and not for empty, since a null array in a row stands for leaving the file
    // alone.
    if (!replacement.isNull())
        QVERIFY(writeFileBytes(home.standaloneFile(), replacement));
    rig.openMode(QStringLiteral("standalone"));
    QCOMPARE(rig.presets->slotGetNumPresetsInJson(), presets);
    QCOMPARE(rig.presetmenu->count(), presets);
    // Only the unparsable row starts with this text. The null and "{}" rows do not, so for them no
    // copy may exist.
    QCOMPARE(QFile::exists(home.standaloneFile() + QStringLiteral(".unreadable")),
             replacement.startsWith("{\"Preset"));
    // Given once: the next read parses the file again.
    QVERIFY(writeFileBytes(home.standaloneFile(), "{}"));
    rig.openMode(QStringLiteral("standalone"));
    QCOMPARE(rig.presets->slotGetNumPresetsInJson(), 0);
}

void tst_PresetFiles::parseAheadGivesWayToOtherBytes()
{
    TestHome home;
    const QString path = home.path() + QStringLiteral("/ahead.json");
    QVERIFY(writeFileBytes(path, "{\"a\": 1}"));
    {
        JsonObjectFile::ParseAhead ahead(path);
        // The caller passes the path and the bytes it has just read. The result worked out ahead
        // counts only if it fits both; otherwise the bytes passed in decide.
        const JsonObjectFile::ParseResult same = ahead.take(path, "{\"a\": 1}");
        QCOMPARE(same.status, JsonObjectFile::Parsed::Object);
        QCOMPARE(same.map, (QVariantMap{{QStringLiteral("a"), 1}}));
    }
    {
        JsonObjectFile::ParseAhead ahead(path);
        // The file on disk holds a valid object, but the bytes passed in are an array. Invalid is
        // therefore the right answer, and Object would mean that the outdated result was handed
        // out.
        const JsonObjectFile::ParseResult other = ahead.take(path, "[1]");
        QCOMPARE(other.status, JsonObjectFile::Parsed::Invalid);
    }
    {
        JsonObjectFile::ParseAhead ahead(home.path() + QStringLiteral("/missing.json"));
        // Parsing ahead found no file, and for another path at that. Taking must still parse the
        // given bytes and not pass that failure on.
        QCOMPARE(ahead.take(path, "{\"b\": 2}").map, (QVariantMap{{QStringLiteral("b"), 2}}));
    }
    // Never taken: the thread is waited for.
    JsonObjectFile::ParseAhead untaken(path);
}

void tst_PresetFiles::presetKeys_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("key");
    QTest::newRow("0") << 0 << "Preset_000";
    QTest::newRow("9") << 9 << "Preset_009";
    QTest::newRow("10") << 10 << "Preset_010";
    QTest::newRow("99") << 99 << "Preset_099";
    QTest::newRow("100") << 100 << "Preset_100";
    QTest::newRow("999") << 999 << "Preset_999";
    // The key has three digits, so 999 is the last number with a key. From 1000 on the result is
    // empty text, which matches no preset.
    QTest::newRow("1000") << 1000 << "";
    // Anything below 10 gets two zeroes in front, negative numbers included. The odd keys do no
    // harm in a lookup: -1, the number before a mode is opened, gives Preset_00-1, which no preset
    // has.
    QTest::newRow("-1") << -1 << "Preset_00-1";
    QTest::newRow("-12") << -12 << "Preset_00-12";
}

void tst_PresetFiles::presetKeys()
{
    QFETCH(int, number);
    QFETCH(QString, key);
    TestHome home;
    PresetInterface store(nullptr, {});
    QCOMPARE(store.slotGetPresetStringFromInt(number), key);
}

void tst_PresetFiles::countsKeysContainingPreset()
{
    TestHome home;
    PresetInterface store(nullptr, {});
    MasterPresetMap master = threePresets();
    // Any key that contains "Preset" counts, wherever it stands, but case matters: MyPresets is
    // counted and preset_1 is not, so three presets and these two give 4.
    master.insert(QStringLiteral("MyPresets"), QVariantMap());
    master.insert(QStringLiteral("preset_1"), QVariantMap());
    store.loadPresets(master);
    QCOMPARE(store.slotGetNumPresetsInJson(), 4);
}

void tst_PresetFiles::gapInNumbering()
{
    TestHome home;
    PresetInterface store(nullptr, {});
    MasterPresetMap master = threePresets();
    // Moves P2 from number 2 to number 3, which leaves the keys 000, 001 and 003. The count
    // remains 3, though the highest number is now 3 and not 2.
    master.insert(QStringLiteral("Preset_003"), master.take(QStringLiteral("Preset_002")));
    store.loadPresets(master);
    QCOMPARE(store.slotGetNumPresetsInJson(), 3);
    // Number 3 lies beyond the count and number 2 has no entry: neither names a preset.
    QVERIFY(!store.isPresetNumber(3));
    QVERIFY(!store.isPresetNumber(2));
    QVERIFY(store.isPresetNumber(1));
    store.slotPopulatePresetLists();
    // The list gets one place for each number below the count, 0 to 2. Number 2 has no entry and
    // becomes an empty preset, and Preset_003 is not in the list at all.
    QCOMPARE(store.workingPresetList.size(), 3);
    QVERIFY(store.workingPresetList.at(2).isEmpty());
    QCOMPARE(store.savedPresetList.at(1).value(QStringLiteral("preset_name")).toString(), QStringLiteral("P1"));
    // The list is written back under 000 to 002, so the empty place turns into a real but empty
    // Preset_002. Preset_003 is left alone, which makes four keys and keeps P2 from being lost.
    store.slotOrderPresetsInJson();
    QCOMPARE(store.workingMasterMap.keys(), QStringList({QStringLiteral("Preset_000"), QStringLiteral("Preset_001"),
                                                         QStringLiteral("Preset_002"), QStringLiteral("Preset_003")}));
    QVERIFY(store.workingMasterMap.value(QStringLiteral("Preset_002")).toMap().isEmpty());
    QCOMPARE(store.savedMasterMap.value(QStringLiteral("Preset_003")).toMap().value(QStringLiteral("preset_name")),
             QVariant(QStringLiteral("P2")));
}

void tst_PresetFiles::deleteFromListsAndRenumber()
{
    TestHome home;
    PresetInterface store(nullptr, {});
    store.loadPresets(threePresets());
    // P2 moves down from Preset_002 to Preset_001 and the last key disappears, so the numbers stay
    // without a gap. Working and saved maps must be renumbered together, or a preset would be
    // compared with the saved state of another.
    store.removePreset(1);
    QCOMPARE(store.workingMasterMap.keys(), QStringList({QStringLiteral("Preset_000"), QStringLiteral("Preset_001")}));
    QCOMPARE(store.savedMasterMap.keys(), store.workingMasterMap.keys());
    QCOMPARE(store.presetMap(1).value(QStringLiteral("preset_name")).toString(), QStringLiteral("P2"));
}

void tst_PresetFiles::selectorListsWorkingNames()
{
    TestHome home;
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    rig.openMode(QStringLiteral("standalone"));
    QCOMPARE(rig.presetmenu->count(), 10);
    // The item data is the same 0 in each row, so it cannot tell the presets apart; a preset's
    // number is its row in the menu.
    for (int i = 0; i < 10; ++i)
        QCOMPARE(rig.presetmenu->itemData(i), QVariant(0));
    // An unsaved name shows after the next refill; refilling recalls nothing.
    rig.presets->slotStoreValue(QStringLiteral("preset_name"), QStringLiteral("Renamed"), 3);
    rig.recalled.clear();
    // Created after the mode was opened, so the refill that opening causes is not counted.
    QSignalSpy setlistMenus(rig.presets, &PresetInterface::signalPopulateSetlistMenus);
    rig.refillSelector();
    QCOMPARE(rig.presetmenu->itemText(3), QStringLiteral("Renamed"));
    QVERIFY(rig.recalled.isEmpty());
    QCOMPARE(setlistMenus.count(), 1);
    QCOMPARE(setlistMenus.first().first().value<QComboBox *>(), rig.presetmenu);
    // Connected once, however often it is refilled: one selection, one recall.
    rig.refillSelector();
    rig.presetmenu->setCurrentIndex(5);
    QCOMPARE(rig.recalled.size(), 1);
    QCOMPARE(rig.presets->currentPresetNum, 5);
}

void tst_PresetFiles::presetMapByNumber()
{
    TestHome home;
    LibraryRig rig(home.path() + QStringLiteral("/settings.ini"));
    rig.openMode(QStringLiteral("hosted"));
    // The edit is not saved, yet presetMap() returns it, so that method reads the working state
    // and not the saved one.
    rig.presets->slotStoreValue(QStringLiteral("preset_name"), QStringLiteral("Edited"), 2);
    QCOMPARE(rig.presets->presetMap(2).value(QStringLiteral("preset_name")).toString(), QStringLiteral("Edited"));
    // Here -1 is just a number without a preset, unlike in slotStoreValue(), where it means the
    // current one. With ten presets, 0 to 9 are valid and 10 is the first beyond them.
    QVERIFY(rig.presets->presetMap(-1).isEmpty());
    QVERIFY(rig.presets->presetMap(10).isEmpty());
    QVERIFY(rig.presets->presetMap(1000).isEmpty());
}

// Supplies main(). The moc output has to be included after it because the class with Q_OBJECT is
// defined in a .cpp file; without that include the program would not link.
QTEST_MAIN(tst_PresetFiles)
#include "tst_presetfiles.moc"

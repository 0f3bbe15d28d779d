// The Basic Editor's preset store: seeding, recall, dirty state, save, revert, factory choice,
// and what happens with preset files that cannot be read or written.
#include "basic/basicpreset.h"
#include "basic/presetinterface.h"
#include "tests/basic/basictestenv.h"
#include "tests/support/scratchmount.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace basic;

// Drives PresetInterface through its slots and watches its signals, its public maps and the files
// it leaves on disk. A store seeds or reads the preset file in its constructor, and
// slotRecallPreset() then chooses the slot that later edits with slot -1 go to. Edits change
// workingMasterMap, the dirty check compares that with savedMasterMap, and slotUpdateClicked()
// carries the current slot and the shared values into the saved map and the file. The seed file
// and the seed folder setting outlive a single store, so tests that alter them put them back.
class tst_BasicPresetInterface : public QObject
{
    Q_OBJECT

public:
    // Qt Test calls initMain() before it creates the application object, so the namespace is
    // entered ahead of the application and of every test that mounts something.
    static void initMain() { ScratchMount::enterOwnNamespace(); }

private slots:
    void initTestCase();
    void init();
    void firstRunCopiesSeedOnce();
    void recallWritesLastPreset();
    void dirtyCheck_data();
    void dirtyCheck();
    void sharedValuesMakeEverySlotDirty();
    void saveOfUnchangedSlotKeepsFileBytes();
    void saveWhileNotConnectedSendsNothing();
    void saveWhileConnectedSendsThenWrites();
    void saveStoresOnlyCurrentSlot();
    void revertRestoresCurrentSlotAndSharedValues();
    void revertWithoutSavedBacklight();
    void globalFieldsBySenderName();
    void factoryChoice();
    void badFileValuesDoNotCrash();
    void unparseableFileIsKeptAside();
    void unwritableFileTellsUser();
    void unopenableFileIsNeverReplaced();
    void readOnlyFileIsShownAndNeverWritten();
    void fullDiskGivesTheSystemsReason();
    void staleTemporariesGoAtStart();
    void seedIsTheOneBesideTheProgram();
    void unusableSeedIsToldAndNothingIsWritten_data();
    void unusableSeedIsToldAndNothingIsWritten();
    void seedStandsInWhereNoFileCanBe_data();
    void seedStandsInWhereNoFileCanBe();
};

// A default-constructed QSettings takes its storage location from these two names, so they have to
// be set before any test runs; recallWritesLastPreset() reads lastPreset that way.
void tst_BasicPresetInterface::initTestCase()
{
    QCoreApplication::setOrganizationName("Orvanta Instruments");
    QCoreApplication::setApplicationName("Trevalon Basic Editor");
    BasicTestEnv::setUp();
}

// Qt Test runs this before each test function and before each data row. firstRunCopiesSeedOnce()
// relies on it, since it starts by requiring that no preset file exists.
void tst_BasicPresetInterface::init()
{
    BasicTestEnv::reset();
}

// Constructing a store is enough to create the preset file; no slot has to be called. Each store
// lives in its own block, so the first is gone before the second one starts on the file it left.
void tst_BasicPresetInterface::firstRunCopiesSeedOnce()
{
    QVERIFY(!QFile::exists(BasicTestEnv::presetFilePath()));
    const QByteArray seed = BasicTestEnv::readFile(BasicTestEnv::seedFilePath());
    {
        PresetInterface store;
        QCOMPARE(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()), seed);
        // Ten slots plus sensitivity and backlight make 12 top-level entries.
        QCOMPARE(store.savedMasterMap.size(), 12);
        QCOMPARE(store.workingMasterMap, store.savedMasterMap);
        // -1 stands for no slot chosen yet; slotRevertPreset() does nothing in that state.
        QCOMPARE(store.currentSlot, -1);
        QVERIFY(!store.deviceConnected);
        QVERIFY(store.readProblem().isEmpty());
    }
    // A second run keeps the user's file even when the seed has changed.
    QVERIFY(BasicTestEnv::writeFile(BasicTestEnv::seedFilePath(), "{}"));
    {
        PresetInterface store;
        QCOMPARE(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()), seed);
    }
    // Other tests compare files with this seed, so its original bytes go back.
    QVERIFY(BasicTestEnv::writeFile(BasicTestEnv::seedFilePath(), seed));
}

// lastPreset is stored as the slot number minus one: slot 0 gives -1 and slot 9 gives 8. A reader
// of this setting has to add the one again.
void tst_BasicPresetInterface::recallWritesLastPreset()
{
    PresetInterface store;
    QSignalSpy recall(&store, &PresetInterface::signalRecallPreset);
    QSignalSpy dirty(&store, &PresetInterface::signalPresetDirty);
    store.slotRecallPreset(0);
    // A missing setting would read as 0 through toInt(), so -1 proves that the value was written.
    QCOMPARE(QSettings().value("lastPreset").toInt(), -1);
    store.slotRecallPreset(9);
    QCOMPARE(QSettings().value("lastPreset").toInt(), 8);
    QCOMPARE(store.currentSlot, 9);
    QCOMPARE(recall.count(), 2);
    // The signal carries the chosen slot's map first and the whole working map second.
    QCOMPARE(recall.last().at(0).toMap(), store.workingMasterMap.value("Preset_009").toMap());
    QCOMPARE(recall.last().at(1).toMap(), store.workingMasterMap);
    // Each recall runs one dirty check of its own, and an unedited slot reports false.
    QCOMPARE(dirty.count(), 2);
    QCOMPARE(dirty.last().at(0).toBool(), false);
}

// The rows fix which differences count as unsaved changes. Keys of the modline, setting and led
// families expect a clean result whatever is stored in them, while other keys are compared by
// value with the saved copy.
void tst_BasicPresetInterface::dirtyCheck_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("dirty");
    QTest::newRow("counted CC number") << "1_key_pressureCC" << QVariant(30) << true;
    QTest::newRow("counted name") << "4_key_name" << QVariant(QStringLiteral("AB")) << true;
    QTest::newRow("counted useFactory") << "useFactory" << QVariant(QStringLiteral("Line6 Pod Control")) << true;
    QTest::newRow("counted midiChannel as double") << "midiChannel" << QVariant(5.0) << true;
    // The saved note of key 1 is the whole number 61. A spin box or a file may deliver it in
    // another numeric type, which must not make the slot dirty.
    QTest::newRow("same number as double") << "1_key_noteNum" << QVariant(61.0) << false;
    QTest::newRow("same number as int") << "10_key_noteNum" << QVariant(70) << false;
    QTest::newRow("derived modline key") << "1_key_modline_cc" << QVariant(30) << false;
    QTest::newRow("derived modline2 key") << "2_key_modline2_source" << QVariant(QStringLiteral("Y_Live")) << false;
    QTest::newRow("setting key") << "3_key_setting_yAccel" << QVariant(0) << false;
    QTest::newRow("led key") << "2_key_led_green" << QVariant(QStringLiteral("True")) << false;
    // A key that the saved slot lacks counts as a change, unless its name puts it in an ignored
    // family as in the next row.
    QTest::newRow("key absent from saved") << "brandNew" << QVariant(1) << true;
    QTest::newRow("absent ignored family") << "brandNew_modline" << QVariant(1) << false;
}

void tst_BasicPresetInterface::dirtyCheck()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(bool, dirty);
    PresetInterface store;
    store.slotRecallPreset(0);
    // The spy is created after the recall, so the dirty signal of the recall itself is not counted
    // below.
    QSignalSpy spy(&store, &PresetInterface::signalPresetDirty);
    // Slot -1 means the current slot, here slot 0.
    store.slotStoreValue(key, value, -1);
    QCOMPARE(spy.count(), 0); // storing runs no check of its own
    store.slotCheckSaveState();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().at(0).toBool(), dirty);
}

void tst_BasicPresetInterface::sharedValuesMakeEverySlotDirty()
{
    PresetInterface store;
    QSignalSpy spy(&store, &PresetInterface::signalPresetDirty);
    store.slotRecallPreset(0);
    // Writing straight into the public map emits nothing, so the change is noticed at the next
    // check, which the recall of slot 3 runs. Slot 3 itself is unedited; the shared value alone
    // makes it dirty.
    store.workingMasterMap.insert("sensitivity", 2.0);
    store.slotRecallPreset(3);
    QCOMPARE(spy.last().at(0).toBool(), true);
    store.workingMasterMap.insert("sensitivity", 1); // back to the saved 1.0, as an integer
    store.slotCheckSaveState();
    QCOMPARE(spy.last().at(0).toBool(), false);

    store.workingMasterMap.insert("backlight", false);
    store.slotRecallPreset(7);
    QCOMPARE(spy.last().at(0).toBool(), true);
    store.slotUpdateClicked(); // saving any slot saves the shared values
    QCOMPARE(spy.last().at(0).toBool(), false);
    // Slot 2 was not the one saved. It is clean because the save of slot 7 also brought the saved
    // backlight up to date.
    store.slotRecallPreset(2);
    QCOMPARE(spy.last().at(0).toBool(), false);
}

// The constructor made the preset file from the seed, so the seed can serve as the expected
// result. Comparing parsed maps instead would miss a change in layout or number style.
void tst_BasicPresetInterface::saveOfUnchangedSlotKeepsFileBytes()
{
    PresetInterface store;
    store.slotRecallPreset(4);
    store.slotUpdateClicked();
    // Indented by four blanks, keys in code unit order, 1.0 written as 1: the shipped seed
    // is written in exactly that form, so an unchanged save gives the same bytes.
    QCOMPARE(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()),
             BasicTestEnv::readFile(BasicTestEnv::seedFilePath()));
}

// A new store has deviceConnected false. Saving then skips the two signals that belong to sending
// but still updates the saved copy and the file, so the slot ends up clean.
void tst_BasicPresetInterface::saveWhileNotConnectedSendsNothing()
{
    PresetInterface store;
    QSignalSpy started(&store, &PresetInterface::signalUpdateStarted);
    QSignalSpy compose(&store, &PresetInterface::signalAttributeFormatPreset);
    QSignalSpy dirty(&store, &PresetInterface::signalPresetDirty);
    store.slotRecallPreset(2);
    store.slotStoreValue("2_key_pressureCC", 33, -1);
    store.slotUpdateClicked();
    QCOMPARE(started.count(), 0);
    QCOMPARE(compose.count(), 0);
    QCOMPARE(dirty.last().at(0).toBool(), false);
    QVariantMap onDisk;
    // The error argument may be null when the caller has no use for the text.
    QVERIFY(BasicPreset::fromJson(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()), &onDisk, nullptr));
    QCOMPARE(onDisk.value("Preset_002").toMap().value("2_key_pressureCC").toInt(), 33);
}

// The order on a save with a device is: announce the start, hand over the preset for sending,
// write the file, then report the dirty state. The lambdas are connected after the recall, so the
// dirty signal of that recall does not get into the list.
void tst_BasicPresetInterface::saveWhileConnectedSendsThenWrites()
{
    PresetInterface store;
    store.deviceConnected = true;
    store.slotRecallPreset(1);
    store.slotStoreValue("displayName", QStringLiteral("LIVE"), -1);
    QStringList order;
    QByteArray fileAtCompose;
    connect(&store, &PresetInterface::signalUpdateStarted, this, [&] { order << "started"; });
    connect(&store, &PresetInterface::signalAttributeFormatPreset, this,
            [&](const QVariantMap &preset, const QVariantMap &master, qlonglong slot) {
                order << "compose";
                // Reading the file from inside the signal handler catches its state at the moment
                // of sending; after slotUpdateClicked() returns it would be too late to tell.
                fileAtCompose = BasicTestEnv::readFile(BasicTestEnv::presetFilePath());
                QCOMPARE(slot, 1);
                QCOMPARE(preset.value("displayName").toString(), QStringLiteral("LIVE"));
                // The master map handed over already holds the edit in its slot, so a receiver may
                // use either argument.
                QCOMPARE(master.value("Preset_001").toMap(), preset);
            });
    connect(&store, &PresetInterface::signalPresetDirty, this, [&](bool) { order << "dirty"; });
    store.slotUpdateClicked();
    QCOMPARE(order, QStringList({"started", "compose", "dirty"}));
    QVERIFY(!fileAtCompose.contains("LIVE")); // the file is written after the send
    QVERIFY(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()).contains("\"displayName\": \"LIVE\""));
}

// Two slots are edited and only the current one, slot 3, is saved. Slot 2 keeps its 40 in the
// working map while the file still has 21, so recalling it reports unsaved changes.
void tst_BasicPresetInterface::saveStoresOnlyCurrentSlot()
{
    PresetInterface store;
    QSignalSpy dirty(&store, &PresetInterface::signalPresetDirty);
    store.slotRecallPreset(2);
    store.slotStoreValue("1_key_toggleCC", 40, -1);
    store.slotRecallPreset(3);
    store.slotStoreValue("1_key_toggleCC", 50, -1);
    store.slotUpdateClicked();
    QVariantMap onDisk;
    QVERIFY(BasicPreset::fromJson(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()), &onDisk, nullptr));
    QCOMPARE(onDisk.value("Preset_003").toMap().value("1_key_toggleCC").toInt(), 50);
    QCOMPARE(onDisk.value("Preset_002").toMap().value("1_key_toggleCC").toInt(), 21);
    store.slotRecallPreset(2);
    QCOMPARE(dirty.last().at(0).toBool(), true);
}

// Undoes the edits in slot 5 and in both shared values, but not the edit made in slot 6. Revert
// announces itself through signalRecallPreset, the same signal that a change of slot uses.
void tst_BasicPresetInterface::revertRestoresCurrentSlotAndSharedValues()
{
    PresetInterface store;
    store.slotRecallPreset(5);
    store.slotStoreValue("5_key_noteNum", 12, -1);
    // An explicit slot number stores into that slot, Preset_006, while slot 5 stays current.
    store.slotStoreValue("7_key_noteNum", 13, 6);
    store.workingMasterMap.insert("sensitivity", 2.2);
    store.workingMasterMap.insert("backlight", false);
    QSignalSpy recall(&store, &PresetInterface::signalRecallPreset);
    QSignalSpy dirty(&store, &PresetInterface::signalPresetDirty);
    store.slotRevertPreset();
    QCOMPARE(recall.count(), 1);
    QCOMPARE(dirty.last().at(0).toBool(), false);
    // Default note of key 5: 60 + 5 = 65.
    QCOMPARE(store.workingCurrentPreset().value("5_key_noteNum").toInt(), 65);
    QCOMPARE(store.workingMasterMap.value("sensitivity").toDouble(), 1.0);
    QCOMPARE(store.workingMasterMap.value("backlight").toBool(), true);
    // The unsaved 13 in another slot survives the revert, and the dirty state above is still false
    // because the check looks at the current slot and the shared values.
    QCOMPARE(store.workingMasterMap.value("Preset_006").toMap().value("7_key_noteNum").toInt(), 13);

    PresetInterface fresh;
    QSignalSpy none(&fresh, &PresetInterface::signalRecallPreset);
    fresh.slotRevertPreset(); // no slot yet
    QCOMPARE(none.count(), 0);
}

// The file here has one slot and no shared values. Reverting sets both shared keys to what an
// absent value converts to, false and 0.0, and leaves them in the working map rather than removing
// them.
void tst_BasicPresetInterface::revertWithoutSavedBacklight()
{
    QVERIFY(BasicTestEnv::writeFile(BasicTestEnv::presetFilePath(), "{\"Preset_000\": {\"useFactory\": \"No\"}}"));
    PresetInterface store;
    store.slotRecallPreset(0);
    store.workingMasterMap.insert("backlight", true);
    store.slotRevertPreset();
    QCOMPARE(store.workingMasterMap.value("backlight"), QVariant(false));
    QCOMPARE(store.workingMasterMap.value("sensitivity"), QVariant(0.0));
}

// One slot serves four widgets, and the object name of the widget that sent the signal decides the
// key. midiChannel and displayName go into the current preset; sensitivity and backlight go to the
// top level of the master map. Renaming a widget therefore changes where its value is stored.
void tst_BasicPresetInterface::globalFieldsBySenderName()
{
    PresetInterface store;
    store.slotRecallPreset(1);
    QSpinBox channel;
    channel.setObjectName("midiChannel");
    // Setting the range lifts the box from its initial 0 to 1. That happens before the connection
    // is made, so it stores nothing.
    channel.setRange(1, 16);
    QDoubleSpinBox sensitivity;
    sensitivity.setObjectName("sensitivity");
    QCheckBox backlight;
    backlight.setObjectName("backlight");
    backlight.setChecked(true);
    QLineEdit name;
    name.setObjectName("displayName");
    connect(&channel, &QSpinBox::valueChanged, &store, &PresetInterface::slotStoreGlobal);
    connect(&sensitivity, &QDoubleSpinBox::valueChanged, &store, &PresetInterface::slotStoreGlobal);
    // clicked is sent for a user's click but not for setChecked(), so filling the box from a
    // preset does not count as an edit.
    connect(&backlight, &QCheckBox::clicked, &store, &PresetInterface::slotStoreGlobal);
    connect(&name, &QLineEdit::textEdited, &store, &PresetInterface::slotStoreGlobal);
    QSignalSpy dirty(&store, &PresetInterface::signalPresetDirty);

    channel.setValue(9);
    QCOMPARE(store.workingCurrentPreset().value("midiChannel"), QVariant(9));
    QCOMPARE(dirty.last().at(0).toBool(), true);
    sensitivity.setValue(1.75);
    QCOMPARE(store.workingMasterMap.value("sensitivity"), QVariant(1.75));
    // A shared value must not leak into the preset as well.
    QVERIFY(!store.workingCurrentPreset().contains("sensitivity"));
    backlight.click();
    QCOMPARE(store.workingMasterMap.value("backlight"), QVariant(false));
    QTest::keyClicks(&name, "AB");
    QCOMPARE(store.workingCurrentPreset().value("displayName"), QVariant(QStringLiteral("AB")));
    // One check per change: channel, sensitivity and backlight give three, and the two typed
    // letters give one each.
    QCOMPARE(dirty.count(), 5);
}

// The text of the triggered action is what ends up in useFactory, except that Use Custom Preset is
// stored as No. Each choice changes the whole view, so the preset is announced again through
// signalRecallPreset.
void tst_BasicPresetInterface::factoryChoice()
{
    PresetInterface store;
    store.slotRecallPreset(4);
    QAction line6("Line6 Pod Control");
    QAction custom("Use Custom Preset");
    connect(&line6, &QAction::triggered, &store, &PresetInterface::slotSetCurrentPresetToFactory);
    connect(&custom, &QAction::triggered, &store, &PresetInterface::slotSetCurrentPresetToFactory);
    QSignalSpy recall(&store, &PresetInterface::signalRecallPreset);
    QSignalSpy dirty(&store, &PresetInterface::signalPresetDirty);
    line6.trigger();
    QCOMPARE(store.workingCurrentPreset().value("useFactory"), QVariant(QStringLiteral("Line6 Pod Control")));
    QCOMPARE(recall.count(), 1);
    QCOMPARE(recall.first().at(0).toMap().value("useFactory").toString(), QStringLiteral("Line6 Pod Control"));
    QCOMPARE(dirty.last().at(0).toBool(), true);
    custom.trigger();
    QCOMPARE(store.workingCurrentPreset().value("useFactory"), QVariant(QStringLiteral("No")));
    // No equals the saved value again, so going back to the custom preset clears the dirty state
    // without a save.
    QCOMPARE(dirty.last().at(0).toBool(), false);
}

// Values of the wrong kind are not a read problem: the file parses, so readProblem() stays empty.
// A slot that is the number 5 converts to an empty map.
void tst_BasicPresetInterface::badFileValuesDoNotCrash()
{
    // A valid object whose slots are not objects, and values of the wrong kind.
    QVERIFY(BasicTestEnv::writeFile(BasicTestEnv::presetFilePath(),
                                    "{\"Preset_000\": 5, \"Preset_001\": {\"midiChannel\": \"x\"}, \"sensitivity\": \"high\"}"));
    PresetInterface store;
    QSignalSpy recall(&store, &PresetInterface::signalRecallPreset);
    store.slotRecallPreset(0);
    QVERIFY(recall.last().at(0).toMap().isEmpty());
    store.slotStoreValue("midiChannel", 3, -1); // storing into a slot that is no object makes one
    QCOMPARE(store.workingCurrentPreset().value("midiChannel").toInt(), 3);
    // Saving must also cope with text in midiChannel and sensitivity, where numbers are usual.
    store.slotRecallPreset(1);
    store.slotUpdateClicked();
    QVERIFY(store.readProblem().isEmpty());
}

// A file that opens but does not parse may be replaced by a save, but only after its bytes have
// been copied aside. The store starts empty and readProblem() names the file and the offset of the
// fault.
void tst_BasicPresetInterface::unparseableFileIsKeptAside()
{
    QByteArray seed = BasicTestEnv::readFile(BasicTestEnv::seedFilePath());
    // Half of the seed ends before its outer object is closed, so parsing has to fail.
    const QByteArray truncated = seed.left(seed.size() / 2);
    QVERIFY(BasicTestEnv::writeFile(BasicTestEnv::presetFilePath(), truncated));
    // This takes the first choice of backup name, which forces the store on to .1.bak.
    QVERIFY(BasicTestEnv::writeFile(BasicTestEnv::presetFilePath() + ".bak", "an older copy"));
    PresetInterface store;
    QVERIFY(store.savedMasterMap.isEmpty());
    QVERIFY(store.readProblem().contains(BasicTestEnv::presetFilePath()));
    QVERIFY(store.readProblem().contains(QLatin1String("offset")));
    store.slotRecallPreset(0);
    store.slotStoreValue("displayName", QStringLiteral("NEW"), -1);
    store.slotUpdateClicked();
    // The unreadable file is kept under a free name; the older copy is not replaced.
    QCOMPARE(BasicTestEnv::readFile(BasicTestEnv::presetFilePath() + ".bak"), QByteArray("an older copy"));
    QCOMPARE(BasicTestEnv::readFile(BasicTestEnv::presetFilePath() + ".1.bak"), truncated);
    QVariantMap onDisk;
    QVERIFY(BasicPreset::fromJson(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()), &onDisk, nullptr));
    QCOMPARE(onDisk.value("Preset_000").toMap().value("displayName").toString(), QStringLiteral("NEW"));
    // Only once: the next save does not copy the now valid file again.
    store.slotUpdateClicked();
    // With .bak and .1.bak taken, a second copy would have appeared under this name.
    QVERIFY(!QFile::exists(BasicTestEnv::presetFilePath() + ".2.bak"));
}

// A failed write is reported with the path and leaves the old file alone.
void tst_BasicPresetInterface::unwritableFileTellsUser()
{
    PresetInterface store;
    store.slotRecallPreset(0);
    store.slotStoreValue("displayName", QStringLiteral("ABCD"), -1);
    const QByteArray before = BasicTestEnv::readFile(BasicTestEnv::presetFilePath());
    // The path is changed after construction, so reading went well and only the write can fail.
    store.presetFilePath = BasicTestEnv::root() + QStringLiteral("/no/such/folder/presets.json");
    QSignalSpy message(&store, &PresetInterface::signalErrorMessage);
    QSignalSpy dirty(&store, &PresetInterface::signalPresetDirty);
    // Qt Test matches this text exactly and fails the test if the message does not appear.
    QTest::ignoreMessage(QtDebugMsg, "Trevalon Easy Editor JSON Not Found");
    store.slotUpdateClicked();
    QCOMPARE(message.count(), 1);
    QVERIFY(message.first().at(0).toString().contains(QLatin1String("/no/such/folder/presets.json")));
    // The saved copy in memory follows the save all the same.
    QCOMPARE(dirty.last().at(0).toBool(), false);
    QCOMPARE(store.savedCurrentPreset().value("displayName").toString(), QStringLiteral("ABCD"));
    QCOMPARE(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()), before);
}

// A preset file that exists but cannot be opened (here a link that loops) must not be replaced by
// the one slot that happens to be in memory.
void tst_BasicPresetInterface::unopenableFileIsNeverReplaced()
{
    const QString path = BasicTestEnv::presetFilePath();
    // The link needs its folder, and no store has run yet that could have made it.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    // QFile::exists() follows links and returns false for one that leads to itself. A store that
    // trusted it alone would take this for a first run and put the seed here.
    QVERIFY(QFile::link(path, path));
    PresetInterface store;
    QVERIFY(store.savedMasterMap.isEmpty());
    QVERIFY(store.readProblem().contains(QDir::toNativeSeparators(path)));
    store.slotRecallPreset(0);
    store.slotStoreValue("displayName", QStringLiteral("LOST"), -1);
    QSignalSpy message(&store, &PresetInterface::signalErrorMessage);
    store.slotUpdateClicked();
    QCOMPARE(message.count(), 1);
    // Unlike the unparseable file, this one could not be copied aside, so the save refuses and
    // says so.
    QVERIFY(message.first().at(0).toString().contains(QLatin1String("could not be opened")));
    QVERIFY(QFileInfo(path).isSymLink());
    // remove() deletes the link itself, not what it points to.
    QVERIFY(QFile::remove(path));
}

// A file that can be read but not written is loaded as usual, and the problem is told once, at the
// start. The later save stays silent and leaves the file as it was.
void tst_BasicPresetInterface::readOnlyFileIsShownAndNeverWritten()
{
    QString why;
    if (!ScratchMount::available(&why))
        QSKIP(qPrintable(QStringLiteral("no read-only disk can be mounted here: ") + why));
    {
        // This short-lived store makes the preset file while the place is still writable; after
        // the mount it could not be seeded.
        PresetInterface seeds;
    }
    const QString path = BasicTestEnv::presetFilePath();
    const QByteArray before = BasicTestEnv::readFile(path);
    ScratchMount mount;
    QVERIFY2(mount.readOnly(path, &why), qPrintable(why));
    PresetInterface store;
    QVariantMap onDisk;
    QVERIFY(BasicPreset::fromJson(before, &onDisk, nullptr));
    QCOMPARE(store.savedMasterMap, onDisk);
    QCOMPARE(store.readProblem(),
             QStringLiteral("The preset file\n%1\ncan be read but not written (Read-only file "
                            "system).\nChanges to the presets are not saved there.")
                 .arg(QDir::toNativeSeparators(path)));
    store.slotRecallPreset(0);
    store.slotStoreValue("displayName", QStringLiteral("KEEP"), -1);
    QSignalSpy message(&store, &PresetInterface::signalErrorMessage);
    store.slotUpdateClicked();
    // readProblem() has already told the user, so saving does not repeat it.
    QCOMPARE(message.count(), 0);
    QCOMPARE(BasicTestEnv::readFile(path), before);
}

// The store has to start before the disk is filled, as it needs room for its copy of the seed. The
// later save then fails for lack of space, its message carries the system's own reason, and the
// old file keeps its content.
void tst_BasicPresetInterface::fullDiskGivesTheSystemsReason()
{
    QString why;
    if (!ScratchMount::available(&why))
        QSKIP(qPrintable(QStringLiteral("no small disk can be mounted here: ") + why));
    ScratchMount disk;
    QVERIFY2(disk.tmpfs(BasicTestEnv::dataFolder(), 256, &why), qPrintable(why));
    PresetInterface store;
    const QString path = BasicTestEnv::presetFilePath();
    const QByteArray before = BasicTestEnv::readFile(path);
    // This write is expected to fail: it runs out of room and so leaves none for the save.
    QVERIFY(!BasicTestEnv::writeFile(BasicTestEnv::dataFolder() + QStringLiteral("/filler"),
                                     QByteArray(256 * 1024, 'f')));
    store.slotRecallPreset(0);
    store.slotStoreValue("displayName", QStringLiteral("FULL"), -1);
    QSignalSpy message(&store, &PresetInterface::signalErrorMessage);
    store.slotUpdateClicked();
    QCOMPARE(message.count(), 1);
    QVERIFY2(message.first().at(0).toString().contains(QLatin1String("(No space left on device)")),
             qPrintable(message.first().at(0).toString()));
    QCOMPARE(BasicTestEnv::readFile(path), before);
}

// Constructing a store clears out leftovers of interrupted saves, recognised by .trevalon-save- in
// the name. A backup and a file that merely has a similar ending must stay, as they may be the
// user's.
void tst_BasicPresetInterface::staleTemporariesGoAtStart()
{
    const QString folder = BasicTestEnv::dataFolder();
    QVERIFY(QDir().mkpath(folder));
    for (const char *name :
         {"presets.json.trevalon-save-AbCdEf", "presets.json.1.bak", "presets.json.AbCdEf"})
        QVERIFY(BasicTestEnv::writeFile(folder + QLatin1Char('/') + QLatin1String(name), "{}"));
    PresetInterface store;
    const QStringList left = QDir(folder).entryList({QStringLiteral("presets.json*")}, QDir::Files);
    // presets.json was not among the files made above; the store seeded it while cleaning up.
    QCOMPARE(left, (QStringList{"presets.json", "presets.json.1.bak", "presets.json.AbCdEf"}));
    for (const QString &name : left.mid(1))
        QVERIFY(QFile::remove(folder + QLatin1Char('/') + name));
}

// The seed folder is a static setting, and an empty one means the presets folder beside the
// program. The second half shows that the lookup does not depend on the working folder.
void tst_BasicPresetInterface::seedIsTheOneBesideTheProgram()
{
    PresetInterface::setSeedFolder(QString());
    // Built from the application's folder and not as a relative path, which would be resolved
    // against the working folder.
    QCOMPARE(PresetInterface::seedFilePath(),
             QCoreApplication::applicationDirPath() + QStringLiteral("/presets/trevalonezpz.json"));
    PresetInterface::setSeedFolder(QFileInfo(BasicTestEnv::seedFilePath()).path());
    QCOMPARE(PresetInterface::seedFilePath(), BasicTestEnv::seedFilePath());

    // A file of the seed's name in the working folder is not the program's: it changes nothing.
    const QString stray = BasicTestEnv::workingDir() + QStringLiteral("/presets/trevalonezpz.json");
    QVERIFY(QDir().mkpath(QFileInfo(stray).path()));
    QByteArray garbage(500, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char(QRandomGenerator::global()->bounded(256));
    // Random bytes make a wrong pick visible: if the store read this file, readProblem() would
    // report it and the seeded file would differ from the real seed.
    QVERIFY(BasicTestEnv::writeFile(stray, garbage));
    // An empty text means there is nothing wrong with the seed.
    QCOMPARE(PresetInterface::seedProblem(), QString());
    {
        PresetInterface store;
        QVERIFY2(store.readProblem().isEmpty(), qPrintable(store.readProblem()));
        QCOMPARE(BasicTestEnv::readFile(BasicTestEnv::presetFilePath()),
                 BasicTestEnv::readFile(BasicTestEnv::seedFilePath()));
        QCOMPARE(store.savedMasterMap.size(), 12);
    }
    QCOMPARE(BasicTestEnv::readFile(stray), garbage);
    // The stray file is removed so that later tests do not find it in the working folder.
    QVERIFY(QDir(QFileInfo(stray).path()).removeRecursively());
}

void tst_BasicPresetInterface::unusableSeedIsToldAndNothingIsWritten_data()
{
    // How the seed is made: "missing", "folder", "loop", or of its bytes.
    QTest::addColumn<QString>("kind");
    // Used only by rows of kind bytes; the other kinds leave it empty.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << QByteArray() << "No such file or directory";
    // This reason is Qt's own text for opening a folder as a file, while the rows above and below
    // expect the system's error texts.
    QTest::newRow("a folder") << "folder" << QByteArray() << "file to open is a directory";
    QTest::newRow("unreadable (a link that leads to itself)")
        << "loop" << QByteArray() << "Too many levels of symbolic links";
    QTest::newRow("empty") << "bytes" << QByteArray() << "the file is empty";
    // Blanks alone get the same reason as a file of no bytes, so the user is not shown a parser
    // message for a blank file.
    QTest::newRow("blanks only") << "bytes" << QByteArray(" \n\t\n") << "the file is empty";
    QTest::newRow("garbage") << "bytes" << QByteArray("\x01\xffnot presets", 14)
                             << "illegal value at offset 1";
    // The text is 16 characters long, so the reported offset is its end, where the inner object is
    // still open.
    QTest::newRow("cut short") << "bytes" << QByteArray("{\"Preset_000\": {")
                               << "unterminated object at offset 16";
    QTest::newRow("a list") << "bytes" << QByteArray("[1, 2]") << "the file holds no JSON object";
    // JSON objects without one preset: the user would get ten empty slots.
    QTest::newRow("an empty object") << "bytes" << QByteArray("{}") << "it holds no presets";
    QTest::newRow("shared values only") << "bytes" << QByteArray("{\"sensitivity\": 1, \"backlight\": true}")
                                        << "it holds no presets";
    // The names are those of slots, but a number and a list are no objects, so neither counts as a
    // preset.
    QTest::newRow("slots that are no presets") << "bytes"
                                               << QByteArray("{\"Preset_000\": 5, \"Preset_001\": [1]}")
                                               << "it holds no presets";
}

// Runs once per row against a seed folder of its own. The static seedProblem() and the store must
// give the same message, and a save afterwards must neither write a file nor raise a second error.
void tst_BasicPresetInterface::unusableSeedIsToldAndNothingIsWritten()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // The program's folder, with its seed as the row makes it.
    QTemporaryDir program;
    const QString folder = program.filePath(QStringLiteral("presets"));
    const QString seed = folder + QStringLiteral("/trevalonezpz.json");
    QVERIFY(QDir().mkpath(folder));
    // The kind missing matches none of the branches, which leaves the folder without a seed.
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(seed));
    } else if (kind == QLatin1String("loop")) {
        QVERIFY(QFile::link(seed, seed));
    } else if (kind == QLatin1String("bytes")) {
        QVERIFY(BasicTestEnv::writeFile(seed, bytes));
    }
    PresetInterface::setSeedFolder(folder);
    // A failing QVERIFY returns from the function at once. The guard puts the shared seed folder
    // back on that path too, before the temporary folder is deleted.
    const auto restore = qScopeGuard(
        [] { PresetInterface::setSeedFolder(QFileInfo(BasicTestEnv::seedFilePath()).path()); });

    // Passing both texts to one arg() call fills them in a single pass, so a percent sign in the
    // path is not taken for a place marker.
    const QString told = QStringLiteral("The seed presets\n%1\ncannot be read (%2).\n"
                                        "Please re-install the Trevalon editor.")
                             .arg(seed, reason);
    QCOMPARE(PresetInterface::seedProblem(), told);
    {
        PresetInterface store;
        QSignalSpy errors(&store, &PresetInterface::signalErrorMessage);
        QCOMPARE(store.readProblem(), told);
        QVERIFY(store.savedMasterMap.isEmpty());
        store.slotRecallPreset(0);
        store.slotStoreValue(QStringLiteral("midiChannel"), 3, -1);
        store.slotUpdateClicked();
        QCOMPARE(errors.count(), 0);
    }
    // Nothing was made of it, and it is as it was.
    QVERIFY(!QFileInfo::exists(BasicTestEnv::presetFilePath()));
    if (kind == QLatin1String("bytes"))
        QCOMPARE(BasicTestEnv::readFile(seed), bytes);

    // Once the preset file is there, no seed is needed.
    QVERIFY(BasicTestEnv::writeFile(BasicTestEnv::presetFilePath(),
                                    BasicTestEnv::readFile(BasicTestEnv::seedFilePath())));
    // The seed folder still points to the unusable seed here; the existing preset file alone makes
    // the problem disappear.
    QCOMPARE(PresetInterface::seedProblem(), QString());
}

// Both rows make it impossible to create the data folder, for different reasons, and the reason
// has to reach the user.
void tst_BasicPresetInterface::seedStandsInWhereNoFileCanBe_data()
{
    QTest::addColumn<bool>("readOnly"); // the folder above the data folder is read-only, else a file is in its place
    QTest::addColumn<QString>("reason");
    QTest::newRow("a file in the data folder's place") << false << "Not a directory";
    QTest::newRow("a read-only disk") << true << "Read-only file system";
}

// When the seed is good but the preset file cannot be created, the store shows the seed's presets
// from memory and reports the folder and the reason. Edits then last only as long as the store.
void tst_BasicPresetInterface::seedStandsInWhereNoFileCanBe()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    const QString folder = BasicTestEnv::dataFolder();
    const QString above = QFileInfo(folder).absolutePath();
    // The data folder has to go first, or the file could not take its place and the store would
    // not need to create it.
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkpath(above));
    ScratchMount mount;
    QString why;
    if (readOnly) {
        if (!ScratchMount::available(&why))
            QSKIP(qPrintable(QStringLiteral("no read-only disk can be mounted here: ") + why));
        QVERIFY2(mount.readOnly(above, &why), qPrintable(why));
    } else {
        QVERIFY(BasicTestEnv::writeFile(folder, "not a folder"));
    }
    // Listed before the store starts and again after it is gone, to show that neither the start
    // nor the save left anything behind.
    const QStringList before = QDir(above).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    {
        PresetInterface store;
        QSignalSpy errors(&store, &PresetInterface::signalErrorMessage);
        QVERIFY2(store.readProblem().contains(folder), qPrintable(store.readProblem()));
        QVERIFY2(store.readProblem().contains(reason), qPrintable(store.readProblem()));
        // The seed's presets are shown.
        QVariantMap seed;
        QVERIFY(BasicPreset::fromJson(BasicTestEnv::readFile(BasicTestEnv::seedFilePath()), &seed, nullptr));
        QCOMPARE(store.savedMasterMap, seed);
        // Saving writes nothing and says nothing more: the start has told the user.
        store.slotRecallPreset(2);
        store.slotStoreValue(QStringLiteral("midiChannel"), 3, -1);
        store.slotUpdateClicked();
        QCOMPARE(errors.count(), 0);
    }
    QCOMPARE(QDir(above).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    if (!readOnly)
        QCOMPARE(BasicTestEnv::readFile(folder), QByteArray("not a folder"));
    // The mount has to be released before the clean-up, because nothing below it can be changed
    // while it is read-only. The call must also succeed in the row that mounted nothing.
    QVERIFY2(mount.release(&why), qPrintable(why));
    // remove() comes first so that it runs in both rows. In the read-only row there is no file to
    // delete, so its failure is accepted.
    QVERIFY(QFile::remove(folder) || readOnly);
    QVERIFY(QDir().mkpath(folder));
}

// The spin boxes, the line edit and the check box need a full QApplication, which QTEST_MAIN
// creates when the widgets module is in use.
QTEST_MAIN(tst_BasicPresetInterface)
#include "tst_basicpresetinterface.moc"

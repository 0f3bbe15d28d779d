// The store's copies stay in step through every operation that changes them: both master maps
// hold the preset numbers 0 to n - 1 with no gap, and each list holds its map's presets in number
// order.
#include "library/copypastehandler.h"
#include "library/importoldpresethandler.h"
#include "library/presetinterface.h"
#include "preset/presetkeys.h"
#include "tests/library/libraryfixture.h"

#include <QtTest>

// Drives a whole library rig through its preset operations and checks after each one that the
// store's maps and lists still agree. The operations run as one long sequence on the same store,
// so each starts from the state the previous ones left, and the sequence runs once per editor
// mode. A second test looks at edits alone and shows that they reach the working copy of the
// selected preset and nothing else. Every run gets its own home directory and rig.
class tst_PresetStore : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void everyOperationKeepsTheCopiesInStep_data();
    void everyOperationKeepsTheCopiesInStep();
    void editsChangeOnlyTheWorkingCopy();

private:
    // Empty while the copies are in step; otherwise what is out of step.
    QString outOfStep() const;

    // The rig keeps its settings file inside this directory, so the home is made first and
    // released last. The declaration order gives the same result if the members are destroyed
    // without cleanup.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<LibraryRig> m_rig;
};

// Qt Test calls this before each test function and each data row, so the hosted run sees nothing
// of the standalone one.
void tst_PresetStore::init()
{
    m_home = std::make_unique<TestHome>();
    m_rig = std::make_unique<LibraryRig>(m_home->path() + QStringLiteral("/settings.ini"));
    m_rig->settings.setValue(QStringLiteral("default_dir"), m_home->path());
}

void tst_PresetStore::cleanup()
{
    m_rig.reset();
    m_home.reset();
}

// Takes the preset count as the reference and compares the maps' keys first, then the list sizes,
// then the contents. The first difference found is returned as text for the failure message.
QString tst_PresetStore::outOfStep() const
{
    const PresetInterface &store = *m_rig->presets;
    const int n = store.slotGetNumPresetsInJson();
    QStringList keys;
    // The numbers are padded to three digits, so the sorted keys of a map are also in number
    // order. Comparing the two key lists thus finds a gap, an extra preset and a wrong count at
    // once.
    for (int i = 0; i < n; ++i)
        keys << PresetKeys::presetKey(i);
    if (store.workingMasterMap.keys() != keys)
        return QStringLiteral("working presets: ") + store.workingMasterMap.keys().join(QLatin1Char(' '));
    if (store.savedMasterMap.keys() != keys)
        return QStringLiteral("saved presets: ") + store.savedMasterMap.keys().join(QLatin1Char(' '));
    // Has to come before the loop, because at() must not be given an index past the end of a list.
    if (store.workingPresetList.size() != n || store.savedPresetList.size() != n)
        return QStringLiteral("%1 presets, lists of %2 and %3")
            .arg(n)
            .arg(store.workingPresetList.size())
            .arg(store.savedPresetList.size());
    for (int i = 0; i < n; ++i) {
        if (store.workingPresetList.at(i) != store.workingMasterMap.value(keys.at(i)).toMap())
            return QStringLiteral("working list differs at %1").arg(i);
        if (store.savedPresetList.at(i) != store.savedMasterMap.value(keys.at(i)).toMap())
            return QStringLiteral("saved list differs at %1").arg(i);
    }
    return QString();
}

void tst_PresetStore::everyOperationKeepsTheCopiesInStep_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("standalone") << "standalone";
    QTest::newRow("hosted") << "hosted";
}

void tst_PresetStore::everyOperationKeepsTheCopiesInStep()
{
    QFETCH(QString, mode);
    PresetInterface *store = m_rig->presets;
    CopyPasteHandler *copyPaste = m_rig->copyPaste;
    // Names the operation just finished, so that a failure in the long sequence can be traced to
    // its cause.
    const auto step = [this](const char *what) {
        const QString problem = outOfStep();
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("after %1: %2").arg(QLatin1String(what), problem)));
    };
    // Changes one text and one number of the selected preset. Each call passes another n, so the
    // edit differs from the ones before it.
    const auto edit = [store](int n) {
        store->slotStoreValue(QStringLiteral("1_key_name"), QStringLiteral("E%1").arg(n), -1);
        store->slotStoreValue(QStringLiteral("key2_modline3_cc"), n, -1);
    };

    m_rig->openMode(mode);
    step("reading the mode's file");
    QCOMPARE(store->slotGetNumPresetsInJson(), 10);

    edit(1);
    step("an edit");
    store->slotSavePreset();
    step("save");
    // The edit is left unsaved on purpose, so that the revert has something to undo. The edits
    // before save as, delete and the imports likewise leave working and saved copies different
    // when the operation starts.
    edit(2);
    store->slotRevertPreset();
    step("revert");
    m_rig->selectPreset(3);
    edit(3);
    store->slotSavePresetAs(QStringLiteral("Copy of Three"));
    step("save as");
    m_rig->selectPreset(5);
    edit(5);
    store->slotDeletePreset();
    step("delete");

    m_rig->selectPreset(2);
    copyPaste->slotCopyPreset();
    m_rig->selectPreset(4);
    copyPaste->slotPastePreset();
    step("paste");
    copyPaste->slotPasteNewPreset();
    step("paste to new");
    copyPaste->slotClearPreset();
    step("clear");
    // Copying and pasting act on the handler's current key, so it is set before each of the two
    // calls.
    copyPaste->slotSetCurrentKey(0);
    copyPaste->slotCopyKey();
    copyPaste->slotSetCurrentKey(6);
    copyPaste->slotPasteKey();
    step("paste key");

    edit(6);
    const QString exported = m_home->path() + QStringLiteral("/exchange.trevalonpreset");
    // The answer has to be queued before the slot that asks for a file name. Export and import get
    // the same path, so the import reads what was just written.
    m_rig->dialogs.answers << exported;
    store->slotExportPreset();
    m_rig->dialogs.answers << exported;
    store->slotImportPreset();
    step("single-preset import");

    edit(7);
    m_rig->dialogs.answers << QStringLiteral(LIBRARY_FIXTURES "/Presets");
    m_rig->importOld->slotImportOldPreset();
    step("old-preset import");
    // Ten presets at the start and 15 here: the additions outnumber the deletion by five.
    QCOMPARE(store->slotGetNumPresetsInJson(), 15);

    m_rig->openMode(mode == QLatin1String("hosted") ? QStringLiteral("standalone") : QStringLiteral("hosted"));
    step("the other mode's file");
}

void tst_PresetStore::editsChangeOnlyTheWorkingCopy()
{
    m_rig->openMode(QStringLiteral("standalone"));
    PresetInterface *store = m_rig->presets;
    m_rig->selectPreset(1);
    // Taken as copies before the edits, so they still hold the old contents when compared at the
    // end.
    const PresetMap saved = store->savedMasterMap.value(QStringLiteral("Preset_001")).toMap();
    const PresetMap other = store->presetMap(2);
    for (int i = 0; i < 3; ++i)
        store->slotStoreValue(QStringLiteral("key4_modline2_cc"), 90 + i, -1);
    // The loop stores 90, 91 and 92 under one key, and the last one has to remain.
    QCOMPARE(store->presetMap(1).value(QStringLiteral("key4_modline2_cc")), QVariant(92));
    QCOMPARE(store->workingPresetList.at(1), store->presetMap(1));
    QCOMPARE(store->savedMasterMap.value(QStringLiteral("Preset_001")).toMap(), saved);
    QCOMPARE(store->savedPresetList.at(1), saved);
    QCOMPARE(store->presetMap(2), other);
}

QTEST_MAIN(tst_PresetStore)
#include "tst_presetstore.moc"

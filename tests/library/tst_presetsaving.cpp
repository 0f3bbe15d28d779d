// Save, save as, delete and revert of the current preset.
#include "library/copypastehandler.h"
#include "library/presetinterface.h"
#include "tests/library/libraryfixture.h"

#include <QtTest>

// Checks what saving, saving as, deleting and reverting do to the three places a preset lives: the
// working map, the saved map and the standalone file on disk. Tests edit through slotStoreValue(),
// which touches the working map, call a slot that acts on the current preset, and then compare
// those places and the signals sent. init() gives every test a fresh home with ten presets,
// numbered 0 to 9. After a delete the menu returns to preset 0, so the number current during
// signalAddRemovePreset can differ from the final one.
class tst_PresetSaving : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void saveWritesOnlyTheCurrentPreset();
    void saveAsCopiesTheEditedPreset();
    void saveAsWithoutCurrentPreset();
    void deletePreset_data();
    void deletePreset();
    void deleteTheOnlyPreset();
    void deleteKeepsOtherPresetsEdits();
    void revert();
    void noCurrentPresetDoesNothing_data();
    void noCurrentPresetDoesNothing();
    void thousandPresetsRefuseAnother();

private:
    MasterPresetMap fileContent() const;
    QString name(const MasterPresetMap &master, int n) const;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<LibraryRig> m_rig;
};

void tst_PresetSaving::init()
{
    m_home = std::make_unique<TestHome>();
    m_rig = std::make_unique<LibraryRig>(m_home->path() + QStringLiteral("/settings.ini"));
    m_rig->openMode(QStringLiteral("standalone"));
    QCOMPARE(m_rig->presetmenu->count(), 10);
}

void tst_PresetSaving::cleanup()
{
    m_rig.reset();
    m_home.reset();
}

// Reads the file from disk at each call, so it shows what was written and not what the interface
// holds in memory.
MasterPresetMap tst_PresetSaving::fileContent() const
{
    return readJsonObjectFile(m_home->standaloneFile());
}

QString tst_PresetSaving::name(const MasterPresetMap &master, int n) const
{
    return master.value(m_rig->presets->slotGetPresetStringFromInt(n)).toMap().value(QStringLiteral("preset_name")).toString();
}

void tst_PresetSaving::saveWritesOnlyTheCurrentPreset()
{
    PresetInterface *p = m_rig->presets;
    // Edits preset 5 without selecting it, leaving an unsaved change that the save of preset 3
    // must not carry along.
    p->slotStoreValue(QStringLiteral("preset_displayname"), QStringLiteral("XXXX"), 5);
    m_rig->selectPreset(3);
    p->slotStoreValue(QStringLiteral("1_key_name"), QStringLiteral("EDIT"), -1);
    p->slotCheckSaveState();
    QCOMPARE(m_rig->dirtyStates.last(), true);
    LogCapture log;
    p->slotSavePreset();
    QCOMPARE(m_rig->dirtyStates.last(), false);
    QCOMPARE(log.count(QStringLiteral("update with this preset")), 1);
    const MasterPresetMap file = fileContent();
    QCOMPARE(file.value(QStringLiteral("Preset_003")).toMap().value(QStringLiteral("1_key_name")).toString(),
             QStringLiteral("EDIT"));
    // TRNS is the old name: saving 3 must not write the working map as a whole, or XXXX would
    // reach the file.
    QCOMPARE(file.value(QStringLiteral("Preset_005")).toMap().value(QStringLiteral("preset_displayname")).toString(),
             QStringLiteral("TRNS"));
    QCOMPARE(p->presetMap(5).value(QStringLiteral("preset_displayname")).toString(), QStringLiteral("XXXX"));
}

void tst_PresetSaving::saveAsCopiesTheEditedPreset()
{
    PresetInterface *p = m_rig->presets;
    const PresetMap savedTwo = p->savedMasterMap.value(QStringLiteral("Preset_002")).toMap();
    p->slotStoreValue(QStringLiteral("preset_displayname"), QStringLiteral("OTHR"), 7);
    m_rig->selectPreset(2);
    p->slotStoreValue(QStringLiteral("key1_modline1_cc"), 99, -1);
    QSignalSpy added(p, &PresetInterface::signalAddRemovePreset);
    QSignalSpy menu(p, &PresetInterface::signalPresetMenu);
    p->slotSavePresetAs(QStringLiteral("My Preset"));

    const MasterPresetMap file = fileContent();
    // Presets 0 to 9 existed, so the copy takes number 10 and the file grows to 11.
    QCOMPARE(file.size(), 11);
    const PresetMap copy = file.value(QStringLiteral("Preset_010")).toMap();
    QCOMPARE(copy.value(QStringLiteral("preset_name")).toString(), QStringLiteral("My Preset"));
    // The edit to 99 moves with the copy: Preset_010 has it, while preset 2 drops it without
    // having been saved.
    QCOMPARE(copy.value(QStringLiteral("key1_modline1_cc")).toInt(), 99);
    // The source preset is back to its saved state in both copies.
    QCOMPARE(p->presetMap(2), savedTwo);
    QCOMPARE(p->savedMasterMap.value(QStringLiteral("Preset_002")).toMap(), savedTwo);
    // Compared as JSON objects because numbers read from a file can come back in another variant
    // type than the ones in memory.
    QCOMPARE(QJsonObject::fromVariantMap(file.value(QStringLiteral("Preset_002")).toMap()),
             QJsonObject::fromVariantMap(savedTwo));
    // Other presets keep their unsaved edits in the working copy only.
    QCOMPARE(p->presetMap(7).value(QStringLiteral("preset_displayname")).toString(), QStringLiteral("OTHR"));
    QCOMPARE(file.value(QStringLiteral("Preset_007")).toMap().value(QStringLiteral("preset_displayname")).toString(),
             QStringLiteral("MAIN"));
    QCOMPARE(added.count(), 1);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.first().first().toInt(), 10);
    QCOMPARE(p->currentPresetNum, 10);
    QCOMPARE(m_rig->presetmenu->count(), 11);
    QCOMPARE(m_rig->presetmenu->currentIndex(), 10);
    QCOMPARE(m_rig->presetmenu->currentText(), QStringLiteral("My Preset"));
    QCOMPARE(m_rig->dirtyStates.last(), false);
}

void tst_PresetSaving::saveAsWithoutCurrentPreset()
{
    PresetInterface *p = m_rig->presets;
    // -1 means no preset, 10 is one past the last and 55 lies far beyond. A recall accepts such
    // numbers, so the slot has to test that the preset exists.
    for (const int number : {-1, 10, 55}) {
        p->slotRecallPreset(number);
        QSignalSpy added(p, &PresetInterface::signalAddRemovePreset);
        LogCapture log;
        p->slotSavePresetAs(QStringLiteral("Nowhere"));
        QCOMPARE(added.count(), 0);
        QCOMPARE(p->slotGetNumPresetsInJson(), 10);
        QCOMPARE(log.count(QStringLiteral("Save As: no current preset")), 1);
    }
    QCOMPARE(fileContent().size(), 10);
}

void tst_PresetSaving::deletePreset_data()
{
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("currentBeforeSelection");
    // The number stays at 3, which after the renumbering names the old preset 4.
    QTest::newRow("preset 3 of 10") << 3 << 3;
    QTest::newRow("first preset") << 0 << 0;
    // Number 9 is gone once nine presets are left, so the current number drops to 8, the new last
    // one.
    QTest::newRow("last preset") << 9 << 8;
}

void tst_PresetSaving::deletePreset()
{
    QFETCH(int, deleted);
    QFETCH(int, currentBeforeSelection);
    PresetInterface *p = m_rig->presets;
    QStringList names = m_rig->menuTexts();
    m_rig->selectPreset(deleted);
    // -2 marks a signal that did not come, since -1 is a real value for no current preset.
    int currentWhenAnnounced = -2;
    // Reads the number inside the signal, because the menu selection that follows sets it to 0
    // before slotDeletePreset() returns.
    connect(p, &PresetInterface::signalAddRemovePreset, this, [&] { currentWhenAnnounced = p->currentPresetNum; });
    QSignalSpy menu(p, &PresetInterface::signalPresetMenu);
    p->slotDeletePreset();
    names.removeAt(deleted);
    QCOMPARE(currentWhenAnnounced, currentBeforeSelection);
    QCOMPARE(m_rig->menuTexts(), names);
    QCOMPARE(menu.count(), 1);
    QCOMPARE(menu.first().first().toInt(), 0);
    QCOMPARE(p->currentPresetNum, 0);
    QCOMPARE(m_rig->presetmenu->currentIndex(), 0);
    const MasterPresetMap file = fileContent();
    QCOMPARE(file.size(), 9);
    // The file is renumbered without a gap: after deleting 3, the old Preset_004 is found under
    // Preset_003.
    for (int i = 0; i < 9; ++i)
        QCOMPARE(name(file, i), names.at(i));
}

void tst_PresetSaving::deleteTheOnlyPreset()
{
    PresetInterface *p = m_rig->presets;
    // Preset 0 can be deleted each time because the rest move down by one; nine rounds leave one
    // of ten.
    for (int i = 0; i < 9; ++i) {
        m_rig->selectPreset(0);
        p->slotDeletePreset();
    }
    QCOMPARE(p->slotGetNumPresetsInJson(), 1);
    int currentWhenAnnounced = -2;
    connect(p, &PresetInterface::signalAddRemovePreset, this, [&] { currentWhenAnnounced = p->currentPresetNum; });
    p->slotDeletePreset();
    QCOMPARE(currentWhenAnnounced, -1);
    QVERIFY(p->workingMasterMap.isEmpty());
    QVERIFY(p->savedMasterMap.isEmpty());
    QVERIFY(fileContent().isEmpty());
    QFile file(m_home->standaloneFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The emptied file must still hold a JSON object, so the raw bytes are parsed here instead of
    // relying on the empty map above.
    QCOMPARE(QJsonDocument::fromJson(file.readAll()).isObject(), true);
    // The main window's recall of preset 0 names no preset: nothing more happens.
    QCOMPARE(p->currentPresetNum, 0);
    QSignalSpy added(p, &PresetInterface::signalAddRemovePreset);
    QSignalSpy recalled(p, &PresetInterface::signalRecallPreset);
    // The current number is 0 but names nothing, so each slot must look the preset up instead of
    // testing for a negative number.
    p->slotSavePreset();
    p->slotDeletePreset();
    p->slotRevertPreset();
    QCOMPARE(added.count(), 0);
    QCOMPARE(recalled.count(), 0);
    QVERIFY(p->workingMasterMap.isEmpty());
}

void tst_PresetSaving::deleteKeepsOtherPresetsEdits()
{
    PresetInterface *p = m_rig->presets;
    m_rig->selectPreset(3);
    p->slotStoreValue(QStringLiteral("2_key_name"), QStringLiteral("KEEP"), -1);
    m_rig->selectPreset(5);
    p->slotDeletePreset();
    QCOMPARE(p->presetMap(3).value(QStringLiteral("2_key_name")).toString(), QStringLiteral("KEEP"));
    // Still unsaved: the file and the saved copy hold the old name.
    QCOMPARE(fileContent().value(QStringLiteral("Preset_003")).toMap().value(QStringLiteral("2_key_name")).toString(),
             QStringLiteral("PR2"));
    m_rig->selectPreset(3);
    // The delete wrote the saved copies to the file and kept the edit apart, so selecting 3 again
    // still finds a difference.
    QCOMPARE(m_rig->dirtyStates.last(), true);
}

void tst_PresetSaving::revert()
{
    PresetInterface *p = m_rig->presets;
    m_rig->selectPreset(4);
    const PresetMap saved = p->presetMap(4);
    p->slotStoreValue(QStringLiteral("cv2_notes"), QStringLiteral("Velocity"), -1);
    p->slotStoreValue(QStringLiteral("key3_modline3_enable"), true, -1);
    // Keeps the file content as text, to show that a revert takes its values from the saved map
    // and leaves the file unchanged.
    const QByteArray before = QJsonDocument(QJsonObject::fromVariantMap(fileContent())).toJson();
    QSignalSpy recalled(p, &PresetInterface::signalRecallPreset);
    p->slotRevertPreset();
    // A revert ends in one recall, which hands the restored values to the editors.
    QCOMPARE(recalled.count(), 1);
    QCOMPARE(p->presetMap(4), saved);
    QCOMPARE(m_rig->dirtyStates.last(), false);
    QCOMPARE(QJsonDocument(QJsonObject::fromVariantMap(fileContent())).toJson(), before);
    // A clean preset is recalled all the same.
    p->slotRevertPreset();
    QCOMPARE(recalled.count(), 2);
}

void tst_PresetSaving::noCurrentPresetDoesNothing_data()
{
    QTest::addColumn<int>("current");
    QTest::newRow("none") << -1;
    QTest::newRow("past the end") << 10;
    QTest::newRow("far past the end") << 999;
}

void tst_PresetSaving::noCurrentPresetDoesNothing()
{
    QFETCH(int, current);
    PresetInterface *p = m_rig->presets;
    // An unsaved edit makes the working and saved maps differ, so a save or revert that wrongly
    // fell back to preset 0 would show in the comparisons.
    p->slotStoreValue(QStringLiteral("1_key_name"), QStringLiteral("EDIT"), 0);
    p->slotRecallPreset(current);
    const MasterPresetMap working = p->workingMasterMap;
    const MasterPresetMap saved = p->savedMasterMap;
    const QDateTime written = QFileInfo(m_home->standaloneFile()).lastModified();
    QSignalSpy added(p, &PresetInterface::signalAddRemovePreset);
    QSignalSpy menu(p, &PresetInterface::signalPresetMenu);
    // Created after the recall above, which itself sends signalRecallPreset and would spoil the
    // count of zero.
    QSignalSpy recalled(p, &PresetInterface::signalRecallPreset);
    p->slotSavePreset();
    p->slotDeletePreset();
    p->slotRevertPreset();
    QCOMPARE(p->workingMasterMap, working);
    QCOMPARE(p->savedMasterMap, saved);
    QCOMPARE(added.count() + menu.count() + recalled.count(), 0);
    QCOMPARE(QFileInfo(m_home->standaloneFile()).lastModified(), written);
}

void tst_PresetSaving::thousandPresetsRefuseAnother()
{
    PresetInterface *p = m_rig->presets;
    // Small presets keep the thousand-preset file small.
    const PresetMap preset = {{QStringLiteral("preset_name"), QStringLiteral("Small")}};
    MasterPresetMap thousand;
    // Keys carry three digits, so Preset_000 to Preset_999 use up the numbers and 1000 presets is
    // the limit.
    for (int i = 0; i < 1000; ++i)
        thousand.insert(p->slotGetPresetStringFromInt(i), preset);
    p->loadPresets(thousand);
    m_rig->selectPreset(999);
    QSignalSpy added(p, &PresetInterface::signalAddRemovePreset);
    LogCapture log;
    p->slotSavePresetAs(QStringLiteral("One Too Many"));
    QCOMPARE(added.count(), 0);
    QCOMPARE(p->slotGetNumPresetsInJson(), 1000);
    QVERIFY(!p->workingMasterMap.contains(QString()));
    QCOMPARE(m_rig->dialogs.warnings.size(), 1);
    QVERIFY(m_rig->dialogs.warnings.first().contains(QStringLiteral("1000")));
    QCOMPARE(log.count(QStringLiteral("preset limit reached")), 1);
    // Every other way of adding a preset is refused the same way, before any dialog opens.
    m_rig->copyPaste->slotCopyPreset();
    m_rig->copyPaste->slotPasteNewPreset();
    p->slotImportPreset();
    QVERIFY(m_rig->dialogs.shown.isEmpty());
    QCOMPARE(added.count(), 0);
    // One warning each from save as, paste and import; copying adds nothing and gives none.
    QCOMPARE(m_rig->dialogs.warnings.size(), 3);
    QCOMPARE(p->slotGetNumPresetsInJson(), 1000);
    // Below the limit again, adding works.
    p->slotDeletePreset();
    m_rig->selectPreset(5);
    // The delete leaves 999 presets, so the new copy of preset 5 takes number 999 and the count is
    // 1000 again.
    p->slotSavePresetAs(QStringLiteral("Fits"));
    QCOMPARE(p->slotGetNumPresetsInJson(), 1000);
    QCOMPARE(p->currentPresetNum, 999);
}

QTEST_MAIN(tst_PresetSaving)
#include "tst_presetsaving.moc"

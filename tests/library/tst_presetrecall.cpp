// Recall into the editors and the CV boxes, stored edits, the dirty check and the standalone
// limit of 50 active modlines.
#include "library/presetinterface.h"
#include "library/presetschema.h"
#include "tests/library/libraryfixture.h"

#include <QtTest>

// Checks how a recall moves through PresetInterface: the preset's map is broadcast to the editors,
// then the CV boxes follow, and a box that changes writes its text back into the current preset.
// Each test starts from a four-preset file that init() writes before the rig opens standalone mode
// with preset 0 current. The interface keeps two copies: edits reach the working map, and the
// dirty check compares it with the saved map. Qt Test runs init() and cleanup() around every data
// row, so no edit carries over from one row to the next.
class tst_PresetRecall : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recallSetsCvBoxes_data();
    void recallSetsCvBoxes();
    void hostedPresetAfterStandaloneBox();
    void editorsHearTheRecallFirst();
    void recallOfNoPreset();
    void storeTargets();
    void dirtyCheck_data();
    void dirtyCheck();
    void dirtyCheckLogsEveryDifference();
    void editBackToSavedIsClean();
    void modlineLimit_data();
    void modlineLimit();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<LibraryRig> m_rig;
};

namespace {

QJsonObject presetObject(const PresetMap &preset)
{
    return QJsonObject::fromVariantMap(preset);
}

} // namespace

void tst_PresetRecall::init()
{
    m_home = std::make_unique<TestHome>();
    m_rig = std::make_unique<LibraryRig>(m_home->path() + QStringLiteral("/settings.ini"));
    // Preset 0: every CV key at its default; 1: a hosted preset (no cv sources);
    // 2: a channel text no item has; 3: a note mode that differs only in case.
    PresetMap standalone = PresetSchema::defaults(EditorMode::Standalone, 3);
    PresetMap hosted = PresetSchema::defaults(EditorMode::Hosted, 3);
    // The odd presets are copies of preset 0 with one key changed, so a recall from 0 to 2 moves
    // the cv1_ch box and no other.
    PresetMap oddChannel = standalone;
    oddChannel.insert(QStringLiteral("cv1_ch"), QStringLiteral("Ch. 99"));
    PresetMap oddCase = standalone;
    oddCase.insert(QStringLiteral("cv1_notes"), QStringLiteral("gate"));
    QJsonObject file;
    file.insert(QStringLiteral("Preset_000"), presetObject(standalone));
    file.insert(QStringLiteral("Preset_001"), presetObject(hosted));
    file.insert(QStringLiteral("Preset_002"), presetObject(oddChannel));
    file.insert(QStringLiteral("Preset_003"), presetObject(oddCase));
    QFile out(m_home->standaloneFile());
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(QJsonDocument(file).toJson());
    out.close();
    m_rig->openMode(QStringLiteral("standalone"));
    QCOMPARE(m_rig->presets->slotGetNumPresetsInJson(), 4);
}

void tst_PresetRecall::cleanup()
{
    // The rig goes first because its settings.ini lies inside the home directory.
    m_rig.reset();
    m_home.reset();
}

void tst_PresetRecall::recallSetsCvBoxes_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("stored");   // the preset's working value afterwards; invalid: absent
    QTest::addColumn<bool>("dirty");
    // Preset 1 has no cv1_sources, so the box falls back from 1 to index 0. That move acts like a
    // user's edit: it stores Keys/USB under a key the saved copy lacks, and the preset turns
    // dirty.
    QTest::newRow("key absent, box elsewhere") << "cv1_sources" << 1 << 1 << 0 << QVariant(QStringLiteral("Keys/USB")) << true;
    // The box already stands at 0, so no index change is signalled, the key stays absent and the
    // preset stays clean.
    QTest::newRow("key absent, box at default") << "cv2_sources" << 0 << 1 << 0 << QVariant() << false;
    // The box moves from 3 to 0 and stores its text, but that equals the saved text, so the dirty
    // check finds no difference.
    QTest::newRow("value matches an item") << "cv2_control" << 3 << 0 << 0 << QVariant(QStringLiteral("Pitch Bend")) << false;
    // With no such item the box goes from 4 to -1, and this move overwrites the stored Ch. 99, so
    // the recall alone makes the preset dirty.
    QTest::newRow("no item matches") << "cv1_ch" << 4 << 2 << -1 << QVariant(QStringLiteral("")) << true;
    // Starting at -1 the box has nowhere to move, so nothing is written and the unmatched text
    // survives.
    QTest::newRow("no item matches, box empty") << "cv1_ch" << -1 << 2 << -1 << QVariant(QStringLiteral("Ch. 99")) << false;
    // Matching is case-sensitive, so gate finds no item and ends like an unknown text.
    QTest::newRow("case differs") << "cv1_notes" << 0 << 3 << -1 << QVariant(QStringLiteral("")) << true;
}

void tst_PresetRecall::recallSetsCvBoxes()
{
    QFETCH(QString, box);
    QFETCH(int, before);
    QFETCH(int, preset);
    QFETCH(int, index);
    QFETCH(QVariant, stored);
    QFETCH(bool, dirty);
    PresetInterface *presets = m_rig->presets;
    // With no current preset the boxes move without storing anything.
    presets->slotRecallPreset(-1);
    QComboBox *cv = m_rig->cvBox(box);
    cv->setCurrentIndex(before);
    m_rig->dirtyStates.clear();
    presets->slotRecallPreset(preset);
    QCOMPARE(cv->currentIndex(), index);
    QCOMPARE(presets->presetMap(preset).value(box), stored);
    QVERIFY(!m_rig->dirtyStates.isEmpty());
    QCOMPARE(m_rig->dirtyStates.last(), dirty);
}

void tst_PresetRecall::hostedPresetAfterStandaloneBox()
{
    PresetInterface *presets = m_rig->presets;
    m_rig->cvBox(QStringLiteral("cv1_sources"))->setCurrentIndex(1);   // stored into preset 0
    presets->slotRecallPreset(1);
    QCOMPARE(presets->presetMap(1).value(QStringLiteral("cv1_sources")), QVariant(QStringLiteral("Keys/USB")));
    QCOMPARE(m_rig->dirtyStates.last(), true);

    // A second recall finds the box in place: nothing more is stored, the preset stays dirty.
    const PresetMap afterFirst = presets->presetMap(1);
    presets->slotRecallPreset(1);
    QCOMPARE(presets->presetMap(1), afterFirst);
    QCOMPARE(m_rig->dirtyStates.last(), true);

    // Once saved, the same recall leaves it clean.
    presets->slotSavePreset();
    presets->slotRecallPreset(1);
    QCOMPARE(m_rig->dirtyStates.last(), false);
}

void tst_PresetRecall::editorsHearTheRecallFirst()
{
    PresetInterface *presets = m_rig->presets;
    QComboBox *ch = m_rig->cvBox(QStringLiteral("cv1_ch"));
    QString boxTextDuringBroadcast;
    QVariantMap masterCopy;
    // Records the box at the moment of the broadcast. The lambda holds references to locals, so no
    // recall may reach this connection once the function has returned.
    connect(presets, &PresetInterface::signalRecallPreset, this,
            [&](const QVariantMap &, const QVariantMap &master) {
                boxTextDuringBroadcast = ch->currentText();
                masterCopy = master;
            });
    QSignalSpy dirty(presets, &PresetInterface::signalPresetDirty);
    presets->slotRecallPreset(2);
    QCOMPARE(boxTextDuringBroadcast, QStringLiteral("Ch. 1"));
    QCOMPARE(ch->currentIndex(), -1);
    QCOMPARE(masterCopy.size(), 4);
    // The map was sent before the box overwrote the channel, so it still carries the text from the
    // file.
    QCOMPARE(m_rig->recalled.last().value(QStringLiteral("cv1_ch")).toString(), QStringLiteral("Ch. 99"));
    // One check from the box that changed, one from the recall itself.
    QCOMPARE(dirty.count(), 2);
}

void tst_PresetRecall::recallOfNoPreset()
{
    PresetInterface *presets = m_rig->presets;
    m_rig->cvBox(QStringLiteral("cv2_notes"))->setCurrentIndex(3);
    const MasterPresetMap before = presets->workingMasterMap;
    presets->slotRecallPreset(7);
    // Number 7 is accepted although only 0 to 3 exist; the editors get an empty map, the box keeps
    // its text and the state is reported as clean.
    QCOMPARE(presets->currentPresetNum, 7);
    QVERIFY(m_rig->recalled.last().isEmpty());
    QCOMPARE(m_rig->cvBox(QStringLiteral("cv2_notes"))->currentText(), QStringLiteral("Pitch"));
    QCOMPARE(presets->workingMasterMap, before);
    QCOMPARE(m_rig->dirtyStates.last(), false);
}

void tst_PresetRecall::storeTargets()
{
    PresetInterface *presets = m_rig->presets;
    const QString key = QStringLiteral("3_key_name");
    presets->slotRecallPreset(2);
    // The target -1 means the current preset, here 2; a number from 0 up names a preset directly,
    // whichever one is current.
    presets->slotStoreValue(key, QStringLiteral("AAAA"), -1);
    QCOMPARE(presets->presetMap(2).value(key).toString(), QStringLiteral("AAAA"));
    presets->slotStoreValue(key, QStringLiteral("BBBB"), 0);
    QCOMPARE(presets->presetMap(0).value(key).toString(), QStringLiteral("BBBB"));
    // Keys outside the schema are added all the same.
    presets->slotStoreValue(QStringLiteral("key1_modline1_transpose"), 12, -1);
    QCOMPARE(presets->presetMap(2).value(QStringLiteral("key1_modline1_transpose")), QVariant(12));
    QVERIFY(!presets->savedMasterMap.value(QStringLiteral("Preset_002")).toMap().contains(QStringLiteral("key1_modline1_transpose")));

    const MasterPresetMap before = presets->workingMasterMap;
    // 4 is the first number past the last preset; it and the others are ignored instead of
    // creating a preset or falling back to the current one.
    for (const int number : {4, 1000, -5}) {
        presets->slotStoreValue(key, QStringLiteral("XXXX"), number);
        QCOMPARE(presets->workingMasterMap, before);
    }
    presets->slotRecallPreset(-1);
    // With -1 current, a store to the current preset has no target and is dropped.
    // recallSetsCvBoxes() relies on this when it positions a box beforehand.
    presets->slotStoreValue(key, QStringLiteral("XXXX"), -1);
    QCOMPARE(presets->workingMasterMap, before);
}

void tst_PresetRecall::dirtyCheck_data()
{
    QTest::addColumn<QVariant>("working");   // invalid: the key is absent
    QTest::addColumn<QVariant>("saved");
    QTest::addColumn<bool>("dirty");
    // JSON has a single number type, while edits may store booleans, integers or doubles, so
    // values are compared by amount: 1, 1.0 and true are equal, and so are 0, 0.0 and false.
    QTest::newRow("1 vs true") << QVariant(1) << QVariant(true) << false;
    QTest::newRow("1.0 vs 1") << QVariant(1.0) << QVariant(qlonglong(1)) << false;
    QTest::newRow("0 vs false") << QVariant(0) << QVariant(false) << false;
    QTest::newRow("false vs 0.0") << QVariant(false) << QVariant(0.0) << false;
    QTest::newRow("2 vs 1") << QVariant(2) << QVariant(1) << true;
    QTest::newRow("texts differ") << QVariant(QStringLiteral("a")) << QVariant(QStringLiteral("b")) << true;
    // The check walks the keys of the working preset, so a key missing from the saved one counts
    // as a change, and a key found only in the saved one goes unnoticed.
    QTest::newRow("only in working") << QVariant(5) << QVariant() << true;
    QTest::newRow("only in saved") << QVariant() << QVariant(5) << false;
    QTest::newRow("null vs null") << QVariant::fromValue(nullptr) << QVariant::fromValue(nullptr) << false;
}

void tst_PresetRecall::dirtyCheck()
{
    QFETCH(QVariant, working);
    QFETCH(QVariant, saved);
    QFETCH(bool, dirty);
    PresetInterface *presets = m_rig->presets;
    const QString key = QStringLiteral("key1_modline1_enable");
    PresetMap workingPreset = presets->presetMap(0);
    PresetMap savedPreset = workingPreset;
    workingPreset.remove(key);
    savedPreset.remove(key);
    if (working.isValid())
        workingPreset.insert(key, working);
    if (saved.isValid())
        savedPreset.insert(key, saved);
    MasterPresetMap savedPresets = presets->savedMasterMap;
    savedPresets.insert(QStringLiteral("Preset_000"), savedPreset);
    presets->loadPresets(savedPresets);
    QVERIFY(presets->setWorkingPreset(0, workingPreset));
    QCOMPARE(presets->currentPresetNum, 0);
    QSignalSpy spy(presets, &PresetInterface::signalPresetDirty);
    presets->slotCheckSaveState();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toBool(), dirty);
}

void tst_PresetRecall::dirtyCheckLogsEveryDifference()
{
    PresetInterface *presets = m_rig->presets;
    presets->slotStoreValue(QStringLiteral("1_key_name"), QStringLiteral("AAAA"), -1);
    presets->slotStoreValue(QStringLiteral("2_key_name"), QStringLiteral("BBBB"), -1);
    presets->slotStoreValue(QStringLiteral("key4_modline2_cc"), 99, -1);
    LogCapture log;
    QSignalSpy spy(presets, &PresetInterface::signalPresetDirty);
    presets->slotCheckSaveState();
    const QStringList lines = log.linesStartingWith(QStringLiteral("Preset dirty - param: "));
    // The check goes on after the first difference: three changed keys give three lines but,
    // further down, one signal.
    QCOMPARE(lines.size(), 3);
    // Lines follow the sorted key order of the map, so 1_key_name comes first and key4_modline2_cc
    // last.
    QVERIFY2(lines.at(0).startsWith(QStringLiteral("Preset dirty - param: 1_key_name NewVal: ")), qPrintable(lines.at(0)));
    QVERIFY(lines.at(0).contains(QStringLiteral("AAAA")));
    QVERIFY2(lines.at(2).contains(QStringLiteral(" OldVal: ")), qPrintable(lines.at(2)));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.first().first().toBool(), true);
}

void tst_PresetRecall::editBackToSavedIsClean()
{
    PresetInterface *presets = m_rig->presets;
    presets->slotStoreValue(QStringLiteral("key2_modline2_gain"), 2.5, -1);
    presets->slotCheckSaveState();
    QCOMPARE(m_rig->dirtyStates.last(), true);
    // 1.0 is the value in the file, so this edit undoes the first. Dirtiness comes from comparing
    // the maps, not from a flag set by an edit.
    presets->slotStoreValue(QStringLiteral("key2_modline2_gain"), 1.0, -1);
    presets->slotCheckSaveState();
    QCOMPARE(m_rig->dirtyStates.last(), false);
    // Edits of the preset left behind survive a recall of another one and come back.
    presets->slotStoreValue(QStringLiteral("key2_modline2_gain"), 3.0, -1);
    presets->slotRecallPreset(1);
    presets->slotRecallPreset(0);
    QCOMPARE(m_rig->recalled.last().value(QStringLiteral("key2_modline2_gain")), QVariant(3.0));
    QCOMPARE(m_rig->dirtyStates.last(), true);
}

void tst_PresetRecall::modlineLimit_data()
{
    QTest::addColumn<int>("active");
    QTest::addColumn<QVariant>("on");
    QTest::addColumn<bool>("refused");
    QTest::newRow("50 integers") << 50 << QVariant(1) << false;
    // The limit is passed at 51, not at 50. A modline counts as on when its value equals 1 in
    // number, so true and 1.0 count too.
    QTest::newRow("51 integers") << 51 << QVariant(1) << true;
    QTest::newRow("51 booleans") << 51 << QVariant(true) << true;
    QTest::newRow("51 doubles") << 51 << QVariant(1.0) << true;
    QTest::newRow("66 booleans") << 66 << QVariant(true) << true;
    // A value of 2 does not count as on, so 51 of them leave the count under the limit and nothing
    // is refused.
    QTest::newRow("51 values of 2") << 51 << QVariant(2) << false;
}

void tst_PresetRecall::modlineLimit()
{
    QFETCH(int, active);
    QFETCH(QVariant, on);
    QFETCH(bool, refused);
    PresetInterface *presets = m_rig->presets;
    PresetMap preset = presets->presetMap(0);
    enableModlines(preset, active, on);
    QVERIFY(presets->setWorkingPreset(0, preset));
    QStringList order;
    // Both signals append to one list, so the comparison also fixes their order: first the modline
    // is switched off, then the user is told.
    connect(presets, &PresetInterface::signalDisableModline, this,
            [&](const QString &name) { order << QStringLiteral("disable ") + name; });
    connect(presets, &PresetInterface::signalModlineWarning, this,
            [&](const QString &text) { order << QStringLiteral("warn ") + text; });
    presets->slotModlineWarning(QStringLiteral("nav_modline1_enable"));
    if (!refused) {
        QVERIFY(order.isEmpty());
        return;
    }
    QCOMPARE(order, QStringList({QStringLiteral("disable nav_modline1_enable"),
                                 QStringLiteral("warn Standalone presets are limited to 50 active modlines.  To allow "
                                                "the full 66, move this preset to Hosted Mode.")}));
}

QTEST_MAIN(tst_PresetRecall)
#include "tst_presetrecall.moc"

// Copy and paste of whole presets and of one key's parameters, and Clear Preset.
#include "library/copypastehandler.h"
#include "library/presetinterface.h"
#include "library/presetrules.h"
#include "library/presetschema.h"
#include "tests/library/libraryfixture.h"

#include <QtTest>

// Drives the copy, paste and clear commands of the handler against a rig with a temporary home
// folder, then checks the clipboards, the working presets, the file on disk and the signals sent.
// The usual path selects a preset or key, edits the working copy, copies, selects a target and
// pastes. Two clipboards are involved, one for a whole preset and one for a single key, and they
// follow different rules on a mode switch. Keys are selected by an index from 0 but stored under
// names that count from 1, so index 9 owns the "10_key_" and "key10_" entries.
class tst_CopyPaste : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void copyTakesUnsavedEdits();
    void pasteReplacesTheCurrentPreset();
    // Qt Test pairs this slot with the test of the same name without "_data", so the two must be
    // renamed together. init() and cleanup() run around each row, not once per table.
    void pasteModlineLimit_data();
    void pasteModlineLimit();
    void pasteConvertsBetweenModes();
    void pasteToNew();
    void clearPreset_data();
    void clearPreset();
    void modeSwitchEmptiesOnlyTheKeyClipboard();
    void nothingWithoutCurrentPreset();
    void copyKeyTakesOneKey_data();
    void copyKeyTakesOneKey();
    void pasteKeyRenames_data();
    void pasteKeyRenames();
    void pasteKeyOntoItself();
    void pasteKeySkipsMissingNames();
    void pasteKeyModlineLimit_data();
    void pasteKeyModlineLimit();
    void keySelection();

private:
    void openMode(const QString &mode) { m_rig->openMode(mode); }
    PresetInterface *presets() const { return m_rig->presets; }
    CopyPasteHandler *handler() const { return m_rig->copyPaste; }
    void setCurrent(const PresetMap &preset);

    // Declared before the rig so that, even without cleanup(), the rig is destroyed first while
    // its settings folder still exists.
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<LibraryRig> m_rig;
};

namespace {

// Compared as a whole string with the warning received, so a change of wording or spacing in the
// handler has to be repeated here. This text belongs to a preset paste that is refused.
const QString pasteWarning = QStringLiteral(
    "This preset exceeds the maximum number of active modlines allowed in Standalone Mode. Presets in Standalone Mode "
    "must have 50 active modlines or less. Turn off some modlines and try again.");
// Belongs to a key paste, which goes through but may leave modlines off. The two spaces after
// "exceeded." are part of the expected text.
const QString keyWarning = QStringLiteral(
    "The maximum number of active modlines allowed in Standalone Mode has been exceeded.  Some of the pasted modlines "
    "may have been disabled. Presets in Standalone Mode must have 50 active modlines or less.");

// Both numbers count from 1 here, unlike the key index given to slotSetCurrentKey(): enableKey(10,
// 2) gives "key10_modline2_enable".
QString enableKey(int key, int modline)
{
    return QStringLiteral("key%1_modline%2_enable").arg(key).arg(modline);
}

// Works on its own copy of the map and sets the entries to 0 instead of removing them, so the set
// of names stays complete. Tests use it as a base with no active modlines before switching on an
// exact number.
PresetMap withoutEnables(PresetMap preset)
{
    for (auto it = preset.begin(); it != preset.end(); ++it) {
        // Matches the text anywhere in the name, which takes in the nav pad's modlines as well as
        // those of the numbered keys.
        if (it.key().contains(QLatin1String("_enable")))
            it.value() = 0;
    }
    return preset;
}

} // namespace

void tst_CopyPaste::init()
{
    // The home has to exist first because the rig's settings file lies inside it.
    m_home = std::make_unique<TestHome>();
    m_rig = std::make_unique<LibraryRig>(m_home->path() + QStringLiteral("/settings.ini"));
    // Standalone is the starting mode of every test; those that need hosted mode switch again.
    // This call already causes one recall, which keySelection() counts.
    openMode(QStringLiteral("standalone"));
}

void tst_CopyPaste::cleanup()
{
    // The reverse of the order in init(): the rig goes while the folder it works in is still
    // there.
    m_rig.reset();
    m_home.reset();
}

// Replaces the working copy of the current preset in one step. A failed QVERIFY leaves only this
// helper, not the calling test, though the test is still recorded as failed.
void tst_CopyPaste::setCurrent(const PresetMap &preset)
{
    QVERIFY(presets()->setWorkingPreset(presets()->currentPresetNum, preset));
}

void tst_CopyPaste::copyTakesUnsavedEdits()
{
    m_rig->selectPreset(3);
    // A preset number of -1 addresses the current preset, here 3. Nothing is saved before the
    // copy, so the text can reach the clipboard only from the working copy.
    presets()->slotStoreValue(QStringLiteral("preset_displayname"), QStringLiteral("EDIT"), -1);
    QCOMPARE(m_rig->pasteAvailabilityUpdates, 0);
    handler()->slotCopyPreset();
    // One copy gives exactly one update of the paste availability, counted from the 0 checked
    // before it.
    QCOMPARE(m_rig->pasteAvailabilityUpdates, 1);
    QCOMPARE(handler()->presetClipboard, presets()->presetMap(3));
    QCOMPARE(handler()->presetClipboard.value(QStringLiteral("preset_displayname")).toString(), QStringLiteral("EDIT"));
    QVERIFY(handler()->keyClipboard.isEmpty());
}

void tst_CopyPaste::pasteReplacesTheCurrentPreset()
{
    m_rig->selectPreset(2);
    handler()->slotCopyPreset();
    m_rig->selectPreset(6);
    // Taken before the paste, so that an unwanted write to the preset file shows up as a changed
    // time.
    const QDateTime written = QFileInfo(m_home->standaloneFile()).lastModified();
    handler()->slotPastePreset();
    // Pasting a preset sends -1 as the selected key, which drops the highlight in the main window.
    QCOMPARE(m_rig->selectedKeys, QList<int>({-1}));
    const PresetMap pasted = presets()->presetMap(6);
    // The names travel with the contents: preset 6 takes the name of preset 2 as well, so the two
    // maps become equal.
    QCOMPARE(pasted.value(QStringLiteral("preset_name")).toString(), QStringLiteral("Notes"));
    QCOMPARE(pasted.value(QStringLiteral("preset_displayname")).toString(), QStringLiteral("NOTE"));
    QCOMPARE(pasted, presets()->presetMap(2));
    // The recall has to carry the pasted map, not the one it replaced, since listeners take the
    // new values from it.
    QCOMPARE(m_rig->recalled.last(), pasted);
    QCOMPARE(m_rig->dirtyStates.last(), true);
    // Unsaved until the user saves.
    QCOMPARE(presets()->savedMasterMap.value(QStringLiteral("Preset_006")).toMap().value(QStringLiteral("preset_name")).toString(),
             QStringLiteral("Logic Transport Demo"));
    QCOMPARE(QFileInfo(m_home->standaloneFile()).lastModified(), written);
}

void tst_CopyPaste::pasteModlineLimit_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("active");
    QTest::addColumn<bool>("accepted");
    // The two standalone rows sit on either side of the limit: 50 is still accepted and 51 is the
    // first number refused.
    QTest::newRow("standalone 50") << "standalone" << 50 << true;
    QTest::newRow("standalone 51") << "standalone" << 51 << false;
    // Ten keys and the nav pad with six modlines each make 66, so this row has every modline on
    // and shows that hosted mode has no limit of 50.
    QTest::newRow("hosted 66") << "hosted" << 66 << true;
}

void tst_CopyPaste::pasteModlineLimit()
{
    QFETCH(QString, mode);
    QFETCH(int, active);
    QFETCH(bool, accepted);
    openMode(mode);
    // Starts from zero active modlines, so the number switched on next is the exact total and does
    // not depend on what preset 0 contains.
    PresetMap source = withoutEnables(presets()->presetMap(0));
    enableModlines(source, active, true);
    // Filled directly instead of through a copy, which leaves preset 0 as it was and tests the
    // paste alone.
    handler()->presetClipboard = source;
    m_rig->selectPreset(4);
    const PresetMap before = presets()->presetMap(4);
    const PresetMap clipboardBefore = handler()->presetClipboard;
    // Drops entries recorded before the paste, so the comparison below sees only the paste's own.
    m_rig->selectedKeys.clear();
    handler()->slotPastePreset();
    // Checked before the two outcomes part: the highlight is cleared for a refused paste too.
    QCOMPARE(m_rig->selectedKeys, QList<int>({-1}));
    if (accepted) {
        QVERIFY(m_rig->modlineWarnings.isEmpty());
        QCOMPARE(PresetRules::countActiveModlines(presets()->presetMap(4)), active);
        return;
    }
    // A refusal gives one warning and changes neither the target preset nor the clipboard, so the
    // user can turn modlines off and try again.
    QCOMPARE(m_rig->modlineWarnings, QStringList({pasteWarning}));
    QCOMPARE(presets()->presetMap(4), before);
    QCOMPARE(handler()->presetClipboard, clipboardBefore);
    QVERIFY(presets()->defaultPresetMap.isEmpty());
}

void tst_CopyPaste::pasteConvertsBetweenModes()
{
    openMode(QStringLiteral("hosted"));
    m_rig->selectPreset(1);
    // These three edits are hosted values that have no place in standalone mode: a device that
    // must be replaced, and a transpose and a delay whose entries must disappear.
    presets()->slotStoreValue(QStringLiteral("key1_modline1_device"), QStringLiteral("TVCOM Port 1"), -1);
    presets()->slotStoreValue(QStringLiteral("key2_modline1_transpose"), 7, -1);
    presets()->slotStoreValue(QStringLiteral("key3_modline1_delay"), 250, -1);
    handler()->slotCopyPreset();

    openMode(QStringLiteral("standalone"));
    // The preset clipboard outlives the mode switch; its contents are converted when they are
    // pasted, as the checks below show.
    QVERIFY(!handler()->presetClipboard.isEmpty());
    m_rig->selectPreset(5);
    handler()->slotPastePreset();
    PresetMap pasted = presets()->presetMap(5);
    // Comparing the name lists finds both a hosted entry left behind and a standalone entry that
    // was not filled in.
    QCOMPARE(pasted.keys(), PresetSchema::defaults(EditorMode::Standalone, 3).keys());
    // Key 1 had the edited port and key 2 did not, yet both end up on the standalone device.
    QCOMPARE(pasted.value(QStringLiteral("key1_modline1_device")).toString(), QStringLiteral("Trevalon USB MIDI"));
    QCOMPARE(pasted.value(QStringLiteral("key2_modline1_device")).toString(), QStringLiteral("Trevalon USB MIDI"));
    QCOMPARE(pasted.value(QStringLiteral("cv2_sources")).toString(), QStringLiteral("Keys/USB"));
    QVERIFY(!pasted.contains(QStringLiteral("key2_modline1_transpose")));
    // The clipboard now holds the standalone form.
    QVERIFY(!handler()->presetClipboard.contains(QStringLiteral("key3_modline1_delay")));

    // Plants a foreign device in the converted clipboard, so that the way back to hosted has
    // something to replace on key 4.
    handler()->presetClipboard.insert(QStringLiteral("key4_modline1_device"), QStringLiteral("TVCOM Port 1"));
    openMode(QStringLiteral("hosted"));
    m_rig->selectPreset(5);
    handler()->slotPastePreset();
    pasted = presets()->presetMap(5);
    QCOMPARE(pasted.size(), 1647);
    QCOMPARE(pasted.value(QStringLiteral("key1_modline1_device")).toString(), QStringLiteral("Trevalon Share"));
    QCOMPARE(pasted.value(QStringLiteral("key4_modline1_device")).toString(), QStringLiteral("Trevalon Share"));
    // The 250 set at the start is gone for good: the standalone paste removed the entry from the
    // clipboard, so the way back can only supply the default of 0.
    QCOMPARE(pasted.value(QStringLiteral("key3_modline1_delay")), QVariant(0));
    QVERIFY(!pasted.contains(QStringLiteral("cv1_sources")));
    // The name comes from hosted preset 1 and survives both conversions.
    QCOMPARE(pasted.value(QStringLiteral("preset_name")).toString(), QStringLiteral("Toggles"));
}

void tst_CopyPaste::pasteToNew()
{
    m_rig->selectPreset(1);
    // This edit is made before the copy and so belongs to the clipboard. The one on preset 7 below
    // comes after it and must stay out of both the clipboard and the file.
    presets()->slotStoreValue(QStringLiteral("1_key_name"), QStringLiteral("NEW1"), -1);
    handler()->slotCopyPreset();
    presets()->slotStoreValue(QStringLiteral("preset_displayname"), QStringLiteral("XXXX"), 7);
    QStringList order;
    // Both signals write to one list because their order matters: the preset is announced as added
    // before the menu is sent to its index.
    connect(handler(), &CopyPasteHandler::signalAddRemovePreset, this, [&] { order << QStringLiteral("added"); });
    connect(handler(), &CopyPasteHandler::signalPresetMenu, this, [&](int n) { order << QStringLiteral("menu %1").arg(n); });
    handler()->slotPasteNewPreset();
    QCOMPARE(order, QStringList({QStringLiteral("added"), QStringLiteral("menu 10")}));
    QCOMPARE(m_rig->menuTexts().size(), 11);
    // With ten presets numbered 0 to 9, the new one gets index 10, and its menu text is the name
    // copied from preset 1.
    QCOMPARE(m_rig->menuTexts().at(10), QStringLiteral("Toggles"));
    QCOMPARE(presets()->currentPresetNum, 10);
    QFile file(m_home->standaloneFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Read back from disk instead of from the saved map in memory, to prove that pasting to a new
    // preset writes at once, unlike pasting over an existing one.
    const MasterPresetMap onDisk = QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
    QCOMPARE(onDisk.size(), 11);
    QCOMPARE(onDisk.value(QStringLiteral("Preset_010")).toMap().value(QStringLiteral("1_key_name")).toString(),
             QStringLiteral("NEW1"));
    // The others as last saved; their edits stay in the working copy.
    QCOMPARE(onDisk.value(QStringLiteral("Preset_001")).toMap().value(QStringLiteral("1_key_name")).toString(),
             QStringLiteral("CC20"));
    QCOMPARE(onDisk.value(QStringLiteral("Preset_007")).toMap().value(QStringLiteral("preset_displayname")).toString(),
             QStringLiteral("MAIN"));
    QCOMPARE(presets()->presetMap(7).value(QStringLiteral("preset_displayname")).toString(), QStringLiteral("XXXX"));
    QCOMPARE(presets()->presetMap(1).value(QStringLiteral("1_key_name")).toString(), QStringLiteral("NEW1"));
    // The last state reported is clean because the new current preset has just been saved, even
    // though presets 1 and 7 still hold unsaved edits.
    QCOMPARE(m_rig->dirtyStates.last(), false);
}

void tst_CopyPaste::clearPreset_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("keys");
    QTest::addColumn<QString>("keyDevice");
    // The two modes have different numbers of entries and different default devices, so a clear
    // that used the wrong mode's defaults would fail on both.
    QTest::newRow("hosted") << "hosted" << 1647 << "Trevalon Share";
    QTest::newRow("standalone") << "standalone" << 1418 << "Trevalon USB MIDI";
}

void tst_CopyPaste::clearPreset()
{
    QFETCH(QString, mode);
    QFETCH(int, keys);
    QFETCH(QString, keyDevice);
    openMode(mode);
    m_rig->selectPreset(8);
    handler()->slotClearPreset();
    const PresetMap cleared = presets()->presetMap(8);
    QCOMPARE(cleared.size(), keys);
    // The size alone would miss one name swapped for another, so the names are compared too.
    QCOMPARE(cleared.keys(), PresetSchema::defaults(editorModeFromText(mode), 3).keys());
    QCOMPARE(cleared.value(QStringLiteral("preset_name")).toString(), QStringLiteral("Blank"));
    QCOMPARE(cleared.value(QStringLiteral("preset_displayname")).toString(), QString());
    QCOMPARE(cleared.value(QStringLiteral("10_key_name")).toString(), QString());
    QCOMPARE(PresetRules::countActiveModlines(cleared), 0);
    QCOMPARE(cleared.value(QStringLiteral("key6_modline2_device")).toString(), keyDevice);
    QCOMPARE(cleared.value(QStringLiteral("nav_modline2_device")).toString(), keyDevice);
    // Modline 5 of the nav pad has a device of its own in both modes. A clear that gave every
    // modline the mode's key device would break this.
    QCOMPARE(cleared.value(QStringLiteral("nav_modline5_device")).toString(), QStringLiteral("Trevalon Expander"));
    // The CV keys come from the mode's defaults.
    QCOMPARE(cleared.value(QStringLiteral("cv1_control")).toString(), QStringLiteral("Mod Wheel"));
    QCOMPARE(cleared.value(QStringLiteral("cv2_notes")).toString(), QStringLiteral("Pitch"));
    // A clear goes the same way as a paste: the new map is recalled and the preset counts as
    // edited until it is saved.
    QCOMPARE(m_rig->recalled.last(), cleared);
    QCOMPARE(m_rig->dirtyStates.last(), true);
}

void tst_CopyPaste::modeSwitchEmptiesOnlyTheKeyClipboard()
{
    handler()->slotCopyPreset();
    handler()->slotSetCurrentKey(2);
    handler()->slotCopyKey();
    QVERIFY(!handler()->keyClipboard.isEmpty());
    // One update for each of the two copies; choosing the key adds none.
    QCOMPARE(m_rig->pasteAvailabilityUpdates, 2);
    openMode(QStringLiteral("hosted"));
    QVERIFY(handler()->keyClipboard.isEmpty());
    QVERIFY(!handler()->presetClipboard.isEmpty());
    QCOMPARE(handler()->mode, EditorMode::Hosted);
}

void tst_CopyPaste::nothingWithoutCurrentPreset()
{
    // Both clipboards are filled first, so that the paste commands below have something they could
    // wrongly write.
    handler()->slotCopyPreset();
    handler()->slotSetCurrentKey(0);
    handler()->slotCopyKey();
    const PresetMap presetClipboard = handler()->presetClipboard;
    const PresetMap keyClipboard = handler()->keyClipboard;
    // The presets run from 0 to 9, so these numbers are one before the first, one past the last
    // and one far beyond.
    for (const int number : {-1, 10, 40}) {
        presets()->slotRecallPreset(number);
        const MasterPresetMap working = presets()->workingMasterMap;
        // Created after the recall with the bad number, and anew in each round, so it counts only
        // what the five commands send.
        QSignalSpy recalled(presets(), &PresetInterface::signalRecallPreset);
        LogCapture log;
        handler()->slotCopyPreset();
        handler()->slotPastePreset();
        handler()->slotClearPreset();
        handler()->slotCopyKey();
        handler()->slotPasteKey();
        QCOMPARE(presets()->workingMasterMap, working);
        // The name that results from putting "Preset_00" before -1. The comparison above cannot
        // find it if the recall itself had added it, because its reference copy is taken after
        // that recall.
        QVERIFY(!presets()->workingMasterMap.contains(QStringLiteral("Preset_00-1")));
        QCOMPARE(recalled.count(), 0);
        QCOMPARE(handler()->presetClipboard, presetClipboard);
        QCOMPARE(handler()->keyClipboard, keyClipboard);
        // Five commands, one message each: a command that gives up silently would fail here as
        // well.
        QCOMPARE(log.lines().filter(QStringLiteral("no current preset")).size(), 5);
    }
    // Paste to new does not need a current preset.
    handler()->slotPasteNewPreset();
    // The current number is still 40 from the last round, yet the ten presets become eleven.
    QCOMPARE(presets()->slotGetNumPresetsInJson(), 11);
}

void tst_CopyPaste::copyKeyTakesOneKey_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("entries");
    // Keys 1 and 10 are both tested because "key1" is also the start of "key10"; a loose prefix
    // match would copy two keys for index 0.
    QTest::newRow("hosted key 1") << "hosted" << 0 << 150;
    QTest::newRow("standalone key 1") << "standalone" << 0 << 129;
    QTest::newRow("hosted key 10") << "hosted" << 9 << 150;
    QTest::newRow("standalone key 10") << "standalone" << 9 << 129;
}

void tst_CopyPaste::copyKeyTakesOneKey()
{
    QFETCH(QString, mode);
    QFETCH(int, key);
    QFETCH(int, entries);
    openMode(mode);
    handler()->slotSetCurrentKey(key);
    // Adds a transpose entry to the key, which accounts for the one entry above the table's
    // number: 150 becomes 151 in hosted mode and 129 becomes 130 in standalone mode. A copy
    // restricted to the default names would miss it.
    presets()->slotStoreValue(QStringLiteral("key%1_modline3_transpose").arg(key + 1), 3, -1);
    handler()->slotCopyKey();
    QCOMPARE(handler()->keyClipboard.size(), entries + 1);
    const QString own = QString::number(key + 1);
    for (const QString &name : handler()->keyClipboard.keys()) {
        // The underscore after the number is what tells key 1 from key 10: "key10_modline1_note"
        // does not start with "key1_".
        QVERIFY2(name.startsWith(own + QLatin1String("_key_")) || name.startsWith(QLatin1String("key") + own + QLatin1Char('_')),
                 qPrintable(name));
    }
    QCOMPARE(m_rig->pasteAvailabilityUpdates, 1);
}

void tst_CopyPaste::pasteKeyRenames_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QString>("targetName");
    // Going between one and two digits in both directions catches a rename that replaces only one
    // digit, which would turn "key10_" into "key30_" instead of "key3_".
    QTest::newRow("10 to 3, key field") << 9 << 2 << "10_key_name" << "3_key_name";
    QTest::newRow("10 to 3, modline") << 9 << 2 << "key10_modline2_gain" << "key3_modline2_gain";
    QTest::newRow("1 to 10, key field") << 0 << 9 << "1_key_prefix" << "10_key_prefix";
    QTest::newRow("1 to 10, modline") << 0 << 9 << "key1_modline6_enable" << "key10_modline6_enable";
    QTest::newRow("10 to 1, modline") << 9 << 0 << "key10_modline3_gain" << "key1_modline3_gain";
    QTest::newRow("4 to 7, display mode") << 3 << 6 << "4_key_displaymode" << "7_key_displaymode";
}

void tst_CopyPaste::pasteKeyRenames()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, sourceName);
    QFETCH(QString, targetName);
    openMode(QStringLiteral("hosted"));
    // Picks a value by the type of the entry, so that a bool, a fraction and a text each have to
    // come through the paste with their value intact.
    const QVariant value = sourceName.endsWith(QLatin1String("enable")) ? QVariant(true)
                           : sourceName.endsWith(QLatin1String("gain")) ? QVariant(3.5)
                                                                        : QVariant(QStringLiteral("VALU"));
    presets()->slotStoreValue(sourceName, value, -1);
    handler()->slotSetCurrentKey(from);
    handler()->slotCopyKey();
    // Taken after the edit of the source key, so the only differences from here on are those made
    // by the paste.
    const PresetMap untouched = presets()->presetMap(0);
    handler()->slotSetCurrentKey(to);
    handler()->slotPasteKey();
    const PresetMap pasted = presets()->presetMap(0);
    QCOMPARE(pasted.value(targetName), value);
    QCOMPARE(pasted.value(sourceName), value);
    // Nothing outside the target key changes.
    const QString target = QString::number(to + 1);
    for (auto it = pasted.cbegin(); it != pasted.cend(); ++it) {
        if (!it.key().startsWith(target + QLatin1String("_key_")) && !it.key().startsWith(QLatin1String("key") + target + QLatin1Char('_')))
            QCOMPARE(it.value(), untouched.value(it.key()));
    }
    // The whole key moves: name, display mode, prefix and modlines.
    for (auto it = handler()->keyClipboard.cbegin(); it != handler()->keyClipboard.cend(); ++it) {
        QString renamed = it.key();
        // Each clipboard name fits only one of the two patterns, as it starts either with digits
        // or with "key". The anchor and "\d+" replace the whole number: "key10_modline2_gain"
        // becomes "key3_modline2_gain".
        renamed.replace(QRegularExpression(QStringLiteral("^\\d+_key_")), target + QLatin1String("_key_"));
        renamed.replace(QRegularExpression(QStringLiteral("^key\\d+_")), QLatin1String("key") + target + QLatin1Char('_'));
        QCOMPARE(pasted.value(renamed), it.value());
    }
    QCOMPARE(m_rig->dirtyStates.last(), true);
}

void tst_CopyPaste::pasteKeyOntoItself()
{
    handler()->slotSetCurrentKey(4);
    handler()->slotCopyKey();
    const PresetMap before = presets()->presetMap(0);
    QSignalSpy recalled(presets(), &PresetInterface::signalRecallPreset);
    QSignalSpy dirty(presets(), &PresetInterface::signalPresetDirty);
    handler()->slotPasteKey();
    QCOMPARE(presets()->presetMap(0), before);
    // The recall is sent even though no value changed, but the dirty state ends as false because
    // the contents still match the saved preset.
    QCOMPARE(recalled.count(), 1);
    QVERIFY(dirty.count() >= 1);
    QCOMPARE(dirty.last().first().toBool(), false);
    // The clipboard stays for further keys.
    QCOMPARE(handler()->keyClipboard.size(), 129);
}

void tst_CopyPaste::pasteKeySkipsMissingNames()
{
    m_rig->selectPreset(1);
    // Gives preset 1 an entry that preset 2 does not have. The copy takes it along, and the paste
    // onto key 6 has to drop it instead of adding a new name.
    presets()->slotStoreValue(QStringLiteral("key2_modline1_transpose"), 12, -1);
    handler()->slotSetCurrentKey(1);
    handler()->slotCopyKey();
    m_rig->selectPreset(2);
    handler()->slotSetCurrentKey(5);
    handler()->slotPasteKey();
    const PresetMap pasted = presets()->presetMap(2);
    QVERIFY(!pasted.contains(QStringLiteral("key6_modline1_transpose")));
    // The rest of the key is still pasted: one name without a counterpart does not stop the
    // others.
    QCOMPARE(pasted.value(QStringLiteral("6_key_name")).toString(), QStringLiteral("CC21"));
}

void tst_CopyPaste::pasteKeyModlineLimit_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("otherActive");   // active modlines outside the target key
    QTest::addColumn<QList<int>>("stayOn");   // target modlines on afterwards
    QTest::addColumn<bool>("warned");
    // The room left is 50 minus the modlines active elsewhere, and it is given out from modline 1
    // upwards. With 49 elsewhere one modline stays on; with 45, five do; with 44, all six fit and
    // no warning is given.
    QTest::newRow("49 elsewhere") << "standalone" << 49 << QList<int>({1}) << true;
    QTest::newRow("44 elsewhere") << "standalone" << 44 << QList<int>({1, 2, 3, 4, 5, 6}) << false;
    QTest::newRow("45 elsewhere") << "standalone" << 45 << QList<int>({1, 2, 3, 4, 5}) << true;
    // Already above the limit before the paste. The pasted modlines all go off, but those
    // elsewhere are left alone, so the total stays at 54.
    QTest::newRow("54 elsewhere") << "standalone" << 54 << QList<int>() << true;
    QTest::newRow("hosted 54 elsewhere") << "hosted" << 54 << QList<int>({1, 2, 3, 4, 5, 6}) << false;
}

void tst_CopyPaste::pasteKeyModlineLimit()
{
    QFETCH(QString, mode);
    QFETCH(int, otherActive);
    QFETCH(QList<int>, stayOn);
    QFETCH(bool, warned);
    openMode(mode);
    // Key 1 has six active modlines; key 10 is the target.
    PresetMap preset = withoutEnables(presets()->presetMap(0));
    for (int modline = 1; modline <= 6; ++modline)
        preset.insert(enableKey(1, modline), true);
    setCurrent(preset);
    handler()->slotSetCurrentKey(0);
    // The clipboard now holds a key with six active modlines and is not affected by the rebuilding
    // of the preset below.
    handler()->slotCopyKey();

    // Others: keys 2 to 9, then the nav pad (and key 1 itself, which is not the target).
    preset = withoutEnables(preset);
    int enabled = 0;
    // Six modlines per key fill up in order: 49 takes keys 2 steps short of nothing but key 9, as
    // eight keys give 48 and modline 1 of key 9 the last one. Both loops check the count, so it
    // never passes the number asked for.
    for (int key = 1; key <= 9 && enabled < otherActive; ++key) {
        for (int modline = 1; modline <= 6 && enabled < otherActive; ++modline, ++enabled)
            preset.insert(enableKey(key, modline), 1);
    }
    for (int modline = 1; modline <= 6 && enabled < otherActive; ++modline, ++enabled)
        preset.insert(QStringLiteral("nav_modline%1_enable").arg(modline), 1.0);
    // Guards the test's own setup: a row asking for more modlines than the loops can supply would
    // otherwise test the wrong total.
    QCOMPARE(enabled, otherActive);
    setCurrent(preset);
    handler()->slotSetCurrentKey(9);
    handler()->slotPasteKey();

    const PresetMap pasted = presets()->presetMap(0);
    for (int modline = 1; modline <= 6; ++modline)
        QCOMPARE(pasted.value(enableKey(10, modline)) == QVariant(true), stayOn.contains(modline));
    // Counts the whole preset, so a paste that made room by turning off modlines of other keys
    // would fail even if key 10 looked right.
    QCOMPARE(PresetRules::countActiveModlines(pasted), otherActive + int(stayOn.size()));
    QCOMPARE(m_rig->modlineWarnings, warned ? QStringList({keyWarning}) : QStringList());
    QCOMPARE(m_rig->recalled.last(), pasted);
}

void tst_CopyPaste::keySelection()
{
    LogCapture log;
    handler()->slotCopyKey();
    handler()->slotPasteKey();
    // With no key chosen yet, the copy must not fall back to a first key and fill the clipboard.
    QVERIFY(handler()->keyClipboard.isEmpty());
    QCOMPARE(log.lines().filter(QStringLiteral("no key selected")).size(), 2);
    QCOMPARE(m_rig->recalled.size(), 1);   // the mode switch's recall only

    handler()->slotSetCurrentKey(3);
    QCOMPARE(handler()->currentKey, 3);
    QCOMPARE(log.count(QStringLiteral("from copy paste handler - current key number is: 3")), 1);
    log.clear();
    // A negative index is ignored: key 3 stays current and no message about a new key is logged.
    handler()->slotSetCurrentKey(-1);
    QCOMPARE(handler()->currentKey, 3);
    QVERIFY(log.lines().filter(QStringLiteral("from copy paste handler")).isEmpty());
    // Paste preset clears the main window's highlight, not the key the commands act on.
    handler()->slotCopyPreset();
    handler()->slotPastePreset();
    QCOMPARE(handler()->currentKey, 3);
}

// Supplies main() and runs the private slots. The moc file has to be included after it because a
// class with Q_OBJECT is defined in this source file, not in a header.
QTEST_MAIN(tst_CopyPaste)
#include "tst_copypaste.moc"

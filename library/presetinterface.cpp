/*
 * Keeps one mode's presets in two maps, a working one that takes edits and a saved one that is
 * written to disk, and moves presets between them, the preset file and the user interface. A mode
 * change takes three steps in order: set the mode, update the path, read the file. Two lists
 * mirror the maps by preset number and serve for appending, deleting and renumbering. Edits reach
 * the working map, a comparison with the saved map gives the dirty state, and saving copies
 * working presets across before writing. Files that cannot be read or written are remembered by
 * path, so that later saves leave them alone.
 */
#include "library/presetinterface.h"

#include "foundation/atomicfile.h"
#include "foundation/datafolder.h"
#include "foundation/quotedvalue.h"
#include "library/jsonobjectfile.h"
#include "library/libraryconstants.h"
#include "library/librarydialogs.h"
#include "library/librarylog.h"
#include "library/presetrules.h"
#include "library/presetschema.h"
#include "preset/presetcv.h"
#include "preset/presetkeys.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <utility>

using namespace LibraryConstants;

namespace {

QString dataFolder()
{
    return DataFolder::path();
}

} // namespace

// Prepares the preset files but loads none of them; the maps are filled when slotReadJSON runs
// after slotUpdateJSONPath has set the path.
PresetInterface::PresetInterface(QWidget *parent, const std::vector<QComboBox *> &boxes)
    : QWidget(parent)
    , hardwareRevision(initialHardwareRevision)
    , cvBoxes(boxes)
{
    qDebug("------------ [PRESETS SETUP] ---------------------------------------------------");
    const QString folder = dataFolder();
    if (folder.isEmpty())
        qCWarning(lcLibrary) << noLocation;
    // A save the program did not live to finish leaves its temporary file behind.
    QString reason;
    // Cleaning up needs a folder that exists, so it depends on make succeeding. The bare names are
    // passed: mid(1) turns "/presets.json" into "presets.json".
    if (DataFolder::make(folder, &reason))
        AtomicFile::removeStaleTemporaries(folder, {QLatin1String(hostedPresetFile).mid(1),
                                                    QLatin1String(standalonePresetFile).mid(1)});
    // The dialogs are looked up at the time of each notice, so an object set later through
    // setDialogs is used as well.
    m_notices.setTeller([this](const QString &title, const QString &text) {
        dialogs()->warning(this, title, text);
    });
    seedPresetFile(folder, hostedPresetFile, hostedSeed, true);
    seedPresetFile(folder, standalonePresetFile, standaloneSeed, false);
    slotConnectCVBoxes();
}

PresetInterface::~PresetInterface() = default;

void PresetInterface::closeEvent(QCloseEvent *)
{
}

void PresetInterface::seedPresetFile(const QString &folder, const char *fileName, const char *source, bool hosted)
{
    const QString destination = folder + QLatin1String(fileName);
    const QString sourcePath = QString::fromLatin1(source);
    qCDebug(lcLibrary).noquote() << (hosted ? "Hosted presetFileDestPath: " : "presetFileDestPath: ") + destination;
    if (hosted && !QFile::exists(sourcePath))
        qCDebug(lcLibrary).noquote() << "ERROR: Cannot find preset source file: " + sourcePath;
    // The user's file is never replaced: once seeded, it is theirs.
    QFile seed(sourcePath);
    // A source that cannot be opened gives empty bytes, and placing goes on with those.
    const QByteArray seedBytes = seed.open(QIODevice::ReadOnly) ? seed.readAll() : QByteArray();
    const DataFolder::Placed placed =
        DataFolder::place(folder, QLatin1String(fileName), seedBytes);
    if (placed.standsIn) {
        // Where the file cannot be, the built-in presets are shown and nothing is written.
        qCWarning(lcLibrary).noquote() << seedNotCopied << destination << "-" << placed.reason;
        // The key is the same text that presetFileOf builds, so slotReadJSON and slotWriteJSON
        // find the entry by presetFilePath.
        m_standIns.insert(destination, sourcePath);
        // The first problem is kept: when both files fail, the second does not replace the notice
        // of the first.
        if (m_dataFolderProblem.isEmpty())
            m_dataFolderProblem = DataFolder::standInNotice(folder, placed.reason);
        return;
    }
    const QFile::Permissions ownerReadWrite = QFile::ReadOwner | QFile::WriteOwner;
    bool permissionsSet = true;
    if (hosted) {
        // Only the owner, group and other bits: the "user" bits describe the running user and
        // would set owner bits they do not stand for.
        const QFile::Permissions current = QFile::permissions(destination)
            & ~QFile::Permissions(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        // The missing owner bits are added and the others stay. On Unix, a hosted file with mode
        // 0444 becomes 0644, and one with 0644 is not touched.
        if ((current & ownerReadWrite) != ownerReadWrite)
            permissionsSet = QFile::setPermissions(destination, current | ownerReadWrite);
    } else {
        // Here the permissions are replaced, not extended: on Unix, 0644 becomes 0600, so group
        // and others lose their access.
        permissionsSet = QFile::setPermissions(destination, ownerReadWrite);
    }
    if (!permissionsSet)
        qCDebug(lcLibrary) << "Could not set permissions to read/write for the preset file.";
}

void PresetInterface::setDialogs(LibraryDialogs *dialogs)
{
    // A null pointer brings back the platform's dialogs, see dialogs(). Any other object has to
    // live as long as this widget may still open a dialog.
    m_dialogs = dialogs;
}

LibraryDialogs *PresetInterface::dialogs() const
{
    return m_dialogs ? m_dialogs : LibraryDialogs::system();
}

void PresetInterface::setSettingsStore(QSettings *settings)
{
    // With no store set, settingsValue and setSettingsValue use a default QSettings, which goes by
    // the application's organization and application names. Reads and writes make the same choice,
    // so a value written is found again in the same store.
    m_settings = settings;
}

QVariant PresetInterface::settingsValue(const QString &key) const
{
    if (m_settings)
        return m_settings->value(key);
    return QSettings().value(key);
}

void PresetInterface::setSettingsValue(const QString &key, const QVariant &value)
{
    if (m_settings) {
        m_settings->setValue(key, value);
        return;
    }
    QSettings().setValue(key, value);
}

// ---- mode, file and numbering -------------------------------------------------------------

void PresetInterface::slotSetMode(EditorMode newMode)
{
    // Changes neither the path nor the presets in memory. Until slotUpdateJSONPath and
    // slotReadJSON have run, the maps still hold what was loaded for the earlier path.
    mode = newMode;
}

namespace {

// A mode other than Hosted gets the standalone file.
QString presetFileOf(EditorMode m)
{
    return dataFolder()
           + QLatin1String(m == EditorMode::Hosted ? hostedPresetFile : standalonePresetFile);
}

} // namespace

void PresetInterface::slotUpdateJSONPath()
{
    presetFilePath = presetFileOf(mode);
}

void PresetInterface::readAhead(EditorMode m)
{
    // At most one parse is held, and a second call replaces the first. It can be made before the
    // mode is switched, because the path comes from the argument and not from presetFilePath.
    m_readAhead = std::make_unique<JsonObjectFile::ParseAhead>(presetFileOf(m));
}

void PresetInterface::slotReadJSON()
{
    // A parse made ahead serves this read or none.
    const std::unique_ptr<JsonObjectFile::ParseAhead> ahead = std::move(m_readAhead);
    // Where a built-in file stands in, the path in the data folder is not opened at all, so
    // nothing gets created there.
    const auto standIn = m_standIns.constFind(presetFilePath);
    if (standIn != m_standIns.cend()) {
        loadPresets(JsonObjectFile::read(*standIn).map);
        return;
    }
    QFile file(presetFilePath);
    // Opening a missing file for writing creates it: a mode without presets. A link that leads
    // nowhere is not a missing file: creating its target would hide that it cannot be read. A
    // file that is there is only read, so that one the user may read but not write is read.
    const QFileInfo info(presetFilePath);
    // exists() follows a link and is false when its target is missing, while isSymLink() is still
    // true. Such a link is therefore opened read-only, which fails and leads to the warning below.
    const bool present = info.exists() || info.isSymLink();
    if (!file.open((present ? QIODevice::ReadOnly : QIODevice::ReadWrite) | QIODevice::Text)) {
        qCDebug(lcLibrary).noquote() << QLatin1String(jsonNotFound) + presetFilePath;
        // The maps still hold what was read before (perhaps the other mode's presets): an
        // atomic write could replace this file all the same, so none is made. The user hears
        // of it once, not at every mode switch.
        if (!m_protectedFiles.contains(presetFilePath)) {
            // From here slotWriteJSON refuses this path, until a later read opens the file and
            // removes the mark.
            m_protectedFiles.insert(presetFilePath);
            qCWarning(lcLibrary).noquote() << "preset file could not be opened -" << presetFilePath << file.errorString();
            dialogs()->warning(this, tr("Preset File Cannot Be Opened"),
                               tr("The preset file\n%1\ncould not be opened (%2).\nNothing is saved into it until it can be read.")
                                   .arg(QDir::toNativeSeparators(presetFilePath), file.errorString()));
        }
        return;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const JsonObjectFile::ParseResult parsed =
        ahead ? ahead->take(presetFilePath, bytes) : JsonObjectFile::parse(bytes);
    // It read: only an unparsable file that cannot be copied aside stays protected.
    m_protectedFiles.remove(presetFilePath);
    QString reason;
    // Reading has succeeded, but saving needs more: the file must also be replaceable. The answer
    // is taken anew on each read, so a file that has become writable is accepted again without a
    // restart.
    const bool readOnly = !AtomicFile::canReplace(presetFilePath, &reason);
    if (readOnly) {
        m_readOnlyFiles.insert(presetFilePath);
        m_notices.tellOnce(
            FileNotices::Problem::ReadOnly, presetFilePath, reason, tr("Preset File Is Read-Only"),
            tr("The preset file\n%1\ncan be read but not written (%2).\nIts presets are shown, but "
               "changes to them cannot be saved there.")
                .arg(QDir::toNativeSeparators(presetFilePath), reason));
    } else {
        m_readOnlyFiles.remove(presetFilePath);
        m_notices.resolved(FileNotices::Problem::ReadOnly, presetFilePath);
    }
    // A file that is not written to needs no copy.
    if (parsed.status == JsonObjectFile::Parsed::Invalid && !readOnly) {
        // The copy kept aside must be the file as it is: reading in text mode drops every
        // carriage return.
        QFile onDisk(presetFilePath);
        // If the second opening fails, the bytes from the text-mode read are kept instead, so
        // there is still something to put aside.
        keepUnreadableFile(presetFilePath, onDisk.open(QIODevice::ReadOnly) ? onDisk.readAll() : bytes, parsed.error);
    }
    loadPresets(parsed.map);
}

// Called when parsing has failed, before the empty mode could be saved over the file. Once a copy
// exists, new or from an earlier read, saving stays allowed; if none can be made, the path becomes
// protected and slotWriteJSON refuses it.
void PresetInterface::keepUnreadableFile(const QString &path, const QByteArray &bytes, const QString &reason)
{
    qCWarning(lcLibrary).noquote() << "preset file could not be parsed -" << path << reason;
    // The mode starts empty, and the next save would replace the file: keep its bytes aside
    // first, once per distinct content.
    const JsonObjectFile::KeptCopy kept =
        JsonObjectFile::keepAside(path, bytes, QLatin1String(unreadableSuffix));
    // The same bytes were put aside before, so a second copy or another message would tell the
    // user nothing new.
    if (kept.outcome == JsonObjectFile::KeptCopy::AlreadyKept) {
        qCWarning(lcLibrary).noquote() << "a copy of it is already kept as" << kept.path;
        return;
    }
    QString text;
    if (kept.outcome == JsonObjectFile::KeptCopy::Written) {
        text = tr("The preset file\n%1\ncould not be read: %2.\n\nIt was kept unchanged as\n%3\n"
                  "so that it can be repaired. This mode starts without presets.")
                   .arg(QDir::toNativeSeparators(path), reason, QDir::toNativeSeparators(kept.path));
    } else {
        m_protectedFiles.insert(path);
        text = tr("The preset file\n%1\ncould not be read: %2.\n\nNo copy of it could be kept (%3), so the "
                  "editor will not write over it. This mode starts without presets.")
                   .arg(QDir::toNativeSeparators(path), reason, kept.error);
    }
    dialogs()->warning(this, tr("Preset File Unreadable"), text);
}

bool PresetInterface::slotWriteJSON(QVariantMap jsonMap)
{
    QString error;
    if (m_standIns.contains(presetFilePath)) {
        // The user heard at the start that nothing can be saved.
        qCDebug(lcLibrary).noquote()
            << QLatin1String(jsonNotFound) + presetFilePath << "- the built-in presets stand in for it";
        return false;
    }
    if (m_readOnlyFiles.contains(presetFilePath)) {
        // The user heard when the file was read that nothing is saved there.
        qCDebug(lcLibrary).noquote()
            << QLatin1String(jsonNotFound) + presetFilePath << "- it can be read but not written";
        return false;
    }
    // The first two branches set the reason without trying to write, and a failed write fills it
    // in itself; all three go on to the shared warning below.
    if (m_protectedFiles.contains(presetFilePath))
        error = tr("the file could not be read when it was loaded, so it is not written over");
    else if (presetFilePath.isEmpty())
        error = tr("no preset file is chosen");
    else if (JsonObjectFile::write(presetFilePath, jsonMap, &error))
        return true;
    qCDebug(lcLibrary).noquote() << QLatin1String(jsonNotFound) + presetFilePath;
    dialogs()->warning(this, tr("Presets Not Saved"),
                       tr("The presets could not be written to\n%1\n\n%2\n\nThe file keeps its previous content.")
                           .arg(QDir::toNativeSeparators(presetFilePath), error));
    return false;
}

QString PresetInterface::slotGetPresetStringFromInt(int n) const
{
    return PresetKeys::presetKey(n);
}

// Counts the keys that contain "Preset", with case observed, so other entries in the file do not
// add to the number. Much of the numbering rests on this: with a count of n, presets are looked up
// under the numbers 0 to n - 1.
int PresetInterface::slotGetNumPresetsInJson() const
{
    int count = 0;
    for (auto it = m_workingMasterMap.cbegin(); it != m_workingMasterMap.cend(); ++it) {
        if (it.key().contains(QLatin1String("Preset")))
            ++count;
    }
    return count;
}

bool PresetInterface::isPresetNumber(int n) const
{
    // The range alone is not enough. In a file with three preset keys but none for number 1, the
    // count is 3, yet 1 is refused because its key is missing.
    return n >= 0 && n < slotGetNumPresetsInJson() && m_workingMasterMap.contains(slotGetPresetStringFromInt(n));
}

// To be asked before a preset is added, since the append methods do not check the limit
// themselves. At one below maxPresets another preset still fits; at maxPresets the user is told
// and nothing changes.
bool PresetInterface::canAddPreset()
{
    if (slotGetNumPresetsInJson() < PresetKeys::maxPresets)
        return true;
    qCDebug(lcLibrary) << "preset limit reached - no preset added";
    dialogs()->warning(this, tr("Preset Limit"),
                       tr("This mode already holds %1 presets, the most it can keep.\n"
                          "Delete a preset before adding another.")
                           .arg(PresetKeys::maxPresets));
    return false;
}

PresetMap PresetInterface::presetMap(int n) const
{
    const QString key = slotGetPresetStringFromInt(n);
    if (key.isEmpty())
        return PresetMap();
    // A missing entry, or one that is not a map, gives an empty preset, so callers that need a
    // real one check isPresetNumber first.
    return m_workingMasterMap.value(key).toMap();
}

// ---- the store's copies ------------------------------------------------------------------

void PresetInterface::slotPopulatePresetLists()
{
    // The lists are rebuilt from the maps, and direct changes to them that were not written back
    // are lost. A preset without a saved counterpart gets an empty map there, which keeps both
    // lists equally long and index i the same preset in each.
    m_workingPresetList.clear();
    m_savedPresetList.clear();
    const int n = slotGetNumPresetsInJson();
    for (int i = 0; i < n; ++i) {
        const QString key = slotGetPresetStringFromInt(i);
        m_workingPresetList.append(m_workingMasterMap.value(key).toMap());
        m_savedPresetList.append(m_savedMasterMap.value(key).toMap());
    }
}

// The reverse of slotPopulatePresetLists: writes the lists back into the maps, numbered from 0
// without gaps. If preset 1 of four was taken from the lists, keys 0 to 3 are removed and 0 to 2
// written, and the former preset 2 is now 1. Entries that are not presets stay in the maps.
void PresetInterface::slotOrderPresetsInJson()
{
    // The count comes from the working map itself, so it has to be taken before the loop starts
    // removing keys.
    const int n = slotGetNumPresetsInJson();
    for (int i = 0; i < n; ++i) {
        const QString key = slotGetPresetStringFromInt(i);
        m_workingMasterMap.remove(key);
        m_savedMasterMap.remove(key);
    }
    for (int i = 0; i < m_workingPresetList.size(); ++i) {
        const QString key = slotGetPresetStringFromInt(i);
        m_workingMasterMap.insert(key, m_workingPresetList.at(i));
        m_savedMasterMap.insert(key, m_savedPresetList.value(i));
    }
}

void PresetInterface::loadPresets(const MasterPresetMap &presets)
{
    // Both maps start out equal, so a freshly loaded preset is not dirty. Qt shares the data
    // between them until one is changed.
    m_savedMasterMap = presets;
    m_workingMasterMap = presets;
    slotPopulatePresetLists();
}

// Replaces a whole preset in the working map and leaves the saved one alone, so a difference shows
// up as dirty at the next slotCheckSaveState. It does not emit that state itself.
bool PresetInterface::setWorkingPreset(int n, const PresetMap &preset)
{
    if (!isPresetNumber(n))
        return false;
    m_workingMasterMap.insert(slotGetPresetStringFromInt(n), preset);
    // The list may be shorter than the map until it is next populated, so it is updated only where
    // it already has this number.
    if (n < m_workingPresetList.size())
        m_workingPresetList[n] = preset;
    return true;
}

namespace {

// Sets one value of the preset a map entry holds, without copying the preset unless another
// copy shares it (then once: the copy is the entry's own from there on).
void setValueInEntry(QVariant &entry, const QString &name, const QVariant &value)
{
    if (entry.typeId() != QMetaType::QVariantMap) {
        // A hand-edited file may hold something else where a preset belongs: it becomes one.
        PresetMap preset = entry.toMap();
        preset.insert(name, value);
        entry = preset;
        return;
    }
    // The type check above is what makes this cast valid. Non-const data() detaches the variant
    // and insert detaches the map, so the saved map, which may share the same preset after
    // loading, keeps its old value.
    static_cast<PresetMap *>(entry.data())->insert(name, value);
}

} // namespace

void PresetInterface::setWorkingValue(int n, const QString &name, const QVariant &value)
{
    // find() is used because operator[] would create an entry for an unknown number, and that
    // would raise the preset count.
    const auto entry = m_workingMasterMap.find(slotGetPresetStringFromInt(n));
    if (entry == m_workingMasterMap.end())
        return;
    setValueInEntry(entry.value(), name, value);
    if (n < m_workingPresetList.size())
        m_workingPresetList[n].insert(name, value);
}

// Copies the saved preset over the working one. Without a saved entry, value() gives an invalid
// variant that would land in the working map, which is why slotRevertPreset looks for the key
// first.
void PresetInterface::revertWorkingPreset(int n)
{
    const QString key = slotGetPresetStringFromInt(n);
    const QVariant saved = m_savedMasterMap.value(key);
    m_workingMasterMap.insert(key, saved);
    if (n < m_workingPresetList.size())
        m_workingPresetList[n] = saved.toMap();
}

// Adds the preset as working and saved alike, so it starts clean, while unsaved edits of other
// presets remain unsaved. Returns the new number, which equals the old count: with presets 0 to 4
// the new one is 5. Writing the file is left to the caller.
int PresetInterface::appendPreset(const PresetMap &preset)
{
    slotPopulatePresetLists();
    const int n = int(m_workingPresetList.size());
    m_workingPresetList.append(preset);
    m_savedPresetList.append(preset);
    slotOrderPresetsInJson();
    return n;
}

// Differs from appendPreset in what goes into the saved list: the working version of each preset.
// Edits made so far thereby count as saved, and revert can no longer undo them.
int PresetInterface::appendPresetSavingEdits(const PresetMap &preset)
{
    m_workingPresetList.clear();
    m_savedPresetList.clear();
    const int count = slotGetNumPresetsInJson();
    for (int i = 0; i < count; ++i) {
        const PresetMap working = m_workingMasterMap.value(slotGetPresetStringFromInt(i)).toMap();
        m_workingPresetList.append(working);
        m_savedPresetList.append(working);
    }
    const int n = int(m_workingPresetList.size());
    m_workingPresetList.append(preset);
    m_savedPresetList.append(preset);
    slotOrderPresetsInJson();
    return n;
}

void PresetInterface::removePreset(int n)
{
    // Renumbering goes by the lists: they are taken from the maps first, as appendPreset does.
    slotPopulatePresetLists();
    // The check uses the list's size, so it has to follow the populating above. An unknown number
    // changes nothing in the maps.
    if (n < 0 || n >= m_workingPresetList.size())
        return;
    m_savedPresetList.removeAt(n);
    m_workingPresetList.removeAt(n);
    slotOrderPresetsInJson();
}

PresetMap PresetInterface::defaultPreset(EditorMode mode) const
{
    return PresetSchema::defaults(mode, hardwareRevision);
}

PresetMap PresetInterface::takeDefaultPresetMap()
{
    // Hands the map over and leaves the member empty, so a second call without a new build returns
    // an empty preset.
    return std::exchange(m_defaultPresetMap, PresetMap());
}

void PresetInterface::slotPopulatePresetMenu(QComboBox *presetMenu)
{
    if (!presetMenu)
        return;
    // Clearing and refilling change the box's current index, and while connected each change would
    // recall a preset and overwrite the current number.
    disconnect(presetMenu, &QComboBox::currentIndexChanged, this, &PresetInterface::slotRecallPreset);
    slotPopulatePresetLists();
    presetMenu->clear();
    const int n = slotGetNumPresetsInJson();
    for (int i = 0; i < n; ++i) {
        const PresetMap preset = m_workingMasterMap.value(slotGetPresetStringFromInt(i)).toMap();
        presetMenu->addItem(preset.value(QLatin1String(PresetKeys::presetName)).toString(), 0);
    }
    // Connected again only when the items are in place; from here on a new selection recalls its
    // preset, including one made by a receiver of the signal below.
    connect(presetMenu, &QComboBox::currentIndexChanged, this, &PresetInterface::slotRecallPreset);
    emit signalPopulateSetlistMenus(presetMenu);
}

void PresetInterface::slotPopulateSetlistMenus()
{
}

// ---- default presets ----------------------------------------------------------------------

void PresetInterface::slotConstructDefaultStandaloneMap()
{
    // The result stays in m_defaultPresetMap until takeDefaultPresetMap fetches it.
    PresetSchema::build(m_defaultPresetMap, EditorMode::Standalone, hardwareRevision);
}

void PresetInterface::slotConstructDefaultHostedMap()
{
    PresetSchema::build(m_defaultPresetMap, EditorMode::Hosted, hardwareRevision);
}

// ---- recall, edits and dirty state --------------------------------------------------------

void PresetInterface::slotStoreValue(QString name, QVariant value, int presetNum)
{
    // -1 stands for the current preset. The number is checked after this replacement, so an edit
    // made while no valid preset is current is dropped.
    if (presetNum == -1)
        presetNum = m_currentPresetNum;
    if (!isPresetNumber(presetNum))
        return;
    // In place: this runs on every edit, and a preset holds some 1,600 values.
    setWorkingValue(presetNum, name, value);
}

void PresetInterface::slotCheckSaveState()
{
    // Stays false when no valid preset is current, and the signal is sent in that case too, so
    // receivers also learn that there is nothing to save.
    bool dirty = false;
    if (isPresetNumber(m_currentPresetNum)) {
        const QString key = slotGetPresetStringFromInt(m_currentPresetNum);
        const PresetMap working = m_workingMasterMap.value(key).toMap();
        const PresetMap saved = m_savedMasterMap.value(key).toMap();
        // Both maps are sorted by key: one walk through each finds every saved value.
        auto savedIt = saved.cbegin();
        for (auto it = working.cbegin(); it != working.cend(); ++it) {
            // The saved position only moves forward. With working keys A and C and saved keys A, B
            // and C, the step to C skips B and then compares C with C. A key with no saved value
            // is compared with an invalid variant.
            while (savedIt != saved.cend() && savedIt.key() < it.key())
                ++savedIt;
            const QVariant savedValue =
                savedIt != saved.cend() && savedIt.key() == it.key() ? savedIt.value() : QVariant();
            if (it.value() == savedValue)
                continue;
            // The loop goes on after the first difference so that each changed value is logged.
            dirty = true;
            qCDebug(lcLibrary).nospace().noquote()
                << "Preset dirty - param: " << QuotedValue::of(it.key())
                << " NewVal: " << QuotedValue::of(it.value())
                << " OldVal: " << QuotedValue::of(savedValue);
        }
    }
    emit signalPresetDirty(dirty);
}

void PresetInterface::slotRecallPreset(int i)
{
    // Set before the boxes below are touched, because slotCVBoxChanged stores into the current
    // preset; with the old number their texts would end up in the preset being left.
    m_currentPresetNum = i;
    // This is a copy, so values the boxes store during the loop do not affect what is read for the
    // boxes after them.
    const PresetMap preset = presetMap(i);
    emit signalRecallPreset(preset, m_workingMasterMap);
    // The boxes stay connected: a box whose selection changes stores its text into the
    // recalled preset at once.
    // The constructor receives the boxes in the order of PresetCv::fields.
    for (size_t n = 0; n < cvBoxes.size() && n < size_t(PresetCv::fieldCount); ++n) {
        QComboBox *box = cvBoxes[n];
        if (!box)
            continue;
        const QString key = PresetCv::fields[n].key();
        const QString text = preset.contains(key) ? preset.value(key).toString()
                                                  : QString::fromLatin1(PresetCv::fields[n].presetDefault);
        // findText returns -1 if no item matches exactly, and the box is then left without a
        // selection.
        box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    // Needed even though the box handler checks too: a box whose index stays the same sends no
    // signal, and then nothing else would report the state of the new preset.
    slotCheckSaveState();
}

void PresetInterface::slotConnectCVBoxes()
{
    for (QComboBox *box : cvBoxes) {
        if (box)
            connect(box, &QComboBox::currentIndexChanged, this, &PresetInterface::slotCVBoxChanged);
    }
}

void PresetInterface::slotCVBoxChanged()
{
    QObject *origin = sender();
    // sender() is null when the slot is called directly rather than by a signal. The class name
    // must be exactly QComboBox, so a subclass is ignored too; the cast below relies on this test.
    if (!origin || origin->objectName().isEmpty()
        || qstrcmp(origin->metaObject()->className(), "QComboBox") != 0)
        return;
    auto *box = static_cast<QComboBox *>(origin);
    // The object name serves as the key of the value. It has to match the key slotRecallPreset
    // reads for this box, or the choice would not come back on the next recall.
    slotStoreValue(box->objectName(), box->currentText(), m_currentPresetNum);
    slotCheckSaveState();
}

void PresetInterface::slotModlineWarning(QString parameterName)
{
    if (!isPresetNumber(m_currentPresetNum))
        return;
    // Counts in the working preset, so the edit that switched a modline on must be stored before
    // this is called. At 50 nothing happens; at 51 the named parameter is to be switched off and
    // the warning is sent.
    if (PresetRules::countActiveModlines(presetMap(m_currentPresetNum)) <= standaloneModlineLimit)
        return;
    emit signalDisableModline(parameterName);
    emit signalModlineWarning(QString::fromLatin1(modlineLimitWarning));
}

// ---- save, save as, delete, revert --------------------------------------------------------

void PresetInterface::slotSavePreset()
{
    if (!isPresetNumber(m_currentPresetNum))
        return;
    const QString key = slotGetPresetStringFromInt(m_currentPresetNum);
    // Only the current preset is copied across. The file is written from the saved map, so unsaved
    // edits of other presets stay out of it and stay dirty.
    m_savedMasterMap.insert(key, m_workingMasterMap.value(key).toMap());
    qCDebug(lcLibrary) << "update with this preset" << m_currentPresetNum;
    slotCheckSaveState();
    slotWriteJSON(m_savedMasterMap);
    slotPopulatePresetLists();
}

void PresetInterface::slotSavePresetAs(QString presetName)
{
    const int count = slotGetNumPresetsInJson();
    qCDebug(lcLibrary).noquote() << "Save As: " + presetName << count;
    if (!isPresetNumber(m_currentPresetNum)) {
        qCDebug(lcLibrary) << "Save As: no current preset to copy";
        return;
    }
    if (!canAddPreset())
        return;
    // The copy is taken from the working preset, edits included, and has to be made before the
    // revert below discards them.
    PresetMap copy = presetMap(m_currentPresetNum);
    copy.insert(QString::fromLatin1(PresetKeys::presetName), presetName);
    appendPreset(copy);
    // The edits now belong to the new preset, so the original goes back to its saved state; the
    // recall that follows shows it that way.
    revertWorkingPreset(m_currentPresetNum);
    slotRecallPreset(m_currentPresetNum);
    slotWriteJSON(m_savedMasterMap);
    emit signalAddRemovePreset();
    // The new preset has the last number: five presets become six, and 6 - 1 selects number 5.
    emit signalPresetMenu(slotGetNumPresetsInJson() - 1);
}

void PresetInterface::slotDeletePreset()
{
    if (!isPresetNumber(m_currentPresetNum))
        return;
    removePreset(m_currentPresetNum);
    // After the last of four presets is deleted, the current number 3 exceeds 2 and becomes 2.
    // When the only preset is deleted it becomes -1, which isPresetNumber refuses.
    if (m_currentPresetNum > m_savedPresetList.size() - 1)
        m_currentPresetNum = int(m_savedPresetList.size()) - 1;
    slotWriteJSON(m_savedMasterMap);
    emit signalAddRemovePreset();
    emit signalPresetMenu(0);
}

void PresetInterface::slotRevertPreset()
{
    // The key is looked up in the saved map as well, because a revert needs something to go back
    // to. The recall afterwards brings the restored values to the user interface and updates the
    // dirty state.
    const QString key = slotGetPresetStringFromInt(m_currentPresetNum);
    if (!isPresetNumber(m_currentPresetNum) || !m_savedMasterMap.contains(key))
        return;
    revertWorkingPreset(m_currentPresetNum);
    slotRecallPreset(m_currentPresetNum);
}

// ---- single-preset export and import ------------------------------------------------------

void PresetInterface::slotExportPreset()
{
    // Exports the working state, so unsaved edits are included. The new name goes into this copy
    // alone, and the preset in the library keeps its own.
    PresetMap copy = presetMap(m_currentPresetNum);
    const QString start = QStringLiteral("%1/%2").arg(settingsValue(QLatin1String(settingDefaultDir)).toString(),
                                                      copy.value(QLatin1String(PresetKeys::presetName)).toString());
    const QString fileName =
        dialogs()->saveFileName(this, tr(exportCaption), start, tr(singlePresetFilter));
    if (fileName.isEmpty())
        return;
    const QFileInfo chosen(fileName);
    setSettingsValue(QLatin1String(settingDefaultDir), chosen.absolutePath());
    QString name = chosen.fileName();
    // The exported preset is named after its file: "Lead.trevalonpreset" gives "Lead".
    name.remove(QLatin1String(singlePresetExtension), Qt::CaseSensitive);
    qCDebug(lcLibrary).noquote() << QStringLiteral("filename: %1").arg(name);
    copy.insert(QString::fromLatin1(PresetKeys::presetName), name);
    qCDebug(lcLibrary) << "open";
    qCDebug(lcLibrary) << "jsonDoc";
    // The new content replaces the old file whole once written, in place of emptying it first.
    qCDebug(lcLibrary) << "resize";
    QString error;
    // Line feeds on every platform: the file is exchanged between machines.
    if (!JsonObjectFile::write(fileName, copy, &error)) {
        dialogs()->warning(this, tr(exportCaption),
                           tr("The preset could not be written to\n%1\n\n%2")
                               .arg(QDir::toNativeSeparators(fileName), error));
        return;
    }
    qCDebug(lcLibrary) << "json write";
    qCDebug(lcLibrary) << "close";
}

// Fills *preset and returns true only for a file that holds a JSON object. Otherwise *preset is
// untouched, and the user has already been told why, so the caller can simply stop.
bool PresetInterface::readSinglePresetFile(const QString &path, PresetMap *preset)
{
    const JsonObjectFile::ParseResult parsed = JsonObjectFile::read(path);
    if (parsed.status == JsonObjectFile::Parsed::Object) {
        *preset = parsed.map;
        return true;
    }
    // An empty file is a status of its own here and gets its own wording in place of the parser's
    // error.
    const QString problem = parsed.status == JsonObjectFile::Parsed::Empty ? tr("the file is empty") : parsed.error;
    qCWarning(lcLibrary).noquote() << "single preset not imported -" << path << problem;
    dialogs()->warning(this, tr(importCaption),
                       tr("The file\n%1\nis not a preset that can be imported: %2.\n\nNothing was imported.")
                           .arg(QDir::toNativeSeparators(path), problem));
    return false;
}

void PresetInterface::slotImportPreset()
{
    // Asked before the file dialog, so the user does not pick a file that could not be added
    // anyway.
    if (!canAddPreset())
        return;
    const QString fileName = dialogs()->openFileName(
        this, tr(importCaption), settingsValue(QLatin1String(settingDefaultDir)).toString(), tr(singlePresetFilter));
    if (fileName.isEmpty()) {
        qCDebug(lcLibrary) << "nothing selected";
        return;
    }
    setSettingsValue(QLatin1String(settingDefaultDir), QFileInfo(fileName).absolutePath());
    PresetMap imported;
    if (!readSinglePresetFile(fileName, &imported))
        return;

    PresetMap defaults;
    if (mode == EditorMode::Standalone) {
        // Counted before anything is stored, so a refused import leaves the maps and the preset
        // file unchanged.
        const int active = PresetRules::countActiveModlines(imported);
        qCDebug(lcLibrary) << "Number of Key Modlines enabled:" << active;
        if (active > standaloneModlineLimit) {
            emit signalModlineWarning(QString::fromLatin1(importLimitWarning));
            return;
        }
        defaults = defaultPreset(EditorMode::Standalone);
    } else if (mode == EditorMode::Hosted) {
        defaults = defaultPreset(EditorMode::Hosted);
    } else {
        return;
    }

    // The defaults of the current mode are the measure for the imported values. This has to come
    // before the append, so that the library receives the preset as conform leaves it; what it
    // returns is only logged.
    const PresetMap extra =
        PresetRules::conform(imported, defaults, mode, PresetRules::DeviceTable::SinglePresetImport);
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        qCDebug(lcLibrary).noquote()
            << "From slotImportPreset - This was EXTRA:" << QuotedValue::of(it.key())
            << QuotedValue::of(it.value());

    // The file written below holds the unsaved edits of the whole mode.
    const int n = appendPresetSavingEdits(imported);
    slotWriteJSON(m_savedMasterMap);
    emit signalAddRemovePreset();
    // Sent last, when the maps already hold the new preset and the file write has been tried, so
    // receivers can select number n.
    emit signalPresetMenu(n);
}

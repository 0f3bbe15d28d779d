#pragma once

#include "library/filenotices.h"
#include "library/jsonobjectfile.h"
#include "library/presetschema.h"
#include "library/presettypes.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <vector>

class LibraryDialogs;
class QComboBox;
class QSettings;

// The preset store: every preset of the current editor mode as saved and as edited, the mode's
// preset file, recall, edits and dirty state, save, save as, delete, revert, single-preset
// export and import, and the default presets of both modes.
class PresetInterface : public QWidget
{
    Q_OBJECT

    // The store's copies, declared before the read-only views of them below.
    MasterPresetMap m_savedMasterMap;
    QList<PresetMap> m_savedPresetList;
    MasterPresetMap m_workingMasterMap;
    QList<PresetMap> m_workingPresetList;
    PresetMap m_defaultPresetMap;
    int m_currentPresetNum = -1;

public:
    PresetInterface(QWidget *parent, const std::vector<QComboBox *> &cvBoxes);
    ~PresetInterface() override;

    // The working preset of number n; an empty map when n names no preset.
    PresetMap presetMap(int n) const;

    // Where the file dialogs and message boxes go; nullptr restores the platform's own.
    void setDialogs(LibraryDialogs *dialogs);
    LibraryDialogs *dialogs() const;
    // What the user is to be told when the data folder could not be made or a preset file not
    // be seeded there: the built-in presets then stand in for it and nothing is written. Empty
    // when both files are in place.
    QString dataFolderProblem() const { return m_dataFolderProblem; }
    // The settings store that keeps default_dir; nullptr uses the program's own settings.
    void setSettingsStore(QSettings *settings);
    QVariant settingsValue(const QString &key) const;
    void setSettingsValue(const QString &key, const QVariant &value);

    // True when n is the number of a preset of the mode (0 up to the count minus 1, with an entry).
    bool isPresetNumber(int n) const;
    // False, with a debug line and a message box, when the mode already holds the most presets
    // a mode can number; every operation that adds a preset asks first.
    bool canAddPreset();

    // ---- the store's copies: read them here, change them only through the operations below ----
    //
    // The presets of the mode as saved in its file and as edited, by key ("Preset_000") and in
    // number order; the default preset the builders left; the current preset's number. Every
    // operation keeps the copies in step: both maps hold the preset numbers 0 to n - 1 with no
    // gap, and list i is entry i of its map. (A file whose numbering has a gap is kept as it
    // reads; renumbering leaves the keys beyond the count where they are.)
    const MasterPresetMap &savedMasterMap = m_savedMasterMap;
    const QList<PresetMap> &savedPresetList = m_savedPresetList;
    const MasterPresetMap &workingMasterMap = m_workingMasterMap;
    const QList<PresetMap> &workingPresetList = m_workingPresetList;
    const PresetMap &defaultPresetMap = m_defaultPresetMap;
    const int &currentPresetNum = m_currentPresetNum;

    // Every preset of the mode, saved and working alike, as a read of the preset file finds
    // them; every unsaved edit is dropped.
    void loadPresets(const MasterPresetMap &presets);
    // Replaces the working copy of preset n; false, changing nothing, when n names no preset.
    bool setWorkingPreset(int n, const PresetMap &preset);
    // Appends preset behind the others, saved and working alike, and returns its number.
    // Nothing is written.
    int appendPreset(const PresetMap &preset);
    // The same, after every preset's working copy has become its saved state: the imports write
    // the whole mode as edited.
    int appendPresetSavingEdits(const PresetMap &preset);
    // Removes preset n from both copies; the presets behind it move up one number. Nothing is
    // written, and the current number stays.
    void removePreset(int n);
    // The mode's default preset for the current hardware revision; defaultPresetMap stays as it is.
    PresetMap defaultPreset(EditorMode mode) const;
    // Hands over what the default builders left in defaultPresetMap (they build into what it
    // holds) and empties it.
    PresetMap takeDefaultPresetMap();

    // The mode (set by slotSetMode), the hardware revision the main window writes for the
    // default builders, the path of the mode's preset file and the main form's CV boxes.
    EditorMode mode = EditorMode::Unset;
    int hardwareRevision;
    QString presetFilePath;
    std::vector<QComboBox *> cvBoxes;

signals:
    void signalRecallPreset(QVariantMap preset, QVariantMap jsonMasterMapCopy);
    void signalPopulateSetlistMenus(QComboBox *presetMenu);
    void signalAddRemovePreset();
    void signalPresetDirty(bool dirty);
    void signalPresetMenu(int goToPresetNum);
    void signalDisableModline(QString parameterName);
    void signalModlineWarning(QString modlineWarningMessage);

public slots:
    void slotStoreValue(QString name, QVariant value, int presetNum);
    void slotCheckSaveState();
    void slotModlineWarning(QString parameterName);
    void slotUpdateJSONPath();
    void slotReadJSON();
    // Starts reading and parsing mode m's preset file on a thread of its own; the next
    // slotReadJSON() takes that parse if it reads the same file with the same content.
    void readAhead(EditorMode m);
    bool slotWriteJSON(QVariantMap jsonMap);
    void slotConstructDefaultStandaloneMap();
    void slotConstructDefaultHostedMap();
    void slotConnectCVBoxes();
    void slotCVBoxChanged();
    void slotRecallPreset(int i);
    void slotSavePreset();
    void slotSavePresetAs(QString presetName);
    void slotDeletePreset();
    void slotPopulatePresetLists();
    void slotRevertPreset();
    void slotImportPreset();
    void slotExportPreset();
    void slotPopulatePresetMenu(QComboBox *presetMenu);
    void slotPopulateSetlistMenus();
    QString slotGetPresetStringFromInt(int n) const;
    void slotOrderPresetsInJson();
    int slotGetNumPresetsInJson() const;
    void slotSetMode(EditorMode newMode);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Changes one value of working preset n where it lies, in its map and its list.
    void setWorkingValue(int n, const QString &name, const QVariant &value);
    // The working copy of preset n becomes its saved state again.
    void revertWorkingPreset(int n);
    void seedPresetFile(const QString &dataFolder, const char *fileName, const char *source, bool hosted);
    void keepUnreadableFile(const QString &path, const QByteArray &bytes, const QString &reason);
    bool readSinglePresetFile(const QString &path, PresetMap *preset);

    LibraryDialogs *m_dialogs = nullptr;
    QSettings *m_settings = nullptr;
    // Preset files that could not be opened, or not be parsed and not be copied aside either:
    // they are not written over until they have been read.
    QSet<QString> m_protectedFiles;
    std::unique_ptr<JsonObjectFile::ParseAhead> m_readAhead;
    // Preset files the user may read but not write: their presets are shown, nothing is written.
    QSet<QString> m_readOnlyFiles;
    // Preset files that could not be put in the data folder, with the built-in file read in
    // their place: nothing is written to them.
    QHash<QString, QString> m_standIns;
    QString m_dataFolderProblem;
    FileNotices m_notices;
};

#pragma once

#include "library/presettypes.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QWidget>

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

public:
    PresetInterface(QWidget *parent, const std::vector<QComboBox *> &cvBoxes);
    ~PresetInterface() override;

    // The working preset of number n; an empty map when n names no preset.
    PresetMap presetMap(int n) const;

    // Where the file dialogs and message boxes go; nullptr restores the platform's own.
    void setDialogs(LibraryDialogs *dialogs);
    LibraryDialogs *dialogs() const;
    // The settings store that keeps default_dir; nullptr uses the program's own settings.
    void setSettingsStore(QSettings *settings);
    QVariant settingsValue(const QString &key) const;
    void setSettingsValue(const QString &key, const QVariant &value);

    // Fills both preset lists from the working presets, so that renumbering makes every
    // preset's saved state its working state (the imports write the whole mode as edited).
    void populatePresetListsFromWorking();
    // Appends preset to both preset lists (filled by the caller first) and renumbers the maps
    // from them; returns the new preset's number. Nothing is written.
    int appendToPresetLists(const PresetMap &preset);
    // True when n is the number of a preset of the mode (0 up to the count minus 1, with an entry).
    bool isPresetNumber(int n) const;
    // False, with a debug line and a message box, when the mode already holds the most presets
    // a mode can number; every operation that adds a preset asks first.
    bool canAddPreset();

    // Members that the main window, copy and paste and the old-preset import use directly.
    QString mode;
    int hardwareRevision;
    MasterPresetMap savedMasterMap;
    QList<PresetMap> savedPresetList;
    MasterPresetMap workingMasterMap;
    QList<PresetMap> workingPresetList;
    PresetMap defaultPresetMap;
    QString presetFilePath;
    int currentPresetNum;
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
    void slotSetMode(QString newMode);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void seedPresetFile(const QString &dataFolder, const char *fileName, const char *source, bool hosted);
    void keepUnreadableFile(const QString &path, const QByteArray &bytes, const QString &reason);
    bool readSinglePresetFile(const QString &path, PresetMap *preset);

    LibraryDialogs *m_dialogs = nullptr;
    QSettings *m_settings = nullptr;
    // Preset files that could not be opened, or not be parsed and not be copied aside either:
    // they are not written over until they have been read.
    QSet<QString> m_protectedFiles;
};

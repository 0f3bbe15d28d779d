#pragma once

#include "basic/basicpreset.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>

class QSettings;

namespace basic {

// The preset store: owns presets.json, keeps the saved and the working copy of the ten slots,
// takes every edit, tells whether the current slot has unsaved changes, recalls, reverts and
// saves slots, and hands the saved slots to the composer while the controller is connected.
class PresetInterface : public QWidget
{
    Q_OBJECT

public:
    explicit PresetInterface(QWidget *parent = nullptr);
    ~PresetInterface() override;

    BasicMasterPresetMap savedMasterMap;   // as in the file; changed by reading and saving
    BasicMasterPresetMap workingMasterMap; // with the user's edits
    BasicPresetMap defaultPresetMap;       // filled on demand by slotConstructDefaultMap
    QString presetFilePath;
    int currentSlot = -1;
    bool deviceConnected = false;          // written by the main window

    // The working and saved preset of the current slot (empty when the slot is absent).
    BasicPresetMap workingCurrentPreset() const;
    BasicPresetMap savedCurrentPreset() const;

    // A text for the user when the preset file could not be read at start-up, or could not be
    // put in the data folder (the seed presets then stand in for it, and nothing is written),
    // else empty.
    QString readProblem() const { return m_readProblem; }
    // The seed's presets stand in for a preset file the data folder could not take: nothing is
    // saved this run, and the user was told so.
    bool standsIn() const { return m_standIn; }

    // The seed presets that make a missing preset file: "presets" beside the program, where the
    // build writes them. The working folder is never looked in: a file there that happens to
    // have the seed's name is not the program's.
    static QString seedFilePath();
    // Tests, whose programs have no seed beside them, name the folder that stands in for the
    // program's "presets"; empty gives the program's own back.
    static void setSeedFolder(const QString &folder);
    // The seed, read whole and checked to be a JSON object before anything is made from it;
    // false, with the system's reason or what does not parse, when it cannot be used.
    static bool readSeed(QByteArray *bytes, QString *reason);
    // Empty when the store can start: the preset file is there, or the seed can be read to make
    // it. Else what to tell the user (the seed's path and the reason).
    static QString seedProblem();

    // The file prompts of export and import; tests replace them so that no dialog blocks.
    // Arguments: parent, caption, start path, filter. An empty result means cancelled.
    using FilePrompt = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    void setSaveFilePrompt(FilePrompt prompt) { m_saveFilePrompt = std::move(prompt); }
    void setOpenFilePrompt(FilePrompt prompt) { m_openFilePrompt = std::move(prompt); }

    // Completes `preset` to exactly the default preset's keys: missing keys take their default
    // value, keys the default lacks are dropped; each change is logged with the given prefixes.
    void reconcileWithDefaults(BasicPresetMap &preset, const char *missingPrefix, const char *extraPrefix);

signals:
    void signalRecallPreset(QVariantMap preset, QVariantMap master);
    void signalAttributeFormatPreset(QVariantMap preset, QVariantMap master, qlonglong slot);
    void signalUpdateStarted();
    void signalPresetDirty(bool dirty);
    void signalSetPresetToFactory(int, QString);
    // A failure the user must see (a preset file that cannot be written or read).
    void signalErrorMessage(QString text);

public slots:
    void slotStoreValue(QString name, QVariant value, int presetNum);
    void slotCheckSaveState();
    void slotStoreGlobal();
    void slotReadJSON();
    void slotWriteJSON(QVariantMap jsonMap);
    void slotConstructDefaultMap();
    void slotRecallPreset(int i);
    void slotRevertPreset();
    void slotImportPreset();
    void slotExportPreset();
    void slotUpdateClicked();
    void slotSetCurrentPresetToFactory();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool keepCopyOfUnreadableFile();
    static QString seedProblemText(const QString &reason);
    // Shows the current slot in the fields and then checks it for unsaved changes.
    void recallCurrentSlot();

    QSettings *m_settings = nullptr;
    QString m_readProblem;
    bool m_fileUnreadable = false; // the file on disk did not parse; keep a copy before replacing it
    bool m_fileUnopenable = false; // the file on disk could not be opened; never write over it
    bool m_fileReadOnly = false; // the user may read the file but not write it: nothing is written
    // The preset file could not be put in the data folder: the seed's presets (m_standInBytes;
    // none when no seed could be read) are shown in its place and nothing is written.
    bool m_standIn = false;
    QByteArray m_standInBytes;
    // A recall is filling the fields: it checks once when they are filled.
    bool m_holdChecks = false;
    FilePrompt m_saveFilePrompt;
    FilePrompt m_openFilePrompt;
};

} // namespace basic

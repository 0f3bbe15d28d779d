#pragma once

#include "foundation/editormode.h"
#include "library/filenotices.h"
#include "settings/settingsform.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <array>
#include <memory>

class Clock;
class ClockTimer;
class MidiInput;
class QComboBox;
class QSlider;

// The global settings: the map that mirrors "settings.json", the settings window in which the user
// edits it, and the cycle after each edit (store at once, write and emit every setting a second
// after the last edit, ask for the settings send 100 ms later). Also the eight auxiliary MIDI input
// rows and the OSC input rows of the window. GUI thread only.
//
// Timers run on the Clock current at construction, so tests drive them by hand.
class Settings : public QWidget
{
    Q_OBJECT

public:
    explicit Settings(QWidget *parent = nullptr);
    ~Settings() override;

    // The settings document: one entry, "Global", the map from settings key to value. The main
    // window hands it and the pedal table to the composer.
    QVariantMap settingsMapGlobal;
    QList<int> pedalTable;
    // Every settings key with its default, filled by slotConstructSettingsDefaultMap.
    QVariantMap settingsMapDefault;

    QString settingsFilePath() const { return m_path; }
    // What the user is to be told when the data folder could not be made or the settings file
    // not be put there: the built-in settings then stand in for it and nothing is written. Empty
    // when the file is in place.
    QString dataFolderProblem() const { return m_dataFolderProblem; }
    // Where the user is told of a problem with the settings file: one that can be read but not
    // written, one that could not be read nor kept aside, a save that failed. Each is told once.
    void setNoticeTeller(FileNotices::Teller teller);
    EditorMode mode() const { return m_mode; }
    // The tool window the user sees, and its form.
    QWidget *settingsWindow() const { return m_window; }
    const SettingsForm &form() const { return m_form; }
    // The form's MIDI thru drop-down, which the main window drives.
    QComboBox *midiThruMenu() const;
    // The auxiliary input filters "A" .. "H" (row 0 .. 7) and the rows' device drop-downs.
    MidiInput *midiInput(int row) const;
    QComboBox *deviceCombo(int row) const;

signals:
    void signalUpdateSettings();
    void signalStoreValue(QString name, QVariant value);
    void signalRecallSettings(QVariantMap preset);

    void signalSetKeyOnThresh(int key, int onThresh);
    void signalSetKeyOffThresh(int key, int offThresh);
    void signalSetKeyYDeadZone(int key, int deadZone);
    void signalSetKeyXDeadZone(int key, int deadZone);
    void signalSetKeyYAccel(int key, int accel);
    void signalSetKeyXAccel(int key, int accel);
    void signalSetNavNorthOnThresh(int threshold);
    void signalSetNavNorthOffThresh(int threshold);
    void signalSetNavSouthOnThresh(int threshold);
    void signalSetNavSouthOffThresh(int threshold);
    void signalSetNavEastOnThresh(int threshold);
    void signalSetNavEastOffThresh(int threshold);
    void signalSetNavWestOnThresh(int threshold);
    void signalSetNavWestOffThresh(int threshold);
    void signalSetNavYIncAccel(int accel);
    void signalSetGlobalGain(float gain);
    void signalSetSensorResponse(int response);
    void signalSetKeySafetyMode(int mode);
    void signalSetDisplayMode(int mode);
    void signalSetSceneChanging(bool onOff);
    void signalSetOscOutPort(int outPort);
    void signalSetOscInPort(int inPort);
    void signalSetOscIP(QString ipString);
    void signalSetOscEnable(int inputNum, bool enabled);
    void signalSetOscAddress(int inputNum, QString addr);
    void signalUpdateNRPNChannel(int channel);
    void signalResetCalibration();
    // Declared for the wiring; nothing in the settings window emits these.
    void signalSetBacklight(bool onOff);
    void signalTetherOnOffInStandalone(bool onOff);
    void signalStartCalibration();
    void signalStopCalibration();
    void signalSetTestValueSlider(QSlider *slider);
    void signalInitPedalTable(QByteArray table);

    void signalUpdateMIDIAuxDropdowns(QString jsonName, QString value);
    void signalUserChangedMIDIaux(QString jsonName, QString value);

public slots:
    // The file and the save-and-send cycle.
    void slotReadSettings();
    void slotWriteSettings();
    void slotStoreSettings(QString name, QVariant value);
    void slotValueChanged();
    void slotSaveSettingsTimeout();
    void slotSendSettingsMIDI();
    void slotWriteDefaultSettings();
    void slotRecallSettings();
    void slotConstructSettingsDefaultMap();
    void slotOpenSettings();
    void slotCloseSettings();
    void slotViewSelector();

    // Widgets, recall, the hosted engine and the OSC interface.
    void slotConnectElements();
    void slotDisconnectElements();
    void slotRecallPreset(QVariantMap preset);
    void slotEmitAllSettings();
    void slotSetMode(EditorMode m);
    void slotResetGlobalGain();
    void slotResetKeySeettings();
    void slotResetCalibration();

    // Auxiliary input rows.
    void slotPopulateInputMenus(QMap<QString, int> midiSources);
    void slotSetMidiInputLineParams();
    void slotUserChangedMIDIaux();
    void slotSetOSCDisplayValue(int inputNum, int val);

    // Hooks of the pedal page and the standalone calibration, which the expression pedal's own
    // dialog replaced: connected in places, they do nothing.
    void slotWritePedalTableToDisk(QByteArray tableByteArray);
    void slotSetJSONPath();
    void slotStartCalibration();
    void slotStopCalibration();
    void slotLoadTableOnStartup();
    void slotSetLiveValue(int val);
    void slotHideComplete();
    void slotStartCalibrationStandAlone();

private:
    // Makes (true) or removes (false) the connections that a recall lifts.
    void linkElements(bool connect);
    // The gain slider of the current mode.
    QSlider *currentGainSlider() const;
    void showSensitivity(double gain);
    void sendSettingsLater();
    // A file that holds no JSON object, or one whose "Global" is none: its bytes are kept aside
    // and the defaults stand in, beside the other entries of `others`.
    void takeDefaultsForUnreadableFile(const QByteArray &bytes, const QString &reason,
                                       const QVariantMap &others = QVariantMap());
    // Gives every setting that `global` lacks, or holds as another kind of value than its
    // default, the default, and every number out of its setting's range the nearest value in
    // range (the default for an on/off setting or a choice); one warning line each for the
    // lacking, the wrong kinds and those out of range. Returns what was wrong, a line for the
    // user for each of the three, none when nothing changed. The keys it does not know stay as
    // they are.
    QStringList completeWithDefaults(QVariantMap *global);
    // Keeps the file's bytes beside it before a save replaces them (not for a file that is
    // empty or is never written); when no copy can be kept, the file is not written over and the
    // user is told. Returns the path of the copy when it was made now, else nothing.
    QString keepFileAside(const QByteArray &bytes);
    // Tells the user, once for each copy, that the file was kept aside as `copy`, and why.
    void tellKeptAside(const QString &copy, const QString &text);

    Clock *m_clock;
    std::unique_ptr<ClockTimer> m_saveTimer;
    QWidget *m_window = nullptr;
    SettingsForm m_form;
    std::array<QComboBox *, 8> m_deviceCombos{};
    std::array<std::unique_ptr<MidiInput>, 8> m_midiInputs;
    QString m_path;
    EditorMode m_mode = EditorMode::Unset;
    // Set while the file holds bytes that could not be parsed nor copied aside: it is not
    // written over until it reads again.
    bool m_fileProtected = false;
    // Set while the file can be read but not written: nothing is written to it.
    bool m_fileReadOnly = false;
    // Set when the file could not be put in the data folder: the built-in settings are read in
    // its place and nothing is written.
    bool m_standIn = false;
    QString m_dataFolderProblem;
    FileNotices m_notices;
};

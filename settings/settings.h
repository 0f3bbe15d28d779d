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
class QRadioButton;
class QSettings;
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
    void setNoticeTeller(FileNotices::ImmediateTeller teller);
    // Where the copies kept aside whose notice the user has seen are remembered from one start to
    // the next (the program's settings store; set before the file is read). Without it a copy is
    // remembered only while this object lives.
    void setStore(QSettings *store);
    // The key-safety choice a settings map makes: 0 Single Key Mode, 1 Adjacent Key Lockout, 2
    // Multiple Key Mode. The one button that is on (1 or true) is the choice; where none or more
    // than one is, Single Key Mode, the default.
    static int keySafetyChoice(const QVariantMap &global);
    EditorMode mode() const { return m_mode; }
    // For the program's end, which no timer outlives: writes at once what the save timer still
    // holds (the file, every setting handed on and the input rows, as the save does) and takes
    // over the settings sends still to come. True when the controller is to get the settings
    // now: a save or a send was on its way. Nothing happens, and false is returned, when nothing
    // is pending.
    bool savePending();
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
    // The key-safety button of choice `index` (0 to 2), and whether `widget` is one of the three.
    QRadioButton *keySafetyButton(int index) const;
    bool isKeySafety(const QObject *widget) const;
    // The gain slider of the current mode.
    QSlider *currentGainSlider() const;
    void showSensitivity(double gain);
    void sendSettingsLater();
    // The save itself: the file written, every setting handed on, the input rows taken over.
    void save();
    // What was wrong with the file as it was read: nothing, bytes that are no settings (the
    // defaults stand in; `detail` says why), or settings that had to be completed or corrected
    // (`detail` holds a line for the user for each kind of fault).
    struct Trouble
    {
        enum Kind { None, Unreadable, Completed };
        Kind kind = None;
        QString detail;
    };
    // A file that holds no JSON object, or one whose "Global" is none: the defaults stand in,
    // beside the other entries of `others`.
    Trouble takeDefaultsForUnreadableFile(const QString &reason, const QVariantMap &others = QVariantMap());
    // A file that does not open (`reason`, the system's): the defaults stand in unless an earlier
    // read brought settings; one that is there is told once and not written over.
    void takeDefaultsForFileThatDoesNotOpen(const QString &reason);
    // Gives every setting that `global` lacks, or holds as another kind of value than its
    // default, the default, and every number out of its setting's range the nearest value in
    // range (the default for an on/off setting or a choice); the three key-safety buttons are
    // settled, and told, only as one choice. One warning line each for the lacking, the wrong kinds, those out of
    // range and a key safety that was no one choice. Returns what was wrong, a line for the user
    // for each, none when nothing changed. The keys it does not know stay as they are.
    QStringList completeWithDefaults(QVariantMap *global);
    // Leaves exactly one key-safety button on in `global`: the one the file had on, where it had
    // exactly one (`originals` holds the three as the file had them, where it had them), else the
    // default. A line for the user, with the values read and the choice used, when the file's
    // buttons made no one choice or one held a value that is neither on nor off.
    QString settleKeySafety(const QVariantMap &originals, QVariantMap *global);
    // Tells what the file as read (`bytes`, as on disk) brings: for a read-only file, that it is
    // not written, with what was wrong in it; else the file is kept aside before a save replaces
    // it (not one that is empty), and the user is told so, or that no copy could be kept and why.
    void reportRead(const QByteArray &bytes, const Trouble &trouble, const QString &readOnlyReason);
    // Keeps `bytes` beside the file and tells the user of the copy, or that none could be made:
    // then the file is not written over, and a save tries again. True once a copy exists.
    bool keepAside(const QByteArray &bytes, const Trouble &trouble);
    // Tells the user, once for each copy and only until they have seen it, that the file was kept
    // aside as `copy`, and why.
    void tellKeptAside(const QString &copy, const Trouble &trouble, bool madeNow);
    bool copyShown(const QString &copy) const;
    void rememberCopy(const QString &copy, bool shown);

    Clock *m_clock;
    std::unique_ptr<ClockTimer> m_saveTimer;
    // Settings sends asked for and not made yet; a send belongs to the round in which it was
    // asked for, and savePending ends the round.
    int m_sendsWaiting = 0;
    quint64 m_sendRound = 0;
    QWidget *m_window = nullptr;
    SettingsForm m_form;
    std::array<QComboBox *, 8> m_deviceCombos{};
    std::array<std::unique_ptr<MidiInput>, 8> m_midiInputs;
    QString m_path;
    EditorMode m_mode = EditorMode::Unset;
    // Set while the file holds bytes that could not be used as they are nor copied aside: it is
    // not written over until a copy of them can be kept (each save tries) or it reads again.
    bool m_fileProtected = false;
    QByteArray m_protectedBytes;
    Trouble m_protectedTrouble;
    // Set while the file can be read but not written: nothing is written to it.
    bool m_fileReadOnly = false;
    // Set when the file is there but did not open when it was read: nothing is written to it.
    bool m_fileUnopened = false;
    // Set when the file could not be put in the data folder: the built-in settings are read in
    // its place and nothing is written.
    bool m_standIn = false;
    QString m_dataFolderProblem;
    FileNotices m_notices;
    QSettings *m_store = nullptr;
    // The copies shown, where no store keeps them.
    QStringList m_copiesShown;
};

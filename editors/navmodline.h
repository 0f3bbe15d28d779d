/*
 * Combines the editor of one modulation row with the working out of its live values. Edits,
 * recalled presets and source values come in through slots; values to store and MIDI, OSC and
 * display output leave as signals, so the row holds no pointer to their receivers. The table, slew
 * and delay helpers are members, so each row has its own. Toggle state, last value and last live
 * note are kept between calls.
 */
#pragma once

#include "editors/connectionlist.h"
#include "editors/modlinedestination.h"
#include "editors/modlineparameters.h"
#include "editors/navmodlineform.h"
#include "editors/stylesheetset.h"
#include "engine/delay.h"
#include "engine/slewer.h"
#include "engine/tables.h"
#include "foundation/editormode.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class LiveDisplays;
class QComboBox;
class QRadioButton;

// One modulation line of the nav pad: the row that edits the preset's "nav_modline<m>_" keys and,
// in hosted mode, turns the nav pad's source values into MIDI, OSC, increment and display output.
class NavModline : public QWidget
{
    Q_OBJECT

public:
    explicit NavModline(QWidget *parent = nullptr, int modlineIndex = 0);
    ~NavModline() override;

    int modlineIndex() const { return m_modlineIndex; }
    EditorMode mode() const { return m_mode; }
    // Written by the main window with the displayed hardware revision (1, 2 or 3).
    int hardwareRevision() const { return m_hardwareRevision; }
    // Stores the number as given, with no range check and no refresh; a new row reports 3 until
    // this is called.
    void setHardwareRevision(int revision) { m_hardwareRevision = revision; }

    // Live state the nav key files per preset.
    bool toggleState() const { return m_toggleState; }
    // A plain store that emits nothing, so putting back a filed state does not itself raise
    // hosted_signalStoreToggleState.
    void setToggleState(bool state) { m_toggleState = state; }
    bool initOnceDone() const { return m_initOnceDone; }
    void setInitOnceDone(bool done) { m_initOnceDone = done; }
    int lastValue() const { return m_lastValue; }
    int outputValue() const { return m_outputValue; }
    QRadioButton *displayLinkButton() const { return m_form.modlinedisplayenable; }

    int destinationCode() const { return m_destinationCode; }
    // Answers from the copy taken at the last refresh, so it can differ from the enable box
    // between an edit and the next refresh.
    bool isEnabledCopy() const { return m_params.enabled; }
    const NavModlineForm &form() const { return m_form; }
    // Dereferences m_live, which starts null, so call this only once the row has created its
    // displays.
    const LiveDisplays &liveDisplays() const { return *m_live; }
    QString parameterKey(const QString &field) const;

signals:
    void signalStoreValue(const QString &name, const QVariant &value, int presetNum);
    void signalCheckSavedState();
    void signalModlineEnabled(const QString &parameterName);
    void signalSetSource(const QString &sourceName, int modlineNum);
    void hosted_signalSendModlineOutput(int modlineNum, int val);
    void hosted_signalSendParamDisplayOutput(int modlineNum, int val);
    void hosted_signalNoteSet(const QString &port, int channel, int note, int velocity);
    void hosted_signalNoteLive(const QString &port, int channel, int oldNote, int newNote, int velocity);
    void hosted_signalCC(const QString &port, int channel, int ccNum, int ccVal);
    void hosted_signalBank(const QString &port, int channel, int msb, int lsb);
    void hosted_signalOSC(const QString &address, int val);
    void hosted_signalProgram(const QString &port, int channel, int program);
    // The low byte comes first here, while hosted_signalBank takes the high byte first. Both are
    // plain ints, so swapped arguments compile without a word.
    void hosted_signalPitchBend(const QString &port, int channel, int lsb, int msb);
    void hosted_signalMMC(const QString &port, int id, const QString &function);
    void hosted_signalAftertouch(const QString &port, int channel, int val);
    void hosted_signalPolyAftertouch(const QString &port, int channel, int note, int val);
    void hosted_signalYIncSet(int val);
    void hosted_signalXIncSet(int val);
    void hosted_signalCounter(const QString &whatToDo, int val);
    void hosted_signalStoreToggleState(int modlineNum, bool state);
    void signalFixDropDownWidth(QComboBox *comboBox);

public slots:
    void slotConnectElements();
    void slotDisconnectElements();
    void slotValueChanged();
    void slotRecallPreset(const QVariantMap &preset, const QVariantMap &masterMap);
    void slotTestValues(int value);
    void slotRecallDestinationMenu();
    void slotDeleteModline(int num, bool disable);
    void slotDisableModline(const QString &parameterName);
    void slotSetMode(EditorMode m);
    void slotPopulateMenus(const QStringList &source, const QStringList &dest, const QStringList &table);
    void slotTransformSource(int val, int modlineNum, const QString &source);
    void slotSetTransformValues();
    void slotStreamSourceData();
    // The stages from here to slotOutputRoutine return nothing, so a result can only travel on
    // through a further call, a signal or a member.
    void slotTable(int input);
    void slotCounterReturn(int i);
    void slotMinMax(int input);
    void slotSmooth(int input);
    void slotSmoothReturn(int input);
    void slotDelay(int input);
    void slotDelayReturn(int input);
    void slotOutputRoutine(int input);
    void hosted_slotOutputMidi(int outputVal);
    void hosted_slotPopulateDeviceMenu(const QMap<QString, int> &externalDevices);
    void slotDisplayVars();
    // Takes the same arguments as hosted_signalStoreToggleState, so a state can come back in the
    // form it was sent.
    void slotStateRecallToggle(int modlineNum, bool state);

private:
    bool isHosted() const;
    void storeEdit(QObject *sender);

    EditorMode m_mode = EditorMode::Unset;
    int m_hardwareRevision = 3;
    // This and m_inner have no initial value here, so the constructor must set both before
    // anything reads them.
    int m_modlineIndex;
    QWidget *m_inner;
    NavModlineForm m_form;
    StyleSheetSet m_styleSheets;
    // The list menus' size hints under the nav window's sheets, once measured.
    std::optional<QHash<QString, int>> m_listHints;
    // C++ destroys these members before the QWidget base deletes the child widgets, so the widgets
    // briefly outlive them; teardown of a child must not reach back into them.
    Tables m_tables;
    Slewer m_slewer;
    Delay m_delay;
    LiveDisplays *m_live = nullptr;   // Qt child of the row
    ConnectionList m_connections;

    int m_destinationCode = -1;
    ModlineDestination::Cache m_cache;

    // Parameter copies taken by the refresh; the chain reads these, not the widgets. The table
    // name is resolved at the same time: a toggle, a curve, or neither.
    ModlineParameters m_params;
    bool m_toggleTable = false;
    // Null with m_toggleTable false is the "neither" case, and it is also how a new row starts.
    const uchar *m_curve = nullptr;

    // Live state.
    QString m_currentSource;
    QString m_lastSource = QStringLiteral("None");
    int m_lastValue = -1;
    int m_outputValue = 0;
    // MIDI notes run from 0 to 127, so -1 cannot be mistaken for a real note, not even note 0.
    int m_lastLiveNote = -1;
    bool m_toggleState = false;
    bool m_toggleArmed = true;
    bool m_initOnceDone = false;
};

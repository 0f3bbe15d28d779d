#pragma once

#include "editors/connectionlist.h"
#include "editors/modlinedestination.h"
#include "editors/modlineform.h"
#include "editors/modlineparameters.h"
#include "editors/stylesheetset.h"
#include "engine/delay.h"
#include "engine/slewer.h"
#include "engine/tables.h"
#include "foundation/editormode.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <QWidget>

class LiveDisplays;
class QComboBox;
class QRadioButton;

// One modulation line of a foot key: the row that edits the preset's "key<n>_modline<m>_" keys
// and, in hosted mode, turns the key's source values into MIDI, OSC, counter and LED output.
class Modline : public QWidget
{
    Q_OBJECT

public:
    explicit Modline(QWidget *parent = nullptr, int keyIndex = 0, int modlineIndex = 0);
    ~Modline() override;

    int keyIndex() const { return m_keyIndex; }
    int modlineIndex() const { return m_modlineIndex; }
    EditorMode mode() const { return m_mode; }
    // Written by the main window with the displayed hardware revision (1, 2 or 3).
    int hardwareRevision() const { return m_hardwareRevision; }
    void setHardwareRevision(int revision) { m_hardwareRevision = revision; }

    // Live state the key files per preset and resets on release.
    bool toggleState() const { return m_toggleState; }
    void setToggleState(bool state) { m_toggleState = state; }
    bool initOnceDone() const { return m_initOnceDone; }
    void setInitOnceDone(bool done) { m_initOnceDone = done; }
    int lastValue() const { return m_lastValue; }
    void setLastValue(int value) { m_lastValue = value; }
    int lastOutputValue() const { return m_lastOutputValue; }
    // The display-link button the key puts into its exclusive group.
    QRadioButton *displayLinkButton() const { return m_form.modlinedisplayenable; }

    int destinationCode() const { return m_destinationCode; }
    bool isEnabledCopy() const { return m_params.enabled; }
    const ModlineForm &form() const { return m_form; }
    const LiveDisplays &liveDisplays() const { return *m_live; }
    // The full parameter key of one of this row's fields.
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
    void hosted_signalPitchBend(const QString &port, int channel, int lsb, int msb);
    void hosted_signalMMC(const QString &port, int id, const QString &function);
    void hosted_signalAftertouch(const QString &port, int channel, int val);
    void hosted_signalPolyAftertouch(const QString &port, int channel, int note, int val);
    void hosted_signalGarageBand();
    void hosted_signalHUI();
    void hosted_signalYIncSet(int val);
    void hosted_signalXIncSet(int val);
    void hosted_signalSetLEDMode(int modlieNum, const QString &greenMode, const QString &redMode);
    void hosted_signalCounter(const QString &whatToDo, int val);
    void hosted_signalStoreToggleState(int modlineNum, bool state);
    void signalFixDropDownWidth(QComboBox *comboBox);

public slots:
    void slotConnectElements();
    void slotDisconnectElements();
    void slotValueChanged();
    void slotRecallPreset(const QVariantMap &preset, const QVariantMap &masterMap);
    void slotTestValues();
    void slotRecallDestinationMenu();
    void slotDeleteModline(int num, bool disable);
    void slotDisableModline(const QString &parameterName);
    void slotSetMode(EditorMode m);
    void slotPopulateMenus(const QStringList &source, const QStringList &dest, const QStringList &table);
    void slotTransformSource(int val, int modlineNum, const QString &source);
    void slotSetTransformValues();
    void slotStreamSourceData();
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
    void slotStateRecallToggle(int modlineNum, bool state);

private:
    // What the table stage does with a value, resolved from the table name at each refresh.
    enum class TableKind { PassThrough, Curve, Scale, CounterInc, CounterDec, CounterSet, Toggle, Random };

    bool isHosted() const;
    void resolveTable();
    void storeEdit(QObject *sender);
    // Every list menu opens as wide as its contents.
    void fixPopupWidths();

    EditorMode m_mode = EditorMode::Unset;
    int m_hardwareRevision = 3;
    int m_keyIndex;
    int m_modlineIndex;
    // The preset keys of this row begin with this ("key3_modline2_").
    const QString m_keyPrefix;
    QWidget *m_inner;
    ModlineForm m_form;
    StyleSheetSet m_styleSheets;
    Tables m_tables;
    Slewer m_slewer;
    Delay m_delay;
    LiveDisplays *m_live = nullptr;   // Qt child of the row
    ConnectionList m_connections;
    // The mode the links were made for (the init widgets are linked in hosted mode only).
    bool m_connectedHosted = false;
    // Set while a recall fills the widgets: their changes are no edits.
    bool m_recalling = false;

    // Parameter copies taken by the refresh; the chain reads these, not the widgets. The table
    // name is resolved into what the table stage does at the same time.
    ModlineParameters m_params;
    TableKind m_tableKind = TableKind::PassThrough;
    const uchar *m_curve = nullptr;
    int m_scaleIndex = 0;

    int m_destinationCode = -1;
    ModlineDestination::Cache m_cache;

    // Live state.
    int m_lastValue = -1;
    QString m_lastSource = QStringLiteral("None");
    bool m_toggleState = false;
    bool m_toggleArmed = true;
    bool m_counterArmed = true;
    bool m_initOnceDone = false;
    int m_lastOutputValue = 0;
    int m_lastLiveNote = -1;
};

#pragma once

#include "engine/engineoutputconstants.h"
#include "engine/midipacket.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

// A key's live state per preset name (toggles, counters, LEDs, init-once flags), so that
// returning to a preset in hosted mode continues where it was left. Holds data only.
class StateRecall : public QObject
{
    Q_OBJECT
public:
    explicit StateRecall(QObject *parent = nullptr);

    // The key's green and red LEDs off, for a key index.
    static QList<MIDIPacket> defaultLedPacketList(int keyNumber);

    // The name under which the store slots file values; the owning editor sets it first.
    void setCurrentPresetName(const QString &name) { m_currentName = name; }
    QString currentPresetName() const { return m_currentName; }
    bool isInitialised() const { return !m_firstInitPending; }
    int keyNumber() const { return m_keyNumber; }

    // What is filed under a preset name; a name never filed reads 0, false or an empty list.
    bool toggleState(const QString &preset, int modlineNum) const;
    int counterState(const QString &preset) const;
    int yIncDecState(const QString &preset) const;
    int xIncDecState(const QString &preset) const;
    bool ledState(const QString &preset, int modlineNum) const;
    QList<MIDIPacket> ledLastPacketList(const QString &preset) const;
    bool initModeState(const QString &preset, int modlineNum) const;

signals:
    // Declared for the key editors' use; the store itself never emits them.
    void signalStateRecallToggles(int modlineNum, bool state);
    void signalStateRecallCounter(int);
    void signalStateRecallYIncDec(int);
    void signalStateRecallXIncDec(int);
    void signalStateRecallLedStates(int modlineNum, bool state);
    void signalStateRecallLedLastPacketList(const QList<MIDIPacket> &pktlst);

public slots:
    // First call only: files the defaults for every name; later calls change nothing.
    void slotInit(const QStringList &presetNames, int keyNumVal);
    void slotInitNewPreset(const QString &presetName);
    void slotStoreToggleStates(int modlineNum, bool state);
    void slotStoreCounterState(int val);
    void slotStoreIncDecState(int x, int y);
    void slotStoreLedStates(int modlineNum, bool state);
    void slotStoreLedLastPacketList(const QList<MIDIPacket> &pktlst);
    void slotStoreInitModeState(int modlineNum, bool called);
    void slotRecallState(const QString &name);

private:
    using Flags = std::array<QHash<QString, bool>, EngineOutput::modlinesPerKey>;
    static bool validModline(int modlineNum, const char *caller);
    void fileDefaults(const QString &presetName, const QList<MIDIPacket> &allOff);

    int m_keyNumber = 0;
    bool m_firstInitPending = true;
    QString m_currentName;
    Flags m_toggles;                                   // maps 0..5
    QHash<QString, int> m_counter;                     // map 6
    QHash<QString, int> m_yIncDec;                     // map 7
    QHash<QString, int> m_xIncDec;                     // map 8
    Flags m_ledStates;                                 // maps 9..14
    QHash<QString, QList<MIDIPacket>> m_ledLastPackets;  // map 15
    Flags m_initModes;                                 // maps 16..21
};

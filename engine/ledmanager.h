#pragma once

#include "engine/engineoutputconstants.h"
#include "engine/midipacket.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>

// Lights a key's green and red LEDs from its six modlines' outputs, by each modline's LED modes.
class LEDManager : public QObject
{
    Q_OBJECT
public:
    explicit LEDManager(QObject *parent = nullptr);

    // The mode value (0 off, 1 on, 2 flash, 3 fast flash, 4 blink) a mode name gives for a
    // modline whose output is (state) or is not non-zero; -1 for a name containing "None".
    static int modeValue(const QString &modeName, bool state);

    // The key's index, set by its key editor at construction.
    void setLedNumber(int ledNumber) { m_ledNumber = ledNumber; }
    int ledNumber() const { return m_ledNumber; }
    // Per-modline on/off state; the key editor files and restores it per preset.
    bool modlineState(int modlineNum) const;
    void setModlineState(int modlineNum, bool state);
    QString greenMode(int modlineNum) const;
    QString redMode(int modlineNum) const;
    // The triple sent last (red when both colours are in use).
    QList<MIDIPacket> lastPackets() const { return m_lastPackets; }

signals:
    void signalSendLEDControl(const QString &port, const QList<MIDIPacket> &pktlst);

public slots:
    void slotReceiveModlineOutput(int modlineNum, int val);
    void slotSetLedModes(int modlineNum, const QString &gm, const QString &rm);
    void slotStateRecallLedLastPacket(const QList<MIDIPacket> &pktlst);
    void slotDrainFIFO();

private:
    static bool validModline(int modlineNum, const char *caller);
    void sendColour(int colour, const QString &modeName, bool state);

    int m_ledNumber = 0;
    std::array<QString, EngineOutput::modlinesPerKey> m_greenModes;
    std::array<QString, EngineOutput::modlinesPerKey> m_redModes;
    std::array<bool, EngineOutput::modlinesPerKey> m_states{};
    QList<MIDIPacket> m_lastPackets;
};

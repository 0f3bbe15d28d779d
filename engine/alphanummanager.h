#pragma once

#include "engine/midipacket.h"

#include <QList>
#include <QObject>
#include <QString>

class Clock;

// Decides what a key's four-character display shows in hosted mode (the key name on a press,
// prefix and value while the parameter display is open, or the preset name) and sends it.
class AlphaNumManager : public QObject
{
    Q_OBJECT
public:
    explicit AlphaNumManager(QObject *parent = nullptr);

    // The text a parameter value shows as, with a prefix already two characters long.
    static QString parameterText(const QString &prefix, int val);
    // The prefix padded to two characters: one character gets a blank, none two blanks.
    static QString normalisedPrefix(const QString &prefix);

    // Written by the owning editor: 0..9 for a key, 99 for the nav pad.
    void setKeyNumber(int keyNumber) { m_keyNumber = keyNumber; }
    int keyNumber() const { return m_keyNumber; }
    void setDisplayMode(const QString &mode) { m_displayMode = mode; }
    QString displayMode() const { return m_displayMode; }
    void setKeyName(const QString &name) { m_keyName = name; }
    QString keyName() const { return m_keyName; }
    void setPrefix(const QString &prefix) { m_prefix = prefix; }
    QString prefix() const { return m_prefix; }
    void setPresetDisplayName(const QString &name) { m_presetDisplayName = name; }
    QString presetDisplayName() const { return m_presetDisplayName; }
    bool isParamDisplayOpen() const { return m_paramDisplayOpen; }

signals:
    // Declared for the nav pad's wiring; never emitted.
    void signalSendDisplayVals(const QString &port, const QList<MIDIPacket> &packet);
    // One display character: status 0xB0, controller 50 + position, character code.
    void signalSendPacket(uchar status, uchar d1, uchar d2);

public slots:
    void slotDisplayKeyName(int keyNum);
    void slotDisplayParam(int modlineNum, int val);
    void slotPresetChangeDisplayPresetName();
    void slotFormatAndOutputString(const QString &displayString);
    void slotReturnToKeyName();
    void slotKeyOff(int keyNum);
    void slotKeyOffTimeout();
    void slotOpenParamDisplay();
    void slotCloseParamDisplay();
    void slotDrainFIFO();

private:
    void scheduleOpenParamDisplay(int ms);
    void scheduleReturnToKeyName(int ms);

    Clock *m_clock;
    int m_keyNumber = 0;
    QString m_displayMode;
    QString m_keyName;
    QString m_prefix;
    QString m_presetDisplayName;
    bool m_paramDisplayOpen = false;
    QList<MIDIPacket> m_packetList;  // nothing fills it; slotDrainFIFO only empties it
};

#pragma once

#include "engine/cookersourcetable.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class CookerKey;
class Clock;
class ClockTimer;
class Latcher;
class Pedal;
class Trigger;

// The hosted-mode cooker of one key: picks the key's four sensors out of the controller's sensor
// stream, decides press and release under the key-safety mode, and produces the source values of
// the key's six modlines. A hidden widget owned by its key; everything runs on the GUI thread
// except the latch and trigger workers, which answer through queued signals.
class DataCooker : public QWidget
{
    Q_OBJECT

public:
    explicit DataCooker(int keyIndex, QWidget *parent = nullptr);
    ~DataCooker() override;

    int keyIndex() const { return m_keyIndex; }
    // The digit the key carries on the controller: (index + 1) mod 10.
    int keyLabel() const;

    // Written by the main window with the displayed revision 1, 2 or 3.
    int hardwareRevision() const { return m_hardwareRevision; }
    void setHardwareRevision(int revision) { m_hardwareRevision = revision; }

    // The key-safety list, edited only by the main window's lockout (for all ten cookers alike):
    // true appends keyNumber if absent, false removes its first occurrence.
    QList<int> pressedKeys() const { return m_pressedKeys; }
    void editPressedKeys(int keyNumber, bool pressedReleased);

    bool isPressed() const { return m_pressed; }
    bool isActionGateOpen() const { return m_actionGate; }
    int sensorValue(int sensor) const;
    int keyValue() const;
    int pressureLiveValue() const;
    int xPosition() const;
    int yPosition() const;
    int randomValue() const;

    int onThreshold() const { return m_onThresh; }
    int offThreshold() const { return m_offThresh; }
    int xDeadZone() const { return m_xDeadZone; }
    int yDeadZone() const { return m_yDeadZone; }
    int xIncrementInterval() const { return m_xIncInterval; }
    int yIncrementInterval() const { return m_yIncInterval; }
    float globalGain() const { return m_globalGain; }
    int sensorResponse() const { return m_sensorResponse; }
    int keySafetyMode() const { return m_keySafetyMode; }

    // The increment counts the key files and restores with its live state.
    int xIncrementCount() const { return m_xInc.count; }
    int yIncrementCount() const { return m_yInc.count; }
    ClockTimer *xIncrementClock() const { return m_xIncClock.get(); }
    ClockTimer *yIncrementClock() const { return m_yIncClock.get(); }

    QString source(int modline) const { return m_sources.name(modline); }
    Pedal *pedal() const { return m_pedal; }

    static int baseControl(int keyIndex);
    static QMap<int, int> baseControlMap();
    static QList<int> neighbours(int keyIndex);

signals:
    void signalTransformSource(int data, int modlineNum, QString source);
    void signalThisKeyPressed(int keyPressed);
    void signalThisKeyOff(int keyOff);
    void signalXIncClockStart(int num);
    void signalXIncClockStop();
    void signalYIncClockStart(int num);
    void signalYIncClockStop();

public slots:
    // Sensor entry and settings.
    void slotUpdateVals(uchar cc, uchar val);
    void slotSetOnThresh(int key, int threshold);
    void slotSetOffThresh(int key, int threshold);
    void slotSetYDeadZone(int key, int deadZone);
    void slotSetXDeadZone(int key, int deadZone);
    void slotSetYAccel(int key, int accel);
    void slotSetXAccel(int key, int accel);
    void slotSetGlobalGain(float val);
    void slotSetSensorResponse(int response);
    void slotSetKeySafetyMode(int mode);
    void slotSetParentKey(CookerKey *pK);

    // Sources.
    void slotSetSource(QString source, int modlineInstance);
    void slotPressureLatchReturn(int val, int modlineNum);
    void slotXLatchReturn(int val, int modlineNum);
    void slotYLatchReturn(int val, int modlineNum);
    void slotTickXIncrementClock();
    void slotTickYIncrementClock();
    void slotXIncClockStart(int num);
    void slotYIncClockStart(int num);
    void slotXIncClockStop();
    void slotYIncClockStop();
    void slotXIncSet(int count);
    void slotYIncSet(int count);
    void slotStateRecallXIncDec(int count);
    void slotStateRecallYIncDec(int count);
    void slotFastTriggerReturn();
    void slotLongTriggerReturn();
    void slotDblTriggerReturn();
    void slotOffTriggerReturn();
    void slotFastTriggerOff();
    void slotLongTriggerOff();
    void slotDblTriggerOff();
    void slotOffTriggerOff();
    void slotFastTriggerLatchReturn();
    void slotLongTriggerLatchReturn();
    void slotDblTriggerLatchReturn();
    void slotFastTriggerLatchOff();
    void slotLongTriggerLatchOff();
    void slotDblTriggerLatchOff();
    void slotReceiveKeyPressed(int keyPressed);
    void slotReceiveModlineOutput(int modlineNum, int val);
    void slotReceiveMidiInput(int val, QString instance);
    void slotReceiveOscInput(int inputNum, int val);
    void slotReceiveNavY(int count);
    void slotReceiveNavDecade(int decade);

private:
    // One of the two increment sources ("X Increment", "Y Increment").
    struct Increment
    {
        int count = 0;
        bool up = true;
        int lastSent = -1;
    };
    // One flag per trigger source, "Fast Trig" to "Long Trig Latch" in the order of their kinds.
    static constexpr int triggerFlagCount =
        int(CookerSources::Kind::LongTrigLatch) - int(CookerSources::Kind::FastTrig) + 1;
    static_assert(triggerFlagCount == 7, "the key's trigger kinds stand in a row");

    void updateKeyLockout();
    void updateActionGate();
    void updateKeyPressState();
    void dispatchSources();
    void callLockout(bool pressedReleased);
    bool isBlockedByListedNeighbour() const;
    int position(bool xAxis) const;
    void updateIncrement(bool xAxis);
    void tickIncrement(bool xAxis);
    void dispatchTrigger(CookerSources::Kind kind);
    void emitToAll(int value, const QString &source);
    void emitPedal(int value);
    // Calls one of the own slots ms milliseconds from now, on the engine clock.
    void callLater(int ms, void (DataCooker::*slot)());

    int m_keyIndex;
    int m_baseControl;
    int m_hardwareRevision = 0;
    CookerKey *m_parentKey = nullptr;
    std::array<int, 4> m_sensors{};
    int m_onThresh;
    int m_offThresh;
    int m_yDeadZone;
    int m_xDeadZone;
    int m_yIncInterval;
    int m_xIncInterval;
    int m_sensorResponse = 0;
    float m_globalGain;
    int m_keySafetyMode;
    bool m_actionGate;
    bool m_pressed = false;
    bool m_firstUpdate = false;
    QList<int> m_pressedKeys;
    CookerSourceTable m_sources;

    // Owned; the destructor ends the trigger first, then the latches (each joins its threads).
    std::unique_ptr<Latcher> m_pressureLatch;
    std::unique_ptr<Latcher> m_xLatch;
    std::unique_ptr<Latcher> m_yLatch;
    std::unique_ptr<Trigger> m_trigger;
    Pedal *m_pedal = nullptr;   // Qt child
    Clock *m_clock;             // the increment clocks and the trigger fall-back single-shots
    std::unique_ptr<ClockTimer> m_yIncClock;
    std::unique_ptr<ClockTimer> m_xIncClock;
    Increment m_xInc;
    Increment m_yInc;
    std::array<bool, triggerFlagCount> m_triggerFlags{};
    int m_navDecade = 0;
};

#pragma once

#include "engine/cookersourcetable.h"

#include <QString>
#include <QWidget>

#include <array>
#include <memory>

class Clock;
class ClockTimer;
class Pedal;
class Trigger;

// The hosted-mode cooker of the nav pad: scales its four directions, turns east and west presses
// into preset-change requests, counts north and south presses in the Nav Y counter and, in
// modline mode, produces the nav modlines' source values. A hidden widget of the nav key.
class NavDataCooker : public QWidget
{
    Q_OBJECT

public:
    explicit NavDataCooker(QWidget *parent = nullptr);
    ~NavDataCooker() override;

    // "modline" or "program", written by the nav key; empty until then.
    QString mode() const { return m_mode; }
    void setMode(const QString &mode) { m_mode = mode; }

    int westValue() const { return m_west; }
    int eastValue() const { return m_east; }
    int northValue() const { return m_north; }
    int southValue() const { return m_south; }
    bool isNorthPressed() const { return m_northPressed; }
    bool isSouthPressed() const { return m_southPressed; }
    bool isEastPressed() const { return m_eastPressed; }
    bool isWestPressed() const { return m_westPressed; }

    int navYCount() const { return m_navYCount; }
    int counterMinimum() const { return m_counterMin; }
    int counterMaximum() const { return m_counterMax; }
    bool counterWrap() const { return m_counterWrap; }
    float globalGain() const { return m_globalGain; }
    int incDecInterval() const { return m_incDecInterval; }
    int incDecDeadZone() const { return m_incDecDeadZone; }

    // The Inc-Dec count the nav key files and restores with its live state.
    int incDecCount() const { return m_incDecCount; }
    void setIncDecCount(int count) { m_incDecCount = count; }
    ClockTimer *incDecClock() const { return m_incDecClock.get(); }

    QString source(int modline) const { return m_sources.name(modline); }
    Pedal *pedal() const { return m_pedal; }
    int lastPedalValue() const { return m_lastPedalValue; }

signals:
    void signalTransformSource(int data, int modlineNum, QString source);
    void signalNavY(int yCount);
    void signalNavDecade(int yDecade);
    void signalPresetChange(bool nextPrevious);
    void signalThisKeyPressed(int keyPressed);
    void signalThisKeyOff(int keyOff);
    void signalDisplayProgramChangeDecade(int yCount);

public slots:
    void slotUpdateVals(uchar cc, uchar val);
    void slotSetSource(QString source, int modlineInstance);
    void slotSetCounterParams(int min, int max, bool wrap);
    void slotTickYIncrementClock();

    void slotTriggerReturnN();
    void slotFastTriggerReturnN();
    void slotLongTriggerReturnN();
    void slotDblTriggerReturnN();
    void slotTriggerOffN();
    void slotFastTriggerOffN();
    void slotLongTriggerOffN();
    void slotDblTriggerOffN();
    void slotTriggerReturnS();
    void slotFastTriggerReturnS();
    void slotLongTriggerReturnS();
    void slotDblTriggerReturnS();
    void slotTriggerOffS();
    void slotFastTriggerOffS();
    void slotLongTriggerOffS();
    void slotDblTriggerOffS();

    void slotReceiveMidiInput(int val, QString instance);
    void slotReceiveOscInput(int inputNum, int val);
    void slotSetGlobalGain(float gain);
    void slotSetOnThreshN(int threshold);
    void slotSetOffThreshN(int threshold);
    void slotSetOnThreshS(int threshold);
    void slotSetOffThreshS(int threshold);
    void slotSetOnThreshE(int threshold);
    void slotSetOffThreshE(int threshold);
    void slotSetOnThreshW(int threshold);
    void slotSetOffThreshW(int threshold);
    void slotSetYAccel(int accel);

private:
    // One direction's press state with its own thresholds.
    struct Direction
    {
        int onThresh;
        int offThresh;
    };
    // The four trigger sources of north or south, one action per press each, in the order of
    // their kinds ("Nav N Trig", "... Fast", "... Dbl", "... Long", then the same for south).
    enum TriggerSlot { TrigSlot, FastSlot, DblSlot, LongSlot, TriggerSlotCount };
    static_assert(int(CookerSources::Kind::NavSTrig) - int(CookerSources::Kind::NavNTrig) == TriggerSlotCount
                      && int(CookerSources::Kind::NavSTrigLong) - int(CookerSources::Kind::NavSTrig) == LongSlot,
                  "the nav trigger kinds stand in a row, north before south");

    static bool updatePress(int value, const Direction &dir, bool &pressed);
    void dispatchSources();
    int stepNavYCounter();
    void dispatchIncDec();
    void dispatchTrigger(CookerSources::Kind kind);
    void emitTriggerValue(int value, CookerSources::Kind kind);
    void emitToAll(int value, const QString &source);
    // Calls one of the own slots ms milliseconds from now, on the engine clock.
    void callLater(int ms, void (NavDataCooker::*slot)());
    bool isModlineMode() const;

    int m_west = 0;
    int m_east = 0;
    int m_north = 0;
    int m_south = 0;
    CookerSourceTable m_sources;
    QString m_mode;
    bool m_northPressed = false;
    bool m_southPressed = false;
    bool m_eastPressed = false;
    bool m_westPressed = false;
    bool m_presetChangeArmed = true;
    bool m_counterArmed = false;
    int m_navYCount = 0;
    int m_counterMin;
    int m_counterMax;
    bool m_counterWrap;
    Direction m_northDir;
    Direction m_southDir;
    Direction m_eastDir;
    Direction m_westDir;
    float m_globalGain;
    float m_northGain;
    float m_southGain;
    float m_eastGain;
    float m_westGain;
    int m_incDecInterval;
    int m_incDecDeadZone;
    Clock *m_clock; // the Inc-Dec clock and the trigger fall-back single-shots
    std::unique_ptr<ClockTimer> m_incDecClock;
    bool m_incDecUp = true;
    int m_incDecCount = 0;
    int m_lastIncDecSent = -1;
    // Owned; the destructor ends the south trigger, then the north one (each joins its threads).
    std::unique_ptr<Trigger> m_northTrigger;
    std::unique_ptr<Trigger> m_southTrigger;
    std::array<bool, TriggerSlotCount> m_northFlags{};
    std::array<bool, TriggerSlotCount> m_southFlags{};
    Pedal *m_pedal = nullptr;   // Qt child
    int m_lastPedalValue = 0;
};

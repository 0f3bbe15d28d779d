/*
 * Turns the four sensors of one key into values for its six modlines, sent as
 * signalTransformSource with value, modline and source name. A sensor change enters at
 * slotUpdateVals(), which stores the scaled value, settles the key-safety lockout and the action
 * gate and, if the gate is open, updates the pressed state and dispatches the chosen sources.
 * Latches, triggers and increment clocks answer through their own slots, and those answers go to
 * the six modlines at once. Pedal, MIDI, OSC, nav pad and key-press inputs have separate paths
 * that do not ask the gate.
 */
#include "engine/datacooker.h"

#include "engine/cookerconstants.h"
#include "engine/cookerkey.h"
#include "engine/cookermath.h"
#include "foundation/clock.h"
#include "engine/enginelog.h"
#include "engine/keysafetylockout.h"
#include "engine/latcher.h"
#include "engine/pedal.h"
#include "engine/trigger.h"

#include <QRandomGenerator>

#include <cmath>

using namespace EngineCooker;
using CookerSources::Kind;

namespace {

const QString &keyPressedName(int label)
{
    static const std::array<QString, keyCount> names = [] {
        std::array<QString, keyCount> n;
        for (int i = 0; i < keyCount; ++i)
            n[std::size_t(i)] = QStringLiteral("Key %1 Pressed").arg(i);
        return n;
    }();
    return names[std::size_t(label)];
}

const QString &otherKeyPressedName()
{
    static const QString text = QStringLiteral("Other Key Pressed");
    return text;
}

const QString &navYx10Name()
{
    static const QString text = QStringLiteral("Nav Yx10 & Key");
    return text;
}

// The key grid's neighbours of key index 0 to 9, one table for all cookers: two rows of five
// (0-4 and 5-9, i and i + 5 in one column), row, column and diagonal.
const QList<int> &neighbourList(int keyIndex)
{
    // The relation is symmetric: key 0 lists 6 and key 6 lists 0. isBlockedByListedNeighbour()
    // looks this key up in the listed key's row, so an edit must change both rows.
    static const QList<int> lists[keyCount] = {
        {1, 5, 6},       {0, 2, 5, 6, 7}, {1, 3, 6, 7, 8}, {2, 4, 7, 8, 9}, {3, 8, 9},
        {0, 1, 6},       {0, 1, 2, 5, 7}, {1, 2, 3, 6, 8}, {2, 3, 4, 7, 9}, {3, 4, 8},
    };
    return lists[keyIndex];
}

const QString &modlineOutputName(int modline)
{
    static const std::array<QString, modlineCount> names = [] {
        std::array<QString, modlineCount> n;
        for (int i = 0; i < modlineCount; ++i)
            n[std::size_t(i)] = QStringLiteral("Modline %1 Output").arg(i + 1);
        return n;
    }();
    return names[std::size_t(modline)];
}

} // namespace

DataCooker::DataCooker(int keyIndex, QWidget *parent)
    : QWidget(parent)
    , m_pressureLatch(std::make_unique<Latcher>())
    , m_xLatch(std::make_unique<Latcher>())
    , m_yLatch(std::make_unique<Latcher>())
    , m_trigger(std::make_unique<Trigger>())
    , m_clock(Clock::current())
{
    hide();
    m_keyIndex = keyIndex;
    m_baseControl = baseControl(keyIndex);
    m_pedal = new Pedal(this, keyIndex);
    m_onThresh = defaultOnThreshold;
    m_offThresh = defaultOffThreshold;
    m_yDeadZone = defaultDeadZone;
    m_xDeadZone = defaultDeadZone;
    m_yIncInterval = defaultIncrementInterval;
    m_xIncInterval = defaultIncrementInterval;
    // Until the settings window sends its mode, every key may act.
    m_keySafetyMode = multipleKeyMode;
    m_actionGate = true;

    // Each clock's expiry calls its tick slot directly.
    m_yIncClock = m_clock->createTimer([this] { slotTickYIncrementClock(); });
    m_xIncClock = m_clock->createTimer([this] { slotTickXIncrementClock(); });

    connect(m_pressureLatch.get(), &Latcher::signalReturnValue, this, &DataCooker::slotPressureLatchReturn);
    connect(m_xLatch.get(), &Latcher::signalReturnValue, this, &DataCooker::slotXLatchReturn);
    connect(m_yLatch.get(), &Latcher::signalReturnValue, this, &DataCooker::slotYLatchReturn);
    connect(this, &DataCooker::signalXIncClockStart, this, &DataCooker::slotXIncClockStart);
    connect(this, &DataCooker::signalXIncClockStop, this, &DataCooker::slotXIncClockStop);
    connect(this, &DataCooker::signalYIncClockStart, this, &DataCooker::slotYIncClockStart);
    connect(this, &DataCooker::signalYIncClockStop, this, &DataCooker::slotYIncClockStop);
    Trigger *trigger = m_trigger.get();
    connect(trigger, &Trigger::signalFastTriggerReturn, this, &DataCooker::slotFastTriggerReturn);
    connect(trigger, &Trigger::signalLongTriggerReturn, this, &DataCooker::slotLongTriggerReturn);
    connect(trigger, &Trigger::signalDblTriggerReturn, this, &DataCooker::slotDblTriggerReturn);
    connect(trigger, &Trigger::signalOffTriggerReturn, this, &DataCooker::slotOffTriggerReturn);
    connect(trigger, &Trigger::signalFastTriggerLatchReturn, this, &DataCooker::slotFastTriggerLatchReturn);
    connect(trigger, &Trigger::signalLongTriggerLatchReturn, this, &DataCooker::slotLongTriggerLatchReturn);
    connect(trigger, &Trigger::signalDblTriggerLatchReturn, this, &DataCooker::slotDblTriggerLatchReturn);

    m_globalGain = defaultGlobalGain;
    m_hardwareRevision = 0;
}

// Destroys the workers before the other members go, so a signal sent while they are torn down
// still finds a complete cooker.
DataCooker::~DataCooker()
{
    m_trigger.reset();
    m_pressureLatch.reset();
    m_xLatch.reset();
    m_yLatch.reset();
}

int DataCooker::keyLabel() const
{
    return (m_keyIndex + 1) % keyCount;
}

int DataCooker::baseControl(int keyIndex)
{
    if (keyIndex < 0 || keyIndex >= keyCount)
        return -1;   // matches no control number
    return keyBaseControl[keyIndex];
}

QMap<int, int> DataCooker::baseControlMap()
{
    QMap<int, int> map;
    for (int k = 0; k < keyCount; ++k)
        map.insert(k, keyBaseControl[k]);
    return map;
}

QList<int> DataCooker::neighbours(int keyIndex)
{
    if (keyIndex < 0 || keyIndex >= keyCount)
        return {};
    return neighbourList(keyIndex);
}

void DataCooker::editPressedKeys(int keyNumber, bool pressedReleased)
{
    if (pressedReleased) {
        // Keeping the list free of duplicates lets the single removeOne() below clear a key
        // completely.
        if (!m_pressedKeys.contains(keyNumber))
            m_pressedKeys.append(keyNumber);
    } else {
        m_pressedKeys.removeOne(keyNumber);
    }
}

int DataCooker::sensorValue(int sensor) const
{
    if (sensor < 0 || sensor >= sensorsPerKey)
        return 0;
    return m_sensors[std::size_t(sensor)];
}

// ---- sensor entry, thresholds and key safety ----

void DataCooker::slotUpdateVals(uchar cc, uchar val)
{
    // Every cooker sees every control change; only its own are scaled.
    const int offset = int(cc) - m_baseControl;
    // Without the first test, a base of -1 from an invalid key index would let control numbers 0
    // to 2 pass as sensors 1 to 3. Key index 0 has base 44, so control 46 is its sensor 2.
    if (m_baseControl >= 0 && offset >= 0 && offset < sensorsPerKey) {
        m_sensors[std::size_t(offset)] = CookerMath::scaleSensor(val, m_globalGain);
        // The order matters: the lockout finds a press or release by comparing the new value with
        // the old m_pressed, so it must run before updateKeyPressState() changes that flag, and
        // the gate must read the pressed list as the lockout call leaves it. With the gate shut,
        // m_pressed stays as it was and no source is sent from here.
        updateKeyLockout();
        updateActionGate();
        if (m_actionGate) {
            updateKeyPressState();
            dispatchSources();
        }
        return;
    }
    if (cc == pedalControl) {
        // The pedal gets the same gain as the sensors, but neither the pressed state nor the gate
        // is asked; -1 means there is no pedal value to pass on for this input.
        const int pedalValue = m_pedal->slotWindowInput(CookerMath::scaleSensor(val, m_globalGain));
        if (pedalValue != noPedalValue)
            emitPedal(pedalValue);
    }
}

// Response 0 takes the strongest sensor, another setting the truncated mean: sensors 10, 20, 30
// and 41 give 41 or 101 / 4 = 25. The thresholds are compared with this number, so changing the
// response also changes how hard a press must be.
int DataCooker::keyValue() const
{
    if (m_sensorResponse == 0) {
        int largest = 0;
        for (int s : m_sensors)
            largest = std::max(largest, s);
        return largest;
    }
    return (m_sensors[0] + m_sensors[1] + m_sensors[2] + m_sensors[3]) / sensorsPerKey;
}

bool DataCooker::isBlockedByListedNeighbour() const
{
    for (int listed : m_pressedKeys) {
        if (listed >= 0 && listed < keyCount && neighbourList(listed).contains(m_keyIndex))
            return true;
    }
    return false;
}

void DataCooker::callLockout(bool pressedReleased)
{
    if (!m_parentKey) {
        qCDebug(lcEngine) << "updateKeyLockout: no parent key set, lockout skipped - key:" << m_keyIndex;
        return;
    }
    KeySafetyLockout *mainWindow = m_parentKey->cookerMainWindow();
    if (!mainWindow) {
        qCDebug(lcEngine) << "updateKeyLockout: key has no main window, lockout skipped - key:" << m_keyIndex;
        return;
    }
    mainWindow->slotLockoutKeyPressedReleased(m_keyIndex, pressedReleased);
}

void DataCooker::updateKeyLockout()
{
    const int value = keyValue();
    // Two thresholds with strict comparisons give hysteresis: with on at 10 and off at 5, a press
    // needs 11, a release needs 4, and values from 5 to 10 change nothing.
    if (value > m_onThresh && !m_pressed) {
        switch (m_keySafetyMode) {
        case singleKeyMode:
            if (m_pressedKeys.contains(m_keyIndex) || m_pressedKeys.isEmpty())
                callLockout(true);
            break;
        case adjacentKeyLockout:
            if (m_pressedKeys.contains(m_keyIndex) || !isBlockedByListedNeighbour())
                callLockout(true);
            break;
        default:
            break;   // Multiple Key Mode: presses never enter the list
        }
    } else if (value < m_offThresh && m_pressed) {
        // Reported in whatever mode is set, so a key listed before the mode changed still gets its
        // release through.
        callLockout(false);
    }
}

// Decides whether this key may act at present. In single mode it must be listed itself or find the
// list empty; in adjacent mode it may also act beside listed keys that are not its neighbours.
// With key 0 listed, adjacent mode shuts out key 1 but not key 2.
void DataCooker::updateActionGate()
{
    const bool listedOrEmpty = m_pressedKeys.isEmpty() || m_pressedKeys.contains(m_keyIndex);
    switch (m_keySafetyMode) {
    case multipleKeyMode:
        m_actionGate = true;
        break;
    case singleKeyMode:
        m_actionGate = listedOrEmpty;
        break;
    case adjacentKeyLockout:
        m_actionGate = listedOrEmpty || !isBlockedByListedNeighbour();
        break;
    default:
        break;   // an unknown mode keeps the previous decision
    }
}

void DataCooker::updateKeyPressState()
{
    const int value = keyValue();
    if (value > m_onThresh && !m_pressed) {
        m_pressed = true;
        // Marks the update on which the press happened, which dispatchSources() uses to draw
        // "Random Single". The next update above the off threshold clears it, and one exactly at
        // that threshold leaves both flags alone.
        m_firstUpdate = true;
        qCDebug(lcEngine) << "emit key presed:" << m_keyIndex;
        emit signalThisKeyPressed(m_keyIndex);
    } else if (value > m_offThresh && m_pressed && m_firstUpdate) {
        m_firstUpdate = false;
    } else if (value < m_offThresh && m_pressed) {
        m_pressed = false;
        m_firstUpdate = false;
        qCDebug(lcEngine) << "signalThisKeyOff:" << m_keyIndex;
        emit signalThisKeyOff(m_keyIndex);
    }
}

void DataCooker::slotSetOnThresh(int key, int threshold)
{
    if (key == m_keyIndex)
        m_onThresh = threshold;
}

void DataCooker::slotSetOffThresh(int key, int threshold)
{
    if (key == m_keyIndex)
        m_offThresh = threshold;
}

void DataCooker::slotSetYDeadZone(int key, int deadZone)
{
    if (key == m_keyIndex)
        m_yDeadZone = deadZone;
}

void DataCooker::slotSetXDeadZone(int key, int deadZone)
{
    if (key == m_keyIndex)
        m_xDeadZone = deadZone;
}

// A higher accel means a faster count: 100 gives trunc(28 / 127 × 50) = 11, so the clock ticks
// every 12 ms. A running clock is not touched, so the new rate applies from its next start.
void DataCooker::slotSetYAccel(int key, int accel)
{
    if (key == m_keyIndex)
        m_yIncInterval = CookerMath::incrementInterval(accel);
}

void DataCooker::slotSetXAccel(int key, int accel)
{
    if (key == m_keyIndex)
        m_xIncInterval = CookerMath::incrementInterval(accel);
}

void DataCooker::slotSetGlobalGain(float val)
{
    m_globalGain = val;
}

void DataCooker::slotSetSensorResponse(int response)
{
    m_sensorResponse = response;
}

// The gate is not recomputed here, so a new mode takes hold with this key's next sensor update.
void DataCooker::slotSetKeySafetyMode(int mode)
{
    m_keySafetyMode = mode;
}

void DataCooker::slotSetParentKey(CookerKey *pK)
{
    m_parentKey = pK;
}

// ---- value formulas ----

int DataCooker::pressureLiveValue() const
{
    if (!m_pressed)
        return 0;
    // Stretches the span from the on threshold to 127 over 0 to 127. With an on threshold of 10, a
    // key value of 68 gives 58 / 117 × 127 = 62.96, returned as 62. A key still held between the
    // off and on thresholds gives a negative ratio and so 0.
    const float ratio = float(keyValue() - m_onThresh) / float(maxValue - m_onThresh);
    const double pressure = double(ratio) * 127.0;
    // An on threshold of 127 divides by zero; such a value is no pressure.
    if (!std::isfinite(pressure) || !(pressure > 0.0))
        return 0;
    return int(pressure);
}

int DataCooker::position(bool xAxis) const
{
    if (!m_pressed)
        return centre;
    const int s0 = m_sensors[0], s1 = m_sensors[1], s2 = m_sensors[2], s3 = m_sensors[3];
    int high;
    int low;
    // Revisions 0 and 1 weigh pairs of sensors against each other, later ones a single sensor per
    // side.
    if (m_hardwareRevision <= 1) {
        high = xAxis ? s1 + s3 : s0 + s1;
        low = xAxis ? s0 + s2 : s2 + s3;
    } else {
        high = xAxis ? s1 : s0;
        low = xAxis ? s2 : s3;
    }
    if (high + low == 0)
        return centre;
    // Maps the high side's share to 0 to 127 in integer arithmetic: high 30 and low 10 give 3850 /
    // 40 = 96, less 1 is 95. Equal sides give 64 less 1, which is the centre 63, and pressure on
    // one side alone gives 127 or 0.
    return (128 * high + low) / (high + low) - 1;
}

int DataCooker::xPosition() const
{
    return position(true);
}

int DataCooker::yPosition() const
{
    return position(false);
}

// A held key whose value has sunk to the on threshold or below has no pressure and yields 0
// without a draw. bounded() excludes its argument, hence the + 1 that lets 127 come up.
int DataCooker::randomValue() const
{
    if (!m_pressed || pressureLiveValue() <= 0)
        return 0;
    return int(QRandomGenerator::global()->bounded(maxValue + 1));
}

// ---- source dispatch ----

void DataCooker::emitToAll(int value, const QString &source)
{
    // Modlines with other sources are sent the value as well; the source name that goes with it
    // tells whose it is.
    for (int n = 0; n < modlineCount; ++n)
        emit signalTransformSource(value, n, source);
}

void DataCooker::callLater(int ms, void (DataCooker::*slot)())
{
    m_clock->singleShot(ms, this, [this, slot] { (this->*slot)(); });
}

void DataCooker::emitPedal(int value)
{
    const QString &name = CookerSources::name(Kind::Pedal);
    m_sources.forEachOfKind(Kind::Pedal, [&](int n) { emit signalTransformSource(value, n, name); });
}

void DataCooker::slotSetSource(QString source, int modlineInstance)
{
    m_sources.set(modlineInstance, source);
}

void DataCooker::dispatchSources()
{
    for (int n = 0; n < modlineCount; ++n) {
        const Kind kind = m_sources.kindAt(n);
        const QString &name = CookerSources::name(kind);
        switch (kind) {
        case Kind::Random:
            if (m_pressed)
                emit signalTransformSource(randomValue(), n, name);
            break;
        case Kind::RandomSingle:
            // The draw happens on the press itself, later updates of the held key send nothing,
            // and a released key sends the marker -5.
            if (m_firstUpdate)
                emit signalTransformSource(randomValue(), n, name);
            else if (!m_pressed)
                emit signalTransformSource(releaseMarker, n, name);
            break;
        case Kind::PressureLive:
            emit signalTransformSource(pressureLiveValue(), n, name);
            break;
        case Kind::XLive:
            emit signalTransformSource(xPosition(), n, name);
            break;
        case Kind::YLive:
            emit signalTransformSource(yPosition(), n, name);
            break;
        case Kind::PressureLatch:
        case Kind::XLatch:
        case Kind::YLatch: {
            Latcher *latch = kind == Kind::PressureLatch ? m_pressureLatch.get()
                             : kind == Kind::XLatch      ? m_xLatch.get()
                                                         : m_yLatch.get();
            // Held is set before the value goes in. Release passes no value, so the 0 or centre
            // that a released key reads as is not offered to the latch.
            if (m_pressed) {
                latch->setHeld(true);
                const int value = kind == Kind::PressureLatch ? pressureLiveValue()
                                  : kind == Kind::XLatch      ? xPosition()
                                                              : yPosition();
                latch->processInput(value, n);
            } else {
                latch->setHeld(false);
            }
            break;
        }
        case Kind::FootOn:
            emit signalTransformSource(m_pressed ? maxValue : 0, n, name);
            break;
        case Kind::FootOff:
            emit signalTransformSource(m_pressed ? 0 : maxValue, n, name);
            break;
        case Kind::XIncrement:
            updateIncrement(true);
            break;
        case Kind::YIncrement:
            updateIncrement(false);
            break;
        case Kind::Top:
            // With a dead zone of 16 the band is 6.4, so Top needs a position of at least 70 and
            // Bottom one of at most 56.
            emit signalTransformSource(
                m_pressed && yPosition() > centre + CookerMath::deadZoneBand(m_yDeadZone) ? maxValue : 0, n,
                name);
            break;
        case Kind::Bottom:
            emit signalTransformSource(
                m_pressed && centre - CookerMath::deadZoneBand(m_yDeadZone) > yPosition() ? maxValue : 0, n,
                name);
            break;
        case Kind::FastTrig:
        case Kind::DblTrig:
        case Kind::LongTrig:
        case Kind::OffTrig:
        case Kind::FastTrigLatch:
        case Kind::DblTrigLatch:
        case Kind::LongTrigLatch:
            dispatchTrigger(kind);
            break;
        default:
            break;   // "Pedal" has its own path; other names produce nothing here
        }
    }
}

// One flag per kind, shared by the modlines, starts a trigger once per press however many modlines
// name it, and release re-arms it. On release the fast and double kinds need no call, the long
// kinds are aborted, and the off trigger, which sent 0 on the press, does its work.
void DataCooker::dispatchTrigger(Kind kind)
{
    // The seven trigger kinds stand in a row, so the kind gives its flag.
    bool &started = m_triggerFlags[std::size_t(int(kind) - int(Kind::FastTrig))];
    if (m_pressed && !started) {
        started = true;
        switch (kind) {
        case Kind::FastTrig: m_trigger->fastTrigger(); break;
        case Kind::DblTrig: m_trigger->dblTrigger(); break;
        case Kind::LongTrig: m_trigger->longTrigger(); break;
        case Kind::OffTrig: emitToAll(0, CookerSources::name(kind)); break;
        case Kind::FastTrigLatch: m_trigger->fastTriggerLatch(); break;
        case Kind::DblTrigLatch: m_trigger->dblTriggerLatch(); break;
        case Kind::LongTrigLatch: m_trigger->longTriggerLatch(); break;
        default: break;
        }
    } else if (!m_pressed && started) {
        started = false;
        switch (kind) {
        case Kind::LongTrig: m_trigger->longTriggerAbort(); break;
        case Kind::OffTrig: m_trigger->offTrigger(); break;
        case Kind::LongTrigLatch: m_trigger->longTriggerLatchAbort(); break;
        default: break;
        }
    }
}

// ---- increment clocks ----

void DataCooker::updateIncrement(bool xAxis)
{
    if (!m_pressed) {
        if (xAxis)
            emit signalXIncClockStop();
        else
            emit signalYIncClockStop();
        return;
    }
    Increment &inc = xAxis ? m_xInc : m_yInc;
    const double band = CookerMath::deadZoneBand(xAxis ? m_xDeadZone : m_yDeadZone);
    const int pos = xAxis ? xPosition() : yPosition();
    // The position picks the direction, not the speed. With a dead zone of 16, 70 and above counts
    // up, 56 and below counts down, and anything between stops the clock with the count kept.
    if (pos > centre + band) {
        inc.up = true;
    } else if (centre - band > pos) {
        inc.up = false;
    } else {
        if (xAxis)
            emit signalXIncClockStop();
        else
            emit signalYIncClockStop();
        return;
    }
    const ClockTimer *clock = xAxis ? m_xIncClock.get() : m_yIncClock.get();
    if (clock->isActive())
        return;   // a running clock keeps its interval and phase
    // The added 1 keeps the clock interval above 0 when an accel of 127 has given 0.
    if (xAxis)
        emit signalXIncClockStart(m_xIncInterval + 1);
    else
        emit signalYIncClockStart(m_yIncInterval + 1);
}

void DataCooker::tickIncrement(bool xAxis)
{
    if (!m_pressed) {
        if (xAxis)
            emit signalXIncClockStop();
        else
            emit signalYIncClockStop();
        return;
    }
    Increment &inc = xAxis ? m_xInc : m_yInc;
    if (inc.up && inc.count < maxValue)
        ++inc.count;
    else if (!inc.up && inc.count > 0)
        --inc.count;
    // At 0 or 127 the clock runs on but the count stands still; this test keeps the same value
    // from being sent again at each tick.
    if (inc.count == inc.lastSent)
        return;
    inc.lastSent = inc.count;
    emitToAll(inc.count, CookerSources::name(xAxis ? Kind::XIncrement : Kind::YIncrement));
}

void DataCooker::slotTickXIncrementClock()
{
    tickIncrement(true);
}

void DataCooker::slotTickYIncrementClock()
{
    tickIncrement(false);
}

void DataCooker::slotXIncClockStart(int num)
{
    m_xIncClock->start(num);
}

void DataCooker::slotYIncClockStart(int num)
{
    m_yIncClock->start(num);
}

void DataCooker::slotXIncClockStop()
{
    m_xIncClock->stop();
}

void DataCooker::slotYIncClockStop()
{
    m_yIncClock->stop();
}

// Moves the count without sending it; later ticks step on from the new number.
void DataCooker::slotXIncSet(int count)
{
    m_xInc.count = count;
}

void DataCooker::slotYIncSet(int count)
{
    m_yInc.count = count;
}

void DataCooker::slotStateRecallXIncDec(int count)
{
    slotXIncSet(count);
}

void DataCooker::slotStateRecallYIncDec(int count)
{
    slotYIncSet(count);
}

// ---- latch and trigger answers ----

void DataCooker::slotPressureLatchReturn(int val, int modlineNum)
{
    qCDebug(lcEngine) << "pressure latch return" << val << modlineNum;
    emitToAll(val, CookerSources::name(Kind::PressureLatch));
}

void DataCooker::slotXLatchReturn(int val, int)
{
    emitToAll(val, CookerSources::name(Kind::XLatch));
}

void DataCooker::slotYLatchReturn(int val, int)
{
    emitToAll(val, CookerSources::name(Kind::YLatch));
}

// A trigger is a pulse, 127 now and 0 after 100 ms; the long, double and off triggers below follow
// the same pattern.
void DataCooker::slotFastTriggerReturn()
{
    emitToAll(maxValue, CookerSources::name(Kind::FastTrig));
    callLater(triggerOffDelayMs, &DataCooker::slotFastTriggerOff);
}

void DataCooker::slotLongTriggerReturn()
{
    emitToAll(maxValue, CookerSources::name(Kind::LongTrig));
    callLater(triggerOffDelayMs, &DataCooker::slotLongTriggerOff);
}

void DataCooker::slotDblTriggerReturn()
{
    emitToAll(maxValue, CookerSources::name(Kind::DblTrig));
    callLater(triggerOffDelayMs, &DataCooker::slotDblTriggerOff);
}

void DataCooker::slotOffTriggerReturn()
{
    qCDebug(lcEngine) << "Off Trigger";
    emitToAll(maxValue, CookerSources::name(Kind::OffTrig));
    callLater(triggerOffDelayMs, &DataCooker::slotOffTriggerOff);
}

void DataCooker::slotFastTriggerOff()
{
    emitToAll(0, CookerSources::name(Kind::FastTrig));
}

void DataCooker::slotLongTriggerOff()
{
    emitToAll(0, CookerSources::name(Kind::LongTrig));
}

void DataCooker::slotDblTriggerOff()
{
    emitToAll(0, CookerSources::name(Kind::DblTrig));
}

void DataCooker::slotOffTriggerOff()
{
    emitToAll(0, CookerSources::name(Kind::OffTrig));
}

// The latch triggers work the other way round: 0 first, then 127 after 30 ms, with no falling
// value until the next trigger. The dip produces a fresh rise even if 127 was the last value sent.
void DataCooker::slotFastTriggerLatchReturn()
{
    qCDebug(lcEngine) << "fast trig latch return";
    emitToAll(0, CookerSources::name(Kind::FastTrigLatch));
    callLater(triggerLatchOffDelayMs, &DataCooker::slotFastTriggerLatchOff);
}

void DataCooker::slotLongTriggerLatchReturn()
{
    emitToAll(0, CookerSources::name(Kind::LongTrigLatch));
    callLater(triggerLatchOffDelayMs, &DataCooker::slotLongTriggerLatchOff);
}

void DataCooker::slotDblTriggerLatchReturn()
{
    emitToAll(0, CookerSources::name(Kind::DblTrigLatch));
    callLater(triggerLatchOffDelayMs, &DataCooker::slotDblTriggerLatchOff);
}

void DataCooker::slotFastTriggerLatchOff()
{
    emitToAll(maxValue, CookerSources::name(Kind::FastTrigLatch));
}

void DataCooker::slotLongTriggerLatchOff()
{
    emitToAll(maxValue, CookerSources::name(Kind::LongTrigLatch));
}

void DataCooker::slotDblTriggerLatchOff()
{
    emitToAll(maxValue, CookerSources::name(Kind::DblTrigLatch));
}

// ---- sources fed from outside the key ----

void DataCooker::slotReceiveKeyPressed(int keyPressed)
{
    // Gives 0 to 9 for negative numbers too, so the name lookup stays in range: index 3 gives 4,
    // while index 9 and the nav pad's 99 both give 0.
    const int label = ((keyPressed + 1) % keyCount + keyCount) % keyCount;
    for (int n = 0; n < modlineCount; ++n) {
        const QString &s = m_sources.nameAt(n);
        // A "Key n Pressed" source gets the pulse whichever key it names, and the name sent is
        // that of the key pressed. "Other" must be excluded here because "Other Key Pressed"
        // contains both words.
        if (s.contains(QLatin1String("Key")) && s.contains(QLatin1String("Pressed"))
            && !s.contains(QLatin1String("Other"))) {
            // The 0 ahead of the 127 makes each press a rise even when the last value sent was
            // 127.
            emit signalTransformSource(0, n, keyPressedName(label));
            emit signalTransformSource(maxValue, n, keyPressedName(label));
        } else if (s == otherKeyPressedName() && label != keyLabel()) {
            emit signalTransformSource(0, n, otherKeyPressedName());
            emit signalTransformSource(maxValue, n, otherKeyPressedName());
        } else if (s == navYx10Name() && label == keyLabel()) {
            // Sent for this key's own press alone: label 7 with a stored decade of 20 gives 27.
            emit signalTransformSource(label + m_navDecade, n, navYx10Name());
        }
    }
}

void DataCooker::slotReceiveModlineOutput(int modlineNum, int val)
{
    if (modlineNum < 0 || modlineNum >= modlineCount)
        return;
    const QString &name = modlineOutputName(modlineNum);
    // A modline is not handed its own output, which would feed it back into itself.
    m_sources.forEachContaining(name, [&](int n) {
        if (n != modlineNum)
            emit signalTransformSource(val, n, name);
    });
}

void DataCooker::slotReceiveMidiInput(int val, QString instance)
{
    const QString name = CookerSources::midiSourceName(instance);
    // Matched by containment, where OSC below needs the exact name, so a source with further text
    // around "MIDI A" also gets the value.
    m_sources.forEachContaining(name, [&](int n) { emit signalTransformSource(val, n, name); });
}

void DataCooker::slotReceiveOscInput(int inputNum, int val)
{
    const QString &name = CookerSources::oscSourceName(inputNum);
    // An empty name would equal the empty source of modlines that have not reported one, so it
    // must stop here.
    if (name.isEmpty())
        return;
    m_sources.forEachNamed(name, [&](int n) { emit signalTransformSource(val, n, name); });
}

void DataCooker::slotReceiveNavY(int count)
{
    const QString &name = CookerSources::name(Kind::NavY);
    m_sources.forEachOfKind(Kind::NavY, [&](int n) {
        qCDebug(lcEngine) << "nav y count in key" << count << n;
        emit signalTransformSource(count, n, name);
    });
}

void DataCooker::slotReceiveNavDecade(int decade)
{
    // Kept for this key's next press, when slotReceiveKeyPressed() adds the label; a new decade
    // sends nothing by itself.
    m_navDecade = decade;
}

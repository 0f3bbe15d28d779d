/*
 * Turns four direction sensors and a pedal into values for the modlines. slotUpdateVals scales a
 * control change, refreshes the press flags and then runs dispatchSources, which first looks for a
 * preset change and then serves each modline by the kind of its source. Two paths go on later
 * without sensor input: the increment clock ticks while north or south leads, and the triggers
 * answer through slots that send a value and, after a delay, 0. Arming flags make a held press
 * count once, however many messages it brings.
 */
#include "engine/navdatacooker.h"

#include "engine/cookerconstants.h"
#include "engine/cookermath.h"
#include "foundation/clock.h"
#include "engine/pedal.h"
#include "engine/trigger.h"

using namespace EngineCooker;
using CookerSources::Kind;

namespace {
const QString &modlineModeName()
{
    static const QString text = QStringLiteral("modline");
    return text;
}

const QString &programModeName()
{
    static const QString text = QStringLiteral("program");
    return text;
}
} // namespace

NavDataCooker::NavDataCooker(QWidget *parent)
    : QWidget(parent)
    , m_counterMin(defaultNavCounterMin)
    , m_counterMax(defaultNavCounterMax)
    , m_counterWrap(defaultNavCounterWrap)
    , m_northDir{defaultOnThreshold, defaultOffThreshold}
    , m_southDir{defaultOnThreshold, defaultOffThreshold}
    , m_eastDir{defaultOnThreshold, defaultOffThreshold}
    , m_westDir{defaultOnThreshold, defaultOffThreshold}
    , m_globalGain(defaultGlobalGain)
    , m_northGain(navNorthSouthGain)
    , m_southGain(navNorthSouthGain)
    , m_eastGain(navEastWestGain)
    , m_westGain(navEastWestGain)
    , m_incDecInterval(defaultIncrementInterval)
    , m_incDecDeadZone(defaultDeadZone)
    , m_clock(Clock::current())
    , m_northTrigger(std::make_unique<Trigger>())
    , m_southTrigger(std::make_unique<Trigger>())
{
    hide();
    // The clock's expiry calls the tick slot directly.
    m_incDecClock = m_clock->createTimer([this] { slotTickYIncrementClock(); });

    Trigger *north = m_northTrigger.get();
    connect(north, &Trigger::signalTriggerReturn, this, &NavDataCooker::slotTriggerReturnN);
    connect(north, &Trigger::signalFastTriggerReturn, this, &NavDataCooker::slotFastTriggerReturnN);
    connect(north, &Trigger::signalLongTriggerReturn, this, &NavDataCooker::slotLongTriggerReturnN);
    connect(north, &Trigger::signalDblTriggerReturn, this, &NavDataCooker::slotDblTriggerReturnN);
    Trigger *south = m_southTrigger.get();
    connect(south, &Trigger::signalTriggerReturn, this, &NavDataCooker::slotTriggerReturnS);
    connect(south, &Trigger::signalFastTriggerReturn, this, &NavDataCooker::slotFastTriggerReturnS);
    connect(south, &Trigger::signalLongTriggerReturn, this, &NavDataCooker::slotLongTriggerReturnS);
    connect(south, &Trigger::signalDblTriggerReturn, this, &NavDataCooker::slotDblTriggerReturnS);

    m_pedal = new Pedal(this, navKeyNumber);
}

NavDataCooker::~NavDataCooker()
{
    m_southTrigger.reset();
    m_northTrigger.reset();
}

bool NavDataCooker::isModlineMode() const
{
    return m_mode == modlineModeName();
}

// ---- sensor entry ----

bool NavDataCooker::updatePress(int value, const Direction &dir, bool &pressed)
{
    // Both comparisons are strict, and a value between the thresholds keeps the state. With on 20
    // and off 10, 21 presses, 15 changes nothing and 9 releases. Only the press itself returns
    // true, so a held direction reports once.
    if (value > dir.onThresh && !pressed) {
        pressed = true;
        return true;
    }
    if (value < dir.offThresh && pressed)
        pressed = false;
    return false;
}

void NavDataCooker::slotUpdateVals(uchar cc, uchar val)
{
    // Every cooker sees every control change; only its own are scaled.
    if (cc >= navWestControl && cc <= navSouthControl) {
        const int value = CookerMath::scaleSensor(val, m_globalGain);
        switch (cc) {
        case navWestControl: m_west = int(float(value) * m_westGain); break;
        case navEastControl: m_east = int(float(value) * m_eastGain); break;
        case navNorthControl: m_north = int(float(value) * m_northGain); break;
        default: m_south = int(float(value) * m_southGain); break;
        }
        // All four flags are refreshed on every navigation message, so changed thresholds also
        // take effect for a direction that did not move. Only north and south report a key press.
        if (updatePress(m_north, m_northDir, m_northPressed))
            emit signalThisKeyPressed(navKeyNumber);
        if (updatePress(m_south, m_southDir, m_southPressed))
            emit signalThisKeyPressed(navKeyNumber);
        updatePress(m_east, m_eastDir, m_eastPressed);
        updatePress(m_west, m_westDir, m_westPressed);
        // The counter is armed again only when north and south are both up, so rolling from one to
        // the other makes no second step. signalThisKeyOff repeats on every message that finds all
        // four released, not just the first.
        if (!m_northPressed && !m_southPressed) {
            m_counterArmed = true;
            if (!m_eastPressed && !m_westPressed)
                emit signalThisKeyOff(navKeyNumber);
        }
        dispatchSources();
        return;
    }
    if (cc == pedalControl) {
        const int pedalValue = m_pedal->slotWindowInput(CookerMath::scaleSensor(val, m_globalGain));
        // The pedal's code for no value ends here, leaving the last value and the modlines as they
        // were.
        if (pedalValue == noPedalValue)
            return;
        m_lastPedalValue = pedalValue;
        const QString &name = CookerSources::name(Kind::Pedal);
        m_sources.forEachOfKind(Kind::Pedal, [&](int n) { emit signalTransformSource(pedalValue, n, name); });
    }
}

// ---- dispatch ----

void NavDataCooker::dispatchSources()
{
    // One east or west press asks for one preset change; the next needs both released first.
    if (m_eastPressed && m_presetChangeArmed) {
        // East is tested first and so wins over west. The return skips the modlines for this one
        // message; later messages of the same press do reach them.
        m_presetChangeArmed = false;
        emit signalPresetChange(true);
        return;
    }
    if (!m_eastPressed && !m_westPressed)
        m_presetChangeArmed = true;
    if (m_westPressed && m_presetChangeArmed) {
        m_presetChangeArmed = false;
        emit signalPresetChange(false);
        return;
    }

    if (isModlineMode()) {
        for (int n = 0; n < modlineCount; ++n) {
            const Kind kind = m_sources.kindAt(n);
            const QString &name = CookerSources::name(kind);
            switch (kind) {
            case Kind::NavY:
                // The first call in a pass takes the step and disarms; later calls only read. If a
                // new north press moves the count from 4 to 5, each NavY row sends 5, each decade
                // row 50, and the two signals at the end send 5 and 50 as well.
                emit signalTransformSource(stepNavYCounter(), n, name);
                break;
            case Kind::NavYDecade:
                emit signalTransformSource(10 * stepNavYCounter(), n, name);
                break;
            case Kind::NavYIncDec:
                dispatchIncDec();
                break;
            case Kind::NavNFootOn:
                emit signalTransformSource(m_northPressed ? maxValue : 0, n, name);
                break;
            case Kind::NavSFootOn:
                emit signalTransformSource(m_southPressed ? maxValue : 0, n, name);
                break;
            case Kind::NavNFootOff:
                emit signalTransformSource(m_northPressed ? 0 : maxValue, n, name);
                break;
            case Kind::NavSFootOff:
                emit signalTransformSource(m_southPressed ? 0 : maxValue, n, name);
                break;
            case Kind::NavNTrig:
            case Kind::NavNTrigFast:
            case Kind::NavNTrigDbl:
            case Kind::NavNTrigLong:
            case Kind::NavSTrig:
            case Kind::NavSTrigFast:
            case Kind::NavSTrigDbl:
            case Kind::NavSTrigLong:
                dispatchTrigger(kind);
                break;
            default:
                break;   // "Pedal" and "MIDI A" to "MIDI H" are served elsewhere
            }
        }
    }

    // Sent in every mode; outside modline mode this first call is the one that takes the step.
    emit signalNavY(stepNavYCounter());
    emit signalNavDecade(10 * stepNavYCounter());
}

int NavDataCooker::stepNavYCounter()
{
    // North wins when both are pressed. The count moves first, is lifted to the minimum if a new
    // range left it below, and only then is checked for overflow: with 0 to 9, a step from 9 gives
    // 10, which becomes 0 with wrap and 9 without.
    if (m_northPressed && m_counterArmed) {
        m_counterArmed = false;
        ++m_navYCount;
        if (m_navYCount < m_counterMin)
            m_navYCount = m_counterMin;
        if (m_navYCount > m_counterMax)
            m_navYCount = m_counterWrap ? m_counterMin : m_counterMax;
    } else if (m_southPressed && m_counterArmed) {
        m_counterArmed = false;
        --m_navYCount;
        // Going down, the upper limit is checked first: with 0 to 9, a count of 50 left from a
        // wider range becomes 49 and lands on 9, whereas a step from 0 to -1 wraps to 9 or stays
        // at 0.
        if (m_navYCount > m_counterMax)
            m_navYCount = m_counterMax;
        if (m_navYCount < m_counterMin)
            m_navYCount = m_counterWrap ? m_counterMax : m_counterMin;
    } else {
        return m_navYCount;
    }
    if (m_mode == programModeName())
        emit signalDisplayProgramChangeDecade(m_navYCount);
    return m_navYCount;
}

void NavDataCooker::dispatchIncDec()
{
    if (!m_northPressed && !m_southPressed) {
        m_incDecClock->stop();
        return;
    }
    const double band = CookerMath::deadZoneBand(m_incDecDeadZone);
    // One side must lead by more than the dead band to set the direction; inside it the clock
    // stops and the count holds.
    if (m_north - m_south > band) {
        m_incDecUp = true;
    } else if (m_south - m_north > band) {
        m_incDecUp = false;
    } else {
        m_incDecClock->stop();
        return;
    }
    // A running clock is left alone, since restarting it on each sensor message would push the
    // next tick back. A change of direction takes effect at the next tick.
    if (!m_incDecClock->isActive())
        m_incDecClock->start(m_incDecInterval + 1);
}

void NavDataCooker::slotTickYIncrementClock()
{
    if (m_incDecUp && m_incDecCount < maxValue)
        ++m_incDecCount;
    else if (!m_incDecUp && m_incDecCount > 0)
        --m_incDecCount;
    // At 0 or maxValue the count no longer moves, so ticks go on without sending.
    if (m_incDecCount == m_lastIncDecSent)
        return;
    m_lastIncDecSent = m_incDecCount;
    emitToAll(m_incDecCount, CookerSources::name(Kind::NavYIncDec));
}

void NavDataCooker::dispatchTrigger(Kind kind)
{
    // The four north kinds stand in a row, then the four south ones in the same order.
    const int index = int(kind) - int(Kind::NavNTrig);
    // Index 5 is therefore a south kind in slot 1. The order of the kinds and of the slots must
    // stay in step.
    const bool north = index < TriggerSlotCount;
    const auto slot = TriggerSlot(index % TriggerSlotCount);
    const bool pressed = north ? m_northPressed : m_southPressed;
    // One flag per kind and direction: rows with the same kind start it once per press, and
    // further messages of a held press start nothing.
    bool &started = (north ? m_northFlags : m_southFlags)[std::size_t(slot)];
    if (!pressed) {
        started = false;   // nav triggers are never aborted on release
        return;
    }
    if (started)
        return;
    started = true;
    Trigger *trigger = north ? m_northTrigger.get() : m_southTrigger.get();
    switch (slot) {
    case TrigSlot: trigger->trigger(); break;
    case FastSlot: trigger->fastTrigger(); break;
    case DblSlot: trigger->dblTrigger(); break;
    case LongSlot: trigger->longTrigger(); break;
    default: break;
    }
}

void NavDataCooker::emitToAll(int value, const QString &source)
{
    // Every modline number gets the value, whatever its own source; the name sent along tells
    // which source it belongs to.
    for (int n = 0; n < modlineCount; ++n)
        emit signalTransformSource(value, n, source);
}

void NavDataCooker::callLater(int ms, void (NavDataCooker::*slot)())
{
    // With the cooker as context, a call still waiting when the cooker is destroyed is dropped.
    m_clock->singleShot(ms, this, [this, slot] { (this->*slot)(); });
}

void NavDataCooker::emitTriggerValue(int value, Kind kind)
{
    emitToAll(value, CookerSources::name(kind));
}

// ---- trigger answers: the direction's value at the moment the clock ran out, 0 100 ms later ----

void NavDataCooker::slotTriggerReturnN()
{
    // A direction released in the meantime is still answered, with whatever value it now has.
    emitTriggerValue(m_north, Kind::NavNTrig);
    callLater(triggerOffDelayMs, &NavDataCooker::slotTriggerOffN);
}

void NavDataCooker::slotFastTriggerReturnN()
{
    emitTriggerValue(m_north, Kind::NavNTrigFast);
    callLater(triggerOffDelayMs, &NavDataCooker::slotFastTriggerOffN);
}

void NavDataCooker::slotLongTriggerReturnN()
{
    emitTriggerValue(m_north, Kind::NavNTrigLong);
    callLater(triggerOffDelayMs, &NavDataCooker::slotLongTriggerOffN);
}

void NavDataCooker::slotDblTriggerReturnN()
{
    emitTriggerValue(m_north, Kind::NavNTrigDbl);
    callLater(triggerOffDelayMs, &NavDataCooker::slotDblTriggerOffN);
}

// The 0 goes out even while the direction is still held, which makes each trigger a pulse.
void NavDataCooker::slotTriggerOffN() { emitTriggerValue(0, Kind::NavNTrig); }
void NavDataCooker::slotFastTriggerOffN() { emitTriggerValue(0, Kind::NavNTrigFast); }
void NavDataCooker::slotLongTriggerOffN() { emitTriggerValue(0, Kind::NavNTrigLong); }
void NavDataCooker::slotDblTriggerOffN() { emitTriggerValue(0, Kind::NavNTrigDbl); }

// South has its own Trigger, so both directions can be timed at once.
void NavDataCooker::slotTriggerReturnS()
{
    emitTriggerValue(m_south, Kind::NavSTrig);
    callLater(triggerOffDelayMs, &NavDataCooker::slotTriggerOffS);
}

void NavDataCooker::slotFastTriggerReturnS()
{
    emitTriggerValue(m_south, Kind::NavSTrigFast);
    callLater(triggerOffDelayMs, &NavDataCooker::slotFastTriggerOffS);
}

void NavDataCooker::slotLongTriggerReturnS()
{
    emitTriggerValue(m_south, Kind::NavSTrigLong);
    callLater(triggerOffDelayMs, &NavDataCooker::slotLongTriggerOffS);
}

void NavDataCooker::slotDblTriggerReturnS()
{
    emitTriggerValue(m_south, Kind::NavSTrigDbl);
    callLater(triggerOffDelayMs, &NavDataCooker::slotDblTriggerOffS);
}

void NavDataCooker::slotTriggerOffS() { emitTriggerValue(0, Kind::NavSTrig); }
void NavDataCooker::slotFastTriggerOffS() { emitTriggerValue(0, Kind::NavSTrigFast); }
void NavDataCooker::slotLongTriggerOffS() { emitTriggerValue(0, Kind::NavSTrigLong); }
void NavDataCooker::slotDblTriggerOffS() { emitTriggerValue(0, Kind::NavSTrigDbl); }

// ---- sources fed from outside, and settings ----

void NavDataCooker::slotSetSource(QString source, int modlineInstance)
{
    m_sources.set(modlineInstance, source);
}

void NavDataCooker::slotSetCounterParams(int min, int max, bool wrap)
{
    // The current count is left as it is; stepNavYCounter brings it into the new range on the next
    // press.
    m_counterMin = min;
    m_counterMax = max;
    m_counterWrap = wrap;
}

void NavDataCooker::slotReceiveMidiInput(int val, QString instance)
{
    // MIDI input is dropped outside modline mode; the pedal and OSC paths have no such check.
    if (!isModlineMode())
        return;
    const QString name = CookerSources::midiSourceName(instance);
    m_sources.forEachContaining(name, [&](int n) { emit signalTransformSource(val, n, name); });
}

void NavDataCooker::slotReceiveOscInput(int inputNum, int val)
{
    const QString &name = CookerSources::oscSourceName(inputNum);
    if (name.isEmpty())
        return;
    m_sources.forEachNamed(name, [&](int n) { emit signalTransformSource(val, n, name); });
}

void NavDataCooker::slotSetGlobalGain(float gain) { m_globalGain = gain; }
// Off thresholds must not exceed on thresholds: with on 10 and off 20, a steady 15 would press and
// release on alternate messages.
void NavDataCooker::slotSetOnThreshN(int threshold) { m_northDir.onThresh = threshold; }
void NavDataCooker::slotSetOffThreshN(int threshold) { m_northDir.offThresh = threshold; }
void NavDataCooker::slotSetOnThreshS(int threshold) { m_southDir.onThresh = threshold; }
void NavDataCooker::slotSetOffThreshS(int threshold) { m_southDir.offThresh = threshold; }
void NavDataCooker::slotSetOnThreshE(int threshold) { m_eastDir.onThresh = threshold; }
void NavDataCooker::slotSetOffThreshE(int threshold) { m_eastDir.offThresh = threshold; }
void NavDataCooker::slotSetOnThreshW(int threshold) { m_westDir.onThresh = threshold; }
void NavDataCooker::slotSetOffThreshW(int threshold) { m_westDir.offThresh = threshold; }

void NavDataCooker::slotSetYAccel(int accel)
{
    // A clock already running keeps its old interval until it stops and is started again.
    m_incDecInterval = CookerMath::incrementInterval(accel);
}

/*
 * Runs a linear ramp on a clock timer. slotSlew fixes the step, and slotUpdate adds it per tick,
 * stopping the timer one tick after the whole-number parts agree.
 */
#include "engine/slewer.h"

#include "foundation/clock.h"
#include "engine/engineoutputconstants.h"

#include <cmath>
#include <limits>

namespace {

// Truncation toward zero that saturates instead of overflowing.
int truncated(double value)
{
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // The bounds are tested before the cast, since converting an out-of-range double to int is
    // undefined.
    if (t >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (t <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(t);
}

} // namespace

Slewer::Slewer(QWidget *parent)
    : QWidget(parent)
    , m_clock(Clock::current()->createTimer([this] { slotUpdate(); }))
{
}

Slewer::~Slewer() = default;

bool Slewer::isRamping() const
{
    return m_clock->isActive();
}

void Slewer::slotSlew(double target, double time)
{
    if (m_hasTarget && target == m_target)
        return;
    m_target = target;
    m_hasTarget = true;
    // The rows never pass a time of 0; should one arrive, the target is reached at the next tick.
    m_step = (target - m_current) / (time > 0.0 ? time : 1.0);
    if (!m_clock->isActive())
        m_clock->start(EngineOutput::slewTickMs);
}

void Slewer::slotUpdate()
{
    if (truncated(m_current) != truncated(m_target)) {
        m_current += m_step;
        // Stops overshoot: from 0 to 10 with time 0.5 the step is 20, so the first tick reaches 20
        // and is set back to 10.
        if ((m_step > 0.0 && m_current > m_target) || (m_step < 0.0 && m_current < m_target))
            m_current = m_target;
    } else {
        m_clock->stop();
    }
    const int output = truncated(m_current);
    // Starting from -1 lets a first output of 0 be reported.
    if (output != m_lastOutput) {
        m_lastOutput = output;
        emit signalOutput(output);
    }
}

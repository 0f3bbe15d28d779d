/*
 * Turns raw sensor numbers and settings into the integers and band widths the cookers compare
 * against, using stateless functions that need no order of calls.
 */
#include "engine/cookermath.h"

#include "engine/cookerconstants.h"

#include <cmath>
#include <limits>

namespace CookerMath {

int scaleSensor(int value, float gain)
{
    const float scaled = float(value) * gain;
    // A NaN or infinite gain must not reach the integer conversion.
    if (!(scaled <= float(EngineCooker::maxValue)))
        return EngineCooker::maxValue;
    if (scaled <= float(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(scaled);
}

int incrementInterval(int accel)
{
    // An accel of 0 gives trunc(50.39) = 50, and 127 gives trunc(0.39) = 0.
    const float ratio = float((EngineCooker::maxValue - accel) + 1) / float(EngineCooker::maxValue);
    return int(ratio * 50.0f);
}

double deadZoneBand(int deadZone)
{
    return double(deadZone) / EngineCooker::deadZoneToBand;
}

} // namespace CookerMath

/*
 * Works out the next counter value from the request's text, without keeping any state.
 */
#include "editors/keycounter.h"

#include <algorithm>
#include <limits>

namespace KeyCounter {

int step(int c, const QString &whatToDo, int val, int min, int max, bool wrap)
{
    if (whatToDo == QLatin1String("Inc")) {
        if (c == max)
            return wrap ? min : c;
        if (c < min)
            return min;
        return c < std::numeric_limits<int>::max() ? c + 1 : c;
    }
    if (whatToDo == QLatin1String("Dec")) {
        if (c == min)
            return wrap ? max : c;
        return c > std::numeric_limits<int>::min() ? c - 1 : c;
    }
    // The lower limit wins if the two cross: val 5 with min 8 and max 3 becomes 3, then 8.
    if (whatToDo == QLatin1String("Set"))
        return std::max(std::min(val, max), min);
    return c;
}

} // namespace KeyCounter

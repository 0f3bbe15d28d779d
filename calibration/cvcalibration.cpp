/*
 * Resolves a flat index by division and remainder.
 */
#include "calibration/cvcalibration.h"

uint16_t &CV_CALIBRATION::word(int k)
{
    if (k < 2 * octavePoints)
        return octavePoint(k / octavePoints, k % octavePoints);
    // 73 becomes 61, giving note(1, 0).
    k -= 2 * octavePoints;
    return note(k / noteValues, k % noteValues);
}

#pragma once

#include "engine/datacooker.h"

#include <algorithm>
#include <vector>

// The foot's sensor stream that the hosted benchmarks play, and the percentiles they report.

// One control change of the stream, one a millisecond.
struct FootStreamStep
{
    uchar control;
    uchar value;
};

// Control change `i` of the stream: the foot plays the ten keys in turn, each press streaming its
// four sensors for 400 ms with the pressure and position moving, then letting go. The stream
// repeats every 4000 control changes.
inline FootStreamStep footStreamStep(int i)
{
    const int key = (i / 400) % 10;
    const int phase = i % 400;
    const int sensor = phase % 4;
    const int value = phase < 392 ? 20 + (phase * 7 + sensor * 29 + key * 11) % 100 : 0;
    return {uchar(DataCooker::baseControl(key) + sensor), uchar(value)};
}

// The value at `q` (0 to 1) of `sorted`, which holds at least one value in ascending order: the
// element at q times the count, so q = 1 gives the largest.
inline double sortedPercentile(const std::vector<double> &sorted, double q)
{
    return sorted[std::min(sorted.size() - 1, std::size_t(q * double(sorted.size())))];
}

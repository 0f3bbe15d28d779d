#pragma once

#include <QtGlobal>

// The constant curves of the modline table stage: each maps an input 0..127 to an output 0..127.
namespace CurveTables {

extern const uchar linear[128];
extern const uchar sine[128];         // floor(64 - 64 cos(pi i / 127)), at most 127
extern const uchar cosine[128];       // 127 - sine
extern const uchar exponential[128];
extern const uchar logarithmic[128];

} // namespace CurveTables

// The seven degrees (semitones 0..11, ascending) of the eight scales the quantiser knows.
namespace ScaleTable {

constexpr int scaleCount = 8;
constexpr int degreesPerScale = 7;
extern const uchar degrees[scaleCount][degreesPerScale];
// The modline table names that select each scale, by scale index.
extern const char *const names[scaleCount];

} // namespace ScaleTable

#pragma once

#include <array>
#include <cstdint>

// Response curves of the expression pedal calibration, as the controller applies them: entry s of
// table i is the output for the scaled value s (0-127) under curve i. Curve 0 ("Linear") has no
// table, so slot 0 is never read. These are the pedal's own curves, not the hosted engine's.
inline constexpr int pedalCurveCount = 6;
inline constexpr int pedalCurveLength = 128;
extern const std::array<std::array<uint8_t, pedalCurveLength>, pedalCurveCount> pedalCurveTables;

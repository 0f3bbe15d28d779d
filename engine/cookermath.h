#pragma once

// Arithmetic the key and nav pad cookers share, in the precision the controller's makers chose.
namespace CookerMath {

// value × gain in single precision, truncated toward zero, at most 127 (no lower limit).
int scaleSensor(int value, float gain);

// Increment clock interval (ms, the clock runs every interval + 1 ms) from an acceleration:
// trunc(((127 − accel) + 1) / 127 × 50) in single precision.
int incrementInterval(int accel);

// Half-width of the hold band around the centre of an increment or Top/Bottom zone.
double deadZoneBand(int deadZone);

} // namespace CookerMath

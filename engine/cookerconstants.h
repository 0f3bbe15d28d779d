#pragma once

// Control numbers, thresholds, timings and names of the hosted engine's input side: the key and
// nav pad cookers, their latch and trigger workers, the pedal and the auxiliary MIDI inputs.
namespace EngineCooker {

constexpr int keyCount = 10;
constexpr int modlineCount = 6;
constexpr int sensorsPerKey = 4;
constexpr int maxValue = 127;
constexpr int centre = 63;

// The sensor stream: base control number of key index 0 to 9, the nav pad and the pedal.
constexpr int keyBaseControl[keyCount] = {44, 52, 60, 68, 76, 40, 48, 56, 64, 72};
constexpr int navWestControl = 80;
constexpr int navEastControl = 81;
constexpr int navNorthControl = 82;
constexpr int navSouthControl = 83;
constexpr int pedalControl = 86;

// The nav pad's number where a key index is expected (presses, key-off, its pedal).
constexpr int navKeyNumber = 99;

// Key safety modes sent by the settings window.
constexpr int singleKeyMode = 0;
constexpr int adjacentKeyLockout = 1;
constexpr int multipleKeyMode = 2;

// Initial settings until the settings window sends its own.
constexpr int defaultOnThreshold = 10;
constexpr int defaultOffThreshold = 5;
constexpr int defaultDeadZone = 16;
constexpr int defaultIncrementInterval = 10;   // the clock runs every interval + 1 ms
constexpr float defaultGlobalGain = 1.0f;
constexpr float navNorthSouthGain = 1.1f;
constexpr float navEastWestGain = 1.0f;
constexpr double deadZoneToBand = 2.5;

// Nav Y counter limits until the nav key sends its own.
constexpr int defaultNavCounterMin = 0;
constexpr int defaultNavCounterMax = 12;
constexpr bool defaultNavCounterWrap = true;

// Source values with a meaning of their own.
constexpr int releaseMarker = -5;   // "Random Single" while released
constexpr int noPedalValue = -1;

// Trigger and latch timings (ms).
constexpr int triggerOffDelayMs = 100;       // a trigger's 127 (or nav value) falls back to 0
constexpr int triggerLatchOffDelayMs = 30;   // a latch trigger's 0 rises to 127
constexpr int latchDelayMs = 100;
constexpr int trigClockMs = 500;
constexpr int fastTrigClockMs = 0;
constexpr int longTrigClockMs = 1000;
constexpr int dblTrigClockMs = 600;
constexpr int offTrigClockMs = 0;
constexpr int fastTrigLatchClockMs = 0;
constexpr int longTrigLatchClockMs = 1000;
constexpr int dblTrigLatchClockMs = 600;

// Pedal: smoothing window, dead band at each end of a calibration table.
constexpr int pedalWindowSize = 3;
constexpr int pedalStillBand = 2;
constexpr int pedalTableMargin = 4;
constexpr int pedalResetKeyIndex = 0;   // the one pedal whose table is reset at start-up

} // namespace EngineCooker

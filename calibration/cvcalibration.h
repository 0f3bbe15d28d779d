#pragma once

#include <cstdint>

// The controller's CV calibration table as the CV dialog keeps it: version, mode and the 134
// DAC words of both outputs, in the host's byte order. On the wire the words go high byte first.
struct CV_CALIBRATION
{
    static constexpr int octavePoints = 6;
    static constexpr int noteValues = 61;
    static constexpr int wordCount = 2 * (octavePoints + noteValues);
    static constexpr int wireSize = 2 + 2 * wordCount;

    uint8_t version = 0;
    uint8_t cal_mode = 0;
    uint16_t cv1_octave_points[octavePoints] = {};
    uint16_t cv2_octave_points[octavePoints] = {};
    uint16_t cv1_note_values[noteValues] = {};
    uint16_t cv2_note_values[noteValues] = {};

    // Word k (0-133) in wire order: octave points of output 1, of output 2, notes of 1, of 2.
    uint16_t &word(int k);
    // Output c (0 or 1): octave point i, note n.
    uint16_t &octavePoint(int c, int i) { return c == 0 ? cv1_octave_points[i] : cv2_octave_points[i]; }
    uint16_t &note(int c, int n) { return c == 0 ? cv1_note_values[n] : cv2_note_values[n]; }
};

static_assert(CV_CALIBRATION::wireSize == 270, "the controller's record is 270 bytes");

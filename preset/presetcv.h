#pragma once

#include <QString>

// The eight CV settings of a preset: "cv1_" or "cv2_" followed by a field. Each has two defaults,
// for two different places where a preset lacks the key:
// - presetDefault: what a new preset holds, and what the main form's CV box shows, and stores
//   into the preset, when a recalled preset lacks the key;
// - downloadDefault: what the standalone download sends for a preset that lacks the key.
// They agree except for the two control fields, which the download defaults the other way round
// (cv1_control "Pitch Bend", cv2_control "Mod Wheel").
namespace PresetCv {

inline constexpr char sources[] = "sources";
inline constexpr char control[] = "control";
inline constexpr char channel[] = "ch";
inline constexpr char notes[] = "notes";

// The key of a field of CV output 1 or 2: "cv2_notes".
QString key(int output, const char *field);

struct Field
{
    int output;
    const char *field;
    const char *presetDefault;
    const char *downloadDefault;
    bool standaloneOnly;  // hosted presets do not carry it
    int sceneHeaderIndex; // 0 to 7: the field's place among the scene header's eight CV bytes

    QString key() const { return PresetCv::key(output, field); }
};

inline constexpr int fieldCount = 8;
// In the order of the main form's CV boxes, whose object names are their keys.
extern const Field fields[fieldCount];

} // namespace PresetCv

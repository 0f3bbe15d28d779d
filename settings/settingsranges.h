#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <optional>

// The values every number of the settings file may take: what its widget in the settings window
// (or the expression pedal's calibration dialog) lets the user set. The window's spin boxes and
// sliders take their ranges from here, and the file's reader brings a number from outside its
// range into it, so that the window shows and the controller gets the same value.
namespace SettingsRanges {

enum class Kind {
    OnOff,  // a check box or a key-safety button: 0 or 1, false or true
    Whole,  // a whole number from the minimum to the maximum
    Real,   // any number from the minimum to the maximum
    Choice, // a whole number from the minimum to the maximum that picks an item of a list
};

struct Range
{
    Kind kind = Kind::Whole;
    double minimum = 0;
    double maximum = 0;
};

// Every setting whose value is a number, with its range (the settings whose value is a text have
// none).
const QHash<QString, Range> &all();

// The range of `key`; none for a text or a key the editor does not know.
std::optional<Range> of(const QString &key);

// Whether `value`, a number (true and false among them) read for a setting of `range`, lies in
// the range. When it does not, `used` is set to the value to take in its place: the nearest
// number in the range (a whole number for a whole one), or `fallback`, the setting's default,
// for an on/off setting and a choice, where no nearest value means anything.
bool within(const Range &range, const QVariant &value, const QVariant &fallback, QVariant *used);

} // namespace SettingsRanges

/*
 * Holds the permitted range of each listed settings key and checks values against it. The table is
 * built once and read through all() and of(); within() then judges a value against a range and, if
 * it does not fit, supplies a replacement.
 */
#include "settings/settingsranges.h"

#include <cmath>

namespace SettingsRanges {

namespace {

const char *const rowLetters = "abcdefgh";

// Keys are put together from the same patterns the form uses for its widget names, so a key
// changed in one place must change in the other.
QHash<QString, Range> makeTable()
{
    QHash<QString, Range> table;
    const Range onOff{Kind::OnOff, 0, 1};
    const Range sensor{Kind::Whole, 0, 127};
    for (const char *key : {"scenechange_enable", "sensorresponse_checkbox", "displaymode_checkbox",
                            "keylockoutmode", "adjacentkeymode", "multiplekeymode"})
        table.insert(QLatin1String(key), onOff);
    // "Channel 1" .. "Channel 16" are 0 .. 15, "Disabled" is -1.
    table.insert(QStringLiteral("progChgCh"), {Kind::Choice, -1, 15});
    table.insert(QStringLiteral("backlight_slider"), {Kind::Whole, 0, 48});
    // The gain sliders' positions are hundredths of these.
    table.insert(QStringLiteral("global_gain"), {Kind::Real, 0.0, 5.0});
    // Starts at 0.2, so the hosted gain cannot be turned down to zero.
    table.insert(QStringLiteral("global_gain_hosted"), {Kind::Real, 0.2, 5.0});
    for (int n = 1; n <= 10; ++n) {
        for (const char *field : {"xaccel", "yaccel", "onthresh", "offthresh", "xdead", "ydead"})
            table.insert(QStringLiteral("key%1_settings_%2").arg(n).arg(QLatin1String(field)), sensor);
    }
    for (const char *side : {"north", "south", "east", "west"}) {
        table.insert(QStringLiteral("nav_%1_settings_onthresh").arg(QLatin1String(side)), sensor);
        table.insert(QStringLiteral("nav_%1_settings_offthresh").arg(QLatin1String(side)), sensor);
    }
    table.insert(QStringLiteral("nav_settings_yaccel"), sensor);
    for (int row = 0; row < 8; ++row) {
        const QString midi = QStringLiteral("midi%1_settings_").arg(QLatin1Char(rowLetters[row]));
        table.insert(midi + QLatin1String("enable"), onOff);
        table.insert(midi + QLatin1String("channel"), {Kind::Whole, 1, 16});
        table.insert(midi + QLatin1String("number"), sensor);
        table.insert(QStringLiteral("osc%1_input_enable").arg(QLatin1Char(rowLetters[row])), onOff);
    }
    for (int part = 1; part <= 4; ++part)
        table.insert(QStringLiteral("osc_ip_%1").arg(part), {Kind::Whole, 0, 255});
    // UDP ports; 0 turns that side of OSC off (no socket is bound, nothing is sent).
    table.insert(QStringLiteral("osc_out_port"), {Kind::Whole, 0, 65535});
    table.insert(QStringLiteral("osc_in_port"), {Kind::Whole, 0, 65535});
    // The calibration dialog's heel and toe sliders and its six curves.
    table.insert(QStringLiteral("pedal_calibration_min"), {Kind::Whole, 0, 100});
    // The two calibration ranges do not overlap: a permitted minimum stays at least 55 below a
    // permitted maximum.
    table.insert(QStringLiteral("pedal_calibration_max"), {Kind::Whole, 155, 255});
    table.insert(QStringLiteral("pedal_calibration_table"), {Kind::Choice, 0, 5});
    return table;
}

} // namespace

const QHash<QString, Range> &all()
{
    // Built on the first call and kept until the program ends, so the returned reference may be
    // held.
    static const QHash<QString, Range> table = makeTable();
    return table;
}

// An unknown key gives an empty optional, which callers must test before use.
std::optional<Range> of(const QString &key)
{
    const auto found = all().constFind(key);
    if (found == all().constEnd())
        return std::nullopt;
    return *found;
}

// Returns true and leaves `*used` alone if the value fits; otherwise writes the replacement there,
// so `used` must not be null.
bool within(const Range &range, const QVariant &value, const QVariant &fallback, QVariant *used)
{
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        if (range.kind == Kind::OnOff)
            return true;
        // Outside on/off settings a bool counts as 1 or 0.
        number = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        number = value.toDouble();
        break;
    // Text such as "12" also ends up here; it is not parsed.
    default:
        // Not a number at all: nothing in the range is nearer than another.
        *used = fallback;
        return false;
    }
    // Infinity equals its own floor, hence the separate finite test. NaN fails both comparisons
    // below.
    const bool whole = std::isfinite(number) && number == std::floor(number);
    const bool inside = number >= range.minimum && number <= range.maximum;
    switch (range.kind) {
    case Kind::OnOff:
    // A number near a choice means something else, so 7 in a range of 0 to 5 gives the fallback
    // and not 5.
    case Kind::Choice:
        if (whole && inside)
            return true;
        *used = fallback;
        return false;
    case Kind::Whole:
        if (whole && inside)
            return true;
        // For 0 to 127, 63.6 becomes 64 and 300 becomes 127. Clamping precedes the conversion to
        // int, which a huge value would overflow.
        if (!std::isfinite(number))
            *used = fallback;
        else
            *used = int(qBound(range.minimum, std::round(number), range.maximum));
        return false;
    case Kind::Real:
        if (inside)
            return true;
        // Infinity takes the fallback, not the nearer limit; 7.5 in 0.0 to 5.0 becomes 5.0.
        if (!std::isfinite(number))
            *used = fallback;
        else
            *used = qBound(range.minimum, number, range.maximum);
        return false;
    }
    *used = fallback;
    return false;
}

} // namespace SettingsRanges

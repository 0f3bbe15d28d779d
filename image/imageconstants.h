#pragma once

#include <QLatin1String>

// Keys, names and delays of the SysEx composer. A preset's keys are spelled through
// preset/presetkeys.h.
namespace ImageConstants {

// A settings compose that follows the last accepted one sooner than this is dropped.
inline constexpr int SettingsGateMs = 500;

// The settings document's entry that holds the global settings.
inline constexpr QLatin1String GlobalSettingsKey("Global");

// The nav pad's source whose compiler name differs from its menu text.
inline constexpr QLatin1String NavYIncDecText("Nav Y Inc-Dec");
inline constexpr char NavYIncDecCompilerName[] = "Nav_Y_Inc-Dec";

} // namespace ImageConstants

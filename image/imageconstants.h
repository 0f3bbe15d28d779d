#pragma once

#include <QLatin1String>

// Keys, names and delays of the SysEx composer.
namespace ImageConstants {

// A settings compose that follows the last accepted one sooner than this is dropped.
inline constexpr int SettingsGateMs = 500;

// The settings document's entry that holds the global settings.
inline constexpr QLatin1String GlobalSettingsKey("Global");

// Preset parameter keys (1-based placeholders).
inline constexpr QLatin1String PresetDisplayName("preset_displayname");
inline constexpr QLatin1String KeyNameFormat("%1_key_name");
inline constexpr QLatin1String KeyPrefixFormat("%1_key_prefix");
inline constexpr QLatin1String KeyDisplayModeFormat("%1_key_displaymode");
inline constexpr QLatin1String KeyModlineFormat("key%1_modline%2_");
inline constexpr QLatin1String NavModlineFormat("nav_modline%1_");
inline constexpr QLatin1String NavModlineMode("nav_modlinemode");
inline constexpr QLatin1String NavName("nav_name");
inline constexpr QLatin1String NavDisplayMode("nav_displaymode");
inline constexpr QLatin1String NavPrefix("nav_prefix");

// The nav pad's source whose compiler name differs from its menu text.
inline constexpr QLatin1String NavYIncDecText("Nav Y Inc-Dec");
inline constexpr char NavYIncDecCompilerName[] = "Nav_Y_Inc-Dec";

} // namespace ImageConstants

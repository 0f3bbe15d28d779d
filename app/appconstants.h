#pragma once

namespace AppConstants {
inline constexpr char applicationName[] = "Trevalon Advanced Editor";
inline constexpr char organisationName[] = "Orvanta Instruments";
} // namespace AppConstants

#pragma once

#include "preset/presetkeys.h"

// Texts, sizes and resource paths of the key, nav pad and modline editors. The preset keys they
// store under, the number of keys and modlines and the output ports' names are the preset
// vocabulary's (preset/presetkeys.h).
namespace Editors {

// The first two rows of a key or the nav pad are always shown and cannot be removed.
constexpr int minShownModlines = 2;

// Source name of a row's own init value.
constexpr char initSource[] = "Init";
// Value of the cooker's "Random Single" source when the key is released.
constexpr int randomSingleRelease = -5;

// Modline rows.
constexpr int modlineWidth = 1132;
constexpr int navModlineWidth = 967;
constexpr int modlineHeight = 42;
constexpr int modlineX = 9;
constexpr int modlineTop = 98;
constexpr int modlinePitch = 47;
constexpr int popupMaxWidth = 150;
constexpr int popupExtraWidth = 35;
constexpr int portNameLength = 25;

// Key box and key window.
constexpr int keyBoxWidth = 101;
constexpr int keyBoxHeight = 64;
constexpr int keyWindowNarrow = 935;
constexpr int keyWindowWide = 1150;
constexpr int keyRuleNarrow = 915;
constexpr int keyRuleWide = 1130;
constexpr int keyWindowBaseHeight = 128;   // a key or nav window: plus one row pitch per shown row
constexpr int keyWindowFullHeight = keyWindowBaseHeight + modlinePitch * PresetKeys::modlinesPerKey;   // 410, six rows
constexpr int windowButtonsAboveBottom = 30;
constexpr double windowTopScreenDivisor = 2.4;

// Nav box and nav window.
constexpr int navKeyX = 579;
constexpr int navKeyY = 224;
constexpr int navWindowX = 170;
constexpr int navWindowBelowKeys = 150;
constexpr int navWindowWide = 1118;
constexpr int navRuleWide = 1098;
constexpr int navDisplayKeyNumber = 99;
constexpr int navCounterMax = 12;

// Resource paths.
constexpr char modlineEnableStyleSheet[] = ":/resources/modline_enable%1_stylesheet.qss";
constexpr char keyBoxOpenWindowStyleSheet[] = ":/resources/keybox_openwindow%1_stylesheet.qss";

} // namespace Editors

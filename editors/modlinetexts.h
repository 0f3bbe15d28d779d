/*
 * Gives the modline forms access to one shared set of tooltip texts and menu items, defined once
 * in the source file.
 */
#pragma once

#include <QStringList>

// The texts shared by the key and nav modline forms: tooltips and fixed menu items.
namespace ModlineTexts {

// The arrays are declared without a length, so sizeof cannot be applied to them here; use them as
// null-terminated text.
extern const char enableTip[];
extern const char initModeTip[];
extern const char initValueTip[];
extern const char rawTip[];
extern const char sourceTip[];
extern const char gainTip[];
extern const char offsetTip[];
extern const char resultTip[];
extern const char tableTip[];
extern const char minTip[];
extern const char maxTip[];
extern const char slewTip[];
extern const char delayTip[];
extern const char outputValueTip[];
extern const char destinationTip[];
extern const char ccNumberTip[];
extern const char mmcFunctionTip[];
extern const char channelTip[];
extern const char devicePortTip[];
extern const char oscRouteTip[];
extern const char displayLinkTip[];
extern const char mmcIdTip[];
extern const char ledTip[];

// Each call returns a new list that the caller may change freely.
QStringList initModes();
QStringList mmcFunctions();
QStringList ledModes();

} // namespace ModlineTexts

#pragma once

// Tooltips and style sheet parts the key and nav pad forms share.
namespace KeyFormTexts {

extern const char openWindowTip[];
extern const char boxKeyNameTip[];
extern const char windowKeyNameTip[];
extern const char displayModeTip[];
extern const char addModlineTip[];
extern const char deleteModlineTip[];
extern const char showDisplaySettingsTip[];
// The window style both windows use: dark background, accent frames, Tahoma labels, dark inputs.
extern const char windowStyleSheet[];
// The add and delete row buttons, drawn by their images.
extern const char rowButtonsStyleSheet[];
// The box style both boxes use.
extern const char boxStyleSheet[];

} // namespace KeyFormTexts

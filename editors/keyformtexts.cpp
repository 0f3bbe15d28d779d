/*
 * Holds the tooltips and style sheets of the key and nav pad forms as constant character arrays,
 * which a form converts to QString and, for its window, joins with rules of its own. The tips
 * contain markup, so Qt shows them as rich text. The sheets select partly by object name, so those
 * names have to match the ones the forms give their widgets.
 */
#include "editors/keyformtexts.h"

namespace KeyFormTexts {

// A const array at namespace scope is internal to its source file by default. The extern
// declarations in the included header are what make these visible to the forms.
const char openWindowTip[] = "Open this key's modulation window.";
const char boxKeyNameTip[] = "Key Name<p>Set the name of this key.";
const char windowKeyNameTip[] = "Sets the name for this key.<p>(Four character maximum)";
// The mode names are written out here and not taken from the menu's list, so a change to that list
// does not reach this tip.
const char displayModeTip[] =
    "Sets the Trevalon display behavior.<p><b>None</b>: Pressing this key will have no effect on the display."
    "<p><b>Always</b>: Key name will be displayed every time this key is pressed.<p><b>Once</b>: Key name will "
    "be displayed once when the key is pressed, then show the prefix + parameter value (Hosted mode only)."
    "<p><b>Initial/Return</b>: Prefix + parameter value will be displayed when this key is active, then "
    "display the key name when inactive (Hosted mode only).<p><b>Immed Param</b>: (Immediate Parameter) "
    "Displays the prefix and parameter value when this key is activated.";
// The 6 here and the 2 in the next tip are plain text; the limits the code applies are
// PresetKeys::modlinesPerKey and Editors::minShownModlines.
const char addModlineTip[] = "Add a modline (maximum of 6)";
const char deleteModlineTip[] = "Delete the bottom modline (minimum of 2)";
const char showDisplaySettingsTip[] = "Show/Hide the LED and <br>display options for this key.";

// The first rule reaches every widget in the window and the later ones refine it: labels, for
// example, get back a transparent background. Disabled spin boxes keep their colours at an alpha
// of 75 out of 255, about 29 per cent, which is how the counter fields look after
// enableCounter(false).
const char windowStyleSheet[] = R"(
QWidget { background-color: rgb(60, 60, 60); color: white; }
QFrame#frame { border: 4px solid rgb(0, 174, 239); }
QLabel { background: transparent; color: white; font-family: "Tahoma"; font-size: 7pt; }
QLineEdit, QComboBox {
    background-color: rgb(18, 18, 18); color: white; border: 1px solid rgb(0, 174, 239);
}
QLineEdit:focus, QComboBox:focus { border: 1px solid white; }
QComboBox::drop-down { border: none; width: 10px; }
QComboBox::down-arrow { image: url(:/resources/modline_combobox_menu_arrows.svg); width: 6px; height: 10px; }
QComboBox QAbstractItemView {
    background-color: rgb(40, 40, 40); color: white; selection-background-color: rgb(0, 174, 239);
}
QSpinBox {
    font-family: "Futura-Normal"; font-size: 8pt; color: white; background-color: rgb(20, 20, 20);
    border: 1px solid rgb(0, 174, 239);
}
QSpinBox:disabled { color: rgba(255, 255, 255, 75); border-color: rgba(0, 174, 239, 75); }
QToolTip { font-family: "Corbel"; font-size: 10px; color: white; background-color: rgba(20, 20, 20, 220); }
)";

// The pressed rules replace only the image; the border and background settings of the plain rules
// still hold while a button is down.
const char rowButtonsStyleSheet[] = R"(
QToolButton#addmodline { border: none; background: transparent;
    image: url(:/resources/keyWindow_addModline_button_not_clicked.svg); }
QToolButton#addmodline:pressed { image: url(:/resources/keyWindow_addModline_button_clicked.svg); }
QToolButton#deletemodline { border: none; background: transparent;
    image: url(:/resources/keyWindow_deleteModline_button_not_clicked.svg); }
QToolButton#deletemodline:pressed { image: url(:/resources/keyWindow_deleteModline_button_clicked.svg); }
)";

// The background button covers the whole frame, so it has to be transparent for the frame's fill
// and border to be seen.
const char boxStyleSheet[] = R"(
#keyBoxFrame, #navBoxForm { background-color: rgb(60, 60, 60); border: 3px solid rgb(0, 174, 239); }
QToolButton#keyBackground { background: transparent; border: none; }
QLabel { color: white; font-family: "Corbel"; font-size: 10pt; border: none; }
QLineEdit {
    font-family: "Droid Sans Mono"; font-size: 12px; color: white; background-color: rgb(40, 40, 40);
    border: 2px solid rgb(0, 174, 239);
}
QLineEdit:focus { border: 2px solid white; }
QToolTip { font-family: "Corbel"; font-size: 10px; color: white; background-color: rgba(20, 20, 20, 220); }
)";

} // namespace KeyFormTexts

#pragma once

// Names, files, texts and looks of the setlist window.
namespace SetlistConstants {

inline constexpr int positionCount = 16;
inline constexpr int lastPosition = positionCount - 1;
// The text of an empty position and the first item of every menu.
inline constexpr char emptyEntry[] = "[EMPTY]";

inline constexpr char hostedFile[] = "/hosted_setlist.json";
inline constexpr char standaloneFile[] = "/setlist.json";
inline constexpr char hostedDefault[] = ":/presets/hosted_setlist.json";
inline constexpr char standaloneDefault[] = ":/presets/setlist.json";
// Suffix of the copy kept of a setlist file that could not be read.
inline constexpr char unreadableSuffix[] = ".unreadable";

inline constexpr char noLocation[] = "Cannot determine setlist storage location";
inline constexpr char defaultNotCopied[] = "Cannot copy default setlist file to application data path!";
inline constexpr char permissionsFailed[] = "Could not set permissions to read/write for the setlist file.";
inline constexpr char fileNotFound[] = "ERROR: Setlist JSON Not Found - ";

// What the user is told about a setlist file; %1 is the system's reason, %2 the file's name.
inline constexpr char noticeTitle[] = "Setlist File";
inline constexpr char cannotOpenNotice[] =
    "The setlist file cannot be opened: %1.\n%2 is left as it is.";
inline constexpr char readOnlyNotice[] =
    "The setlist file can be read but not written:\n%1.\nChanges to the setlist are not saved.";
inline constexpr char notKeptAsideNotice[] =
    "The setlist file is unreadable and no copy\nof it could be kept: %1.\n%2 is left as it is.";
inline constexpr char saveFailedNotice[] =
    "The setlist could not be saved:\n%1.\n%2 keeps its previous content.";

// Object names: a box's and a menu's number follow these.
inline constexpr char enablePrefix[] = "enable";
inline constexpr char menuPrefix[] = "setlistmenu";

// The window and its rows.
inline constexpr char windowName[] = "setlistForm";
inline constexpr char setlistTitle[] = "Setlist";
inline constexpr char heading[] = "SETLIST";
inline constexpr int windowWidth = 244;
inline constexpr int windowHeight = 448;
inline constexpr int windowMinimumWidth = 240;
inline constexpr int firstRowY = 38;
inline constexpr int rowSpacing = 25;
inline constexpr int boxX = 10;
inline constexpr int boxSize = 22;
inline constexpr int menuX = 37;
inline constexpr int menuWidth = 195;
inline constexpr int menuHeight = 22;

inline constexpr char windowStyleSheet[] = R"(QWidget {
    background-color: rgb(60, 60, 60);
    border: 3px solid rgba(0,174,239,255);
}
QLabel, QLabel:hover {
    background-color: transparent;
    color: white;
    font: 10pt "Corbel";
    border: none;
}
QCheckBox {
    font: 10pt "Corbel";
    background-color: transparent;
    color: white;
    border: none;
}
QComboBox {
    font: 8pt "Corbel";
    border: 1px solid rgb(0,174,239);
    background-color: rgb(40, 40, 40);
    color: white;
    padding: 3px 5px;
}
QComboBox QAbstractItemView {
    background-color: rgb(40, 40, 40);
    alternate-background-color: rgb(90, 90, 90);
    border: none;
    font: 8pt "Corbel";
    color: white;
    padding-left: 5px;
    min-width: 100px;
}
QComboBox QAbstractItemView::item:selected {
    background-color: rgb(0,174,239);
    border: 1px solid transparent;
}
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: center right;
    width: 14px;
    border: none;
}
QComboBox::down-arrow {
    image: url(:/resources/setlist_combobox_menu_arrows.svg);
    width: 14px;
    height: 14px;
    padding-right: 3px;
}
QToolTip {
    font: 10px "Corbel";
    color: white;
    background-color: rgba(40, 40, 40, 140);
    border: 1px solid rgb(120, 120, 120);
    padding: 2px;
    min-width: 16px;
}
QScrollBar:vertical {
    background: black;
    border: none;
}
QScrollBar::handle:vertical {
    background: rgb(0,174,239);
}
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical {
    height: 0px;
    border: none;
    background: none;
}
)";

inline constexpr char headingStyleSheet[] = "font: bold 16px; border-bottom: 2px solid white;";

// %1 is the box's number. The image shows whether the position is in use; a press shows the
// other image (the rules for a press come last, so they win over hover and focus).
inline constexpr char enableStyleSheet[] = R"(QCheckBox {
    color: rgba(255,255,255,0);
    font: 10pt "Futura";
}
QCheckBox::indicator {
    width: 20px;
    height: 20px;
}
QCheckBox::indicator:unchecked, QCheckBox::indicator:unchecked:hover, QCheckBox::indicator:unchecked:focus {
    image: url(:/resources/setlistWindow_enable%1_off.svg);
}
QCheckBox::indicator:checked, QCheckBox::indicator:checked:hover, QCheckBox::indicator:checked:focus {
    image: url(:/resources/setlistWindow_enable%1_on.svg);
}
QCheckBox::indicator:unchecked:pressed {
    image: url(:/resources/setlistWindow_enable%1_on.svg);
}
QCheckBox::indicator:checked:pressed {
    image: url(:/resources/setlistWindow_enable%1_off.svg);
}
)";

} // namespace SetlistConstants

/*
 * Builds the widgets of a key's box and of its window at fixed pixel positions and leaves pointers
 * to them in the two form structs, which are null until setupUi has run. The object names given
 * here are what the style sheets select by, so a renamed widget loses its look without any error.
 * Siblings stack in the order they are created, which is why both methods finish with raise or
 * lower calls.
 */
#include "editors/keyforms.h"

#include "editors/editorsconstants.h"
#include "forms/heldstylesheets.h"
#include "editors/keyformtexts.h"
#include "editors/modlinevocabulary.h"
#include "forms/formhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpinBox>
#include <QToolButton>

using namespace FormHelpers;
using namespace KeyFormTexts;

namespace {

// Rules for the key window alone. Selectors with an object name outrank the plain type rules of
// the shared window sheet: label_2 gets 9px text instead of 7pt, and the drop-down of
// leddisplaymode is 6px wide instead of 10px. The text of ledDisplayCheckBox is transparent
// because its 160px indicator image is the whole switch.
const char keyWindowExtraStyleSheet[] = R"(
QCheckBox#ledDisplayCheckBox { color: transparent; background: transparent; }
QCheckBox#ledDisplayCheckBox::indicator { width: 160px; height: 20px; }
QCheckBox#ledDisplayCheckBox::indicator:unchecked { image: url(:/resources/keyWindow_ledSettings_toggle_off.svg); }
QCheckBox#ledDisplayCheckBox::indicator:checked { image: url(:/resources/keyWindow_ledSettings_toggle_on.svg); }
QCheckBox#counterWrap { background: transparent; }
QCheckBox#counterWrap::indicator { width: 18px; height: 19px; }
QCheckBox#counterWrap::indicator:unchecked { image: url(:/resources/checkbox_off.svg); }
QCheckBox#counterWrap::indicator:checked { image: url(:/resources/checkbox_on.svg); }
QCheckBox#counterWrap::indicator:disabled { image: url(:/resources/checkbox_off_disabled.svg); }
QLabel#keyWindowInstanceLabel { font-family: "Futura-Bold"; font-size: 10pt;
    border-image: url(:/resources/modline_window_label_background.svg); }
QLabel#label { border-top: 2px solid white; }
QLabel#label_2, QLabel#label_5, QLabel#label_6 { font-size: 9px; }
QLabel#label_10, QLabel#label_12, QLabel#label_9, QLabel#label_11 { font-family: "Futura-Normal"; font-size: 16px; }
QLabel#label_3 { font-family: "Futura-Normal"; font-size: 7px; color: white; }
QComboBox#leddisplaymode { font-family: "Tahoma"; font-size: 7pt; padding-left: 2px; }
QComboBox#leddisplaymode::drop-down { width: 6px; }
)";

// Speaks of one or two characters to agree with the 2 passed for displayprefix in
// KeyWindowForm::setupUi; the two have to change together.
const char displayPrefixTip[] =
    "One or two characters that can be added <br>before the parameter value on the Trevalon's display."
    "<p><b>Example</b>: With the prefix NI, a value of 34 coming through the modline shows NI34 on the display.";

const char counterMaxTip[] =
    "Sets the maximum value for the key counter.<p>No values above this number will be output.";
const char counterMinTip[] =
    "Sets the minimum value for the key counter.<p>No values below this number will be output.";
const char counterWrapTip[] =
    "When checked, the key counter will loop back to the minimum value once the maximum value is exceeded "
    "(and vice versa).<p>When unchecked, the counter will stop once the minimum or maximum values are reached.";

} // namespace

// Builds the box from back to front: the frame, a background button that fills it, then the open
// button and the name field as children of that button. A click that hits neither of those two
// lands on the background button.
void KeyBoxForm::setupUi(QWidget *form)
{
    formRoot(form, "keyBoxForm", Editors::keyBoxWidth, Editors::keyBoxHeight);
    form->setAutoFillBackground(false);
    form->setStyleSheet(QString::fromLatin1(boxStyleSheet));

    keyBoxFrame = new QFrame(form);
    keyBoxFrame->setObjectName(QStringLiteral("keyBoxFrame"));
    keyBoxFrame->setGeometry(0, 0, Editors::keyBoxWidth, Editors::keyBoxHeight);
    keyBoxFrame->setFrameShape(QFrame::StyledPanel);
    keyBoxFrame->setFrameShadow(QFrame::Raised);
    keyBoxFrame->setStyleSheet(QString());
    keyBackground = toolButton(keyBoxFrame, "keyBackground", QRect(0, 0, Editors::keyBoxWidth, Editors::keyBoxHeight));
    keyBackground->setToolTip(QStringLiteral("Click this key box to<br> select it for copy/paste functionality"));
    openWindow = toolButton(keyBackground, "openWindow", QRect(7, 13, 40, 40));
    openWindow->setFont(QFont(QStringLiteral("Futura"), 10));
    openWindow->setToolTip(openWindowTip);
    keyName = lineEdit(keyBackground, "keyName", QRect(52, 21, 40, 26), 4);
    keyName->setAlignment(Qt::AlignCenter);
    keyName->setInputMethodHints(Qt::ImhNone);
    keyName->setText(QStringLiteral("EEE"));
    keyName->setToolTip(boxKeyNameTip);
    // The open button covers x 7 to 46 and the name field x 52 to 91, so they do not overlap and
    // this order decides only which is on top if one is moved.
    keyName->raise();
    openWindow->raise();
}

// Lays the window out once at full height. ModlineRows::layOut later changes only the window's
// height and the y position of the add and delete buttons, so the x positions given here stay.
void KeyWindowForm::setupUi(QWidget *form)
{
    formRoot(form, "keyWindowForm", Editors::keyWindowWide, Editors::keyWindowFullHeight);
    // The three parts are joined into one text because a widget has a single style sheet. The
    // window's own rules come last, so they win over earlier ones whose selectors weigh the same.
    HeldStyleSheets::setStyleSheet(form, QString::fromLatin1(windowStyleSheet)
                                             + QString::fromLatin1(rowButtonsStyleSheet)
                                             + QString::fromLatin1(keyWindowExtraStyleSheet));

    ledDisplayCheckBox = checkBox(form, "ledDisplayCheckBox", QRect(760, 19, 160, 24));
    ledDisplayCheckBox->setChecked(false);
    ledDisplayCheckBox->setToolTip(QString::fromLatin1(showDisplaySettingsTip));
    // The member named label hides the helper function of the same name inside this struct, so
    // calls to the helper must be qualified.
    keyWindowInstanceLabel = FormHelpers::label(form, "keyWindowInstanceLabel", QRect(423, 8, 40, 40));
    // The 40 x 40 geometry already lies between these limits, so they leave it unchanged and only
    // bound a later resize.
    keyWindowInstanceLabel->setMinimumSize(25, 25);
    keyWindowInstanceLabel->setMaximumSize(50, 50);
    keyWindowInstanceLabel->setAlignment(Qt::AlignCenter);
    keyWindowInstanceLabel->setFont(QFont(QStringLiteral("Futura-Bold"), 10));
    label = FormHelpers::label(form, "label", QRect(10, 53, 915, 16));
    // The brackets start at y 82, just under the column titles, which end at y 80 (64 + 16). Each
    // bracket has the same x as its title, so the two must be moved together.
    initsBracketLabel = imageLabel(form, "initsBracketLabel", QRect(38, 82, 53, 11),
                                   ":/resources/keyWindow_inits_label_bracket.svg");
    dataSourcesBracketLabel = imageLabel(form, "dataSourcesBracketLabel", QRect(106, 82, 95, 11),
                                         ":/resources/keyWindow_dataSources_label_bracket.svg");
    dataModifiersBracketLabel = imageLabel(form, "dataModifiersBracketLabel", QRect(250, 82, 318, 11),
                                           ":/resources/keyWindow_dataModifiers_label_bracket.svg");
    outputSettingsBracketLabel = imageLabel(form, "outputSettingsBracketLabel", QRect(614, 82, 304, 11),
                                            ":/resources/keyWindow_outputSettings_label_bracket.svg");
    // The name, display mode and prefix fields start at x 976, right of the rule that ends at 925
    // (10 + 915). A window narrower than 976 cuts them off without hiding the widgets themselves.
    leddisplaymode = comboBox(form, "leddisplaymode", QRect(1044, 73, 60, 18),
                              ModlineVocabulary::DisplayModeList(EditorMode::Hosted));
    leddisplaymode->setToolTip(QString::fromLatin1(displayModeTip));
    keyname = lineEdit(form, "keyname", QRect(976, 73, 60, 18), 4);
    keyname->setToolTip(QString::fromLatin1(windowKeyNameTip));
    displayprefix = lineEdit(form, "displayprefix", QRect(1111, 73, 30, 18), 2);
    displayprefix->setToolTip(QString::fromLatin1(displayPrefixTip));
    label_2 = header(form, "label_2", QRect(976, 58, 60, 16), QStringLiteral("Key Name"));
    label_5 = header(form, "label_5", QRect(1044, 58, 60, 16), QStringLiteral("Display Mode"));
    label_6 = header(form, "label_6", QRect(1111, 58, 30, 16), QStringLiteral("Prefix"));
    // With the full height of 410, y 380 is 30 above the bottom, the same distance layOut keeps
    // for other heights.
    addmodline = toolButton(form, "addmodline", QRect(9, 380, 22, 22));
    addmodline->setToolTip(QString::fromLatin1(addModlineTip));
    deletemodline = toolButton(form, "deletemodline", QRect(35, 380, 22, 22));
    deletemodline->setToolTip(QString::fromLatin1(deleteModlineTip));
    label_20 = FormHelpers::label(form, "label_20", QRect(32, 9, 21, 16), QStringLiteral("Min"));
    label_21 = FormHelpers::label(form, "label_21", QRect(64, 9, 21, 16), QStringLiteral("Max"));
    // The counter limits span 0 to 127, the range of a MIDI data byte.
    counterMax = spinBox(form, "counterMax", QRect(60, 25, 30, 18), 0, 127);
    counterMax->setToolTip(QString::fromLatin1(counterMaxTip));
    label_22 = FormHelpers::label(form, "label_22", QRect(93, 9, 31, 16), QStringLiteral("Wrap"));
    counterWrap = checkBox(form, "counterWrap", QRect(96, 25, 23, 20));
    counterWrap->setToolTip(QString::fromLatin1(counterWrapTip));
    counterMin = spinBox(form, "counterMin", QRect(27, 25, 30, 18), 0, 127);
    counterMin->setToolTip(QString::fromLatin1(counterMinTip));

    // The column titles are children of this frame, not of the form, so they move in the stacking
    // order with it.
    frame = new QFrame(form);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setGeometry(0, 0, Editors::keyWindowWide, Editors::keyWindowFullHeight);
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    label_10 = header(frame, "label_10", QRect(106, 64, 95, 16), QStringLiteral("Data Sources"));
    label_12 = header(frame, "label_12", QRect(38, 64, 53, 16), QStringLiteral("Inits"));
    label_9 = header(frame, "label_9", QRect(250, 64, 300, 16), QStringLiteral("Data Modifiers"));
    // Its letters below the line clear the bracket under it; its line sits a pixel above the
    // other titles'.
    label_11 =
        header(frame, "label_11", QRect(614, 61, 300, 20), QStringLiteral("Output Settings"));
    // Five letters one under the other above the rule at y 53: at 8 pixels they need 55, and at
    // 7 a box 10 wide would hold two on a line.
    label_3 = FormHelpers::label(form, "label_3", QRect(15, 4, 7, 50), QStringLiteral("C O U N T"));
    // The spaces in the text are what word wrap breaks at; without them the five letters would be
    // one word with no place to break.
    label_3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_3->setWordWrap(true);

    // The frame covers the whole form and was created after the other widgets, so without this it
    // would lie over them and take their mouse clicks.
    frame->lower();
    // Without an explicit order the focus would follow creation, which puts the display switch
    // first and counterMax before counterMin. The list runs through the counter first, then the
    // display settings, then the row buttons.
    setTabOrder({counterMin, counterMax, counterWrap, ledDisplayCheckBox, keyname, leddisplaymode, displayprefix,
                 addmodline, deletemodline});
}

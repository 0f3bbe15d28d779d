/*
 * Creates the widgets of the nav pad's box and window at fixed pixel positions, with their style
 * sheets, tool tips and tab order. Each setupUi fills its struct with pointers to children of the
 * given form, so the form owns the widgets and the pointers must not be used once it is gone. Much
 * of the look comes from sheet rules that select by object name, so a name passed to a helper has
 * to stay the same as the one in the sheet. NavKey runs each setupUi once, then sets the sizes and
 * makes the connections.
 */
#include "editors/navkeyforms.h"

#include "editors/editorsconstants.h"
#include "editors/keyformtexts.h"
#include "forms/formhelpers.h"
#include "forms/heldstylesheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

using namespace FormHelpers;
using namespace KeyFormTexts;

namespace {

// Appended after the shared box sheet, so where two rules are equally specific, these win. The
// selector has no name and reaches every push button in the box.
const char navBoxExtraStyleSheet[] = R"(
QPushButton { border: none; background: transparent; image: url(:/resources/openkeywindowNav_inactive.svg); }
QPushButton:pressed { image: url(:/resources/openkeywindowNav_active.svg); }
)";

// Most rules here pick one widget by its object name. Renaming a widget without its rule makes it
// fall back to the general look without any error.
const char navWindowExtraStyleSheet[] = R"(
QCheckBox#showLEDSettings { color: transparent; background: transparent; }
QCheckBox#showLEDSettings::indicator { width: 165px; height: 20px; }
QCheckBox#showLEDSettings::indicator:unchecked { image: url(:/resources/keyWindow_ledSettings_toggle_off.svg); }
QCheckBox#showLEDSettings::indicator:checked { image: url(:/resources/keyWindow_ledSettings_toggle_on.svg); }
QRadioButton { background: transparent; color: white; font-family: "Corbel"; font-size: 8pt; }
QRadioButton::indicator { width: 16px; height: 16px; }
QRadioButton::indicator:unchecked { image: url(:/resources/radiobutton_unchecked.svg); }
QRadioButton::indicator:checked { image: url(:/resources/radiobutton_checked.svg); }
QRadioButton::indicator:pressed { image: url(:/resources/radiobutton_pressed.svg); }
QPushButton#pushButton { border: none; background: transparent; image: url(:/resources/openkeywindowNav_inactive.svg); }
QCheckBox#counterWrap { background: transparent; }
QCheckBox#counterWrap::indicator { width: 18px; height: 18px; }
QCheckBox#counterWrap::indicator:unchecked { image: url(:/resources/checkbox_off.svg); }
QCheckBox#counterWrap::indicator:checked { image: url(:/resources/checkbox_on.svg); }
QCheckBox#counterWrap::indicator:disabled { image: url(:/resources/checkbox_off_disabled.svg); }
QLabel#label { border-top: 2px solid white; }
QLabel#label_5, QLabel#label_6, QLabel#label_9 { font-size: 10px; }
QLabel#label_15 { font-family: "Futura-Normal"; font-size: 9px; }
QLabel#label_16, QLabel#label_17, QLabel#label_18, QLabel#label_19 { font-family: "Futura-Normal"; font-size: 16px; }
QLabel#label_23 { font-family: "Futura-Normal"; font-size: 12px; }
QComboBox#leddisplaymode { font-family: "Tahoma"; font-size: 7pt; padding-left: 2px; }
QComboBox#leddisplaymode::drop-down { width: 6px; }
)";

// The tags in these tips make Qt show them as rich text, where a plain newline would count as a
// blank; a forced line break needs its own tag.
const char modeTip[] =
    "Sets the Nav Pad mode.<p><b>Modline</b>: Use the Nav Pad with the modlines below like a regular Trevalon "
    "key.<p><b>Program Change</b>: For use with the Nav Yx10 & Key source: the Nav Pad counts decades from 0 "
    "to 12, and this option disables the modlines of the Nav Pad.";
const char prefixTip[] =
    "One or two characters that can be added before <br>the parameter value on the Trevalon's display."
    "<p><b>Example</b>: With the prefix NI, a value of 34 coming through the modline shows NI34 on the display.";
const char wrapTip[] =
    "When checked, the key counter<br> will loop back to the minimum <br>value once the maximum <br>value is "
    "exceeded (and vice versa).<p>When unchecked, the counter will stop <br>once the minimum or maximum "
    "<br>values are reached.";
const char counterMaxTip[] =
    "Sets the maximum value for the key counter.<br>No values above this number will be output.";
const char counterMinTip[] =
    "Sets the minimum value for the key counter.<br>No values below this number will be output.";

// Builds one of the two mode buttons, which share a font and a tip that explains both modes. The
// font repeats the family and size of the QRadioButton rule in the window sheet.
QRadioButton *modeButton(QWidget *parent, const char *name, const QRect &geometry, const char *text)
{
    QRadioButton *r = radioButton(parent, name, geometry, QString::fromLatin1(text));
    r->setFont(QFont(QStringLiteral("Corbel"), 8));
    r->setToolTip(QString::fromLatin1(modeTip));
    return r;
}

} // namespace

void NavBoxForm::setupUi(QWidget *form)
{
    formRoot(form, "navBoxForm", Editors::keyBoxWidth, Editors::keyBoxHeight);
    // Makes Qt paint the sheet's background on the form itself.
    form->setAttribute(Qt::WA_StyledBackground, true);
    form->setStyleSheet(QString::fromLatin1(boxStyleSheet) + QString::fromLatin1(navBoxExtraStyleSheet));

    openNavWindow = pushButton(form, "openNavWindow", QRect(7, 13, 38, 38));
    openNavWindow->setFont(QFont(QStringLiteral("Futura"), 10));
    // No text, because the button's face is the image from the sheet, which changes while the
    // button is pressed.
    openNavWindow->setText(QString());
    openNavWindow->setToolTip(QString::fromLatin1(openWindowTip));
    keyName = lineEdit(form, "keyName", QRect(52, 21, 40, 26), 4);
    keyName->setAlignment(Qt::AlignCenter);
    keyName->setText(QStringLiteral("eeep"));
    keyName->setToolTip(QString::fromLatin1(boxKeyNameTip));
}

void NavKeyWindowForm::setupUi(QWidget *form)
{
    formRoot(form, "navKeyWindowForm", Editors::navWindowWide, Editors::keyWindowFullHeight);
    form->setAttribute(Qt::WA_StyledBackground, true);
    // Goes through HeldStyleSheets because NavKey holds the window's sheets until it is first
    // shown. The sheets are joined from general to specific, so later rules win over equally
    // specific earlier ones. The border rule names the form, which keeps the frame off the child
    // widgets.
    HeldStyleSheets::setStyleSheet(
        form,
        QString::fromLatin1(windowStyleSheet) + QString::fromLatin1(rowButtonsStyleSheet)
            + QString::fromLatin1(navWindowExtraStyleSheet)
            + QStringLiteral("QWidget#navKeyWindowForm { border: 4px solid rgb(0, 174, 239); }"));

    // As wide as the switch's image.
    showLEDSettings = checkBox(form, "showLEDSettings", QRect(760, 24, 165, 24));
    // The text is never seen: the sheet gives this box a transparent text colour and draws the
    // switch as its indicator.
    showLEDSettings->setText(QStringLiteral("CheckBox"));
    showLEDSettings->setToolTip(
        QStringLiteral("Show/Hide the LED and display options for this key."));
    // Serves as the horizontal rule: it has no text, and the sheet draws only its two-pixel top
    // border. NavKey changes its width along with the window's. The helper needs its namespace
    // here because the member of the same name hides it; the same goes for pushButton below.
    label = FormHelpers::label(form, "label", QRect(9, 53, 915, 16));
    // Both mode buttons are children of the same form, so Qt makes them exclusive by itself and
    // checking one unchecks the other. The blank before each text sets it off from the indicator.
    navpadmode_programchange = modeButton(form, "navpadmode_programchange", QRect(31, 29, 111, 18),
                                          " program change");
    navpadmode_modline = modeButton(form, "navpadmode_modline", QRect(31, 9, 102, 18), " modline");
    pushButton = FormHelpers::pushButton(form, "pushButton", QRect(427, 7, 40, 40));
    // The display fields, from x 945 on, lie in the part of the form that comes into view when the
    // window is widened by the showLEDSettings switch.
    displayprefix = lineEdit(form, "displayprefix", QRect(945, 75, 30, 18), 2);
    displayprefix->setToolTip(QString::fromLatin1(prefixTip));
    label_5 = header(form, "label_5", QRect(981, 60, 60, 16), QStringLiteral("Display Mode"));
    keyname = lineEdit(form, "keyname", QRect(1046, 75, 60, 18), 4);
    keyname->setToolTip(QString::fromLatin1(windowKeyNameTip));
    label_6 = header(form, "label_6", QRect(945, 60, 30, 16), QStringLiteral("Prefix"));
    // Starting entries, which NavKey::slotPopulateMenus fills anew with the display modes it is
    // given.
    leddisplaymode = comboBox(form, "leddisplaymode", QRect(981, 75, 60, 18),
                              {QStringLiteral("None"), QStringLiteral("Always"), QStringLiteral("Once"),
                               QStringLiteral("Immed Param")});
    leddisplaymode->setCurrentIndex(0);
    leddisplaymode->setToolTip(QString::fromLatin1(displayModeTip));
    label_9 = header(form, "label_9", QRect(1046, 60, 60, 16), QStringLiteral("Key Name"));
    deletemodline = toolButton(form, "deletemodline", QRect(35, 380, 22, 22));
    deletemodline->setToolTip(QString::fromLatin1(deleteModlineTip));
    addmodline = toolButton(form, "addmodline", QRect(9, 380, 22, 22));
    addmodline->setToolTip(QString::fromLatin1(addModlineTip));
    // Both limits run from 0 to the same top value. NavKey's constructor then sets the maximum to
    // that top, so that the counter has its full range before the first recall.
    counterMax = spinBox(form, "counterMax", QRect(685, 25, 30, 18), 0, Editors::navCounterMax);
    counterMax->setToolTip(QString::fromLatin1(counterMaxTip));
    label_21 = FormHelpers::label(form, "label_21", QRect(689, 9, 21, 16), QStringLiteral("Max"));
    counterMin = spinBox(form, "counterMin", QRect(652, 25, 30, 18), 0, Editors::navCounterMax);
    counterMin->setToolTip(QString::fromLatin1(counterMinTip));
    counterWrap = checkBox(form, "counterWrap", QRect(723, 25, 18, 18));
    counterWrap->setToolTip(QString::fromLatin1(wrapTip));
    label_20 = FormHelpers::label(form, "label_20", QRect(657, 9, 21, 16), QStringLiteral("Min"));
    label_22 = FormHelpers::label(form, "label_22", QRect(717, 9, 31, 16), QStringLiteral("Wrap"));
    // These three captions get their font in code, as the sheet has no rules under their names.
    for (QLabel *l : {label_21, label_20, label_22})
        l->setFont(QFont(QStringLiteral("Tahoma"), 7, QFont::Normal));
    // Four letters one under the other, clear of the rule at y 53.
    label_15 =
        FormHelpers::label(form, "label_15", QRect(17, 4, 10, 50), QStringLiteral("M O D E"));
    label_15->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The blanks in the text give the wrap its break points: at a width of 10 pixels each letter
    // goes to a line of its own, while an unbroken word would stay on one line.
    label_15->setWordWrap(true);
    // The column titles all end at y 80, either 64 plus 16 or 60 plus 20, one pixel above the
    // brackets at y 81. Moving a title or changing its height has to keep that sum.
    label_16 = header(form, "label_16", QRect(40, 64, 53, 16), QStringLiteral("Inits"));
    // Its letters below the line clear the bracket under it; its line sits two pixels above
    // the other titles'.
    label_17 = header(form, "label_17", QRect(616, 60, 300, 20), QStringLiteral("Output Settings"));
    label_18 = header(form, "label_18", QRect(252, 64, 300, 16), QStringLiteral("Data Modifiers"));
    label_19 = header(form, "label_19", QRect(108, 64, 95, 16), QStringLiteral("Data Sources"));
    // High enough for its 12 px letters.
    label_23 =
        FormHelpers::label(form, "label_23", QRect(589, 28, 61, 14), QStringLiteral("Counter"));
    label_23->setAlignment(Qt::AlignRight | Qt::AlignTop);
    label_23->setWordWrap(true);
    // Each bracket starts one pixel left of its title's box, here at 39 against 40, and spans the
    // row controls of its column.
    initsBracketLabel_2 = imageLabel(form, "initsBracketLabel_2", QRect(39, 81, 53, 11),
                                     ":/resources/keyWindow_inits_label_bracket.svg");
    outputSettingsBracketLabel_2 = imageLabel(form, "outputSettingsBracketLabel_2", QRect(615, 81, 304, 11),
                                              ":/resources/keyWindow_outputSettings_label_bracket.svg");
    dataModifiersBracketLabel_2 = imageLabel(form, "dataModifiersBracketLabel_2", QRect(251, 81, 318, 11),
                                             ":/resources/keyWindow_dataModifiers_label_bracket.svg");
    dataSourcesBracketLabel_2 = imageLabel(form, "dataSourcesBracketLabel_2", QRect(107, 81, 95, 11),
                                           ":/resources/keyWindow_dataSources_label_bracket.svg");

    // Without this the Tab key would follow the order of creation, in which program change comes
    // before modline and the delete button before the add button. The list leads through the mode,
    // the counter and the display fields to the row buttons.
    setTabOrder({navpadmode_modline, navpadmode_programchange, pushButton, counterMin, counterMax, counterWrap,
                 showLEDSettings, displayprefix, leddisplaymode, keyname, addmodline, deletemodline});
}

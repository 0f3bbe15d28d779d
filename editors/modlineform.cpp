/*
 * Builds a key modline row by creating its child widgets at fixed pixel positions on the row's
 * inner widget. setupUi sizes and styles that widget, lists the places of the shared widgets in a
 * table keyed by object name, and hands the table to setUpCommon, which creates them and fills the
 * inherited pointers. The LED menus, the display radio button and the instance label are then
 * added directly. The tab order comes last because it needs the pointers from both steps.
 */
#include "editors/modlineform.h"

#include "editors/editorsconstants.h"
#include "forms/heldstylesheets.h"
#include "editors/modlinetexts.h"
#include "editors/modlinevocabulary.h"
#include "forms/formhelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

using namespace FormHelpers;
using namespace ModlineTexts;

namespace {

// Rules with a # select by object name, so "modlineForm", "label_4" and "hide_border_bleed" here
// must match the names given when the widgets are created; a renamed widget silently falls back to
// the general rule for its type. The text is plain ASCII, which lets fromLatin1 convert it
// unchanged.
const char modlineStyleSheet[] = R"(
QWidget#modlineForm { background-color: rgb(80, 80, 80); }
QWidget { color: white; font-family: "Tahoma"; font-size: 11px; }
QLabel { background: transparent; border: none; font-size: 9px; }
QLabel#label_4 { background-color: rgb(60, 60, 60); }
QLabel#hide_border_bleed { border-right: 4px solid rgb(0, 174, 239); }
QSpinBox, QDoubleSpinBox, QLineEdit {
    background-color: rgb(18, 18, 18); border: 1px solid rgb(0, 174, 239); color: white;
}
QSpinBox:focus, QDoubleSpinBox:focus, QLineEdit:focus { border: 1px solid white; }
QSpinBox:disabled, QDoubleSpinBox:disabled { color: rgba(255, 255, 255, 90); border-color: rgba(0, 174, 239, 90); }
QComboBox {
    background-color: rgb(20, 20, 20); border: 1px solid rgb(0, 174, 239); color: white; padding-left: 2px;
}
QComboBox:focus { border: 1px solid white; }
QComboBox:disabled { color: rgba(255, 255, 255, 90); border-color: rgba(0, 174, 239, 90); }
QComboBox::drop-down { border: none; width: 10px; }
QComboBox::down-arrow { image: url(:/resources/modline_combobox_menu_arrows.svg); width: 6px; height: 10px; }
QComboBox QAbstractItemView {
    background-color: rgb(40, 40, 40); color: white; selection-background-color: rgb(0, 174, 239);
}
QRadioButton::indicator { width: 16px; height: 16px; }
QRadioButton::indicator:unchecked { image: url(:/resources/modline_display_enable_off.svg); }
QRadioButton::indicator:checked { image: url(:/resources/modline_display_enable_on.svg); }
QToolTip { font-family: "Corbel"; font-size: 10px; color: white; background-color: rgba(20, 20, 20, 220); }
)";

} // namespace

// The record's pointers are null until this has run, so call it before anything reads a widget
// through them.
void ModlineForm::setupUi(QWidget *form)
{
    formRoot(form, "modlineForm", Editors::modlineWidth, Editors::modlineHeight);
    HeldStyleSheets::setStyleSheet(form, QString::fromLatin1(modlineStyleSheet));

    // Inputs stand at y 19 and are 18 high; their headers at y 2, 16 high.
    auto input = [](int x, int w) { return QRect(x, 19, w, 18); };
    // Some headers are wider than their input and start further left to stay centred on it:
    // head(279, 40) and input(285, 28) both have their middle at x 299.
    auto head = [](int x, int w) { return QRect(x, 2, w, 16); };
    // Each name that setUpCommon looks up needs an entry here. Some destination fields overlap on
    // purpose: dest_mmcfunction covers x 723 to 786, the space of dest_b2 and dest_b3, and
    // dest_oscroute lies exactly on dest_device. Fields that share a place must therefore not be
    // visible together, which is why the destination code decides what is shown.
    const QHash<QString, QRect> geometry{
        {"enable", {2, 17, 20, 25}},
        {"initmode", input(25, 41)},         {"label_13", head(25, 41)},
        {"initvalue", input(68, 22)},        {"label_33", head(64, 30)},
        {"source", input(97, 97)},           {"label_34", head(97, 97)},
        {"raw", input(201, 27)},             {"label_35", head(201, 27)},
        {"label", input(233, 8)},
        {"gain", input(243, 29)},            {"label_36", head(243, 29)},
        {"label_2", input(275, 8)},
        {"offset", input(285, 28)},          {"label_37", head(279, 40)},
        {"label_3", input(317, 8)},
        {"result", input(327, 28)},          {"label_38", head(321, 40)},
        {"table", input(365, 60)},           {"label_39", head(365, 60)},
        {"min", input(430, 30)},             {"label_40", head(430, 30)},
        {"max", input(462, 30)},             {"label_41", head(462, 30)},
        {"slew", input(494, 30)},            {"label_42", head(490, 37)},
        {"delay", input(526, 30)},           {"label_43", head(526, 30)},
        {"outputvalue", input(569, 27)},     {"label_44", head(569, 27)},
        {"destination", input(608, 77)},     {"label_45", head(606, 81)},
        {"dest_b1", input(690, 30)},         {"dest_label_b1", head(690, 30)},
        {"dest_b2", input(723, 30)},         {"dest_label_b2", head(723, 30)},
        {"dest_mmcfunction", input(723, 64)}, {"dest_label_func", head(723, 64)},
        {"dest_b3", input(755, 30)},         {"dest_label_b3", head(755, 30)},
        {"dest_device", input(790, 116)},    {"dest_oscroute", input(790, 116)},
        {"dest_label_port", head(790, 116)},
        {"label_4", {914, 0, 20, 42}},       {"hide_border_bleed", {916, 0, 10, 42}}};
    // The row starts with the hosted vocabulary and an empty port menu; the ports are not known
    // from any fixed list and have to be filled in separately.
    const EditorMode hosted = EditorMode::Hosted;
    setUpCommon(form, geometry, ModlineVocabulary::SourceList(hosted), ModlineVocabulary::TableList(hosted),
                ModlineVocabulary::DestinationList(hosted), QStringList());

    // These widgets are not created by setUpCommon, so their places are written here instead of in
    // the table. The menus are 80 wide with a gap of 4: the green one ends where x reaches 1022
    // and the red one starts at 1026.
    ledgreen = comboBox(form, "ledgreen", input(942, 80), ledModes());
    ledgreen->setToolTip(ledTip);
    label_46 = header(form, "label_46", QRect(942, 1, 80, 16), QStringLiteral("Green LED"));
    ledred = comboBox(form, "ledred", input(1026, 80), ledModes());
    ledred->setToolTip(ledTip);
    label_47 = header(form, "label_47", QRect(1026, 1, 80, 16), QStringLiteral("Red LED"));
    modlinedisplayenable = radioButton(form, "modlinedisplayenable", QRect(1111, 19, 17, 17));
    modlinedisplayenable->setIconSize(QSize(16, 16));
    modlinedisplayenable->setToolTip(displayLinkTip);
    // The namespace is spelled out because the inherited member named label hides the helper
    // function of that name inside this method.
    label_48 = FormHelpers::label(form, "label_48", QRect(1111, 2, 16, 16));

    instanceLabel = FormHelpers::label(form, "instanceLabel", QRect(8, 43, 18, 18), QStringLiteral("#"));
    instanceLabel->setFont(QFont(QStringLiteral("Futura"), 8));

    // Runs after all the widgets named here exist, since the list copies the pointer values at
    // this moment.
    setTabOrder({enable, initmode, initvalue, source, raw, gain, offset, result, table, min, max, slew, delay,
                 outputvalue, destination, dest_b2, dest_b1, dest_mmcfunction, dest_b3, dest_device, ledgreen,
                 ledred, modlinedisplayenable});
}

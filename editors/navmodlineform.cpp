/*
 * Builds the controls of one nav row at fixed pixel positions. The root gets its name, size and
 * style sheet first; then a table of rectangles keyed by object name goes to setUpCommon, and the
 * display button, the remaining labels and the tab order follow. Object names hold the parts
 * together, because both the rectangles and the style sheet's # selectors refer to widgets by
 * them.
 */
#include "editors/navmodlineform.h"

#include "editors/editorsconstants.h"
#include "editors/modlinetexts.h"
#include "editors/modlinevocabulary.h"
#include "forms/formhelpers.h"
#include "forms/heldstylesheets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

using namespace FormHelpers;
using namespace ModlineTexts;

namespace {

// An id selector outranks a type selector with a state, so raw, result and outputvalue keep their
// magenta border even with the focus, where other spin boxes turn white. Their own :disabled rule
// is more specific still and fades it. Renaming a widget silently drops its # rules. Keep the text
// within Latin-1, since setupUi converts it with fromLatin1.
const char navModlineStyleSheet[] = R"(
QWidget#navModlineForm { background-color: rgb(80, 80, 80); }
QWidget { color: white; font-family: "Tahoma"; font-size: 11px; }
QLabel { color: white; background: transparent; border: none; font-size: 9px; }
QLabel#label_35, QLabel#label_38, QLabel#label_44 { color: rgba(255, 255, 255, 90); }
QLabel#label_4 { background-color: rgb(60, 60, 60); }
QLabel#hide_border_bleed { border-right: 4px solid rgb(0, 174, 239); }
QSpinBox, QDoubleSpinBox, QLineEdit {
    background-color: rgb(18, 18, 18); border: 1px solid rgb(0, 174, 239); color: white;
}
QSpinBox:focus, QDoubleSpinBox:focus, QLineEdit:focus { border: 1px solid white; }
QSpinBox#raw, QSpinBox#result, QSpinBox#outputvalue { border: 1px solid rgba(236, 0, 140, 255); }
QSpinBox#raw:disabled, QSpinBox#result:disabled, QSpinBox#outputvalue:disabled {
    border: 1px solid rgba(236, 0, 140, 90);
}
QSpinBox:disabled { color: rgba(255, 255, 255, 90); }
QComboBox {
    background-color: rgb(18, 18, 18); border: 1px solid rgb(0, 174, 239); color: white; padding-left: 2px;
}
QComboBox:focus { border: 1px solid white; }
QComboBox:disabled { color: rgba(255, 255, 255, 90); }
QComboBox::drop-down { border: none; width: 10px; }
QComboBox::down-arrow { image: url(:/resources/modline_combobox_menu_arrows.svg); width: 6px; height: 10px; }
QComboBox QAbstractItemView {
    background-color: rgb(40, 40, 40); color: white; selection-background-color: rgb(0, 174, 239);
}
QComboBox#source QAbstractItemView, QComboBox#destination QAbstractItemView { min-width: 175px; }
QComboBox#table QAbstractItemView { min-width: 105px; }
QComboBox#dest_device QAbstractItemView::item { min-height: 15px; min-width: 65px; }
QRadioButton::indicator { width: 16px; height: 16px; }
QRadioButton::indicator:unchecked { image: url(:/resources/modline_display_enable_off.svg); }
QRadioButton::indicator:checked { image: url(:/resources/modline_display_enable_on.svg); }
QToolTip { font-family: "Corbel"; font-size: 10px; color: white; background-color: rgba(20, 20, 20, 220); }
)";

// The form's own menu items; the main window replaces them before the row is used.
QStringList placeholderTables()
{
    return {"Lin", "Sin", "Cos", "Exp", "Log", "Custom", "Toggle"};
}

QStringList placeholderDestinations()
{
    return {"None", "Note Set", "Note Live", "CC", "Bank", "Program", "OSC", "Pitch Bend", "MMC",
            "Aftertouch", "Poly Aftertouch", "X Inc Set", "Y Inc Set"};
}

} // namespace

void NavModlineForm::setupUi(QWidget *form)
{
    // The name must match the QWidget#navModlineForm selector, or the row loses its grey
    // background.
    formRoot(form, "navModlineForm", Editors::navModlineWidth, Editors::modlineHeight);
    HeldStyleSheets::setStyleSheet(form, QString::fromLatin1(navModlineStyleSheet));

    // Inputs stand at y 18 and are 18 high; their headers at y 1, 16 high.
    auto input = [](int x, int w) { return QRect(x, 18, w, 18); };
    // A header covers y 1 to 16 and an input starts at y 18, which leaves one free pixel row
    // between them.
    auto head = [](int x, int w) { return QRect(x, 1, w, 16); };
    // Some entries share space on purpose of layout: dest_mmcfunction covers x 724 to 787, over
    // both dest_b2 (724 to 753) and dest_b3 (756 to 785), and dest_oscroute has the same rectangle
    // as dest_device. Whichever is not wanted for the chosen destination has to be hidden. The
    // narrow hide_border_bleed likewise lies inside label_4.
    const QHash<QString, QRect> geometry{
        {"enable", {4, 16, 20, 25}},
        {"initmode", input(27, 41)},         {"label_13", head(28, 39)},
        {"initvalue", input(70, 22)},        {"label_33", head(65, 27)},
        {"source", input(99, 97)},           {"label_34", head(99, 97)},
        {"raw", input(203, 27)},             {"label_35", head(202, 27)},
        {"label", input(235, 8)},
        {"gain", input(245, 29)},            {"label_36", head(247, 27)},
        {"label_2", input(277, 8)},
        {"offset", input(287, 28)},          {"label_37", head(281, 40)},
        {"label_3", input(319, 8)},
        {"result", input(329, 28)},          {"label_38", head(322, 40)},
        {"table", input(367, 60)},           {"label_39", head(369, 56)},
        {"min", input(432, 30)},             {"label_40", head(432, 27)},
        {"max", input(464, 30)},             {"label_41", head(465, 27)},
        {"slew", input(496, 30)},            {"label_42", head(492, 37)},
        {"delay", input(528, 30)},           {"label_43", head(529, 27)},
        {"outputvalue", input(571, 27)},     {"label_44", head(570, 27)},
        {"destination", input(610, 77)},     {"label_45", head(608, 77)},
        {"dest_b1", input(691, 30)},         {"dest_label_b1", head(688, 36)},
        {"dest_b2", input(724, 30)},         {"dest_label_b2", head(724, 30)},
        {"dest_mmcfunction", input(724, 64)}, {"dest_label_func", head(724, 64)},
        {"dest_b3", input(756, 30)},         {"dest_label_b3", head(756, 30)},
        {"dest_device", input(791, 116)},    {"dest_oscroute", input(791, 116)},
        {"dest_label_port", head(791, 116)},
        {"label_4", {914, 0, 20, 42}},       {"hide_border_bleed", {916, 0, 10, 42}}};
    // The lines below use enable, table and dest_b1, so this call has to come before them. No mode
    // is passed to setupUi, so the source menu starts with the hosted list.
    setUpCommon(
        form, geometry, ModlineVocabulary::NavSourceList(EditorMode::Hosted), placeholderTables(),
        placeholderDestinations(),
        {QString::fromLatin1(PresetDevice::expander), QString::fromLatin1(PresetDevice::oldPort1)});
    enable->setFont(QFont(QStringLiteral("Futura"), 10));
    table->setFont(QFont(QStringLiteral("Tahoma"), 7));
    dest_b1->setToolTip(mmcIdTip);

    // Placed by its own rectangle and not through the table. At x 942 it stands right of the
    // divider label_4, which ends at x 933.
    modlinedisplayenable = radioButton(form, "modlinedisplayenable", QRect(942, 19, 17, 17));
    modlinedisplayenable->setToolTip(displayLinkTip);
    // The row also has a widget named label, so the helper is called with its namespace to keep
    // the two apart.
    label_48 = FormHelpers::label(form, "label_48", QRect(942, 2, 16, 16));
    label_48->setPixmap(QPixmap(QStringLiteral(":/resources/modline_led_display_arrow.svg")));
    // Qt clips a child to its parent, so this label shows only if the form is wider than 1028
    // pixels, and instanceLabel, at y 42, only if it is taller than 42.
    label_47 = FormHelpers::label(form, "label_47", QRect(1028, 0, 80, 16), QStringLiteral("Red LED"));
    instanceLabel = FormHelpers::label(form, "instanceLabel", QRect(10, 42, 18, 18), QStringLiteral("#"));
    instanceLabel->setFont(QFont(QStringLiteral("Futura"), 8));

    // Focus runs left to right from enable to destination and then goes to the display button; the
    // dest_ fields are not named here. It comes last because every widget listed must already
    // exist.
    setTabOrder({enable, initmode, initvalue, source, raw, gain, offset, result, table, min, max, slew, delay,
                 outputvalue, destination, modlinedisplayenable});
}

#include "editors/navmodlineform.h"

#include "editors/editorsconstants.h"
#include "editors/formhelpers.h"
#include "editors/modlinetexts.h"
#include "editors/modlinevocabulary.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

using namespace FormHelpers;
using namespace ModlineTexts;

namespace {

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
QComboBox { background-color: rgb(18, 18, 18); border: 1px solid rgb(0, 174, 239); color: white; }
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
    formRoot(form, "navModlineForm", Editors::navModlineWidth, Editors::modlineHeight);
    form->setStyleSheet(QString::fromLatin1(navModlineStyleSheet));

    // Inputs stand at y 18 and are 18 high; their headers at y 1, 16 high.
    auto input = [](int x, int w) { return QRect(x, 18, w, 18); };
    auto head = [](int x, int w) { return QRect(x, 1, w, 16); };

    enable = checkBox(form, "enable", QRect(4, 16, 20, 25));
    enable->setFont(QFont(QStringLiteral("Futura"), 10));
    enable->setToolTip(enableTip);
    initmode = comboBox(form, "initmode", input(27, 41), initModes());
    initmode->setToolTip(initModeTip);
    label_13 = header(form, "label_13", head(28, 39), QStringLiteral("Mode"));
    initvalue = spinBox(form, "initvalue", input(70, 22), 0, 127);
    initvalue->setToolTip(initValueTip);
    label_33 = header(form, "label_33", head(65, 27), QStringLiteral("Value"));
    source = comboBox(form, "source", input(99, 97),
                      ModlineVocabulary::NavSourceList(ModlineVocabulary::Mode::Hosted));
    source->setToolTip(sourceTip);
    label_34 = header(form, "label_34", head(99, 97), QStringLiteral("Source"));
    raw = display(form, "raw", input(203, 27), 0, 127);
    raw->setToolTip(rawTip);
    label_35 = header(form, "label_35", head(202, 27), QStringLiteral("Raw"));
    label = header(form, "label", input(235, 8), QStringLiteral("x"));
    gain = doubleSpinBox(form, "gain", input(245, 29), -127.0, 127.0);
    gain->setToolTip(gainTip);
    label_36 = header(form, "label_36", head(247, 27), QStringLiteral("Gain"));
    label_2 = header(form, "label_2", input(277, 8), QStringLiteral("+"));
    offset = spinBox(form, "offset", input(287, 28), -999, 999);
    offset->setToolTip(offsetTip);
    label_37 = header(form, "label_37", head(281, 40), QStringLiteral("Offset"));
    label_3 = header(form, "label_3", input(319, 8), QStringLiteral("="));
    result = display(form, "result", input(329, 28), 0, 127);
    result->setToolTip(resultTip);
    label_38 = header(form, "label_38", head(322, 40), QStringLiteral("Result"));
    table = comboBox(form, "table", input(367, 60), placeholderTables());
    table->setFont(QFont(QStringLiteral("Tahoma"), 7));
    table->setToolTip(tableTip);
    label_39 = header(form, "label_39", head(369, 56), QStringLiteral("Table"));
    min = spinBox(form, "min", input(432, 30), 0, 127);
    min->setToolTip(minTip);
    label_40 = header(form, "label_40", head(432, 27), QStringLiteral("Min"));
    max = spinBox(form, "max", input(464, 30), 0, 127);
    max->setToolTip(maxTip);
    label_41 = header(form, "label_41", head(465, 27), QStringLiteral("Max"));
    slew = spinBox(form, "slew", input(496, 30), 0, 5000);
    slew->setToolTip(slewTip);
    label_42 = header(form, "label_42", head(492, 37), QStringLiteral("Smooth"));
    delay = spinBox(form, "delay", input(528, 30), 0, 5000);
    delay->setToolTip(delayTip);
    label_43 = header(form, "label_43", head(529, 27), QStringLiteral("Delay"));
    outputvalue = display(form, "outputvalue", input(571, 27), 0, 127);
    outputvalue->setToolTip(outputValueTip);
    label_44 = header(form, "label_44", head(570, 27), QStringLiteral("Value"));
    destination = comboBox(form, "destination", input(610, 77), placeholderDestinations());
    destination->setToolTip(destinationTip);
    label_45 = header(form, "label_45", head(608, 77), QStringLiteral("Message Type"));

    dest_b1 = spinBox(form, "dest_b1", input(691, 30), 0, 127);
    dest_b1->setToolTip(mmcIdTip);
    dest_label_b1 = header(form, "dest_label_b1", head(688, 36), QStringLiteral("Note"));
    dest_b2 = spinBox(form, "dest_b2", input(724, 30), 0, 127);
    dest_b2->setToolTip(ccNumberTip);
    dest_label_b2 = header(form, "dest_label_b2", head(724, 30), QStringLiteral("Vel"));
    dest_mmcfunction = comboBox(form, "dest_mmcfunction", input(724, 64), mmcFunctions());
    dest_mmcfunction->setToolTip(mmcFunctionTip);
    dest_label_func = header(form, "dest_label_func", head(724, 64), QStringLiteral("Function"));
    dest_b3 = spinBox(form, "dest_b3", input(756, 30), 0, 16);
    dest_b3->setToolTip(channelTip);
    dest_label_b3 = header(form, "dest_label_b3", head(756, 30), QStringLiteral("Ch"));
    dest_device = comboBox(form, "dest_device", input(791, 116),
                           {QStringLiteral("Trevalon Expander"), QStringLiteral("TVCOM Port 1")});
    dest_device->setMaxVisibleItems(16);
    dest_device->setMinimumContentsLength(100);
    dest_device->setIconSize(QSize(8, 8));
    dest_device->setToolTip(devicePortTip);
    dest_oscroute = lineEdit(form, "dest_oscroute", input(791, 116));
    dest_oscroute->setToolTip(oscRouteTip);
    dest_label_port = header(form, "dest_label_port", head(791, 116), QStringLiteral("Output Port"));

    label_4 = FormHelpers::label(form, "label_4", QRect(914, 0, 20, 42));
    hide_border_bleed = FormHelpers::label(form, "hide_border_bleed", QRect(916, 0, 10, 42));
    hide_border_bleed->setEnabled(false);
    modlinedisplayenable = radioButton(form, "modlinedisplayenable", QRect(942, 19, 17, 17));
    modlinedisplayenable->setToolTip(displayLinkTip);
    label_48 = FormHelpers::label(form, "label_48", QRect(942, 2, 16, 16));
    label_48->setPixmap(QPixmap(QStringLiteral(":/resources/modline_led_display_arrow.svg")));
    label_47 = FormHelpers::label(form, "label_47", QRect(1028, 0, 80, 16), QStringLiteral("Red LED"));
    instanceLabel = FormHelpers::label(form, "instanceLabel", QRect(10, 42, 18, 18), QStringLiteral("#"));
    instanceLabel->setFont(QFont(QStringLiteral("Futura"), 8));

    setTabOrder({enable, initmode, initvalue, source, raw, gain, offset, result, table, min, max, slew, delay,
                 outputvalue, destination, modlinedisplayenable});
}

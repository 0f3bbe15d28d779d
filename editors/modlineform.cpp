#include "editors/modlineform.h"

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

void ModlineForm::setupUi(QWidget *form)
{
    formRoot(form, "modlineForm", Editors::modlineWidth, Editors::modlineHeight);
    form->setStyleSheet(QString::fromLatin1(modlineStyleSheet));

    const ModlineVocabulary::Mode hosted = ModlineVocabulary::Mode::Hosted;
    // Inputs stand at y 19 and are 18 high; their headers at y 2, 16 high.
    auto input = [](int x, int w) { return QRect(x, 19, w, 18); };
    auto head = [](int x, int w) { return QRect(x, 2, w, 16); };

    enable = checkBox(form, "enable", QRect(2, 17, 20, 25));
    enable->setToolTip(enableTip);
    initmode = comboBox(form, "initmode", input(25, 41), initModes());
    initmode->setToolTip(initModeTip);
    label_13 = header(form, "label_13", head(25, 41), QStringLiteral("Mode"));
    initvalue = spinBox(form, "initvalue", input(68, 22), 0, 127);
    initvalue->setToolTip(initValueTip);
    label_33 = header(form, "label_33", head(64, 30), QStringLiteral("Value"));
    source = comboBox(form, "source", input(97, 97), ModlineVocabulary::SourceList(hosted));
    source->setToolTip(sourceTip);
    label_34 = header(form, "label_34", head(97, 97), QStringLiteral("Source"));
    raw = display(form, "raw", input(201, 27), 0, 127);
    raw->setToolTip(rawTip);
    label_35 = header(form, "label_35", head(201, 27), QStringLiteral("Raw"));
    label = header(form, "label", input(233, 8), QStringLiteral("x"));
    gain = doubleSpinBox(form, "gain", input(243, 29), -127.0, 127.0);
    gain->setToolTip(gainTip);
    label_36 = header(form, "label_36", head(243, 29), QStringLiteral("Gain"));
    label_2 = header(form, "label_2", input(275, 8), QStringLiteral("+"));
    offset = spinBox(form, "offset", input(285, 28), -999, 999);
    offset->setToolTip(offsetTip);
    label_37 = header(form, "label_37", head(279, 40), QStringLiteral("Offset"));
    label_3 = header(form, "label_3", input(317, 8), QStringLiteral("="));
    result = display(form, "result", input(327, 28), 0, 127);
    result->setToolTip(resultTip);
    label_38 = header(form, "label_38", head(321, 40), QStringLiteral("Result"));
    table = comboBox(form, "table", input(365, 60), ModlineVocabulary::TableList(hosted));
    table->setToolTip(tableTip);
    label_39 = header(form, "label_39", head(365, 60), QStringLiteral("Table"));
    min = spinBox(form, "min", input(430, 30), 0, 127);
    min->setToolTip(minTip);
    label_40 = header(form, "label_40", head(430, 30), QStringLiteral("Min"));
    max = spinBox(form, "max", input(462, 30), 0, 127);
    max->setToolTip(maxTip);
    label_41 = header(form, "label_41", head(462, 30), QStringLiteral("Max"));
    slew = spinBox(form, "slew", input(494, 30), 0, 5000);
    slew->setToolTip(slewTip);
    label_42 = header(form, "label_42", head(490, 37), QStringLiteral("Smooth"));
    delay = spinBox(form, "delay", input(526, 30), 0, 5000);
    delay->setToolTip(delayTip);
    label_43 = header(form, "label_43", head(526, 30), QStringLiteral("Delay"));
    outputvalue = display(form, "outputvalue", input(569, 27), 0, 127);
    outputvalue->setToolTip(outputValueTip);
    label_44 = header(form, "label_44", head(569, 27), QStringLiteral("Value"));
    destination = comboBox(form, "destination", input(608, 77), ModlineVocabulary::DestinationList(hosted));
    destination->setToolTip(destinationTip);
    label_45 = header(form, "label_45", head(606, 81), QStringLiteral("Message Type"));

    dest_b1 = spinBox(form, "dest_b1", input(690, 30), 0, 127);
    dest_label_b1 = header(form, "dest_label_b1", head(690, 30), QStringLiteral("Note"));
    dest_b2 = spinBox(form, "dest_b2", input(723, 30), 0, 127);
    dest_b2->setToolTip(ccNumberTip);
    dest_label_b2 = header(form, "dest_label_b2", head(723, 30), QStringLiteral("Vel"));
    dest_mmcfunction = comboBox(form, "dest_mmcfunction", input(723, 64), mmcFunctions());
    dest_mmcfunction->setToolTip(mmcFunctionTip);
    dest_label_func = header(form, "dest_label_func", head(723, 64), QStringLiteral("Function"));
    dest_b3 = spinBox(form, "dest_b3", input(755, 30), 0, 16);
    dest_b3->setToolTip(channelTip);
    dest_label_b3 = header(form, "dest_label_b3", head(755, 30), QStringLiteral("Ch"));
    dest_device = comboBox(form, "dest_device", input(790, 116));
    dest_device->setMaxVisibleItems(16);
    dest_device->setMinimumContentsLength(100);
    dest_device->setIconSize(QSize(8, 8));
    dest_device->setToolTip(devicePortTip);
    dest_oscroute = lineEdit(form, "dest_oscroute", input(790, 116));
    dest_oscroute->setToolTip(oscRouteTip);
    dest_label_port = header(form, "dest_label_port", head(790, 116), QStringLiteral("Output Port"));

    label_4 = FormHelpers::label(form, "label_4", QRect(914, 0, 20, 42));
    hide_border_bleed = FormHelpers::label(form, "hide_border_bleed", QRect(916, 0, 10, 42));
    hide_border_bleed->setEnabled(false);

    ledgreen = comboBox(form, "ledgreen", input(942, 80), ledModes());
    ledgreen->setToolTip(ledTip);
    label_46 = header(form, "label_46", QRect(942, 1, 80, 16), QStringLiteral("Green LED"));
    ledred = comboBox(form, "ledred", input(1026, 80), ledModes());
    ledred->setToolTip(ledTip);
    label_47 = header(form, "label_47", QRect(1026, 1, 80, 16), QStringLiteral("Red LED"));
    modlinedisplayenable = radioButton(form, "modlinedisplayenable", QRect(1111, 19, 17, 17));
    modlinedisplayenable->setIconSize(QSize(16, 16));
    modlinedisplayenable->setToolTip(displayLinkTip);
    label_48 = FormHelpers::label(form, "label_48", QRect(1111, 2, 16, 16));

    instanceLabel = FormHelpers::label(form, "instanceLabel", QRect(8, 43, 18, 18), QStringLiteral("#"));
    instanceLabel->setFont(QFont(QStringLiteral("Futura"), 8));

    setTabOrder({enable, initmode, initvalue, source, raw, gain, offset, result, table, min, max, slew, delay,
                 outputvalue, destination, dest_b2, dest_b1, dest_mmcfunction, dest_b3, dest_device, ledgreen,
                 ledred, modlinedisplayenable});
}

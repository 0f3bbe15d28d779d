/*
 * Creates the widgets that key and nav modline rows share and keeps pointers to them in the
 * record. A row's form passes in the places and menu items, and setUpCommon supplies the object
 * names, ranges, texts and tooltips, following the signal from source through gain, offset, table
 * and limits to the destination. destinationWidgets then regroups the destination pointers for the
 * layout rules. It gives useful pointers only after setUpCommon has run.
 */
#include "editors/modlinerowwidgets.h"

#include "editors/modlinetexts.h"
#include "forms/formhelpers.h"
#include "forms/popupcombobox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

using namespace FormHelpers;
using namespace ModlineTexts;

// Creates everything in one go and overwrites the record's pointers, so it is meant to run once
// for each record. The radio button, the instance label, label_47 and label_48 stay null here and
// are left to the form.
void ModlineRowWidgets::setUpCommon(QWidget *form, const QHash<QString, QRect> &geometry,
                                    const QStringList &sources, const QStringList &tables,
                                    const QStringList &destinations, const QStringList &ports)
{
    // Looks up a place by object name. In builds with assertions a missing name stops the program
    // and is printed; without them value() returns a default, empty QRect, so the widget would get
    // no usable place.
    auto at = [&geometry](const char *name) {
        const QString key = QString::fromLatin1(name);
        Q_ASSERT_X(geometry.contains(key), "ModlineRowWidgets::setUpCommon", name);
        return geometry.value(key);
    };

    enable = checkBox(form, "enable", at("enable"));
    enable->setToolTip(enableTip);
    initmode = comboBox(form, "initmode", at("initmode"), initModes());
    initmode->setToolTip(initModeTip);
    label_13 = header(form, "label_13", at("label_13"), QStringLiteral("Mode"));
    initvalue = spinBox(form, "initvalue", at("initvalue"), 0, 127);
    initvalue->setToolTip(initValueTip);
    label_33 = header(form, "label_33", at("label_33"), QStringLiteral("Value"));
    source = comboBox(form, "source", at("source"), sources);
    source->setToolTip(sourceTip);
    label_34 = header(form, "label_34", at("label_34"), QStringLiteral("Source"));
    // The live displays have the range of a MIDI data byte, 0 to 127. A QSpinBox holds a value
    // outside its range at the nearest bound, so 200 would show as 127.
    raw = display(form, "raw", at("raw"), 0, 127);
    raw->setToolTip(rawTip);
    label_35 = header(form, "label_35", at("label_35"), QStringLiteral("Raw"));
    label = header(form, "label", at("label"), QStringLiteral("x"));
    // Negative gain turns a control around: by the row's raw x gain + offset, a gain of -1 and an
    // offset of 127 make a raw value of 100 into 27.
    gain = doubleSpinBox(form, "gain", at("gain"), -127.0, 127.0);
    gain->setToolTip(gainTip);
    label_36 = header(form, "label_36", at("label_36"), QStringLiteral("Gain"));
    label_2 = header(form, "label_2", at("label_2"), QStringLiteral("+"));
    // Much wider than 0 to 127 so that it can bring a strongly amplified value back: raw 64 with
    // gain 10 is 640, and an offset of -600 makes it 40.
    offset = spinBox(form, "offset", at("offset"), -999, 999);
    offset->setToolTip(offsetTip);
    label_37 = header(form, "label_37", at("label_37"), QStringLiteral("Offset"));
    label_3 = header(form, "label_3", at("label_3"), QStringLiteral("="));
    result = display(form, "result", at("result"), 0, 127);
    result->setToolTip(resultTip);
    label_38 = header(form, "label_38", at("label_38"), QStringLiteral("Result"));
    table = comboBox(form, "table", at("table"), tables);
    table->setToolTip(tableTip);
    label_39 = header(form, "label_39", at("label_39"), QStringLiteral("Table"));
    min = spinBox(form, "min", at("min"), 0, 127);
    min->setToolTip(minTip);
    label_40 = header(form, "label_40", at("label_40"), QStringLiteral("Min"));
    max = spinBox(form, "max", at("max"), 0, 127);
    max->setToolTip(maxTip);
    label_41 = header(form, "label_41", at("label_41"), QStringLiteral("Max"));
    slew = spinBox(form, "slew", at("slew"), 0, 5000);
    slew->setToolTip(slewTip);
    label_42 = header(form, "label_42", at("label_42"), QStringLiteral("Smooth"));
    delay = spinBox(form, "delay", at("delay"), 0, 5000);
    delay->setToolTip(delayTip);
    label_43 = header(form, "label_43", at("label_43"), QStringLiteral("Delay"));
    outputvalue = display(form, "outputvalue", at("outputvalue"), 0, 127);
    outputvalue->setToolTip(outputValueTip);
    label_44 = header(form, "label_44", at("label_44"), QStringLiteral("Value"));
    destination = comboBox(form, "destination", at("destination"), destinations);
    destination->setToolTip(destinationTip);
    label_45 = header(form, "label_45", at("label_45"), QStringLiteral("Message Type"));

    // The meaning of this field depends on the destination: emitDestination sends it as the note
    // for "Note Set", adds it to the value for "Note Live" and passes it along with the function
    // for "MMC". The header text is only the starting one.
    dest_b1 = spinBox(form, "dest_b1", at("dest_b1"), 0, 127);
    dest_label_b1 = header(form, "dest_label_b1", at("dest_label_b1"), QStringLiteral("Note"));
    dest_b2 = spinBox(form, "dest_b2", at("dest_b2"), 0, 127);
    dest_b2->setToolTip(ccNumberTip);
    dest_label_b2 = header(form, "dest_label_b2", at("dest_label_b2"), QStringLiteral("Vel"));
    dest_mmcfunction = comboBox(form, "dest_mmcfunction", at("dest_mmcfunction"), mmcFunctions());
    dest_mmcfunction->setToolTip(mmcFunctionTip);
    dest_label_func = header(form, "dest_label_func", at("dest_label_func"), QStringLiteral("Function"));
    dest_b3 = spinBox(form, "dest_b3", at("dest_b3"), 0, 16);
    dest_b3->setToolTip(channelTip);
    dest_label_b3 = header(form, "dest_label_b3", at("dest_label_b3"), QStringLiteral("Ch"));
    // setPopupIconSize needs the derived type. The static_cast is not checked at run time, so the
    // comboBox helper must really create a PopupComboBox; any other class would make the call
    // below undefined behaviour.
    auto *portMenu =
        static_cast<PopupComboBox *>(comboBox(form, "dest_device", at("dest_device"), ports));
    dest_device = portMenu;
    dest_device->setMaxVisibleItems(16);
    // Counted in characters, not in pixels like the geometry.
    dest_device->setMinimumContentsLength(100);
    portMenu->setPopupIconSize(QSize(8, 8));
    dest_device->setToolTip(devicePortTip);
    dest_oscroute = lineEdit(form, "dest_oscroute", at("dest_oscroute"));
    dest_oscroute->setToolTip(oscRouteTip);
    dest_label_port = header(form, "dest_label_port", at("dest_label_port"), QStringLiteral("Output Port"));

    // Qualified because the member called label hides the helper function inside this struct's
    // methods.
    label_4 = FormHelpers::label(form, "label_4", at("label_4"));
    hide_border_bleed = FormHelpers::label(form, "hide_border_bleed", at("hide_border_bleed"));
    hide_border_bleed->setEnabled(false);
}

// Returns a copy of the pointers, not of the widgets, so changes made through it reach the row
// itself.
ModlineDestination::Widgets ModlineRowWidgets::destinationWidgets() const
{
    // The values are matched to the fields of Widgets by position. Several have the same type, so
    // a swapped pair would still compile and send values to the wrong field; keep both orders in
    // step.
    return {dest_b1, dest_b2, dest_b3, dest_mmcfunction, dest_device, dest_oscroute,
            dest_label_b1, dest_label_b2, dest_label_b3, dest_label_func, dest_label_port};
}

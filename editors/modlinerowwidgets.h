#pragma once

#include "editors/modlinedestination.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QWidget;

// The widgets a key modline row and a nav modline row both have, under the same object names;
// each row's own form places them and adds what only it has. The widgets belong to the row's
// inner widget.
struct ModlineRowWidgets
{
    // Creates, on a form's root, the widgets every row has from the enable switch to the end of the
    // destination section, with their ranges, texts and tooltips; geometry gives each its place by
    // object name, and the lists are the items the form's menus start with. The form adds the rest.
    void setUpCommon(QWidget *form, const QHash<QString, QRect> &geometry, const QStringList &sources,
                     const QStringList &tables, const QStringList &destinations, const QStringList &ports);

    // Destination fields and their labels, as the shared destination rules see them.
    ModlineDestination::Widgets destinationWidgets() const;

    QCheckBox *enable = nullptr;
    QComboBox *initmode = nullptr;
    QSpinBox *initvalue = nullptr;
    QComboBox *source = nullptr;
    QSpinBox *raw = nullptr;
    QDoubleSpinBox *gain = nullptr;
    QSpinBox *offset = nullptr;
    QSpinBox *result = nullptr;
    QComboBox *table = nullptr;
    QSpinBox *min = nullptr;
    QSpinBox *max = nullptr;
    QSpinBox *slew = nullptr;
    QSpinBox *delay = nullptr;
    QSpinBox *outputvalue = nullptr;
    QComboBox *destination = nullptr;
    QSpinBox *dest_b1 = nullptr;
    QSpinBox *dest_b2 = nullptr;
    QSpinBox *dest_b3 = nullptr;
    QComboBox *dest_mmcfunction = nullptr;
    QComboBox *dest_device = nullptr;
    QLineEdit *dest_oscroute = nullptr;
    QRadioButton *modlinedisplayenable = nullptr;
    QLabel *instanceLabel = nullptr;

    QLabel *label = nullptr;
    QLabel *label_2 = nullptr;
    QLabel *label_3 = nullptr;
    QLabel *label_4 = nullptr;
    QLabel *hide_border_bleed = nullptr;
    QLabel *label_13 = nullptr;
    QLabel *label_33 = nullptr;
    QLabel *label_34 = nullptr;
    QLabel *label_35 = nullptr;
    QLabel *label_36 = nullptr;
    QLabel *label_37 = nullptr;
    QLabel *label_38 = nullptr;
    QLabel *label_39 = nullptr;
    QLabel *label_40 = nullptr;
    QLabel *label_41 = nullptr;
    QLabel *label_42 = nullptr;
    QLabel *label_43 = nullptr;
    QLabel *label_44 = nullptr;
    QLabel *label_45 = nullptr;
    QLabel *label_47 = nullptr;
    QLabel *label_48 = nullptr;
    QLabel *dest_label_b1 = nullptr;
    QLabel *dest_label_b2 = nullptr;
    QLabel *dest_label_b3 = nullptr;
    QLabel *dest_label_func = nullptr;
    QLabel *dest_label_port = nullptr;
};

#pragma once

#include "editors/modlinerowwidgets.h"

class QComboBox;
class QLabel;
class QWidget;

// The widgets of one key modline row (form "modlineForm"), built at fixed positions on the row's
// inner widget: the widgets every modline row has, and the two LED menus. The row owns this
// record; the widgets belong to the inner widget.
struct ModlineForm : ModlineRowWidgets
{
    void setupUi(QWidget *form);

    QComboBox *ledgreen = nullptr;
    QComboBox *ledred = nullptr;
    QLabel *label_46 = nullptr;
};

#pragma once

#include "editors/modlinerowwidgets.h"

class QWidget;

// The widgets of one nav pad modline row (form "navModlineForm"), built at fixed positions on the
// row's inner widget; the nav row has no widget of its own beyond those every modline row has.
// The row owns this record; the widgets belong to the inner widget.
struct NavModlineForm : ModlineRowWidgets
{
    void setupUi(QWidget *form);
};

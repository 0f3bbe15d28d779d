#include "editors/modlinerowwidgets.h"

ModlineDestination::Widgets ModlineRowWidgets::destinationWidgets() const
{
    return {dest_b1, dest_b2, dest_b3, dest_mmcfunction, dest_device, dest_oscroute,
            dest_label_b1, dest_label_b2, dest_label_b3, dest_label_func, dest_label_port};
}

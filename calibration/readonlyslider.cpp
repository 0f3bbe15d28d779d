#include "calibration/readonlyslider.h"

ReadOnlySlider::ReadOnlySlider(QWidget *parent)
    : QSlider(parent)
{
}

// The press never reaches the base slider: no jump, no drag, no paging.
void ReadOnlySlider::mousePressEvent(QMouseEvent *)
{
}

/*
 * Decides by event type whether a watched object sees an event: true stops it here, and whatever
 * is left goes to QObject's own filter and passes on.
 */
#include "basic/scrolleventfilter.h"

#include <QEvent>
#include <QWidget>

namespace basic {

ScrollEventFilter::ScrollEventFilter(QObject *parent)
    : QObject(parent)
{
}

bool ScrollEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && !widget->underMouse())
            return true;
    }
    if (event->type() == QEvent::ToolTip && !showToolTips)
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace basic

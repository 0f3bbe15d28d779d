/*
 * Swallows wheel events for named objects, and tool tips while showToolTips is false, by returning
 * true from eventFilter.
 */
#include "app/scrolleventfilter.h"

#include "app/applog.h"

#include <QDebug>
#include <QEvent>

ScrollEventFilter::ScrollEventFilter(QObject *parent)
    : QObject(parent)
{
}

bool ScrollEventFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel) {
        // Qt itself names a scroll area's viewport qt_scrollarea_viewport, so wheel events there
        // must pass.
        const QString name = watched->objectName();
        if (name.isEmpty() || name == QLatin1String("qt_scrollarea_viewport"))
            return QObject::eventFilter(watched, event);
        return true;
    }
    if (event->type() == QEvent::ToolTip && !showToolTips) {
        appDebug() << "tooltip";
        return true;
    }
    return QObject::eventFilter(watched, event);
}

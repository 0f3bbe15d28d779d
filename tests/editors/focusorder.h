#pragma once

#include <QList>
#include <QWidget>

// The widgets of a form in the order tab focus visits them, starting at the first given; widgets
// outside the list (labels, inner parts of complex widgets) are skipped.
inline QList<QWidget *> focusSequence(const QList<QWidget *> &widgets)
{
    QList<QWidget *> seen;
    QWidget *w = widgets.first();
    do {
        if (widgets.contains(w) && !seen.contains(w) && (w->focusPolicy() & Qt::TabFocus))
            seen << w;
        w = w->nextInFocusChain();
    } while (w != widgets.first());
    return seen;
}

// The widgets of a tab order that can take tab focus at all (live displays cannot).
inline QList<QWidget *> tabbable(const QList<QWidget *> &widgets)
{
    QList<QWidget *> out;
    for (QWidget *w : widgets) {
        if (w->focusPolicy() & Qt::TabFocus)
            out << w;
    }
    return out;
}

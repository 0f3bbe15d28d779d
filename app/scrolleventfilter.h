#pragma once

#include <QObject>

// Keeps the mouse wheel from changing the main window's named controls (scroll areas still
// scroll) and hides tool tips while the user has switched them off.
class ScrollEventFilter : public QObject
{
    Q_OBJECT

public:
    explicit ScrollEventFilter(QObject *parent = nullptr);

    // Written by the main window from the stored tool-tip choice.
    bool showToolTips = true;

    // True when the event is consumed.
    bool eventFilter(QObject *watched, QEvent *event) override;
};

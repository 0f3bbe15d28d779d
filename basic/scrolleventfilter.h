#pragma once

#include <QObject>

namespace basic {

// Eats wheel events of widgets that are not under the mouse, so a wheel turn changes only the
// field it points at, and tool-tip events while tool tips are switched off.
class ScrollEventFilter : public QObject
{
    Q_OBJECT

public:
    explicit ScrollEventFilter(QObject *parent = nullptr);

    bool showToolTips = true; // set by the menu builder from the stored choice

    // True when the event is eaten.
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace basic

#include "editors/heldstylesheets.h"

#include <QChildEvent>
#include <QEvent>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <utility>

namespace HeldStyleSheets {

namespace {

bool enabled = true;

// What one window holds; a child of the window, so it goes with it.
class Holder : public QObject
{
public:
    explicit Holder(QWidget *window);
    ~Holder() override;

    void keep(QWidget *widget, const QString &sheet) { m_sheets.append({widget, sheet}); }
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_window;
    QList<std::pair<QPointer<QWidget>, QString>> m_sheets;
};

// The windows that hold sheets, GUI thread only.
QHash<const QWidget *, Holder *> &holders()
{
    static QHash<const QWidget *, Holder *> all;
    return all;
}

Holder *holderOf(const QWidget *widget)
{
    return widget ? holders().value(widget->window()) : nullptr;
}

Holder::Holder(QWidget *window)
    : QObject(window)
    , m_window(window)
{
    holders().insert(window, this);
    window->installEventFilter(this);
}

Holder::~Holder()
{
    if (holders().value(m_window) == this)
        holders().remove(m_window);
}

void Holder::apply()
{
    // Whatever the sheets set off, this window holds nothing from here on.
    holders().remove(m_window);
    m_window->removeEventFilter(this);
    for (QWidget *widget : m_window->findChildren<QWidget *>())
        widget->removeEventFilter(this);
    const auto sheets = std::exchange(m_sheets, {});
    for (const auto &[widget, sheet] : sheets) {
        if (widget)
            widget->setStyleSheet(sheet);
    }
    deleteLater();
}

bool Holder::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // Every widget made in the window is watched from the moment it joins it.
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType())
            child->installEventFilter(this);
        break;
    }
    case QEvent::PolishRequest:
        // The polish every new widget posts for itself would style the window before it is shown.
        return true;
    case QEvent::Polish:
        // Sent to the window before it and its widgets are polished.
        if (watched == m_window)
            apply();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace

void hold(QWidget *window)
{
    if (enabled && window && !holders().contains(window))
        new Holder(window);
}

void setStyleSheet(QWidget *widget, const QString &sheet)
{
    if (Holder *holder = holderOf(widget))
        holder->keep(widget, sheet);
    else
        widget->setStyleSheet(sheet);
}

bool isHeld(const QWidget *widget)
{
    return holderOf(widget) != nullptr;
}

void apply(QWidget *window)
{
    if (Holder *holder = holders().value(window))
        holder->apply();
}

void setEnabled(bool on)
{
    enabled = on;
}

} // namespace HeldStyleSheets

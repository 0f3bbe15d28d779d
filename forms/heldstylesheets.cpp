#include "forms/heldstylesheets.h"

#include <QChildEvent>
#include <QCoreApplication>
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
    // A window with a parent is polished with its parent, shown or not: while the parent's
    // polish passes over it, the window's polish and its widgets' are put off until it is shown.
    QPointer<QWidget> m_parent;
    bool m_parentPolishing = false;
    bool m_polishPutOff = false;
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
    , m_parent(window->parentWidget())
{
    holders().insert(window, this);
    window->installEventFilter(this);
    if (m_parent)
        m_parent->installEventFilter(this);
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
    if (m_parent)
        m_parent->removeEventFilter(this);
    const QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
    for (QWidget *widget : widgets)
        widget->removeEventFilter(this);
    const auto sheets = std::exchange(m_sheets, {});
    for (const auto &[widget, sheet] : sheets) {
        if (widget)
            widget->setStyleSheet(sheet);
    }
    if (m_polishPutOff) {
        // The polish the parent's passed over, now under the sheets: the window first, then each
        // widget before its children, as Qt polishes a tree.
        QList<QPointer<QWidget>> tree{m_window};
        for (QWidget *widget : widgets)
            tree.append(widget);
        for (const QPointer<QWidget> &widget : std::as_const(tree)) {
            if (!widget)
                continue;
            QEvent polish(QEvent::Polish);
            QCoreApplication::sendEvent(widget, &polish);
            if (QWidget *parent = widget->parentWidget(); parent && widget != m_window) {
                QChildEvent polished(QEvent::ChildPolished, widget);
                QCoreApplication::sendEvent(parent, &polished);
            }
        }
    }
    deleteLater();
}

bool Holder::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_parent && watched != m_window) {
        // Qt polishes a widget, then each of its children in turn, each telling the parent
        // when its own tree is done.
        if (event->type() == QEvent::Polish)
            m_parentPolishing = true;
        else if (event->type() == QEvent::ChildPolished
                 && static_cast<QChildEvent *>(event)->child() == m_window)
            m_parentPolishing = false;
        return QObject::eventFilter(watched, event);
    }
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
        if (m_polishPutOff)
            return true;
        if (watched == m_window) {
            if (m_parentPolishing) {
                m_polishPutOff = true;
                return true;
            }
            // Sent to the window before it and its widgets are polished.
            apply();
        }
        break;
    case QEvent::WinIdChange:
    case QEvent::Show:
        // A window gets its native window as it is first shown, before its widgets are shown
        // and sized; the show itself is the last moment.
        if (watched == m_window && m_polishPutOff)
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

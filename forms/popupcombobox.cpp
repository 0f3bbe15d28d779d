#include "forms/popupcombobox.h"

#include <QAbstractItemView>
#include <QEvent>

#include <utility>

void PopupComboBox::setPopupWidths(int minimum, int maximum)
{
    setPopupMinimumWidth([minimum](const QAbstractItemView *) { return minimum; });
    setPopupMaximumWidth(maximum);
}

void PopupComboBox::setPopupMaximumWidth(int maximum)
{
    if (QAbstractItemView *list = builtView())
        list->setMaximumWidth(maximum);
    else
        m_pendingMaximum = maximum;
}

void PopupComboBox::setPopupMinimumWidth(std::function<int(const QAbstractItemView *)> width)
{
    if (QAbstractItemView *list = builtView())
        list->setMinimumWidth(width(list));
    else
        m_pendingMinimum = std::move(width);
}

void PopupComboBox::setPopupIconSize(const QSize &size)
{
    if (builtView())
        setIconSize(size);
    else
        m_pendingIconSize = size;
}

void PopupComboBox::setListPreparation(std::function<void(QWidget *)> prepare)
{
    if (!builtView())
        m_prepareList = std::move(prepare);
}

QAbstractItemView *PopupComboBox::builtView() const
{
    return findChild<QAbstractItemView *>();
}

QAbstractItemView *PopupComboBox::list()
{
    const bool building = !builtView();
    QAbstractItemView *list = view();
    // The list is a window of its own, so a box disabled before it was built does not disable
    // it; it is disabled as it would have been, and follows the box when the box is enabled.
    if (building && !isEnabled()) {
        QWidget *container = list->window();
        container->setEnabled(false);
        container->setAttribute(Qt::WA_ForceDisabled, false);
    }
    // QComboBox brings an existing list up to date at a style or font change (and forgets the
    // size hints it keeps); the changes held back while the list did not exist are handed over
    // now, style first, then font.
    if (m_styleChangePending) {
        m_styleChangePending = false;
        QEvent change(QEvent::StyleChange);
        QComboBox::changeEvent(&change);
    }
    if (m_fontChangePending) {
        m_fontChangePending = false;
        QEvent change(QEvent::FontChange);
        QComboBox::changeEvent(&change);
    }
    if (m_pendingIconSize.isValid()) {
        setIconSize(std::exchange(m_pendingIconSize, QSize()));
    }
    if (m_pendingMinimum) {
        list->setMinimumWidth(m_pendingMinimum(list));
        m_pendingMinimum = nullptr;
    }
    if (m_pendingMaximum >= 0) {
        list->setMaximumWidth(m_pendingMaximum);
        m_pendingMaximum = -1;
    }
    if (m_prepareList) {
        const auto prepare = std::exchange(m_prepareList, nullptr);
        QWidget *container = list->window();
        prepare(container);
        for (QWidget *widget : container->findChildren<QWidget *>())
            prepare(widget);
    }
    return list;
}

QAbstractItemView *PopupComboBox::listOf(QComboBox *combo)
{
    if (auto *lazy = dynamic_cast<PopupComboBox *>(combo))
        return lazy->list();
    return combo->view();
}

void PopupComboBox::showPopup()
{
    list();
    QComboBox::showPopup();
}

void PopupComboBox::changeEvent(QEvent *event)
{
    // QComboBox answers both by building the list; until the list is wanted, the change is kept.
    const bool style = event->type() == QEvent::StyleChange;
    const bool font = event->type() == QEvent::FontChange;
    if ((style || font) && !isEditable() && !builtView()) {
        m_styleChangePending = m_styleChangePending || style;
        m_fontChangePending = m_fontChangePending || font;
        QWidget::changeEvent(event);
        return;
    }
    QComboBox::changeEvent(event);
}

/*
 * Keeps popup widths aside until the list view exists, then applies them once, just before the
 * popup opens.
 */
#include "editors/popupcombobox.h"

#include <QAbstractItemView>

void PopupComboBox::setPopupWidths(int minimum, int maximum)
{
    if (QAbstractItemView *list = builtView()) {
        list->setMinimumWidth(minimum);
        list->setMaximumWidth(maximum);
        m_widthsPending = false;
        return;
    }
    m_minimumWidth = minimum;
    m_maximumWidth = maximum;
    m_widthsPending = true;
}

QAbstractItemView *PopupComboBox::builtView() const
{
    // QComboBox::view() would create the list; searching the children only finds one already
    // there.
    return findChild<QAbstractItemView *>();
}

void PopupComboBox::showPopup()
{
    if (m_widthsPending) {
        m_widthsPending = false;
        view()->setMinimumWidth(m_minimumWidth);
        view()->setMaximumWidth(m_maximumWidth);
    }
    QComboBox::showPopup();
}

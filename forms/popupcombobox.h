#pragma once

#include <QComboBox>

#include <functional>

class QAbstractItemView;

// A combo box whose popup list is built when it is first shown, not when a width is given for
// it. Qt builds the list (a frame, a list view, its scroll bars) the moment anything asks for
// view(), and at every style or font change; a key window holds about fifty combo boxes, and
// most lists are never opened. No Q_OBJECT: to the meta-object system and style sheets it is a
// QComboBox.
class PopupComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    // The popup list's minimum and maximum width: at once when the list exists, otherwise kept
    // and given to it when it is built.
    void setPopupWidths(int minimum, int maximum);
    // The popup list's minimum width as `width` works it out from the list (its font, say): at
    // once when the list exists, otherwise when it is built. Like the widths above, the last
    // one given is the one that holds.
    void setPopupMinimumWidth(std::function<int(const QAbstractItemView *)> width);
    void setPopupMaximumWidth(int maximum);
    // The icon size of the box and its list: at once when the list exists, otherwise when it is
    // built (QComboBox builds the list to give it the size). Until then the box keeps its own,
    // which shows nowhere while its items carry no icons.
    void setPopupIconSize(const QSize &size);
    // Given the popup list's window and every widget in it when the list is built, for what a
    // window does to each of its widgets; a list that exists already is left as it is.
    void setListPreparation(std::function<void(QWidget *)> prepare);
    // The popup list if it has been built, without building it.
    QAbstractItemView *builtView() const;
    // The popup list, built now if it was not, in the state an eagerly built list would have
    // (the widths kept for it included).
    QAbstractItemView *list();
    // The popup list of any combo box; a PopupComboBox's through list().
    static QAbstractItemView *listOf(QComboBox *combo);

    void showPopup() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The widths kept for a list not yet built (a maximum below 0: none kept).
    std::function<int(const QAbstractItemView *)> m_pendingMinimum;
    int m_pendingMaximum = -1;
    std::function<void(QWidget *)> m_prepareList;
    QSize m_pendingIconSize;
    // Style and font changes that reached the box before its list existed.
    bool m_styleChangePending = false;
    bool m_fontChangePending = false;
};

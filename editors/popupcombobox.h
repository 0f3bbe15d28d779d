#pragma once

#include <QComboBox>

class QAbstractItemView;

// A combo box whose popup list is built when it is first shown, not when a width is given for
// it. Qt builds the list (a frame, a list view, its scroll bars) the moment anything asks for
// view(); a key window holds about fifty combo boxes, and most lists are never opened. No
// Q_OBJECT: to the meta-object system and style sheets it is a QComboBox.
class PopupComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    // The popup list's minimum and maximum width: at once when the list exists, otherwise kept
    // and given to it just before it is first shown.
    void setPopupWidths(int minimum, int maximum);
    // The popup list if it has been built, without building it.
    QAbstractItemView *builtView() const;

    void showPopup() override;

private:
    bool m_widthsPending = false;
    int m_minimumWidth = 0;
    int m_maximumWidth = 0;
};

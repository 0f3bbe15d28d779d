#pragma once

#include <QString>
#include <QStringList>

// The built-in style sheet texts every key and modline row takes its enable switch and
// open-window button look from; read from the resources once per program and shared by every set.
class StyleSheetSet
{
public:
    StyleSheetSet();

    // Six texts, one per modline row (index 0..5).
    const QStringList &modlineEnable() const { return m_modlineEnable; }
    // Ten texts, one per key (index 0..9).
    const QStringList &keyBoxOpenWindow() const { return m_keyBoxOpenWindow; }

    // The entry of a row or key index; an index outside the list gives the empty text.
    QString modlineEnable(int rowIndex) const { return m_modlineEnable.value(rowIndex); }
    QString keyBoxOpenWindow(int keyIndex) const { return m_keyBoxOpenWindow.value(keyIndex); }

private:
    QStringList m_modlineEnable;
    QStringList m_keyBoxOpenWindow;
};

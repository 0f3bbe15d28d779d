/*
 * Keeps a combo box of MIDI outputs in step with a chosen port that goes away and returns. An
 * absent port's item is told from listed ones by its user data, not its text, and both lookup
 * helpers rest on that mark. Edits run with the box's signals blocked, so a listener that must
 * know of a change has to be told by the caller.
 */
#include "device/thrumenu.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace ThruMenu {

namespace {

// The item of a port not there carries the port's name; listed ports' items carry nothing.
constexpr int absentRole = Qt::UserRole;

int absentItem(const QComboBox *menu)
{
    for (int item = 0; item < menu->count(); ++item) {
        if (menu->itemData(item, absentRole).isValid())
            return item;
    }
    return -1;
}

// Matches the whole text, case included. Testing the mark too keeps a port really named "X (not
// present)" apart from the item standing for an absent X.
int listedItem(const QComboBox *menu, const QString &port)
{
    for (int item = 0; item < menu->count(); ++item) {
        if (!menu->itemData(item, absentRole).isValid() && menu->itemText(item) == port)
            return item;
    }
    return -1;
}

// The text of the item that stands for `port` while it is not there.
QString absentText(const QString &port)
{
    return QStringLiteral("%1 (not present)").arg(port);
}

} // namespace

void showAbsent(QComboBox *menu, const QString &port)
{
    const QSignalBlocker blocker(menu);
    const int earlier = absentItem(menu);
    // Dropping the earlier item keeps at most one absent item; absentItem returns only the first
    // it meets.
    if (earlier >= 0)
        menu->removeItem(earlier);
    menu->addItem(absentText(port), port);
    menu->setCurrentIndex(menu->count() - 1);
}

QString absentPort(const QComboBox *menu)
{
    const int current = menu->currentIndex();
    return current >= 0 ? menu->itemData(current, absentRole).toString() : QString();
}

bool isListed(const QComboBox *menu, const QString &port)
{
    return listedItem(menu, port) >= 0;
}

bool selectListed(QComboBox *menu, const QString &port)
{
    const int item = listedItem(menu, port);
    if (item < 0)
        return false;
    const QSignalBlocker blocker(menu);
    // Selected before the absent item goes, as removing the current item would make the box choose
    // another by itself.
    menu->setCurrentIndex(item);
    const int absent = absentItem(menu);
    if (absent >= 0)
        menu->removeItem(absent);
    return true;
}

void dropAbsent(QComboBox *menu)
{
    const int absent = absentItem(menu);
    if (absent < 0)
        return;
    const QSignalBlocker blocker(menu);
    // Read before the removal, which can change the current index. Index 0 must hold "None" for
    // the fallback below.
    const bool selected = menu->currentIndex() == absent;
    menu->removeItem(absent);
    if (selected)
        menu->setCurrentIndex(0);
}

void removeListed(QComboBox *menu, const QString &port)
{
    const int item = listedItem(menu, port);
    if (item < 0)
        return;
    const QSignalBlocker blocker(menu);
    menu->removeItem(item);
}

} // namespace ThruMenu

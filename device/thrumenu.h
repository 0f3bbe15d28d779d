#pragma once

#include <QString>

class QComboBox;

// The MIDI THRU menu of either editor: "None", the outputs the port list offers, and, while the
// chosen port is not there (its device switched off or unplugged), one item that says so. The
// choice stands while its port is away: the item holds it until the port returns, and nothing
// chosen by the program replaces it. Every change here leaves the menu's listeners untold.
namespace ThruMenu {

// Shows `port` as the choice, not there now: its item, at the end of the menu, selected.
void showAbsent(QComboBox *menu, const QString &port);

// The port the selected item stands for while it is not there; empty when a listed port or
// "None" is selected.
QString absentPort(const QComboBox *menu);

// Whether `port` is offered among the listed ports (the item of a port not there aside).
bool isListed(const QComboBox *menu, const QString &port);

// Selects the listed port `port` in place of any item of a port not there; false, with the
// menu as it was, where it is not listed.
bool selectListed(QComboBox *menu, const QString &port);

// Takes away the item of a port not there; "None" is selected where it was.
void dropAbsent(QComboBox *menu);

// Takes away the listed port `port` (it went), never the item of a port not there, whose text a
// port of another program may bear too.
void removeListed(QComboBox *menu, const QString &port);

} // namespace ThruMenu

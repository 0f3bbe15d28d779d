#pragma once

#include "editors/key.h"
#include "editors/modline.h"
#include "editors/navkey.h"
#include "editors/navmodline.h"
#include "preset/presetkeys.h"

#include <QMap>
#include <QString>
#include <QStringList>

// What the main window's mode switch and output-device refresh do to the key and nav pad
// editors, stated once so that the editors' tests switch them the same way. Every menu is
// refilled with the editor's or row's links off, so that filling it is not taken for an edit.
namespace EditorModeSwitch {

// A row takes the mode and the mode's source, destination and table lists.
template<typename Row>
void switchRow(Row *row, EditorMode mode, const QStringList &sources,
               const QStringList &destinations, const QStringList &tables)
{
    row->slotSetMode(mode);
    row->slotDisconnectElements();
    row->slotPopulateMenus(sources, destinations, tables);
    row->slotConnectElements();
}

// A row's output-device menu refilled with the devices of the mode.
template<typename Row>
void refillDeviceMenu(Row *row, const QMap<QString, int> &devices)
{
    row->slotDisconnectElements();
    row->hosted_slotPopulateDeviceMenu(devices);
    row->slotConnectElements();
}

// Every row's output-device menu of a key or of the nav pad refilled with the devices of the mode.
template<typename Editor>
void refillDeviceMenus(Editor *editor, const QMap<QString, int> &devices)
{
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i)
        refillDeviceMenu(editor->modline(i), devices);
}

// A key takes the mode and its display-mode list, then each of its rows the mode's lists.
inline void switchKey(Key *key, EditorMode mode, const QStringList &displayModes,
                      const QStringList &sources, const QStringList &destinations,
                      const QStringList &tables)
{
    key->slotSetMode(mode);
    key->slotDisconnectElements();
    key->slotPopulateMenus(displayModes);
    key->slotConnectElements();
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i)
        switchRow(key->modline(i), mode, sources, destinations, tables);
}

// The nav pad takes the mode, its rows the nav pad's lists, then the pad its display-mode list.
inline void switchNav(NavKey *nav, EditorMode mode, const QStringList &displayModes,
                      const QStringList &navSources, const QStringList &destinations,
                      const QStringList &navTables)
{
    nav->slotSetMode(mode);
    for (int i = 0; i < PresetKeys::modlinesPerKey; ++i)
        switchRow(nav->modline(i), mode, navSources, destinations, navTables);
    nav->slotDisconnectElements();
    nav->slotPopulateMenus(displayModes);
    nav->slotConnectElements();
}

} // namespace EditorModeSwitch

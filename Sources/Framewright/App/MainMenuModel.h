#pragma once

#include "Framewright/App/MenuEntry.h"
#include "Framewright/Services/WindowArrivals.h"

// The menus of the windows that have their own, as descriptions: File, Edit, View and Help of the
// library and of the editor, each holding what concerns that window (MainMenu puts them in the
// window's menu bar). What the whole program does (captures, recording, the pins) is in the tray menu,
// which is always there; Settings, About and the viewers carry no menu bar. Quit and Settings… sit
// where a Linux desktop's programs keep them: File and Edit. Keys follow the desktop's convention:
// Ctrl where the other platform has Command.
namespace MainMenuModel {

QList<MenuEntry> entries(WindowMenus menus);

} // namespace MainMenuModel

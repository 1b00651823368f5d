#pragma once

#include "Framewright/App/MenuEntry.h"

class ShortcutStore;

// The application's main menu as a description: Lumatrope, File, Edit, Capture, View, Tools, Window,
// Help. X11 has no global menu bar, so every ordinary window shows it in a menu bar of its own
// (MainMenu). The other platform's Services, Hide, Hide Others, Show All, Zoom and Bring All to Front
// have no meaning here and are not in it. Keys follow the desktop's convention: Ctrl where the other platform has
// Command.
namespace MainMenuModel {

QList<MenuEntry> entries(const ShortcutStore &shortcuts);

} // namespace MainMenuModel

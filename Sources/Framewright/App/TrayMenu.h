#pragma once

#include "Framewright/App/MenuEntry.h"
#include "Framewright/Services/UpdateController.h"
#include "Framewright/Shortcuts/CaptureAction.h"

#include <optional>

class ShortcutStore;

// The tray menu, as a description: the update item when an update is offered, the capture actions
// in four sections, then About, Check for Updates (unless the update item is there), Settings and Quit.
namespace TrayMenu {

struct State
{
    bool previousAreaAvailable = false;
    bool desktopIconsHiddenByUser = false;
    UpdateController::State update;
    std::optional<UpdateController::Notes> notes;
};

const QList<QList<CaptureAction>> &sections();

// The item of an action in either menu: title, its shortcut's key, its symbol, the delegate's
// "menuAction" with the raw value as tag.
MenuEntry actionEntry(CaptureAction action, const ShortcutStore &shortcuts);

// A version as the menu shows it: "2.4.0" shows as "2.4"; any other version unchanged.
QString displayVersion(const QString &version);
// " · 3 new features", " · 1 new feature", or empty when the notes are missing, are of another
// version than the update's, or list no new feature.
QString featureCount(const QString &updateVersion, const std::optional<UpdateController::Notes> &notes);
std::optional<MenuEntry> updateItem(
    const UpdateController::State &state, const std::optional<UpdateController::Notes> &notes);

// Appends About, Check for Updates… (when asked), Settings… (when asked) and Quit, with separators.
void addMenuEnd(QList<MenuEntry> &menu, bool checksForUpdates, bool settings);

QList<MenuEntry> entries(const ShortcutStore &shortcuts, const State &state);

} // namespace TrayMenu

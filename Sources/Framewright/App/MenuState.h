#pragma once

#include "Framewright/Services/UpdateController.h"

#include <optional>

// What the menus show of the program's state: which items are enabled and how they are titled, and
// whether the tray icon is lent to a running recording. Asked whenever a menu is built or opens.
class MenuState
{
public:
    virtual ~MenuState() = default;

    // Capture Previous Area has an area it can take now.
    virtual bool previousAreaAvailable() const = 0;
    // The user hid the desktop icons; the item then offers to show them.
    virtual bool desktopIconsHiddenByUser() const = 0;
    virtual UpdateController::State update() const = 0;
    virtual std::optional<UpdateController::Notes> updateNotes() const = 0;
    // While a take runs its controls own the tray icon: a click stops the take instead of opening the menu.
    virtual bool recording() const = 0;
};

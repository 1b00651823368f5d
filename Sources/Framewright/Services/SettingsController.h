#pragma once

#include <optional>

// The panes of the settings window, in sidebar order.
enum class SettingsPane { general, screenshots, quickAccess, recording, shortcuts, about };

// The settings window.
class SettingsController
{
public:
    virtual ~SettingsController() = default;

    // Opens or brings forward the settings window on the pane, or on the pane last shown when none is
    // given, and activates the application.
    virtual void show(std::optional<SettingsPane> pane) = 0;
};

#pragma once

#include <QString>

class LoginItemSwitch;
class SettingsDesktop;
class SettingsHostedParts;
class UpdateController;

// What the settings window asks of the desktop and of the rest of the program. The program hands in
// the real answers; tests answer themselves. A missing one answers nothing: the switch reads off, the
// choosers choose nothing, no permission is granted.
struct SettingsServices
{
    // The autostart entry behind Open at login.
    LoginItemSwitch *loginItem = nullptr;
    SettingsDesktop *desktop = nullptr;
    SettingsHostedParts *hostedParts = nullptr;
    // The update state, for the About pane; none when this copy does not update itself.
    UpdateController *updates = nullptr;
    // The application's version as the About pane shows it.
    QString version;
};

#include "Framewright/Program/ProgramSetup.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Permissions/PermissionWindows.h"
#include "Framewright/Setup/SetupWindows.h"

std::unique_ptr<SetupWindows> makeProgramSetup(DesktopEnvironment &environment, PreferencesStore &preferences)
{
    SetupWindow::Environment setup = SetupWindows::desktopEnvironment(preferences);
    setup.showPermissionWindow = [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); };
    // A small window: it counts for the presence, as the permission windows do, and has no menu bar.
    setup.track = [&environment](QWidget *window) {
        if (environment.permissionWindows().onWindowMade)
            environment.permissionWindows().onWindowMade(window);
    };
    return std::make_unique<SetupWindows>(std::move(setup), preferences);
}

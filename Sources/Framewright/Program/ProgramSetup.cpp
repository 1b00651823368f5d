/*
 * Makes the first-start windows with the two objects they ask about the desktop and the login
 * item, and sends their wish for a permission window to the environment, which has to outlive
 * them.
 */
#include "Framewright/Program/ProgramSetup.h"

#include "Framewright/App/DesktopEnvironment.h"
#include "Framewright/Program/ProgramLoginItem.h"
#include "Framewright/Setup/SetupDesktop.h"
#include "Framewright/Setup/SetupWindows.h"

std::unique_ptr<SetupWindows> makeProgramSetup(DesktopEnvironment &environment, PreferencesStore &preferences)
{
    auto *desktop = new SetupDesktop(preferences);
    auto *loginItem = new ProgramLoginItem;
    // The windows take both objects by reference, so these are made first and get their parent
    // afterwards.
    auto windows
        = std::make_unique<SetupWindows>(*desktop, *loginItem, std::make_shared<SetupDesktopPicture>(), preferences);
    // The desktop's answers go with the windows that ask them.
    desktop->setParent(windows.get());
    loginItem->setParent(windows.get());
    QObject::connect(windows.get(), &SetupWindows::permissionWindowWanted, windows.get(),
        [&environment](PermissionKind kind) { environment.showPermissionWindow(kind); });
    return windows;
}

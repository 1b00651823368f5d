#include "Platform/Windows/WindowInfo.h"

#include "Platform/Windows/EwmhRules.h"

bool WindowInfo::isApplicationWindow() const
{
    // The types are the window manager's names of them.
    return EwmhRules::isApplicationWindow(types);
}

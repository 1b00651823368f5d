#include "Framewright/Permissions/PermissionKind.h"

#include "Platform/Permissions/DesktopSettings.h"
#include "Platform/Permissions/PermissionProbes.h"

namespace PermissionKinds {

bool isGranted(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::screenRecording:
        return PermissionProbes::hasXConnection();
    case PermissionKind::accessibility:
        return PermissionProbes::canPostInput();
    case PermissionKind::keystrokes:
        return PermissionProbes::canPostInput() && PermissionProbes::canMonitorInput();
    case PermissionKind::microphone:
        return PermissionProbes::hasAudioSource();
    case PermissionKind::camera:
        return PermissionProbes::hasReadableVideoDevice();
    }
    return false;
}

void openPane(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::screenRecording:
        DesktopSettings::open(DesktopSettings::Page::screen);
        break;
    case PermissionKind::accessibility:
    case PermissionKind::keystrokes:
        DesktopSettings::open(DesktopSettings::Page::accessibility);
        break;
    case PermissionKind::microphone:
        DesktopSettings::open(DesktopSettings::Page::microphone);
        break;
    case PermissionKind::camera:
        DesktopSettings::open(DesktopSettings::Page::camera);
        break;
    }
}

void request(PermissionKind kind)
{
    if (!isGranted(kind))
        openPane(kind);
}

} // namespace PermissionKinds

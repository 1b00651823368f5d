/*
 * Maps each permission to live probes of the session and to the settings page that goes with it.
 * Nothing is cached, so every call to isGranted() reflects the present state, and request() opens
 * the page only when that check fails.
 */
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
        // Both are needed, so this can fail while accessibility, which asks only for posting,
        // passes.
        return PermissionProbes::canPostInput() && PermissionProbes::canMonitorInput();
    case PermissionKind::microphone:
        // A muted input records silence: it counts as missing, and the window says so.
        return PermissionProbes::microphone() == PermissionProbes::Microphone::ready;
    case PermissionKind::camera:
        return PermissionProbes::hasReadableVideoDevice();
    }
    // Reached only by a value outside the enum, which counts as not granted.
    return false;
}

namespace {

DesktopSettings::Page pageOf(PermissionKind kind)
{
    switch (kind) {
    case PermissionKind::screenRecording:
        return DesktopSettings::Page::screen;
    case PermissionKind::accessibility:
    // The two input permissions share one page.
    case PermissionKind::keystrokes:
        return DesktopSettings::Page::accessibility;
    case PermissionKind::microphone:
        return DesktopSettings::Page::microphone;
    case PermissionKind::camera:
        return DesktopSettings::Page::camera;
    }
    return DesktopSettings::Page::screen;
}

} // namespace

void openPane(PermissionKind kind)
{
    DesktopSettings::open(pageOf(kind));
}

bool canOpenPane(PermissionKind kind)
{
    // Asks about the same page that openPane() would open, so the two agree on the kind.
    return DesktopSettings::installed(pageOf(kind)).has_value();
}

void request(PermissionKind kind)
{
    if (!isGranted(kind))
        openPane(kind);
}

} // namespace PermissionKinds

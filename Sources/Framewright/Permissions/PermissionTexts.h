#pragma once

#include "Framewright/Permissions/PermissionKind.h"
#include "Platform/Permissions/PermissionProbes.h"

#include <QStringList>

// The words of the permission window for one permission.
struct PermissionTexts
{
    QString windowTitle;
    QString heading;
    QString text;
    QStringList steps; // three, shown while the permission is missing

    // The texts while the permission is missing, and, for screen recording only, once it is there.
    // settingsOpen: the session has a settings program that shows the page, so the window offers it.
    static PermissionTexts missing(PermissionKind kind, bool settingsOpen = true);
    // The microphone's texts say what the sound server found: no server, no input, a muted input.
    static PermissionTexts microphone(PermissionProbes::Microphone state, bool settingsOpen);
    static PermissionTexts grantedScreenRecording();

    // The note under the steps; screen recording has no list to look in, and the sound settings list
    // devices, not programs.
    static QString listNote();
    static bool showsListNote(PermissionKind kind)
    {
        return kind != PermissionKind::screenRecording && kind != PermissionKind::microphone;
    }
    // Whether the desktop's settings can grant the permission, so that the window offers to open them.
    static bool settingsCanGrant(PermissionKind kind) { return kind != PermissionKind::screenRecording; }
    static QString notNowTitle();
    static QString openSettingsTitle();
    // The button's title for the permission: the microphone's opens the sound settings.
    static QString openSettingsTitle(PermissionKind kind);
    static QString laterTitle();
    static QString reopenTitle();
};

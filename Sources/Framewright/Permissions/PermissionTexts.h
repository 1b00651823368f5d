#pragma once

#include "Framewright/Permissions/PermissionKind.h"

#include <QStringList>

// The words of the permission window for one permission.
struct PermissionTexts
{
    QString windowTitle;
    QString heading;
    QString text;
    QStringList steps; // three, shown while the permission is missing

    // The texts while the permission is missing, and, for screen recording only, once it is there.
    static PermissionTexts missing(PermissionKind kind);
    static PermissionTexts grantedScreenRecording();

    // The note under the steps; screen recording has no list to look in.
    static QString listNote();
    static bool showsListNote(PermissionKind kind) { return kind != PermissionKind::screenRecording; }
    // Whether the desktop's settings can grant the permission, so that the window offers to open them.
    static bool settingsCanGrant(PermissionKind kind) { return kind != PermissionKind::screenRecording; }
    static QString notNowTitle();
    static QString openSettingsTitle();
    static QString laterTitle();
    static QString reopenTitle();
};

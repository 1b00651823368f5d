#pragma once

#include "Framewright/Permissions/PermissionKind.h"

#include <QColor>
#include <QString>

#include <optional>

// What the settings window asks of the desktop: its choosers, the permissions of this session and
// its keyboard settings.
class SettingsDesktop
{
public:
    virtual ~SettingsDesktop() = default;

    // The folder chooser of the export location; nothing when the user cancels.
    virtual std::optional<QString> chooseFolder(const QString &startFolder) = 0;
    // The colour chooser of the wallpaper colour (no opacity); nothing when the user cancels.
    virtual std::optional<QColor> chooseColor(const QColor &initial) = 0;

    virtual bool isGranted(PermissionKind kind) = 0;

    // Opens the desktop's keyboard settings; false when none is installed.
    virtual bool openKeyboardSettings() = 0;
};

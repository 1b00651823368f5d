#pragma once

#include "Framewright/Permissions/PermissionKind.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QWidget;
class ScreenshotSearchController;
class SearchModelStore;
class UpdateController;

// What the settings window asks of the desktop and of the rest of the program. The program fills it
// with the real answers; tests answer themselves.
struct SettingsEnvironment
{
    // The autostart entry (LoginItem), read afresh on every call.
    std::function<bool()> loginItemIsOn;
    std::function<void(bool)> setLoginItem;
    // Whether the desktop holds the login item for the user's approval; never on X11.
    std::function<bool()> loginNeedsApproval;

    // The folder chooser of the export location; nothing when the user cancels.
    std::function<std::optional<QString>(const QString &startFolder)> chooseFolder;
    // The colour chooser of the wallpaper colour (no opacity); nothing when the user cancels.
    std::function<std::optional<QColor>(const QColor &initial)> chooseColor;
    // The picture chooser of the wallpaper, which stores what it chose itself.
    std::function<void()> choosePicture;

    std::function<bool(PermissionKind)> isGranted;
    std::function<void(PermissionKind)> showPermissionWindow;

    // Opens the desktop's keyboard settings; false when none is installed.
    std::function<bool()> openKeyboardSettings;

    // The recording settings form, hosted by the Recording pane; none while that form is not built.
    std::function<QWidget *(QWidget *parent)> makeRecordingForm;

    // The program's one store of the image-recognition model; none where screenshot search is not
    // available.
    std::function<SearchModelStore *()> searchModels;
    // The program's one screenshot search, whose running search holds the model; none in tests.
    std::function<ScreenshotSearchController *()> search;

    // The update state, for the About pane; none when this copy does not update itself.
    std::function<UpdateController *()> updates;
    // The application's version as the About pane shows it.
    QString version;
};

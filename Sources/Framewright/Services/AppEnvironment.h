#pragma once

#include "Framewright/Permissions/PermissionKind.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class HotKeyBackend;
class QObject;

// What the application shell asks of the desktop: permission checks and windows, notices, alerts, the
// file chooser, timers and the hot keys. The program uses the desktop's; tests answer themselves.
class AppEnvironment
{
public:
    virtual ~AppEnvironment() = default;

    virtual bool isGranted(PermissionKind kind) = 0;
    virtual void showPermissionWindow(PermissionKind kind) = 0;
    virtual void showNotice(const QString &title, const QString &message, const QString &symbol) = 0;
    // A modal warning; the application comes forward first.
    virtual void showAlert(const QString &message, const QString &informativeText) = 0;
    // A failure the user may miss while no window of ours shows: the desktop's notification daemon
    // tells it where there is one; the modal alert otherwise.
    virtual void showMissableAlert(const QString &message, const QString &informativeText)
    {
        showAlert(message, informativeText);
    }
    // One image file for a pin, or nothing when the user cancels.
    virtual std::optional<QString> chooseImageToPin() = 0;
    // Runs work after the delay on the GUI thread, unless context is gone by then.
    virtual void runLater(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) = 0;
    // Runs work on the GUI thread once the tray icon is on screen, unless context is gone by then.
    virtual void whenTrayIconShows(QObject *context, std::function<void()> work) = 0;
    // Ends the event loop; the termination steps run on the way out.
    virtual void quitApplication() = 0;
    virtual HotKeyBackend &hotKeys() = 0;
    // Reads the desktop's settings now and follows them from then on, so that the first capture's
    // animations do not wait on the display to read them.
    virtual void readDesktopSettings() { }
};

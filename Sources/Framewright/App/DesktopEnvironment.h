#pragma once

#include "Framewright/Services/AppEnvironment.h"

#include <memory>

class CapturePlatform;
class DaemonNoticeSink;
class DesktopNotifications;
class Notices;
class PermissionWindows;
class PlatformHotKeys;

// The desktop's answers to the application shell: the real permission checks and windows, notices,
// modal alerts, the file chooser, Qt timers and the capture platform's hot keys.
class DesktopEnvironment : public AppEnvironment
{
public:
    // `platform` is the display system's, chosen at start; it outlives the environment.
    explicit DesktopEnvironment(CapturePlatform &platform);
    ~DesktopEnvironment() override;

    bool isGranted(PermissionKind kind) override;
    void showPermissionWindow(PermissionKind kind) override;
    void showNotice(const QString &title, const QString &message, const QString &symbol) override;
    void showAlert(const QString &message, const QString &informativeText) override;
    void showMissableAlert(const QString &message, const QString &informativeText) override;
    std::optional<QString> chooseImageToPin() override;
    void runLater(std::chrono::milliseconds delay, QObject *context, std::function<void()> work) override;
    void whenTrayIconShows(QObject *context, std::function<void()> work) override;
    void quitApplication() override;
    HotKeyBackend &hotKeys() override;
    void readDesktopSettings() override;

    Notices &notices() { return *m_notices; }
    // The desktop's notification daemon, where one runs.
    DesktopNotifications &notifications() { return *m_notifications; }
    PermissionWindows &permissionWindows() { return *m_permissionWindows; }
    // The display system's platform that the environment's hot keys use, for the parts built over it.
    CapturePlatform &platform() { return m_platform; }

    // Asked when a window's "Reopen Lumatrope" wants the program to end after starting anew; the
    // application's own quit (which may refuse) goes here.
    std::function<void()> requestQuit;

private:
    CapturePlatform &m_platform;
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::unique_ptr<DaemonNoticeSink> m_noticeSink;
    std::unique_ptr<Notices> m_notices;
    std::unique_ptr<PermissionWindows> m_permissionWindows;
    std::unique_ptr<PlatformHotKeys> m_hotKeys;
};

#pragma once

#include "Framewright/Permissions/PermissionWindow.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

// The open permission windows, at most one per permission. A window lives from its first show until
// it closes; the next show builds it afresh.
class PermissionWindows : public QObject
{
    Q_OBJECT

public:
    explicit PermissionWindows(PermissionWindow::GrantCheck isGranted = PermissionKinds::isGranted,
        QObject *parent = nullptr, PermissionWindow::Session session = {});
    ~PermissionWindows() override;

    // Shows the window of the permission, making it when needed: a window already open comes forward
    // where it is; a new one is centred on the screen under the pointer.
    void show(PermissionKind kind);

    // The window of a permission while it is open, else null.
    PermissionWindow *window(PermissionKind kind) const;
    // The X window id of the permission's window when it is open and visible.
    QSet<quint32> windowIDs(PermissionKind kind) const;

    // Makes sure that the microphone or the camera may be used: true when it may; otherwise runs
    // beforeWindow, shows the permission's window and answers false.
    bool ensure(PermissionKind kind, const std::function<void()> &beforeWindow);

    // Run by a screen-recording window's "Reopen Lumatrope".
    std::function<void()> onReopen;

Q_SIGNALS:
    // Every window as it is made, so that it counts for the presence.
    void windowMade(QWidget *window);

private:
    PermissionWindow::GrantCheck m_isGranted;
    PermissionWindow::Session m_session;
    QHash<PermissionKind, QPointer<PermissionWindow>> m_open;
};

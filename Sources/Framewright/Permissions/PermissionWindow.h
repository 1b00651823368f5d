#pragma once

#include "Framewright/Permissions/PermissionKind.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTimer;
class QWidget;

// The guided window of one permission: what it is for, three steps to grant it and a button that
// opens the desktop's settings. While open it checks the permission every second: a grant closes the
// window, except for screen recording, whose window turns to offer reopening the program.
class PermissionWindow : public QDialog
{
    Q_OBJECT

public:
    using GrantCheck = std::function<bool(PermissionKind)>;

    PermissionWindow(PermissionKind kind, GrantCheck isGranted, QWidget *parent = nullptr);

    PermissionKind kind() const { return m_kind; }
    bool granted() const { return m_granted; }

    // (Re)starts the once-a-second check.
    void startWatching();
    // One check, as the timer makes it.
    void poll();

    // Run by "Reopen Lumatrope".
    std::function<void()> onReopen;

private:
    void showState();
    void openSettings();

    PermissionKind m_kind;
    GrantCheck m_isGranted;
    bool m_granted = false;
    QTimer *m_timer = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_text = nullptr;
    QWidget *m_steps = nullptr;
    QLabel *m_note = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

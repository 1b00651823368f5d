#pragma once

#include "Framewright/Permissions/PermissionKind.h"
#include "Platform/Permissions/PermissionProbes.h"

#include <QDialog>

#include <QList>

#include <functional>

struct PermissionTexts;
class QLabel;
class QPushButton;
class QTimer;
class QWidget;

// What a permission window asks of the session besides the grant: what the sound server says of the
// microphone, and whether a settings program shows the permission's page.
struct PermissionSession
{
    std::function<PermissionProbes::Microphone()> microphone = PermissionProbes::microphone;
    std::function<bool(PermissionKind)> canOpenSettings = PermissionKinds::canOpenPane;
};

// The guided window of one permission: what it is for, three steps to grant it and a button that
// opens the desktop's settings. While open it checks the permission every second: a grant closes the
// window, except for screen recording, whose window turns to offer reopening the program.
class PermissionWindow : public QDialog
{
    Q_OBJECT

public:
    using GrantCheck = std::function<bool(PermissionKind)>;
    using Session = PermissionSession;

    PermissionWindow(PermissionKind kind, GrantCheck isGranted, QWidget *parent = nullptr, Session session = {});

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

    PermissionTexts texts() const;

    PermissionKind m_kind;
    GrantCheck m_isGranted;
    Session m_session;
    bool m_granted = false;
    bool m_settingsOpen = false;
    PermissionProbes::Microphone m_microphone = PermissionProbes::Microphone::noInput;
    QTimer *m_timer = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_text = nullptr;
    QWidget *m_steps = nullptr;
    QList<QLabel *> m_stepLabels;
    QLabel *m_note = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
};

#pragma once

#include "Framewright/Permissions/PermissionKind.h"
#include "Framewright/Settings/SettingsForm.h"

class PreferencesStore;
class QLabel;
class QPushButton;
struct SettingsServices;

// The Screenshots pane: the format and processing of saved screenshots, the selection's behaviour,
// the pointer, the self-timer, window screenshots, and whether capturing has what it needs from the
// session. Every control writes its own key; the two permission rows write nothing.
class ScreenshotsPane : public SettingsForm
{
    Q_OBJECT

public:
    ScreenshotsPane(PreferencesStore &preferences, const SettingsServices &services,
        SettingsSection *searchSection = nullptr, QWidget *parent = nullptr);

    // The self-timer's value text: "1 second", "3 seconds".
    static QString timerText(qint64 seconds);

    // Reads both permission states again (on creation and on each activation, never polled).
    void refreshPermissions();

Q_SIGNALS:
    // The user asked for the window that grants the permission.
    void permissionWindowWanted(PermissionKind kind);

private:
    struct PermissionRow
    {
        QLabel *on = nullptr;
        QPushButton *allow = nullptr;
    };
    PermissionRow addPermissionRow(SettingsSection *section, const QString &title, const QString &subtitle);

    const SettingsServices &m_services;
    PermissionRow m_screenRecording;
    PermissionRow m_accessibility;
};

#pragma once

#include "Framewright/Permissions/PermissionKind.h"
#include "Framewright/Services/SettingsController.h"

#include <QPointer>
#include <QWidget>

class PreferencesStore;
class QListWidget;
class QScrollArea;
class ShortcutStore;
struct SettingsServices;

// The settings window: the pane list in a fixed sidebar and the chosen pane beside it. The title is
// the pane's title. A pane is built afresh each time it is shown, so it reads what is stored (and
// the login item and permissions) anew; building one writes nothing.
class SettingsWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int sidebarWidth = 220;
    static constexpr QSize contentSize { 700, 540 };

    SettingsWindow(SettingsPane pane, PreferencesStore &preferences, ShortcutStore &shortcuts,
        const SettingsServices &services, QWidget *parent = nullptr);

    SettingsPane pane() const { return m_pane; }
    void setPane(SettingsPane pane);
    QListWidget *sidebar() const { return m_sidebar; }

Q_SIGNALS:
    // The user chose another pane in the sidebar.
    void paneChosen(SettingsPane pane);
    // The General pane asked to choose the wallpaper picture.
    void pictureWanted();
    // The Screenshots pane asked for a permission's window.
    void permissionWindowWanted(PermissionKind kind);

private:
    QWidget *makePane(SettingsPane pane);
    void showSystemKeys();

    PreferencesStore &m_preferences;
    ShortcutStore &m_shortcuts;
    const SettingsServices &m_services;
    SettingsPane m_pane;
    QListWidget *m_sidebar = nullptr;
    QScrollArea *m_detail = nullptr;
};

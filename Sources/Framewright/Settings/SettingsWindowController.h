#pragma once

#include "Framewright/Services/SettingsController.h"
#include "Framewright/Settings/SettingsServices.h"
#include "Framewright/Settings/SettingsWindow.h"

#include <QObject>
#include <QPointer>

class PreferencesStore;
class ShortcutStore;

// The settings window's owner: one window at a time, on the pane asked for or the pane last shown
// (General at the first show of a run). The pane survives a close; the frame is kept for the next
// window, and restored only while it lies on a connected screen.
class SettingsWindowController : public QObject, public SettingsController
{
    Q_OBJECT

public:
    SettingsWindowController(
        PreferencesStore &preferences, ShortcutStore &shortcuts, SettingsServices services, QObject *parent = nullptr);
    ~SettingsWindowController() override;

    static inline const QString frameKey = QStringLiteral("settingsWindowFrame");

    void show(std::optional<SettingsPane> pane) override;

    SettingsWindow *window() const { return m_window; }
    SettingsPane pane() const { return m_pane; }

Q_SIGNALS:
    // Each window as it is built, so that it gets the main menu and counts for the presence.
    void windowMade(QWidget *window);
    // The General pane asked to choose the wallpaper picture; the chooser stores what it chose.
    void pictureWanted();
    // The Screenshots pane asked for a permission's window.
    void permissionWindowWanted(PermissionKind kind);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SettingsWindow *build();
    void placeWindow(SettingsWindow *window);
    void keepFrame(SettingsWindow *window);

    PreferencesStore &m_preferences;
    ShortcutStore &m_shortcuts;
    SettingsServices m_services;
    SettingsPane m_pane = SettingsPane::general;
    QPointer<SettingsWindow> m_window;
};

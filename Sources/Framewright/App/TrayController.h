#pragma once

#include "Framewright/App/MenuEntry.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class MainMenu;
class MenuState;
class QAction;
class QSystemTrayIcon;
class ShortcutStore;
class TrayWatcherProbe;

// The program's menus: the tray icon with its menu, and the main menu of the ordinary windows. They
// are built from their descriptions, the shortcuts and the state they ask of `state`; what the user
// picks in either is handed on by commandChosen. GUI thread.
class TrayController : public QObject
{
    Q_OBJECT

public:
    TrayController(const ShortcutStore &shortcuts, const MenuState &state, QObject *parent = nullptr);
    ~TrayController() override;

    // Puts the icon in the tray; a click on it opens the menu, as the right button does. Where the
    // desktop's StatusNotifierItem watcher does not answer yet, the icon is made once it does (iconMade).
    void showIcon();
    // None until the icon is made.
    QSystemTrayIcon *icon() const { return m_icon; }
    // Runs `work` once the icon is made, or after `patience` if it is not made by then, whichever
    // comes first; on this turn when the icon is there already. Nothing once `context` is gone.
    void whenIconMade(QObject *context, std::chrono::milliseconds patience, std::function<void()> work);
    // Whether a tray shows the icon. While the watcher has not answered, that cannot be known without
    // stalling, and it is not denied.
    bool trayAvailable() const;
    // None until the first rebuildMenu.
    QMenu *menu() const { return m_menu; }
    MainMenu &mainMenu() const { return *m_mainMenu; }

    // The tray menu anew, and the icon's dot for an update that waits.
    void rebuildMenu();
    // The main menu's description anew, for the bar of every window.
    void updateMainMenu();
    // A combination another program took or let go: the menus show the keys that work. An open tray
    // menu changes in place.
    void showAvailableKeys();
    // The tray menu's previous-area item enabled while there is an area to take.
    void updatePreviousAreaItem();
    // Enabling and retitling of a main menu item before its menu opens.
    void updateMenuState(QAction *action, const MenuCommand &command) const;

Q_SIGNALS:
    // The icon was made (icon() answers it from now on).
    void iconMade();
    // An item of either menu was picked.
    void commandChosen(const MenuCommand &command);
    // The tray menu was built anew (tests, and whoever shows it).
    void menuRebuilt();
    // The tray menu is about to open; its items are current by then.
    void menuAboutToShow();

private:
    void makeIcon();
    // The key words of the menu's capture items, in place (the menu may be open).
    void refreshMenuKeys(QMenu *menu);

    const ShortcutStore &m_shortcuts;
    const MenuState &m_state;
    MainMenu *m_mainMenu = nullptr;
    TrayWatcherProbe *m_watcherProbe = nullptr;
    bool m_iconWanted = false;
    QSystemTrayIcon *m_icon = nullptr;
    QPointer<QMenu> m_menu;
};

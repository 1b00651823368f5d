#pragma once

#include "Framewright/App/MenuEntry.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

class MainMenu;
class MenuState;
class QAction;
class QSystemTrayIcon;
class ShortcutStore;

// The program's menus: the tray icon with its menu, and the main menu of the ordinary windows. They
// are built from their descriptions, the shortcuts and the state they ask of `state`; what the user
// picks in either is handed on by commandChosen. GUI thread.
class TrayController : public QObject
{
    Q_OBJECT

public:
    TrayController(const ShortcutStore &shortcuts, const MenuState &state, QObject *parent = nullptr);
    ~TrayController() override;

    // Puts the icon in the tray; a click on it opens the menu, as the right button does.
    void showIcon();
    QSystemTrayIcon *icon() const { return m_icon; }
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
    // An item of either menu was picked.
    void commandChosen(const MenuCommand &command);
    // The tray menu was built anew (tests, and whoever shows it).
    void menuRebuilt();
    // The tray menu is about to open; its items are current by then.
    void menuAboutToShow();

private:
    // The key words of the menu's capture items, in place (the menu may be open).
    void refreshMenuKeys(QMenu *menu);

    const ShortcutStore &m_shortcuts;
    const MenuState &m_state;
    MainMenu *m_mainMenu = nullptr;
    QSystemTrayIcon *m_icon = nullptr;
    QPointer<QMenu> m_menu;
};

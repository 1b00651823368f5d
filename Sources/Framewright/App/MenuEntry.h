#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// The operations of the application itself that a menu item can ask for.
enum class AppCommand {
    none,
    menuAction, // the capture action whose raw value is the item's tag
    showLibrary,
    showShortcuts,
    showSettings,
    about,
    openFile,
    openClipboard,
    quit,
    showWhatsNew,
    installUpdate,
    checkForUpdates,
    showSetup,
};

// The commands that go to the window in front: the widget with the keyboard focus there and its
// parents answer them (see CommandRouting), the window answers the window commands and the
// application hide and raiseAllWindows.
enum class RoutedCommand {
    none,
    hide,
    raiseAllWindows,
    closeWindow,
    minimizeWindow,
    toggleMaximized,
    saveDocumentAs,
    showInFileManager,
    undo,
    redo,
    cut,
    copy,
    paste,
    selectAll,
    copyRecognizedText,
    focusSearch,
    toggleSidebar,
    toggleInspector,
    zoomIn,
    zoomOut,
    zoomToActualSize,
    zoomToFit,
    selectMoveTool,
    selectArrowTool,
    selectRectangleTool,
    selectHighlighterTool,
    selectPenTool,
    selectTextTool,
    selectStepTool,
    selectRedactTool,
    cropImage,
};

// What a menu item does: an operation of the application, or a command for the window in front.
struct MenuCommand
{
    enum class Target { none, delegate, routed };

    Target target = Target::none;
    AppCommand app = AppCommand::none;
    RoutedCommand routed = RoutedCommand::none;
    int tag = -1;

    static MenuCommand delegate(AppCommand command, int tag = -1)
    {
        return { Target::delegate, command, RoutedCommand::none, tag };
    }
    static MenuCommand forAction(int tag) { return delegate(AppCommand::menuAction, tag); }
    static MenuCommand forWindowInFront(RoutedCommand command)
    {
        return { Target::routed, AppCommand::none, command, -1 };
    }
    bool operator==(const MenuCommand &) const = default;
};

// One item of a menu description: a separator, an item, or (with children) a submenu.
struct MenuEntry
{
    bool separator = false;
    QString title;
    // The key that triggers the item in a window, and the words the menu shows for it; without
    // words, they are made from the key by the one shortcut formatter.
    QKeySequence key;
    QString keyText;
    QString symbol; // the icon's symbol name; none when empty
    MenuCommand command;
    bool enabled = true;
    QString toolTip;
    QList<MenuEntry> children;

    static MenuEntry separatorEntry()
    {
        MenuEntry entry;
        entry.separator = true;
        return entry;
    }
    static MenuEntry item(const QString &title, const MenuCommand &command, const QKeySequence &key = {})
    {
        MenuEntry entry;
        entry.title = title;
        entry.command = command;
        entry.key = key;
        return entry;
    }
    static MenuEntry submenu(const QString &title, const QList<MenuEntry> &children)
    {
        MenuEntry entry;
        entry.title = title;
        entry.children = children;
        return entry;
    }
};

/*
 * Puts together the menu descriptions as plain values: entries() calls one builder per menu and
 * returns the menus in bar order. Three of the builders vary their items by the kind of window,
 * and any kind but the library gets the editor's items. No widget is touched here, as an item
 * carries only its title, key and command. Within one bar no key is given twice, since Qt triggers
 * neither of two actions that share a key in a window; a new item has to keep to that.
 */
#include "Framewright/App/MainMenuModel.h"

namespace MainMenuModel {
namespace {

// For commands the application itself carries out. Without a key the sequence is empty and the
// item has no shortcut, as with those in Help.
MenuEntry delegateItem(const QString &title, AppCommand command, const QKeySequence &key = {})
{
    return MenuEntry::item(title, MenuCommand::delegate(command), key);
}

MenuEntry routedItem(const QString &title, RoutedCommand command, const QKeySequence &key = {})
{
    return MenuEntry::item(title, MenuCommand::forWindowInFront(command), key);
}

// One combination makes a single chord: Ctrl, Shift and V pressed together, not a sequence of
// strokes.
QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

MenuEntry quitItem()
{
    return delegateItem(QStringLiteral("Quit Lumatrope"), AppCommand::quit, keys(Qt::CTRL | Qt::Key_Q));
}

MenuEntry settingsItem()
{
    return delegateItem(QStringLiteral("Settings…"), AppCommand::showSettings, keys(Qt::CTRL | Qt::Key_Comma));
}

QList<MenuEntry> fileMenu(WindowMenus menus)
{
    QList<MenuEntry> menu {
        delegateItem(QStringLiteral("Open…"), AppCommand::openFile, keys(Qt::CTRL | Qt::Key_O)),
        delegateItem(
            QStringLiteral("Open from Clipboard"), AppCommand::openClipboard, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_V)),
        MenuEntry::separatorEntry(),
        routedItem(QStringLiteral("Save As…"), RoutedCommand::saveDocumentAs, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
    };
    // The editor shows one capture, which the library shows in its folder.
    if (menus == WindowMenus::library)
        menu.append(routedItem(
            QStringLiteral("Show in Folder"), RoutedCommand::showInFileManager, keys(Qt::CTRL | Qt::ALT | Qt::Key_R)));
    // Added after the library's own item, so that Show in Folder stays in the group of Save As,
    // and Close and Quit end the menu for both kinds.
    menu << MenuEntry::separatorEntry()
         << routedItem(QStringLiteral("Close"), RoutedCommand::closeWindow, keys(Qt::CTRL | Qt::Key_W)) << quitItem();
    return menu;
}

QList<MenuEntry> editMenu(WindowMenus menus)
{
    QList<MenuEntry> menu {
        routedItem(QStringLiteral("Undo"), RoutedCommand::undo, keys(Qt::CTRL | Qt::Key_Z)),
        routedItem(QStringLiteral("Redo"), RoutedCommand::redo, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)),
        MenuEntry::separatorEntry(),
        routedItem(QStringLiteral("Cut"), RoutedCommand::cut, keys(Qt::CTRL | Qt::Key_X)),
        routedItem(QStringLiteral("Copy"), RoutedCommand::copy, keys(Qt::CTRL | Qt::Key_C)),
        routedItem(QStringLiteral("Paste"), RoutedCommand::paste, keys(Qt::CTRL | Qt::Key_V)),
        routedItem(QStringLiteral("Select All"), RoutedCommand::selectAll, keys(Qt::CTRL | Qt::Key_A)),
        MenuEntry::separatorEntry(),
        routedItem(
            QStringLiteral("Copy Text"), RoutedCommand::copyRecognizedText, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_C)),
        MenuEntry::separatorEntry(),
    };
    // One slot, two items: the library gets Find with Ctrl+F, while the editor gets Crop without a
    // key, which leaves Ctrl+F unused there.
    if (menus == WindowMenus::library)
        menu.append(routedItem(QStringLiteral("Find"), RoutedCommand::focusSearch, keys(Qt::CTRL | Qt::Key_F)));
    else
        menu.append(routedItem(QStringLiteral("Crop…"), RoutedCommand::cropImage));
    menu << MenuEntry::separatorEntry() << settingsItem();
    return menu;
}

QList<MenuEntry> viewMenu(WindowMenus menus)
{
    // Shared by both kinds: second in the library's menu, first in the editor's.
    const MenuEntry inspector = routedItem(
        QStringLiteral("Show Inspector"), RoutedCommand::toggleInspector, keys(Qt::CTRL | Qt::ALT | Qt::Key_I));
    if (menus == WindowMenus::library) {
        // Control with Command on the other platform is Super with Ctrl here.
        return { routedItem(QStringLiteral("Show Sidebar"), RoutedCommand::toggleSidebar,
                     keys(Qt::META | Qt::CTRL | Qt::Key_S)),
            inspector };
    }
    // Zooming is offered only for the editor; the last item, Library, is a command of the
    // application and not of the window.
    return {
        inspector,
        MenuEntry::separatorEntry(),
        routedItem(QStringLiteral("Zoom In"), RoutedCommand::zoomIn, keys(Qt::CTRL | Qt::Key_Plus)),
        routedItem(QStringLiteral("Zoom Out"), RoutedCommand::zoomOut, keys(Qt::CTRL | Qt::Key_Minus)),
        routedItem(QStringLiteral("Actual Size"), RoutedCommand::zoomToActualSize, keys(Qt::CTRL | Qt::Key_0)),
        routedItem(QStringLiteral("Zoom to Fit"), RoutedCommand::zoomToFit, keys(Qt::CTRL | Qt::Key_9)),
        MenuEntry::separatorEntry(),
        delegateItem(QStringLiteral("Library"), AppCommand::showLibrary, keys(Qt::CTRL | Qt::Key_L)),
    };
}

// The same for both kinds, so it takes no argument; each item goes to the application and none to
// the window's widgets.
QList<MenuEntry> helpMenu()
{
    return {
        delegateItem(QStringLiteral("Set Up Lumatrope…"), AppCommand::showSetup),
        delegateItem(QStringLiteral("What's New in Lumatrope"), AppCommand::showWhatsNew),
        delegateItem(QStringLiteral("Keyboard Shortcuts"), AppCommand::showShortcuts),
        MenuEntry::separatorEntry(),
        delegateItem(QStringLiteral("Check for Updates…"), AppCommand::checkForUpdates),
        delegateItem(QStringLiteral("About Lumatrope"), AppCommand::about),
    };
}

} // namespace

QList<MenuEntry> entries(WindowMenus menus)
{
    return {
        MenuEntry::submenu(QStringLiteral("File"), fileMenu(menus)),
        MenuEntry::submenu(QStringLiteral("Edit"), editMenu(menus)),
        MenuEntry::submenu(QStringLiteral("View"), viewMenu(menus)),
        MenuEntry::submenu(QStringLiteral("Help"), helpMenu()),
    };
}

} // namespace MainMenuModel

#include "Framewright/App/MainMenuModel.h"

namespace MainMenuModel {
namespace {

MenuEntry delegateItem(const QString &title, AppCommand command, const QKeySequence &key = {})
{
    return MenuEntry::item(title, MenuCommand::delegate(command), key);
}

MenuEntry responderItem(const QString &title, ResponderCommand command, const QKeySequence &key = {})
{
    return MenuEntry::item(title, MenuCommand::forResponder(command), key);
}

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
        responderItem(
            QStringLiteral("Save As…"), ResponderCommand::saveDocumentAs, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
    };
    // The editor shows one capture, which the library shows in its folder.
    if (menus == WindowMenus::library)
        menu.append(responderItem(
            QStringLiteral("Show in Folder"), ResponderCommand::showInFinder, keys(Qt::CTRL | Qt::ALT | Qt::Key_R)));
    menu << MenuEntry::separatorEntry()
         << responderItem(QStringLiteral("Close"), ResponderCommand::performClose, keys(Qt::CTRL | Qt::Key_W))
         << quitItem();
    return menu;
}

QList<MenuEntry> editMenu(WindowMenus menus)
{
    QList<MenuEntry> menu {
        responderItem(QStringLiteral("Undo"), ResponderCommand::undo, keys(Qt::CTRL | Qt::Key_Z)),
        responderItem(QStringLiteral("Redo"), ResponderCommand::redo, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)),
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Cut"), ResponderCommand::cut, keys(Qt::CTRL | Qt::Key_X)),
        responderItem(QStringLiteral("Copy"), ResponderCommand::copy, keys(Qt::CTRL | Qt::Key_C)),
        responderItem(QStringLiteral("Paste"), ResponderCommand::paste, keys(Qt::CTRL | Qt::Key_V)),
        responderItem(QStringLiteral("Select All"), ResponderCommand::selectAll, keys(Qt::CTRL | Qt::Key_A)),
        MenuEntry::separatorEntry(),
        responderItem(
            QStringLiteral("Copy Text"), ResponderCommand::copyRecognizedText, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_C)),
        MenuEntry::separatorEntry(),
    };
    if (menus == WindowMenus::library)
        menu.append(responderItem(QStringLiteral("Find"), ResponderCommand::focusSearch, keys(Qt::CTRL | Qt::Key_F)));
    else
        menu.append(responderItem(QStringLiteral("Crop…"), ResponderCommand::cropImage));
    menu << MenuEntry::separatorEntry() << settingsItem();
    return menu;
}

QList<MenuEntry> viewMenu(WindowMenus menus)
{
    const MenuEntry inspector = responderItem(
        QStringLiteral("Show Inspector"), ResponderCommand::toggleInspector, keys(Qt::CTRL | Qt::ALT | Qt::Key_I));
    if (menus == WindowMenus::library) {
        // Control with Command on the other platform is Super with Ctrl here.
        return { responderItem(QStringLiteral("Show Sidebar"), ResponderCommand::toggleSidebar,
                     keys(Qt::META | Qt::CTRL | Qt::Key_S)),
            inspector };
    }
    return {
        inspector,
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Zoom In"), ResponderCommand::zoomIn, keys(Qt::CTRL | Qt::Key_Plus)),
        responderItem(QStringLiteral("Zoom Out"), ResponderCommand::zoomOut, keys(Qt::CTRL | Qt::Key_Minus)),
        responderItem(QStringLiteral("Actual Size"), ResponderCommand::zoomToActualSize, keys(Qt::CTRL | Qt::Key_0)),
        responderItem(QStringLiteral("Zoom to Fit"), ResponderCommand::zoomToFit, keys(Qt::CTRL | Qt::Key_9)),
        MenuEntry::separatorEntry(),
        delegateItem(QStringLiteral("Library"), AppCommand::showLibrary, keys(Qt::CTRL | Qt::Key_L)),
    };
}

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

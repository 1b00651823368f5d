#include "Framewright/App/MainMenuModel.h"

#include "Framewright/App/TrayMenu.h"
#include "Framewright/Shortcuts/ShortcutStore.h"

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

QList<MenuEntry> appMenu()
{
    return {
        delegateItem(QStringLiteral("About Lumatrope"), AppCommand::about),
        delegateItem(QStringLiteral("Check for Updates…"), AppCommand::checkForUpdates),
        MenuEntry::separatorEntry(),
        delegateItem(QStringLiteral("Settings…"), AppCommand::showSettings, keys(Qt::CTRL | Qt::Key_Comma)),
        MenuEntry::separatorEntry(),
        delegateItem(QStringLiteral("Quit Lumatrope"), AppCommand::quit, keys(Qt::CTRL | Qt::Key_Q)),
    };
}

QList<MenuEntry> fileMenu()
{
    return {
        delegateItem(QStringLiteral("Open…"), AppCommand::openFile, keys(Qt::CTRL | Qt::Key_O)),
        delegateItem(
            QStringLiteral("Open from Clipboard"), AppCommand::openClipboard, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_V)),
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Close"), ResponderCommand::performClose, keys(Qt::CTRL | Qt::Key_W)),
        responderItem(
            QStringLiteral("Save As…"), ResponderCommand::saveDocumentAs, keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
        responderItem(
            QStringLiteral("Show in Folder"), ResponderCommand::showInFinder, keys(Qt::CTRL | Qt::ALT | Qt::Key_R)),
    };
}

QList<MenuEntry> editMenu()
{
    return {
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
        responderItem(QStringLiteral("Find"), ResponderCommand::focusSearch, keys(Qt::CTRL | Qt::Key_F)),
    };
}

QList<MenuEntry> captureMenu(const ShortcutStore &shortcuts)
{
    static const QSet<CaptureAction> leftOut { CaptureAction::history, CaptureAction::openFile,
        CaptureAction::openClipboard, CaptureAction::drawOnScreen, CaptureAction::clearDrawings };
    QList<MenuEntry> menu;
    bool first = true;
    for (const ShortcutStore::Group &group : ShortcutStore::groups()) {
        if (!first)
            menu.append(MenuEntry::separatorEntry());
        first = false;
        for (CaptureAction action : group.actions) {
            if (!leftOut.contains(action))
                menu.append(TrayMenu::actionEntry(action, shortcuts));
        }
    }
    return menu;
}

QList<MenuEntry> viewMenu()
{
    // Control with Command on the other platform is Super with Ctrl here.
    return {
        responderItem(
            QStringLiteral("Show Sidebar"), ResponderCommand::toggleSidebar, keys(Qt::META | Qt::CTRL | Qt::Key_S)),
        responderItem(
            QStringLiteral("Show Inspector"), ResponderCommand::toggleInspector, keys(Qt::CTRL | Qt::ALT | Qt::Key_I)),
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Zoom In"), ResponderCommand::zoomIn, keys(Qt::CTRL | Qt::Key_Plus)),
        responderItem(QStringLiteral("Zoom Out"), ResponderCommand::zoomOut, keys(Qt::CTRL | Qt::Key_Minus)),
        responderItem(QStringLiteral("Actual Size"), ResponderCommand::zoomToActualSize, keys(Qt::CTRL | Qt::Key_0)),
        responderItem(QStringLiteral("Zoom to Fit"), ResponderCommand::zoomToFit, keys(Qt::CTRL | Qt::Key_9)),
    };
}

QList<MenuEntry> toolsMenu()
{
    return {
        responderItem(QStringLiteral("Move"), ResponderCommand::selectMoveTool),
        responderItem(QStringLiteral("Arrow"), ResponderCommand::selectArrowTool),
        responderItem(QStringLiteral("Rectangle"), ResponderCommand::selectRectangleTool),
        responderItem(QStringLiteral("Highlighter"), ResponderCommand::selectHighlighterTool),
        responderItem(QStringLiteral("Pen"), ResponderCommand::selectPenTool),
        responderItem(QStringLiteral("Text"), ResponderCommand::selectTextTool),
        responderItem(QStringLiteral("Step"), ResponderCommand::selectStepTool),
        responderItem(QStringLiteral("Redact"), ResponderCommand::selectRedactTool),
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Crop…"), ResponderCommand::cropImage),
    };
}

QList<MenuEntry> windowMenu()
{
    return {
        responderItem(QStringLiteral("Minimize"), ResponderCommand::performMiniaturize, keys(Qt::CTRL | Qt::Key_M)),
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
    };
}

} // namespace

QList<MenuEntry> entries(const ShortcutStore &shortcuts)
{
    return {
        MenuEntry::submenu(QStringLiteral("Lumatrope"), appMenu()),
        MenuEntry::submenu(QStringLiteral("File"), fileMenu()),
        MenuEntry::submenu(QStringLiteral("Edit"), editMenu()),
        MenuEntry::submenu(QStringLiteral("Capture"), captureMenu(shortcuts)),
        MenuEntry::submenu(QStringLiteral("View"), viewMenu()),
        MenuEntry::submenu(QStringLiteral("Tools"), toolsMenu()),
        MenuEntry::submenu(QStringLiteral("Window"), windowMenu()),
        MenuEntry::submenu(QStringLiteral("Help"), helpMenu()),
    };
}

} // namespace MainMenuModel

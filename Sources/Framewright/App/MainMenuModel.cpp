#include "Framewright/App/MainMenuModel.h"

#include "Framewright/App/StatusMenu.h"
#include "Framewright/Shortcuts/ShortcutStore.h"

namespace MainMenuModel {
namespace {

MenuEntry delegateItem(const QString &title, const QString &name, const QKeySequence &key = {})
{
    return MenuEntry::item(title, MenuCommand::delegate(name), key);
}

MenuEntry responderItem(const QString &title, const QString &name, const QKeySequence &key = {})
{
    return MenuEntry::item(title, MenuCommand::responder(name), key);
}

QKeySequence keys(QKeyCombination combination)
{
    return QKeySequence(combination);
}

QList<MenuEntry> appMenu()
{
    return {
        delegateItem(QStringLiteral("About Lumatrope"), QStringLiteral("about")),
        delegateItem(QStringLiteral("Check for Updates…"), QStringLiteral("checkForUpdates")),
        MenuEntry::separatorEntry(),
        delegateItem(QStringLiteral("Settings…"), QStringLiteral("showSettings"), keys(Qt::CTRL | Qt::Key_Comma)),
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Hide Lumatrope"), QStringLiteral("hide"), keys(Qt::CTRL | Qt::Key_H)),
        MenuEntry::separatorEntry(),
        delegateItem(QStringLiteral("Quit Lumatrope"), QStringLiteral("quit"), keys(Qt::CTRL | Qt::Key_Q)),
    };
}

QList<MenuEntry> fileMenu()
{
    return {
        delegateItem(QStringLiteral("Open…"), QStringLiteral("openFile"), keys(Qt::CTRL | Qt::Key_O)),
        delegateItem(QStringLiteral("Open from Clipboard"), QStringLiteral("openClipboard"),
            keys(Qt::CTRL | Qt::SHIFT | Qt::Key_V)),
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Close"), QStringLiteral("performClose"), keys(Qt::CTRL | Qt::Key_W)),
        responderItem(
            QStringLiteral("Save As…"), QStringLiteral("saveDocumentAs"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S)),
        responderItem(
            QStringLiteral("Show in Folder"), QStringLiteral("showInFinder"), keys(Qt::CTRL | Qt::ALT | Qt::Key_R)),
    };
}

QList<MenuEntry> editMenu()
{
    return {
        responderItem(QStringLiteral("Undo"), QStringLiteral("undo"), keys(Qt::CTRL | Qt::Key_Z)),
        responderItem(QStringLiteral("Redo"), QStringLiteral("redo"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)),
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Cut"), QStringLiteral("cut"), keys(Qt::CTRL | Qt::Key_X)),
        responderItem(QStringLiteral("Copy"), QStringLiteral("copy"), keys(Qt::CTRL | Qt::Key_C)),
        responderItem(QStringLiteral("Paste"), QStringLiteral("paste"), keys(Qt::CTRL | Qt::Key_V)),
        responderItem(QStringLiteral("Select All"), QStringLiteral("selectAll"), keys(Qt::CTRL | Qt::Key_A)),
        MenuEntry::separatorEntry(),
        responderItem(
            QStringLiteral("Copy Text"), QStringLiteral("copyRecognizedText"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_C)),
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Find"), QStringLiteral("focusSearch"), keys(Qt::CTRL | Qt::Key_F)),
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
                menu.append(StatusMenu::actionEntry(action, shortcuts));
        }
    }
    return menu;
}

QList<MenuEntry> viewMenu()
{
    // Control with Command on the other platform is Super with Ctrl here.
    return {
        responderItem(
            QStringLiteral("Show Sidebar"), QStringLiteral("toggleSidebar"), keys(Qt::META | Qt::CTRL | Qt::Key_S)),
        responderItem(
            QStringLiteral("Show Inspector"), QStringLiteral("toggleInspector"), keys(Qt::CTRL | Qt::ALT | Qt::Key_I)),
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Zoom In"), QStringLiteral("zoomIn"), keys(Qt::CTRL | Qt::Key_Plus)),
        responderItem(QStringLiteral("Zoom Out"), QStringLiteral("zoomOut"), keys(Qt::CTRL | Qt::Key_Minus)),
        responderItem(QStringLiteral("Actual Size"), QStringLiteral("zoomToActualSize"), keys(Qt::CTRL | Qt::Key_0)),
        responderItem(QStringLiteral("Zoom to Fit"), QStringLiteral("zoomToFit"), keys(Qt::CTRL | Qt::Key_9)),
    };
}

QList<MenuEntry> toolsMenu()
{
    return {
        responderItem(QStringLiteral("Move"), QStringLiteral("selectMoveTool")),
        responderItem(QStringLiteral("Arrow"), QStringLiteral("selectArrowTool")),
        responderItem(QStringLiteral("Rectangle"), QStringLiteral("selectRectangleTool")),
        responderItem(QStringLiteral("Highlighter"), QStringLiteral("selectHighlighterTool")),
        responderItem(QStringLiteral("Pen"), QStringLiteral("selectPenTool")),
        responderItem(QStringLiteral("Text"), QStringLiteral("selectTextTool")),
        responderItem(QStringLiteral("Step"), QStringLiteral("selectStepTool")),
        responderItem(QStringLiteral("Redact"), QStringLiteral("selectRedactTool")),
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Crop…"), QStringLiteral("cropImage")),
    };
}

QList<MenuEntry> windowMenu()
{
    return {
        responderItem(QStringLiteral("Minimize"), QStringLiteral("performMiniaturize"), keys(Qt::CTRL | Qt::Key_M)),
        responderItem(QStringLiteral("Zoom"), QStringLiteral("performZoom")),
        MenuEntry::separatorEntry(),
        delegateItem(QStringLiteral("Library"), QStringLiteral("showLibrary"), keys(Qt::CTRL | Qt::Key_L)),
        MenuEntry::separatorEntry(),
        responderItem(QStringLiteral("Bring All to Front"), QStringLiteral("arrangeInFront")),
    };
}

QList<MenuEntry> helpMenu()
{
    return {
        delegateItem(QStringLiteral("Set Up Lumatrope…"), QStringLiteral("showSetup")),
        delegateItem(QStringLiteral("What's New in Lumatrope"), QStringLiteral("showWhatsNew")),
        delegateItem(QStringLiteral("Keyboard Shortcuts"), QStringLiteral("showShortcuts")),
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

/*
 * Builds the context menu for one capture or for a whole selection. The items to act on are
 * settled first, and their number picks one of two menus: a short one for two or more, a fuller
 * one for a single capture. Every action holds its own copy of the items, taken while the menu is
 * filled, and reaches the model through a guarded pointer when it is chosen. The menu is the
 * context of each connection, so the handlers go when it is destroyed.
 */
#include "Framewright/Library/Window/LibraryItemMenu.h"

#include "Framewright/Library/LibraryModel.h"
#include "Framewright/Shortcuts/Shortcut.h"
#include "FramewrightCore/Library/LibraryFilter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>

namespace LibraryItemMenu {

namespace {

// A tab in an action's text makes QMenu draw what follows it in the shortcut column. No shortcut
// is set on the action, so a key shown here can't compete with the one the window handles.
QAction *add(QMenu &menu, const QString &title, const QKeySequence &key = {})
{
    // The key is shown in the desktop's words; the window's own keys and menu bar perform it.
    QAction *action = menu.addAction(key.isEmpty() ? title : title + QLatin1Char('\t') + Shortcut::describe(key));
    return action;
}

// Labels only: changing one of these keys changes what the menu shows, not what the window
// responds to.
const QKeySequence copyKey(Qt::CTRL | Qt::Key_C);
const QKeySequence copyTextKey(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
const QKeySequence showKey(Qt::CTRL | Qt::ALT | Qt::Key_R);
const QKeySequence trashKey(Qt::Key_Delete);

} // namespace

// With A and B selected, a menu on A yields both, while a menu on C yields just C and leaves the
// selection as it is.
QList<LibraryItem> targets(const LibraryItem &item, const LibraryModel &model)
{
    if (model.selection().contains(item.id))
        return model.selectedItems();
    return { item };
}

void fill(QMenu &menu, const LibraryItem &item, LibraryModel &model, ScreenshotSearchController *searches)
{
    // Becomes null if the controller is destroyed while the menu is open; a null argument behaves
    // the same way, as "nothing is being searched".
    const QPointer<ScreenshotSearchController> search(searches);
    QPointer<LibraryModel> guard(&model);
    // Wraps a handler so that it runs only while the model is still there. Handlers take the model
    // as their argument and should not capture the reference themselves, which would get round
    // this check.
    const auto act = [guard](auto body) {
        return [guard, body] {
            if (guard)
                body(*guard);
        };
    };
    // A copy made now: a selection that changes while the menu is open doesn't change what the
    // actions work on.
    const QList<LibraryItem> items = targets(item, model);
    // A selection of exactly one capture falls through to the fuller menu below, which works on
    // the item itself.
    if (items.size() >= 2) {
        QObject::connect(add(menu, QStringLiteral("Copy"), copyKey), &QAction::triggered, &menu,
            act([items](LibraryModel &m) { m.copy(items); }));
        QObject::connect(add(menu, QStringLiteral("Save")), &QAction::triggered, &menu,
            act([items](LibraryModel &m) { m.save(items); }));
        QObject::connect(add(menu, QStringLiteral("Show in Folder"), showKey), &QAction::triggered, &menu,
            act([items](LibraryModel &m) { m.showInFolder(items); }));
        menu.addSeparator();
        QObject::connect(add(menu, QStringLiteral("Move to Trash"), trashKey), &QAction::triggered, &menu,
            act([items](LibraryModel &m) { m.moveToTrash(items); }));
        return;
    }
    const bool isImage = item.kind == LibraryMediaKind::image;
    QObject::connect(add(menu, QStringLiteral("Open")), &QAction::triggered, &menu,
        act([item](LibraryModel &m) { m.presenting().open(item); }));
    QObject::connect(add(menu, QStringLiteral("Copy"), copyKey), &QAction::triggered, &menu,
        act([item](LibraryModel &m) { m.copy({ item }); }));
    if (LibraryItems::hasText(item)) {
        // Needs only the captured item and the clipboard, so it goes without the model guard. The
        // text is tested again before it is dereferenced, and blank text leaves the clipboard
        // alone.
        QObject::connect(add(menu, QStringLiteral("Copy Text"), copyTextKey), &QAction::triggered, &menu, [item] {
            if (item.ocrText && !item.ocrText->trimmed().isEmpty())
                QGuiApplication::clipboard()->setText(*item.ocrText);
        });
    }
    if (isImage) {
        QObject::connect(add(menu, QStringLiteral("Annotate")), &QAction::triggered, &menu,
            act([item](LibraryModel &m) { m.presenting().open(item); }));
        // Decides the entry's wording only; the handler asks again when it is chosen.
        const bool searching = search && search->isSearching(item.id);
        QObject::connect(add(menu, searching ? QStringLiteral("Stop Searching") : QStringLiteral("Search this")),
            &QAction::triggered, &menu,
            act([item, search, window = QPointer<QWidget>(menu.parentWidget())](LibraryModel &m) {
                // The state may have changed while the menu was open.
                if (search && search->isSearching(item.id)) {
                    search->cancel(item.id);
                } else {
                    // The search's panel comes up over the window the menu belongs to.
                    m.presenting().searchScreenshot(item, {}, window ? window->window() : nullptr);
                }
            }));
        QObject::connect(add(menu, QStringLiteral("Pin to Screen")), &QAction::triggered, &menu,
            act([item](LibraryModel &m) { m.pin(item, std::nullopt); }));
    }
    QObject::connect(add(menu, QStringLiteral("Rename…")), &QAction::triggered, &menu,
        act([item](LibraryModel &m) { m.changes().rename(item); }));
    // The wording depends on whether a note is set; both forms send the same request to the model.
    QObject::connect(add(menu, item.note ? QStringLiteral("Edit Note") : QStringLiteral("Add Note")),
        &QAction::triggered, &menu, act([item](LibraryModel &m) { m.requestNote(item, false); }));
    QObject::connect(add(menu, QStringLiteral("Show in Folder"), showKey), &QAction::triggered, &menu,
        act([item](LibraryModel &m) { m.showInFolder({ item }); }));
    menu.addSeparator();
    QObject::connect(add(menu, QStringLiteral("Move to Trash"), trashKey), &QAction::triggered, &menu,
        act([item](LibraryModel &m) { m.moveToTrash({ item }); }));
}

} // namespace LibraryItemMenu

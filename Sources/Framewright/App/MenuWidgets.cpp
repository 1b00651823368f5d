/*
 * Turns menu descriptions into Qt menus: each item's command is stored in the action's dynamic
 * properties, from which command() reads it back when the item is triggered or validated.
 * addEntries() does the work for both ways in, and calls buildMenu() again for submenus. An item's
 * text is its title, followed by a tab and the key's words where it has a key, and title() and
 * retitle() rely on that form.
 */
#include "Framewright/App/MenuWidgets.h"

#include "Framewright/Design/SymbolIcons.h"
#include "Framewright/Shortcuts/Shortcut.h"

#include <QMenu>
#include <QMenuBar>

namespace MenuWidgets {
namespace {

const char targetProperty[] = "menuCommandTarget";
const char appProperty[] = "menuCommandApp";
const char routedProperty[] = "menuCommandRouted";
const char tagProperty[] = "menuCommandTag";

void addEntries(QMenu *menu, const QList<MenuEntry> &entries, const Perform &perform, const Validate &validate)
{
    for (const MenuEntry &entry : entries) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        // Only entries with children become submenus, and only their title and children count; a
        // submenu with none ends up as an ordinary item without a command.
        if (!entry.children.isEmpty()) {
            menu->addMenu(buildMenu(entry.children, perform, validate, menu))->setText(entry.title);
            continue;
        }
        // The words after the tab are what the menu shows for the key, so Qt's own names ("Meta")
        // never appear.
        const QString keyText = entry.keyText.isEmpty() ? Shortcut::describe(entry.key) : entry.keyText;
        QAction *action = menu->addAction(keyText.isEmpty() ? entry.title : entry.title + QLatin1Char('\t') + keyText);
        action->setShortcut(entry.key);
        action->setEnabled(entry.enabled);
        action->setToolTip(entry.toolTip.isEmpty() ? entry.title : entry.toolTip);
        if (!entry.symbol.isEmpty())
            action->setIcon(SymbolIcons::icon(entry.symbol));
        action->setProperty(targetProperty, int(entry.command.target));
        action->setProperty(appProperty, int(entry.command.app));
        action->setProperty(routedProperty, int(entry.command.routed));
        action->setProperty(tagProperty, entry.command.tag);
        QObject::connect(action, &QAction::triggered, menu, [action, perform] {
            if (perform)
                perform(command(action));
        });
        // Qt menus show no tool tips by default. One entry with its own switches them on for the
        // whole menu, where the others then show their titles.
        if (!entry.toolTip.isEmpty())
            menu->setToolTipsVisible(true);
    }
    if (validate) {
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, validate] {
            // Runs at each opening, over the actions there at that moment; a submenu validates its
            // own when it opens.
            for (QAction *action : menu->actions()) {
                if (!action->isSeparator() && !action->menu())
                    validate(action, command(action));
            }
        });
    }
}

} // namespace

QMenu *buildMenu(const QList<MenuEntry> &entries, const Perform &perform, const Validate &validate, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    addEntries(menu, entries, perform, validate);
    return menu;
}

void fillMenuBar(QMenuBar *bar, const QList<MenuEntry> &entries, const Perform &perform, const Validate &validate)
{
    // Copied first, as clear() empties the bar. Clearing only takes the actions off; the menus
    // stay children of the bar and would pile up with each refill.
    const QList<QAction *> old = bar->actions();
    bar->clear();
    for (QAction *action : old) {
        if (QMenu *menu = action->menu(); menu && menu->parent() == bar)
            menu->deleteLater();
    }
    for (const MenuEntry &entry : entries) {
        QMenu *menu = buildMenu(entry.children, perform, validate, bar);
        menu->setTitle(entry.title);
        bar->addMenu(menu);
    }
}

QString title(const QAction *action)
{
    return action->text().section(QLatin1Char('\t'), 0, 0);
}

void retitle(QAction *action, const QString &title)
{
    const QString text = action->text();
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    // "Undo", a tab and "Ctrl+Z", retitled "Undo Crop", keeps the tab and the key's words.
    action->setText(tab < 0 ? title : title + text.mid(tab));
}

MenuCommand command(const QAction *action)
{
    MenuCommand result;
    result.target = MenuCommand::Target(action->property(targetProperty).toInt());
    result.app = AppCommand(action->property(appProperty).toInt());
    result.routed = RoutedCommand(action->property(routedProperty).toInt());
    bool ok = false;
    const int tag = action->property(tagProperty).toInt(&ok);
    // A missing property reads as 0, which is `none` for the three enums but could pass for a real
    // tag, so the tag falls back to -1.
    result.tag = ok ? tag : -1;
    return result;
}

} // namespace MenuWidgets

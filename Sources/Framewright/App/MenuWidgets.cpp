#include "Framewright/App/MenuWidgets.h"

#include "Framewright/Design/SymbolIcons.h"

#include <QMenu>
#include <QMenuBar>

namespace MenuWidgets {
namespace {

const char targetProperty[] = "menuCommandTarget";
const char nameProperty[] = "menuCommandName";
const char tagProperty[] = "menuCommandTag";

void addEntries(QMenu *menu, const QList<MenuEntry> &entries, const Perform &perform, const Validate &validate)
{
    for (const MenuEntry &entry : entries) {
        if (entry.separator) {
            menu->addSeparator();
            continue;
        }
        if (!entry.children.isEmpty()) {
            menu->addMenu(buildMenu(entry.children, perform, validate, menu))->setText(entry.title);
            continue;
        }
        QAction *action = menu->addAction(entry.title);
        action->setShortcut(entry.key);
        action->setEnabled(entry.enabled);
        action->setToolTip(entry.toolTip.isEmpty() ? entry.title : entry.toolTip);
        if (!entry.symbol.isEmpty())
            action->setIcon(SymbolIcons::icon(entry.symbol));
        action->setProperty(targetProperty, int(entry.command.target));
        action->setProperty(nameProperty, entry.command.name);
        action->setProperty(tagProperty, entry.command.tag);
        QObject::connect(action, &QAction::triggered, menu, [action, perform] {
            if (perform)
                perform(command(action));
        });
        if (!entry.toolTip.isEmpty())
            menu->setToolTipsVisible(true);
    }
    if (validate) {
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, validate] {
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

MenuCommand command(const QAction *action)
{
    MenuCommand result;
    result.target = MenuCommand::Target(action->property(targetProperty).toInt());
    result.name = action->property(nameProperty).toString();
    bool ok = false;
    const int tag = action->property(tagProperty).toInt(&ok);
    result.tag = ok ? tag : -1;
    return result;
}

} // namespace MenuWidgets

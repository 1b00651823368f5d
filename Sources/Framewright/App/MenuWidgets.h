#pragma once

#include "Framewright/App/MenuEntry.h"

#include <functional>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Menus made from descriptions. Every action keeps its command; before a menu opens, validate is asked
// about each of its actions (to enable or retitle it), and triggering one hands its command to perform.
namespace MenuWidgets {

using Perform = std::function<void(const MenuCommand &command)>;
using Validate = std::function<void(QAction *action, const MenuCommand &command)>;

QMenu *buildMenu(
    const QList<MenuEntry> &entries, const Perform &perform, const Validate &validate, QWidget *parent = nullptr);
// Replaces the bar's menus with the top-level entries' submenus.
void fillMenuBar(QMenuBar *bar, const QList<MenuEntry> &entries, const Perform &perform, const Validate &validate);

MenuCommand command(const QAction *action);
// An item's title without the key words the menu shows after it, and a new title that keeps them.
QString title(const QAction *action);
void retitle(QAction *action, const QString &title);

} // namespace MenuWidgets

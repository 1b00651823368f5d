#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

// What a menu item does: an operation of the application delegate ("menuAction" with the action's raw
// value as tag, "openFile", "about" …), or a command that goes to the window in front and the widget
// with the keyboard focus there ("undo", "copy", "performClose" …), the first of which that knows the
// command answers it.
struct MenuCommand
{
    enum class Target { none, delegate, responder };

    Target target = Target::none;
    QString name;
    int tag = -1;

    static MenuCommand delegate(const QString &name, int tag = -1) { return { Target::delegate, name, tag }; }
    static MenuCommand responder(const QString &name) { return { Target::responder, name, -1 }; }
    bool operator==(const MenuCommand &) const = default;
};

// One item of a menu description: a separator, an item, or (with children) a submenu.
struct MenuEntry
{
    bool separator = false;
    QString title;
    QKeySequence key;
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

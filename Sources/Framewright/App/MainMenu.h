#pragma once

#include "Framewright/App/MenuWidgets.h"
#include "Framewright/Services/WindowArrivals.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

class QMenuBar;
class QWidget;

// The menu bars of the windows that have menus of their own (the library's, the editor's). Each
// description is set once (and again when the shortcuts change); every window that attaches gets a
// menu bar built from its kind's and kept current.
class MainMenu : public QObject
{
    Q_OBJECT

public:
    MainMenu(MenuWidgets::Perform perform, MenuWidgets::Validate validate, QObject *parent = nullptr);

    void setEntries(WindowMenus menus, const QList<MenuEntry> &entries);
    QList<MenuEntry> entries(WindowMenus menus) const { return m_entries.value(menus); }

    // Gives the window the menu bar of its kind: the window's own when it is a QMainWindow, else at
    // the top of its layout. Answers the bar; a window attached twice keeps its one bar.
    QMenuBar *attach(QWidget *window, WindowMenus menus);
    QList<QMenuBar *> bars() const;

private:
    struct Bar
    {
        QPointer<QMenuBar> bar;
        WindowMenus menus;
    };

    void fill(QMenuBar *bar, WindowMenus menus);

    MenuWidgets::Perform m_perform;
    MenuWidgets::Validate m_validate;
    QHash<WindowMenus, QList<MenuEntry>> m_entries;
    QList<Bar> m_bars;
};

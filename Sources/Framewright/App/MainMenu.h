#pragma once

#include "Framewright/App/MenuWidgets.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QMenuBar;
class QWidget;

// The main menu of the ordinary windows. The description is set once (and again when the shortcuts
// change); every window that attaches gets a menu bar built from it and kept current.
class MainMenu : public QObject
{
    Q_OBJECT

public:
    MainMenu(MenuWidgets::Perform perform, MenuWidgets::Validate validate, QObject *parent = nullptr);

    void setEntries(const QList<MenuEntry> &entries);
    const QList<MenuEntry> &entries() const { return m_entries; }

    // Gives the window a menu bar: the window's own when it is a QMainWindow, else at the top of its
    // layout. Answers the bar; a window attached twice keeps its one bar.
    QMenuBar *attach(QWidget *window);
    QList<QMenuBar *> bars() const;

private:
    void fill(QMenuBar *bar);

    MenuWidgets::Perform m_perform;
    MenuWidgets::Validate m_validate;
    QList<MenuEntry> m_entries;
    QList<QPointer<QMenuBar>> m_bars;
};

#pragma once

#include <QObject>

class QWidget;

// The menu bars a window carries: the library and the editor each have their own (File, Edit, View,
// Help); every other window has none, the tray menu being the one that is always there.
enum class WindowMenus { library, editor };

// Where the parts announce the windows they make, so that the shell takes each one in. The composition
// root forwards every owner's own signal here; the shell listens. GUI thread only.
class WindowArrivals : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // A window with menus of its own (the library, an editor): it gets its menu bar and counts for the
    // presence.
    void menuWindowMade(QWidget *window, WindowMenus menus);
    // An ordinary window without a menu bar (settings, viewers): it counts for the presence.
    void windowMade(QWidget *window);
    // A small window (permissions, setup, a text toast's window): it counts for the presence but carries
    // no main menu.
    void smallWindowMade(QWidget *window);
};

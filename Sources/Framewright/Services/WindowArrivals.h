#pragma once

#include <QObject>

class QWidget;

// Where the parts announce the windows they make, so that the shell takes each one in. The composition
// root forwards every owner's own signal here; the shell listens. GUI thread only.
class WindowArrivals : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    // An ordinary window (the library, settings, editors, viewers): it gets the main menu and counts for
    // the presence.
    void windowMade(QWidget *window);
    // A small window (permissions, setup, a text toast's window): it counts for the presence but carries
    // no main menu.
    void smallWindowMade(QWidget *window);
};

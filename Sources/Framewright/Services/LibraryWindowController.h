#pragma once

#include <functional>

class LibraryController;
class QWidget;

// The one library window.
class LibraryWindowController
{
public:
    virtual ~LibraryWindowController() = default;

    // Creates or brings forward the library window.
    virtual void show(LibraryController &library) = 0;
    // Whether the window exists and is visible or minimised (a quiet update records it for the relaunch).
    virtual bool isOpen() const { return false; }
    // Who takes the window in when it is made (the main menu, the presence); one receiver.
    virtual void setOnWindowMade(std::function<void(QWidget *)>) { }
};

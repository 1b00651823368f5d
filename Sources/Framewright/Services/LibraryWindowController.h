#pragma once

class LibraryController;

// The one library window.
class LibraryWindowController
{
public:
    virtual ~LibraryWindowController() = default;

    // Creates or brings forward the library window.
    virtual void show(LibraryController &library) = 0;
    // Whether the window exists and is visible or minimised (a quiet update records it for the relaunch).
    virtual bool isOpen() const { return false; }
};

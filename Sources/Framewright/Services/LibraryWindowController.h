#pragma once

class LibraryController;

// The one library window.
class LibraryWindowController
{
public:
    virtual ~LibraryWindowController() = default;

    // Creates or brings forward the library window.
    virtual void show(LibraryController &library) = 0;
};

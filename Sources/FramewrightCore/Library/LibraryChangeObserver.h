#pragma once

// Hears each change of a capture library start and end, on the thread that asked for it; a change
// made inside another starts and ends within that one. The program sets none: it is for whoever must
// know where the changes run, such as a check that the GUI thread only ever reads the library.
class LibraryChangeObserver
{
public:
    virtual ~LibraryChangeObserver() = default;

    // `operation` names the store's function: "addImage", "updateNote", "save" …
    virtual void changeStarted(const char *operation) = 0;
    virtual void changeEnded(const char *operation) = 0;
};

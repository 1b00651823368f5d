#pragma once

#include <QString>

#include <optional>

class LibraryController;

// The stack of after-capture cards.
class QuickAccessController
{
public:
    struct Saved
    {
        int count = 0;
        QString folder;
    };

    virtual ~QuickAccessController() = default;

    virtual void closeAll() = 0;
    // Brings back the last closed card, else the first library item without a card; false when none.
    virtual bool restoreLast(LibraryController &library) = 0;
    // Saves every card's capture into the export folder; nothing when there are no cards (a failure is
    // reported by its own alert).
    virtual std::optional<Saved> saveAll() = 0;
    virtual void toggleHidden() = 0;
};

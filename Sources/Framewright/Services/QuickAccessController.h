#pragma once

#include <QString>

#include <functional>
#include <optional>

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
    virtual bool restoreLast() = 0;
    // Saves every card's capture into the export folder away from this thread; done runs on this
    // thread once the files are written, with nothing when there were no cards or none was written (a
    // failure is reported by its own alert).
    virtual void saveAll(std::function<void(const std::optional<Saved> &)> done) = 0;
    virtual void toggleHidden() = 0;
};

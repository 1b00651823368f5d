#pragma once

#include "Framewright/Services/QuickAccessController.h"

class StandInJournal;

// Stand-in of the cards: no cards unless a test says otherwise through the public fields.
class StandInQuickAccessController : public QuickAccessController
{
public:
    bool restoreAnswer = false;
    std::optional<Saved> saveAnswer;

    explicit StandInQuickAccessController(StandInJournal &journal) : m_journal(journal) { }

    void closeAll() override;
    bool restoreLast(LibraryController &library) override;
    std::optional<Saved> saveAll() override;
    void toggleHidden() override;

private:
    StandInJournal &m_journal;
};

#pragma once

#include "Framewright/Services/PinController.h"
#include "Framewright/Services/QuickAccessController.h"

class StandInJournal;

// Stand-ins of the cards, the pins and the editor windows: no cards, no pins, no editor unless a test
// says otherwise through the public fields.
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

class StandInPinController : public PinController
{
public:
    int pins = 0;
    bool hidden = false;

    explicit StandInPinController(StandInJournal &journal) : m_journal(journal) { }

    int pinCount() const override { return pins; }
    bool allHidden() const override { return hidden; }
    void setAllHidden(bool hide) override;
    void closeAll() override;

private:
    StandInJournal &m_journal;
};
